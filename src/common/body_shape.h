// How a request body record declares its shape, once: its fields, their JSON names, and
// whether each is required or has a default. The host's binder (host/body_binder.h) turns a
// JSON body into the record or answers 422. Declare next to the record:
//
//   struct DeleteRequest { IdList video_ids; };
//   inline auto body_shape(const DeleteRequest*) { return fields(required("video_ids", &DeleteRequest::video_ids)); }
//
// Field types the binder knows:
//   std::int64_t  a JSON integer (or a number with zero fraction); integers beyond 64 bits
//                 saturate at INT64_MIN / INT64_MAX, so a clamp still gives the right bound
//   bool          true or false
//   double        a JSON number (integers too; big integers are refused)
//   std::string   a JSON string
//   IntegerText   a JSON integer of any size (or a number with zero fraction) kept as its
//                 decimal text, digit for digit, where the value is stored as text
//   IdList        an array of integers; entries beyond 64 bits are dropped (no record has them)
//   JsonObject    any JSON object, kept exactly (member order, big integers)
//   std::vector<R>  an array of objects, each bound as R (a record with its own body_shape)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/json.h"

namespace kestrava {

using IdList = std::vector<std::int64_t>;
struct IntegerText {
  std::string digits;  // decimal: an optional "-" then digits without leading zeros
  IntegerText() = default;
  IntegerText(std::int64_t v) : digits(std::to_string(v)) {}
};
struct JsonObject {
  Json value;
};

template <class Record, class Member>
struct FieldSpec {
  const char* name;
  Member Record::*member;
  std::optional<Member> default_value;  // nullopt: required
};

template <class Record, class Member>
FieldSpec<Record, Member> required(const char* name, Member Record::*m) {
  return {name, m, std::nullopt};
}

template <class Record, class Member, class Default>
FieldSpec<Record, Member> with_default(const char* name, Member Record::*m, Default d) {
  return {name, m, Member(d)};
}

template <class... Specs>
auto fields(Specs... specs) {
  return std::make_tuple(specs...);
}

}  // namespace kestrava
