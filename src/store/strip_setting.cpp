// The film strip's frame count: reading it back and its bounds.
#include "store/strip_setting.h"

#include "common/text_rules.h"
#include "store/unit_of_work.h"

namespace kestrava {

std::int64_t get_strip_frames(UnitOfWork& uow) {
  std::optional<Setting> s = uow.find_setting(kStripFramesKey);
  if (!s || !s->value()) return kDefaultStripFrames;
  const ParsedInt parsed = parse_int(*s->value());
  if (!parsed.ok() || strip_frames_refusal(parsed.value)) return kDefaultStripFrames;
  return parsed.value;
}

std::optional<std::string> strip_frames_refusal(std::int64_t frames) {
  if (frames >= kMinStripFrames && frames <= kMaxStripFrames) return std::nullopt;
  return "フィルムストリップのコマ数は " + std::to_string(kMinStripFrames) + " から " + std::to_string(kMaxStripFrames) +
         " の間で指定してください（指定値: " + std::to_string(frames) + "）";
}

}  // namespace kestrava
