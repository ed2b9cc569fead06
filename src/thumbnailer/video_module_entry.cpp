// The one export of the decode module: its table, looked up by name after dlopen.
#include "thumbnailer/video_decoding.h"

extern "C" __attribute__((visibility("default"))) const kestrava::VideoDecoding* kestrava_video_decoding() {
  return &kestrava::linked_video_decoding();
}
