// The three settings kept in the settings table, and the video folder list rule.
#include "store/settings.h"

#include "common/text_rules.h"
#include "store/unit_of_work.h"

namespace kestrava {

std::string get_video_dir(UnitOfWork& uow) {
  std::optional<Setting> s = uow.find_setting(kVideoDirKey);
  if (!s) return kDefaultVideoDir;
  return s->value().value_or("");
}

std::int64_t get_thumb_size(UnitOfWork& uow) {
  std::optional<Setting> s = uow.find_setting(kThumbSizeKey);
  if (!s || !s->value()) return kDefaultThumbSize;
  ParsedInt parsed = parse_int(*s->value());
  return parsed.ok() ? parsed.value : kDefaultThumbSize;
}

std::vector<std::string> read_folder_list(std::string_view text) {
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(",\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string item = trim(text.substr(start, end - start));
    start = end + 1;
    if (item.empty()) continue;
    // Quotes come off after the trim, double quotes before single ones, and nothing is
    // trimmed again: white space inside the quotes is part of the path.
    std::size_t first = item.find_first_not_of('"');
    std::size_t last = item.find_last_not_of('"');
    item = first == std::string::npos ? std::string() : item.substr(first, last - first + 1);
    first = item.find_first_not_of('\'');
    last = item.find_last_not_of('\'');
    item = first == std::string::npos ? std::string() : item.substr(first, last - first + 1);
    folders.push_back(std::move(item));
  }
  return folders;
}

void put_setting(UnitOfWork& uow, const std::string& key, const std::string& value) {
  if (std::optional<Setting> s = uow.find_setting(key)) {
    s->set_value(value);
  } else {
    uow.add_setting(key, value);
  }
}

}  // namespace kestrava
