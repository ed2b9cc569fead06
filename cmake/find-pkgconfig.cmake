# Included into OpenCV's own project when cross-building it for Windows: its top file looks for
# pkg-config only on UNIX, and without it the cross-built FFmpeg is not found.
find_package(PkgConfig REQUIRED)
