// The Json value itself: construction, member access and comparison.
#include <cmath>
#include <string>

#include "common/json.h"

namespace kestrava {

Json Json::object(std::initializer_list<Member> members) {
  Json j;
  j.kind_ = Kind::object;
  j.members_.reserve(members.size());
  // Going through set() merges repeated names: a=1, b=2, a=3 gives a=3, b=2.
  for (const Member& m : members) j.set(m.first, m.second);
  return j;
}

Json Json::array(std::vector<Json> items) {
  Json j;
  j.kind_ = Kind::array;
  j.items_ = std::move(items);
  return j;
}

// The digits are kept unchecked, and equality compares them as text, so "007" would not equal "7".
Json Json::big_integer(std::string digits) {
  Json j;
  j.kind_ = Kind::big_integer;
  j.text_ = std::move(digits);
  return j;
}

Json Json::raw(std::string json_text) {
  Json j;
  j.kind_ = Kind::raw;
  j.text_ = std::move(json_text);
  return j;
}

// A linear scan. The pointer refers into members_, so adding a member may invalidate it; a value
// without members gives nullptr.
const Json* Json::find(std::string_view key) const {
  for (const Member& m : members_) {
    if (m.first == key) return &m.second;
  }
  return nullptr;
}

// Leaves kind_ alone, so calling it on a non-object does not make it an object. The returned
// reference lasts only until members_ grows or is replaced.
Json& Json::set(std::string key, Json value) {
  for (Member& m : members_) {
    if (m.first == key) {
      m.second = std::move(value);
      return m.second;
    }
  }
  members_.emplace_back(std::move(key), std::move(value));
  return members_.back().second;
}

namespace {

std::string integer_digits(const Json& j) {
  return j.kind() == Json::Kind::integer ? std::to_string(j.as_int()) : j.as_string();
}

}  // namespace

bool Json::operator==(const Json& other) const {
  // Tested before the kinds are compared, because integer 5 and big_integer "5" must be equal
  // although their kinds differ.
  if (is_integer() && other.is_integer()) {
    if (kind_ == Kind::integer && other.kind_ == Kind::integer) return int_ == other.int_;
    return integer_digits(*this) == integer_digits(other);
  }
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::null: return true;
    case Kind::boolean: return bool_ == other.bool_;
    case Kind::number: return number_ == other.number_;
    case Kind::string:
    case Kind::raw: return text_ == other.text_;
    case Kind::array: return items_ == other.items_;
    case Kind::object:
      // With equal counts, looking up each name one way is enough, provided names are unique, as
      // set() keeps them.
      if (members_.size() != other.members_.size()) return false;
      for (const Member& m : members_) {
        const Json* theirs = other.find(m.first);
        if (theirs == nullptr || !(*theirs == m.second)) return false;
      }
      return true;
    case Kind::integer:
    case Kind::big_integer: break;  // handled above
  }
  return false;
}

}  // namespace kestrava
