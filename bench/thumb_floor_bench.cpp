// The floor of thumbnail generation: a bare program making the same OpenCV calls for the
// same five frames of each video (open, count, rate, seek, read, resize, write, release),
// with nothing of Kestrava's around them.
// Usage: thumb_floor_bench <out_dir> <width> <video>...   prints "seconds <total>"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <out_dir> <width> <video>...\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  const int width = std::atoi(argv[2]);
  const std::vector<int> params{cv::IMWRITE_JPEG_QUALITY, 85};
  const auto start = std::chrono::steady_clock::now();
  for (int a = 3; a < argc; ++a) {
    cv::VideoCapture cap(argv[a], cv::CAP_FFMPEG);
    if (!cap.isOpened()) continue;
    const double frame_count = cap.get(cv::CAP_PROP_FRAME_COUNT);
    volatile double fps = cap.get(cv::CAP_PROP_FPS);
    (void)fps;
    cv::Mat frame, scaled;
    for (int n = 1; n <= 5; ++n) {
      cap.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(static_cast<long long>(frame_count * (n / 6.0))));
      if (!cap.read(frame)) continue;
      cv::resize(frame, scaled, cv::Size(width, static_cast<int>(frame.rows * (static_cast<double>(width) / frame.cols))));
      const std::string name = out + "/" + std::to_string(a) + "_" + std::to_string(n) + ".jpg";
      cv::imwrite(name, scaled, params);
      if (n == 3) cv::imwrite(out + "/" + std::to_string(a) + ".jpg", scaled, params);
    }
    cap.release();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds %.6f\n", seconds);
  return 0;
}
