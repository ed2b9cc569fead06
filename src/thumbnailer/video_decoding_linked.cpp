// The decode side of a program that links it in (the Windows program, the tests): the linked
// table itself, which never fails to load.
#include "thumbnailer/video_decoding.h"

namespace kestrava {

const VideoDecoding& video_decoding() { return linked_video_decoding(); }

}  // namespace kestrava
