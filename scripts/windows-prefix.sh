#!/usr/bin/env bash
# Builds the Windows libraries Kestrava links against from Debian's source packages, once, into
# a prefix in the user's cache directory, and prints the prefix's path on stdout.
# The prefix is keyed by the source packages' versions, the compiler's version and this
# recipe's revision: a fresh clone on the same machine reuses it, a new version rebuilds it.
# Usage: scripts/windows-prefix.sh        (needs scripts/deps.sh windows)
#   KESTRAVA_DEPS_JOBS  parallel jobs for the library builds (default 8)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${KESTRAVA_DEPS_JOBS:-8}"
recipe=3   # raise when a step below changes what ends up in the prefix

triple=x86_64-w64-mingw32
cc="$triple-gcc-posix"
cxx="$triple-g++-posix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

source_version() {
  apt-cache showsrc "$1" | awk -v p="$1" '/^Package:/ { pk = $2 } /^Version:/ && pk == p { print $2 }' |
    sort -V | tail -n 1
}
binary_version() { dpkg-query -W -f='${Version}' "$1"; }

sources=(sqlite3 dav1d ffmpeg libjpeg-turbo opencv cpp-httplib)
declare -A version
key_text="recipe $recipe; $("$cxx" -dumpfullversion); zlib $(binary_version libz-mingw-w64-dev);"
key_text+=" boost $(binary_version libboost1.74-dev); json $(binary_version nlohmann-json3-dev);"
for s in "${sources[@]}"; do
  version[$s]="$(source_version "$s")"
  [ -n "${version[$s]}" ] || { echo "windows-prefix: no source package $s (run scripts/deps.sh windows)" >&2; exit 1; }
  key_text+=" $s ${version[$s]};"
done
key="$(printf '%s' "$key_text" | sha256sum | cut -c1-16)"

cache="${XDG_CACHE_HOME:-$HOME/.cache}/kestrava"
prefix="$cache/windows-x64-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

log() { echo "windows-prefix: $*" >&2; }
log "building the Windows libraries into $prefix ($key_text)"
work="$cache/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib/pkgconfig" "$prefix/share/licenses"
exec 3>&1 1>&2   # every tool's chatter goes to stderr; stdout carries only the prefix
started=$SECONDS

fetch() {  # unpacks Debian's source package $1 (its patches applied) and prints its folder
  (cd "$work" && apt-get source -qq --only-source "$1=${version[$1]}" >/dev/null 2>&1) ||
    (cd "$work" && apt-get source --only-source "$1=${version[$1]}" >&2)
  local dir
  dir="$(ls -d "$work/$1-"*/ | head -n 1)"
  cp "$dir/debian/copyright" "$prefix/share/licenses/$1.copyright"
  echo "$dir"
}

# Header-only pieces, copied from the Debian packages installed on this machine.
log "headers: Boost, nlohmann-json"
cp -a /usr/include/boost "$prefix/include/"
cp -a /usr/include/nlohmann "$prefix/include/"
mkdir -p "$prefix/share/cmake"
cp -a /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
# Their licences, and those of the MinGW runtime and zlib linked into the program.
for pkg in libboost1.74-dev:boost nlohmann-json3-dev:nlohmann-json libz-mingw-w64-dev:zlib \
    mingw-w64-x86-64-dev:mingw-w64 gcc-mingw-w64-base:gcc-runtime; do
  cp "/usr/share/doc/${pkg%%:*}/copyright" "$prefix/share/licenses/${pkg#*:}.copyright"
done

log "cpp-httplib ${version[cpp-httplib]}"
src="$(fetch cpp-httplib)"
cp "$src/httplib.h" "$prefix/include/"
cat > "$prefix/lib/pkgconfig/cpp-httplib.pc" <<PC
prefix=$prefix
Name: cpp-httplib
Description: header-only HTTP library
Version: ${version[cpp-httplib]}
Cflags: -I\${prefix}/include
Libs: -lws2_32
PC

