// The Video and Setting handles: field access through the unit of work's freshness rules.
#include "store/records.h"

#include <utility>

#include "store/record_state.h"
#include "store/record_traits.h"

namespace kestrava {

namespace {

// The value of column `Member`, re-reading the row first when it is stale.
template <auto Member, class State>
const auto& get(State& s) {
  // Worked out at compile time from the column table: tags is field 4, so its dirty bit is 1 << 4
  // = 16.
  constexpr int field = field_of(Member);
  // field_of gives 0 for an optional member that the column table leaves out, which stops the
  // build here.
  static_assert(field > 0, "not a column");
  // A field with its dirty bit set is returned without a freshness check, so a pending value stays
  // readable when the rest of the row is stale. The result refers into the state shared by all
  // handles of the record, so a later set or re-read changes what it shows.
  return readable_row(s, field).*Member;
}

// A pending value for column `Member`; nothing changes when the unit of work is closed.
template <auto Member, class State, class T>
void set(State& s, T value) {
  constexpr int field = field_of(Member);
  static_assert(field > 0, "not a column");
  // Has to precede the assignment: it throws for a closed unit of work, and the old value must
  // still be in place then.
  note_change(s, field);
  s.row.*Member = std::move(value);
}

}  // namespace

// The id is the record's identity, known without its row, so reading it never re-reads.
std::int64_t Video::id() const { return s_->row.id; }

// The accessors dereference the state unchecked, so a default-constructed Video must be given a
// record before use. Text comes back as a reference into the shared row; copy it to keep it past
// the next change or re-read.
const std::optional<std::string>& Video::filename() const { return get<&VideoRow::filename>(*s_); }
const std::optional<std::string>& Video::file_path() const { return get<&VideoRow::file_path>(*s_); }
// Flags, numbers and times are returned by value, so a later re-read does not alter what the
// caller holds.
std::optional<bool> Video::has_thumbnail() const { return get<&VideoRow::has_thumbnail>(*s_); }
const std::optional<std::string>& Video::tags() const { return get<&VideoRow::tags>(*s_); }
std::optional<std::int64_t> Video::star_count() const { return get<&VideoRow::star_count>(*s_); }
std::optional<std::int64_t> Video::score() const { return get<&VideoRow::score>(*s_); }
std::optional<std::int64_t> Video::play_count() const { return get<&VideoRow::play_count>(*s_); }
std::optional<double> Video::file_size() const { return get<&VideoRow::file_size>(*s_); }
std::optional<double> Video::duration() const { return get<&VideoRow::duration>(*s_); }
std::optional<LocalDateTime> Video::added_at() const { return get<&VideoRow::added_at>(*s_); }
std::optional<LocalDateTime> Video::last_accessed() const { return get<&VideoRow::last_accessed>(*s_); }
std::optional<LocalDateTime> Video::file_mtime() const { return get<&VideoRow::file_mtime>(*s_); }
const std::optional<std::string>& Video::comment1() const { return get<&VideoRow::comment1>(*s_); }
const std::optional<std::string>& Video::comment2() const { return get<&VideoRow::comment2>(*s_); }
const std::optional<std::string>& Video::comment3() const { return get<&VideoRow::comment3>(*s_); }

// Unlike a single getter, this checks freshness whatever the dirty bits say. A stale record with a
// pending filename can still throw RecordGone here, while filename() would return the pending
// value.
const VideoRow& Video::row() const {
  ensure_fresh(*s_);
  return s_->row;
}

// Passing nullopt makes NULL the pending value, which counts as set: the dirty bit then keeps the
// insert default from replacing it. The new value shows at once through every handle onto the
// record. Score, added_at, comment1 and comment2 have no setter here.
void Video::set_filename(std::optional<std::string> v) { set<&VideoRow::filename>(*s_, std::move(v)); }
void Video::set_file_path(std::optional<std::string> v) { set<&VideoRow::file_path>(*s_, std::move(v)); }
void Video::set_has_thumbnail(std::optional<bool> v) { set<&VideoRow::has_thumbnail>(*s_, v); }
void Video::set_tags(std::optional<std::string> v) { set<&VideoRow::tags>(*s_, std::move(v)); }
void Video::set_star_count(std::optional<std::int64_t> v) { set<&VideoRow::star_count>(*s_, v); }
void Video::set_play_count(std::optional<std::int64_t> v) { set<&VideoRow::play_count>(*s_, v); }
void Video::set_file_size(std::optional<double> v) { set<&VideoRow::file_size>(*s_, v); }
void Video::set_duration(std::optional<double> v) { set<&VideoRow::duration>(*s_, v); }
void Video::set_last_accessed(std::optional<LocalDateTime> v) { set<&VideoRow::last_accessed>(*s_, v); }
void Video::set_file_mtime(std::optional<LocalDateTime> v) { set<&VideoRow::file_mtime>(*s_, v); }
void Video::set_comment3(std::optional<std::string> v) { set<&VideoRow::comment3>(*s_, std::move(v)); }

std::int64_t Setting::id() const { return s_->row.id; }
const std::optional<std::string>& Setting::key() const { return get<&SettingRow::key>(*s_); }
const std::optional<std::string>& Setting::value() const { return get<&SettingRow::value>(*s_); }
// Value is field 2, so this marks bit 4. The key has no setter, so a handle cannot rename its
// setting.
void Setting::set_value(std::optional<std::string> v) { set<&SettingRow::value>(*s_, std::move(v)); }

}  // namespace kestrava
