// The video reader over OpenCV's FFmpeg back end.
#include "thumbnailer/video_reader.h"

namespace kestrava {

// Forwards to one cv::VideoCapture that the constructor opens, so frames come in order from
// wherever the last seek() left the position.
VideoReader::VideoReader(const std::string& path) : capture_(path, cv::CAP_FFMPEG) {}

bool VideoReader::is_open() const { return capture_.isOpened(); }

double VideoReader::frame_count() const { return capture_.get(cv::CAP_PROP_FRAME_COUNT); }

double VideoReader::fps() const { return capture_.get(cv::CAP_PROP_FPS); }

// OpenCV takes properties as double, which holds whole frame numbers exactly up to 2^53.
void VideoReader::seek(std::int64_t index) { capture_.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(index)); }

bool VideoReader::read(cv::Mat& frame) { return capture_.read(frame); }

void VideoReader::release() { capture_.release(); }

}  // namespace kestrava
