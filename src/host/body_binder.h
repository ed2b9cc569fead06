// Turns a request's JSON body into the record that declares its shape (common/body_shape.h).
// Every field is checked and every fault collected; when any field does not fit, the host
// answers 422 with {"detail": [fault, ...]}, each fault an object
//   {"type": "missing", "loc": ["body", "video_ids"], "msg": "Field required", "input": {...}}
// where "loc" names the place (["body"] for the body itself, ["body", field, index] inside
// a list) and "input" is the value found there (for a missing field: the object it is
// missing from).
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "common/body_shape.h"
#include "common/json.h"
#include "host/request.h"

namespace kestrava {

// The inputs of a request do not fit its route: the host answers 422 with {"detail": faults}.
struct InputRejected : std::exception {
  explicit InputRejected(std::vector<Json> f) : faults(std::move(f)) {}
  const char* what() const noexcept override { return "request inputs do not fit the route"; }
  std::vector<Json> faults;
};

using Faults = std::vector<Json>;
using Location = std::vector<Json>;

// One fault entry: {"type", "loc", "msg", "input"}.
Json input_fault(std::string_view type, Location loc, std::string_view msg, Json input);
// Throws InputRejected when `faults` holds any.
void reject_if_any(Faults& faults);

// Field conversions; each leaves `out` as it is and adds a fault when `value` does not fit.
void bind_field(const Json& value, std::int64_t& out, const Location& loc, Faults& faults);
void bind_field(const Json& value, IntegerText& out, const Location& loc, Faults& faults);
void bind_field(const Json& value, bool& out, const Location& loc, Faults& faults);
void bind_field(const Json& value, double& out, const Location& loc, Faults& faults);
void bind_field(const Json& value, std::string& out, const Location& loc, Faults& faults);
void bind_field(const Json& value, IdList& out, const Location& loc, Faults& faults);
void bind_field(const Json& value, JsonObject& out, const Location& loc, Faults& faults);

// application/json in any letter case, parameters ignored. Nothing else: a page of another
// site can send text/plain, a form or multipart without asking first, never this type.
bool is_json_media_type(std::string_view content_type);

// Reads the body as JSON into `out`; false with a fault added when there is none: an empty
// body is "missing"; a body whose Content-Type is not application/json (any letter case,
// parameters ignored), or that has none, is plain text, which is no object; text that does
// not parse is "json_invalid".
bool read_json_body(const Request& request, Json& out, Faults& faults);

// A record that declares its shape (common/body_shape.h).
template <class Record>
concept ShapedRecord = requires { body_shape(static_cast<const Record*>(nullptr)); };

template <ShapedRecord Record>
void bind_field(const Json& value, std::vector<Record>& out, const Location& loc, Faults& faults);

template <class Record, class Member>
void bind_member(Record& record, const FieldSpec<Record, Member>& spec, const Json& object, const Location& at,
                 Faults& faults) {
  Location loc = at;
  loc.push_back(Json(spec.name));
  const Json* value = object.find(spec.name);
  if (value == nullptr) {
    if (spec.default_value)
      record.*spec.member = *spec.default_value;
    else
      faults.push_back(input_fault("missing", std::move(loc), "Field required", object));
    return;
  }
  bind_field(*value, record.*spec.member, loc, faults);
}

// The fields of `object`, found at `loc`, into `record`.
template <ShapedRecord Record>
void bind_members(const Json& object, Record& record, const Location& loc, Faults& faults) {
  std::apply([&](const auto&... spec) { (bind_member(record, spec, object, loc, faults), ...); },
             body_shape(static_cast<const Record*>(nullptr)));
}

// A list of records, each an object of the record's shape; faults are placed at
// [..., field, index, member]. `out` is left as it is when any item does not fit.
template <ShapedRecord Record>
void bind_field(const Json& value, std::vector<Record>& out, const Location& loc, Faults& faults) {
  if (!value.is_array()) {
    faults.push_back(input_fault("list_type", loc, "Input should be a valid list", value));
    return;
  }
  const std::size_t faults_before = faults.size();
  std::vector<Record> records(value.items().size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    Location item_loc = loc;
    item_loc.push_back(Json(static_cast<long long>(i)));
    const Json& item = value.items()[i];
    if (item.is_object())
      bind_members(item, records[i], item_loc, faults);
    else
      faults.push_back(input_fault("dict_type", std::move(item_loc), "Input should be a valid dictionary", item));
  }
  if (faults.size() == faults_before) out = std::move(records);
}

// Binds an already parsed body; faults are added, not thrown.
template <class Record>
Record bind_json_value(const Json& body, Faults& faults) {
  Record record{};
  if (!body.is_object()) {
    faults.push_back(input_fault("model_attributes_type", {Json("body")},
                                 "Input should be a valid dictionary or object to extract fields from", body));
    return record;
  }
  bind_members(body, record, {Json("body")}, faults);
  return record;
}

// Binds the request's body; faults are added, not thrown.
template <class Record>
Record bind_body(const Request& request, Faults& faults) {
  Json body;
  if (!read_json_body(request, body, faults)) return Record{};
  return bind_json_value<Record>(body, faults);
}

}  // namespace kestrava