log "sqlite3 ${version[sqlite3]}: the amalgamation"
src="$(fetch sqlite3)"
mkdir -p "$work/sqlite-build"
(cd "$work/sqlite-build" && "$src/configure" --disable-tcl >/dev/null && make -j "$jobs" sqlite3.c >/dev/null)
# Debian's own build enables these too; the rest of SQLite's defaults stay as they are.
"$cc" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_MATH_FUNCTIONS \
  -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_SECURE_DELETE \
  -c "$work/sqlite-build/sqlite3.c" -o "$work/sqlite-build/sqlite3.o"
"$triple-ar" rcs "$prefix/lib/libsqlite3.a" "$work/sqlite-build/sqlite3.o"
cp "$work/sqlite-build/sqlite3.h" "$src/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null ||
  cp "$work/sqlite-build/sqlite3.h" "$prefix/include/"
cat > "$prefix/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$prefix
Name: SQLite
Description: SQL database engine (static)
Version: ${version[sqlite3]}
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -lsqlite3
PC

log "dav1d ${version[dav1d]}"
src="$(fetch dav1d)"
# AV1 is decoded by dav1d, as Debian's FFmpeg does: a static library linked into avcodec's DLL.
cat > "$work/meson-cross.txt" <<CROSS
[binaries]
c = '$cc'
ar = '$triple-ar'
strip = '$triple-strip'
windres = '$triple-windres'
nasm = 'nasm'
pkg-config = 'pkg-config'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
meson setup "$work/dav1d-build" "$src" --cross-file "$work/meson-cross.txt" --prefix="$prefix" \
  --libdir=lib --buildtype=release --default-library=static -Denable_tools=false \
  -Denable_tests=false -Denable_examples=false -Denable_docs=false >/dev/null
ninja -C "$work/dav1d-build" -j "$jobs" >/dev/null
ninja -C "$work/dav1d-build" install >/dev/null

log "ffmpeg ${version[ffmpeg]}"
src="$(fetch ffmpeg)"
# Decoders, parsers and demuxers for the video suffixes a library holds (mp4 mkv avi wmv mpg ts
# flv m4v and bare streams); AV1 through libdav1d.
# The page's player remuxes into fragmented MP4: the mp4 muxer; the audio it passes through
# (AAC, MP3, Opus) is measured by its parsers and decoders (Opus by its parser alone); the
# audio it drops is still named by a parser; and the bitstream filters give ADTS AAC its
# AudioSpecificConfig, Annex B video its parameter sets, and VP9 the superframes MP4 holds.
decoders=h264,hevc,mpeg4,mpeg1video,mpeg2video,vp8,vp9,mjpeg,wmv1,wmv2,wmv3,vc1,msmpeg4v1,msmpeg4v2,msmpeg4v3,h263,flv,theora,png,libdav1d,aac,mp3
demuxers=mov,matroska,avi,asf,mpegts,mpegps,mpegvideo,flv,m4v,h264,hevc,mjpeg,ogg,obu
parsers=h264,hevc,mpeg4video,mpegvideo,vp8,vp9,mjpeg,vc1,h263,png,av1,aac,aac_latm,mpegaudio,ac3,dca,opus
bsfs=h264_mp4toannexb,hevc_mp4toannexb,mpeg4_unpack_bframes,vp9_superframe_split,null,aac_adtstoasc,vp9_superframe,extract_extradata
muxers=mp4
mkdir -p "$work/ffmpeg-build"
(cd "$work/ffmpeg-build" && PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
  "$src/configure" --prefix="$prefix" \
  --target-os=mingw32 --arch=x86_64 --cross-prefix="$triple-" --cc="$cc" --cxx="$cxx" \
  --pkg-config=pkg-config --enable-shared --disable-static --disable-autodetect --enable-w32threads \
  --enable-zlib --enable-libdav1d --extra-ldflags=-static --disable-programs --disable-doc --disable-avdevice \
  --disable-avfilter --disable-postproc --disable-swresample --disable-network --disable-everything \
  --enable-decoder="$decoders" --enable-demuxer="$demuxers" --enable-parser="$parsers" \
  --enable-bsf="$bsfs" --enable-muxer="$muxers" --enable-protocol=file >/dev/null &&
  make -j "$jobs" >/dev/null && make install >/dev/null)
