// The Video and Setting handles: field access through the unit of work's freshness rules.
#include "store/records.h"

#include <utility>

#include "store/record_state.h"

namespace kestrava {

namespace {

constexpr int field_no(VideoField f) { return static_cast<int>(f); }

template <class State, class T>
void set_field(State& s, int field, T& slot, T value) {
  slot = std::move(value);
  note_change(s, field);
}

}  // namespace

// The id is the record's identity, known without its row, so reading it never re-reads.
std::int64_t Video::id() const { return s_->row.id; }

const std::optional<std::string>& Video::filename() const {
  return readable_row(*s_, field_no(VideoField::filename)).filename;
}
const std::optional<std::string>& Video::file_path() const {
  return readable_row(*s_, field_no(VideoField::file_path)).file_path;
}
std::optional<bool> Video::has_thumbnail() const {
  return readable_row(*s_, field_no(VideoField::has_thumbnail)).has_thumbnail;
}
const std::optional<std::string>& Video::tags() const {
  return readable_row(*s_, field_no(VideoField::tags)).tags;
}
std::optional<std::int64_t> Video::star_count() const {
  return readable_row(*s_, field_no(VideoField::star_count)).star_count;
}
std::optional<std::int64_t> Video::score() const {
  return readable_row(*s_, field_no(VideoField::score)).score;
}
std::optional<std::int64_t> Video::play_count() const {
  return readable_row(*s_, field_no(VideoField::play_count)).play_count;
}
std::optional<double> Video::file_size() const {
  return readable_row(*s_, field_no(VideoField::file_size)).file_size;
}
std::optional<double> Video::duration() const {
  return readable_row(*s_, field_no(VideoField::duration)).duration;
}
std::optional<LocalDateTime> Video::added_at() const {
  return readable_row(*s_, field_no(VideoField::added_at)).added_at;
}
std::optional<LocalDateTime> Video::last_accessed() const {
  return readable_row(*s_, field_no(VideoField::last_accessed)).last_accessed;
}
std::optional<LocalDateTime> Video::file_mtime() const {
  return readable_row(*s_, field_no(VideoField::file_mtime)).file_mtime;
}
const std::optional<std::string>& Video::comment1() const {
  return readable_row(*s_, field_no(VideoField::comment1)).comment1;
}
const std::optional<std::string>& Video::comment2() const {
  return readable_row(*s_, field_no(VideoField::comment2)).comment2;
}
const std::optional<std::string>& Video::comment3() const {
  return readable_row(*s_, field_no(VideoField::comment3)).comment3;
}

const VideoRow& Video::row() const {
  ensure_fresh(*s_);
  return s_->row;
}

void Video::set_filename(std::optional<std::string> v) {
  set_field(*s_, field_no(VideoField::filename), s_->row.filename, std::move(v));
}
void Video::set_file_path(std::optional<std::string> v) {
  set_field(*s_, field_no(VideoField::file_path), s_->row.file_path, std::move(v));
}
void Video::set_has_thumbnail(std::optional<bool> v) {
  set_field(*s_, field_no(VideoField::has_thumbnail), s_->row.has_thumbnail, std::move(v));
}
void Video::set_tags(std::optional<std::string> v) {
  set_field(*s_, field_no(VideoField::tags), s_->row.tags, std::move(v));
}
void Video::set_star_count(std::optional<std::int64_t> v) {
  set_field(*s_, field_no(VideoField::star_count), s_->row.star_count, std::move(v));
}
void Video::set_play_count(std::optional<std::int64_t> v) {
  set_field(*s_, field_no(VideoField::play_count), s_->row.play_count, std::move(v));
}
void Video::set_file_size(std::optional<double> v) {
  set_field(*s_, field_no(VideoField::file_size), s_->row.file_size, std::move(v));
}
void Video::set_duration(std::optional<double> v) {
  set_field(*s_, field_no(VideoField::duration), s_->row.duration, std::move(v));
}
void Video::set_last_accessed(std::optional<LocalDateTime> v) {
  set_field(*s_, field_no(VideoField::last_accessed), s_->row.last_accessed, std::move(v));
}
void Video::set_file_mtime(std::optional<LocalDateTime> v) {
  set_field(*s_, field_no(VideoField::file_mtime), s_->row.file_mtime, std::move(v));
}
void Video::set_comment3(std::optional<std::string> v) {
  set_field(*s_, field_no(VideoField::comment3), s_->row.comment3, std::move(v));
}

std::int64_t Setting::id() const { return s_->row.id; }
const std::optional<std::string>& Setting::key() const { return readable_row(*s_, 1).key; }
const std::optional<std::string>& Setting::value() const { return readable_row(*s_, 2).value; }
void Setting::set_value(std::optional<std::string> v) { set_field(*s_, 2, s_->row.value, std::move(v)); }

}  // namespace kestrava
