// The decode half of a film strip: the first picture after a backward seek to each of a few
// times, read on the caller's thread with one decoder thread. The strip itself (scaling,
// layout, JPEG) is made from these by strip_reader.h, outside the decode side.
#pragma once

#include "thumbnailer/video_decoding.h"

namespace kestrava {

// As VideoDecoding::read_keyframes.
KeyframeRead read_keyframes(const std::string& path, const TimesFor& times_for, const OnKeyframe& on_frame,
                            const std::function<bool()>& stop);

}  // namespace kestrava