mkdir -p "$prefix/share/licenses/ffmpeg"
cp "$src/COPYING.LGPLv2.1" "$src/COPYING.LGPLv3" "$src/LICENSE.md" "$prefix/share/licenses/ffmpeg/"

log "libjpeg-turbo ${version[libjpeg-turbo]}"
src="$(fetch libjpeg-turbo)"
cmake -S "$src" -B "$work/jpeg-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_TURBOJPEG=OFF -DCMAKE_ASM_NASM_COMPILER=nasm >/dev/null
cmake --build "$work/jpeg-build" -j "$jobs" >/dev/null
cmake --install "$work/jpeg-build" >/dev/null

log "opencv ${version[opencv]}"
src="$(fetch opencv)"
PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
cmake -S "$src" -B "$work/opencv-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DKESTRAVA_WINDOWS_PREFIX="$prefix" -DCMAKE_PROJECT_INCLUDE="$root/cmake/find-pkgconfig.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
  -DBUILD_LIST=core,imgproc,imgcodecs,videoio \
  -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DBUILD_opencv_apps=OFF \
  -DBUILD_JAVA=OFF -DBUILD_opencv_python3=OFF -DBUILD_opencv_python2=OFF \
  -DBUILD_JPEG=OFF -DBUILD_ZLIB=OFF -DBUILD_PNG=OFF -DBUILD_TIFF=OFF -DBUILD_WEBP=OFF \
  -DBUILD_OPENJPEG=OFF -DBUILD_JASPER=OFF -DBUILD_OPENEXR=OFF \
  -DWITH_JPEG=ON -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" \
  -DWITH_PNG=OFF -DWITH_TIFF=OFF -DWITH_WEBP=OFF -DWITH_OPENJPEG=OFF -DWITH_JASPER=OFF \
  -DWITH_OPENEXR=OFF -DWITH_IMGCODEC_HDR=OFF -DWITH_IMGCODEC_SUNRASTER=OFF -DWITH_IMGCODEC_PXM=OFF \
  -DWITH_IMGCODEC_PFM=OFF -DWITH_FFMPEG=ON -DWITH_GSTREAMER=OFF -DWITH_1394=OFF -DWITH_V4L=OFF \
  -DWITH_IPP=OFF -DWITH_ITT=OFF -DWITH_OPENCL=OFF -DWITH_PROTOBUF=OFF -DWITH_MSMF=OFF -DWITH_DSHOW=OFF \
  -DWITH_OBSENSOR=OFF -DWITH_DIRECTX=OFF -DWITH_VA=OFF -DWITH_VA_INTEL=OFF -DWITH_LAPACK=OFF \
  -DWITH_EIGEN=OFF -DWITH_ADE=OFF -DWITH_QUIRC=OFF -DWITH_WIN32UI=OFF -DWITH_QT=OFF -DWITH_GTK=OFF \
  -DWITH_OPENMP=OFF -DWITH_TBB=OFF -DWITH_CAROTENE=OFF -DWITH_VTK=OFF \
  -DOPENCV_FFMPEG_SKIP_DOWNLOAD=ON -DVIDEOIO_ENABLE_PLUGINS=OFF -DENABLE_PRECOMPILED_HEADERS=OFF \
  -DCPU_DISPATCH= -DOPENCV_GENERATE_PKGCONFIG=OFF >/dev/null
grep -q '^FFMPEG_FOUND:INTERNAL=1' "$work/opencv-build/CMakeCache.txt" ||
  { log "OpenCV did not find the cross-built FFmpeg"; exit 1; }
cmake --build "$work/opencv-build" -j "$jobs" >/dev/null
cmake --install "$work/opencv-build" >/dev/null

rm -rf "$work"
printf '%s\n' "$key_text" > "$prefix/.complete"
log "done in $((SECONDS - started)) s"
echo "$prefix" >&3
