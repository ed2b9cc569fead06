// The JSON body binder: defaults, required fields, types, big integers, and the 422 faults.
#include "host/body_binder.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrava {
namespace {

// One member for each kind of value the tests bind: integer, boolean, string, integer list and
// free-form object. The initialiser of name is empty while its declared default is "anon", so
// finding "anon" after a bind shows that the default was really applied.
struct Sample {
  std::int64_t count = 0;
  bool flag = false;
  std::string name;
  IdList ids;
  JsonObject extra;
};
// The pointer is unnamed and never read; only its type matters, to tie this shape to Sample. The
// order of the fields counts: a body of {} has no order of its own, yet the tests expect the fault
// for count before the one for ids.
inline auto body_shape(const Sample*) {
  return fields(required("count", &Sample::count), with_default("flag", &Sample::flag, false),
                with_default("name", &Sample::name, "anon"), required("ids", &Sample::ids),
                with_default("extra", &Sample::extra, JsonObject{Json::object()}));
}

// Tests about values leave the content type out and get JSON. Passing "" is different: it stands
// for a request with no content type, which the fault table expects to be refused.
Request json_request(std::string body, std::string content_type = "application/json") {
  Request r;
  r.method = "POST";
  r.body = std::move(body);
  r.content_type = std::move(content_type);
  return r;
}

// "type@loc.loc" for each fault, e.g. "missing@body.count".
std::vector<std::string> summary(const Faults& faults) {
  std::vector<std::string> out;
  for (const Json& f : faults) {
    // Both lookups are dereferenced unchecked, so each fault must carry "type" and "loc".
    std::string s = f.find("type")->as_string() + "@";
    bool first = true;
    for (const Json& part : f.find("loc")->items()) {
      s += first ? "" : ".";
      // Places inside a list are numbers, not strings: the loc ["body","ids",0] becomes
      // "body.ids.0".
      s += part.is_string() ? part.as_string() : std::to_string(part.as_int());
      first = false;
    }
    out.push_back(s);
  }
  return out;
}

TEST(BodyBinder, BindsDeclaredFieldsWithDefaultsAndIgnoresOthers) {
  Faults faults;
  // The body gives ids before count and in unsorted order: binding goes by name, and the list
  // keeps the order it was sent in.
  Sample s = bind_body<Sample>(json_request(R"({"ids":[3,1,2],"count":7,"unknown":{"x":1}})"), faults);
  EXPECT_TRUE(faults.empty());
  EXPECT_EQ(s.count, 7);
  EXPECT_FALSE(s.flag);
  EXPECT_EQ(s.name, "anon");
  EXPECT_EQ(s.ids, (IdList{3, 1, 2}));
  EXPECT_TRUE(s.extra.value.is_object());

  s = bind_body<Sample>(json_request(R"({"count":1,"ids":[],"flag":true,"name":"名前","extra":{"b":1,"a":[12345678901234567890]}})"), faults);
  EXPECT_TRUE(faults.empty());
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(s.name, "名前");
  // An object field is kept exactly: member order and integers beyond 64 bits.
  EXPECT_EQ(to_reply_json(s.extra.value), R"({"b":1,"a":[12345678901234567890]})");
}

// A single integer out of range is clamped to the nearer limit, but a list drops such an element:
// [5,99999999999999999999999,6] binds as {5, 6}. Neither records a fault. The limits themselves
// are in range and stay, and 1e300 counts as a whole number, so it clamps to max.
TEST(BodyBinder, IntegersTakeWholeNumbersAndSaturateBeyond64Bits) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* body;
    std::int64_t count;
    IdList ids;
  } cases[] = {
      {R"({"count":3.0,"ids":[1.0,-2]})", 3, {1, -2}},
      {R"({"count":123456789012345678901234567890,"ids":[5,99999999999999999999999,6]})", max, {5, 6}},
      {R"({"count":-123456789012345678901234567890,"ids":[]})", min, {}},
      {R"({"count":1e300,"ids":[1e300,7]})", max, {7}},
      {R"({"count":-9223372036854775808,"ids":[9223372036854775807]})", min, {max}},
  };
  for (const auto& c : cases) {
    Faults faults;
    Sample s = bind_body<Sample>(json_request(c.body), faults);
    EXPECT_TRUE(faults.empty()) << c.body;
    EXPECT_EQ(s.count, c.count) << c.body;
    EXPECT_EQ(s.ids, c.ids) << c.body;
  }
}

// Types are strict: "3" is no integer, "true" no boolean, and true no integer either. Faults in
// fields and list elements add up, while a body that is no JSON object gives a single fault at
// "body" and none for its fields.
TEST(BodyBinder, CollectsEveryFaultWithItsPlace) {
  struct Case {
    std::string body;
    // Letter case, surrounding spaces and parameters such as charset make no difference, as the
    // last two rows show.
    std::string content_type;
    // In the order they must be reported; empty when the body binds cleanly.
    std::vector<std::string> faults;
  } cases[] = {
      {R"({"ids":[]})", "application/json", {"missing@body.count"}},
      {R"({})", "application/json", {"missing@body.count", "missing@body.ids"}},
      {R"({"count":"3","ids":"1"})", "application/json", {"int_type@body.count", "list_type@body.ids"}},
      {R"({"count":null,"ids":[true]})", "application/json", {"int_type@body.count", "int_type@body.ids.0"}},
      {R"({"count":1.5,"ids":[1,"x",2.5]})", "application/json",
       {"int_from_float@body.count", "int_type@body.ids.1", "int_from_float@body.ids.2"}},
      {R"({"count":1,"ids":[],"flag":"true","name":5,"extra":[]})", "application/json",
       {"bool_type@body.flag", "string_type@body.name", "dict_type@body.extra"}},
      {R"([{"count":1,"ids":[]}])", "application/json", {"model_attributes_type@body"}},
      {R"("text")", "application/json", {"model_attributes_type@body"}},
      {"", "application/json", {"missing@body"}},
      {"{\"count\":", "application/json", {"json_invalid@body"}},
      {"\xff\xfe", "application/json", {"json_invalid@body"}},
      {R"({"count":1,"ids":[]})", "text/plain", {"model_attributes_type@body"}},
      {R"({"count":1,"ids":[]})", "application/x-www-form-urlencoded", {"model_attributes_type@body"}},
      // Only application/json is read as JSON: no Content-Type is no JSON, and neither is a
      // suffixed type.
      {R"({"count":1,"ids":[]})", "", {"model_attributes_type@body"}},
      {R"({"count":1,"ids":[]})", "application/vnd.kestrava+json", {"model_attributes_type@body"}},
      {R"({"count":1,"ids":[]})", "multipart/form-data; boundary=x", {"model_attributes_type@body"}},
      {R"({"count":1,"ids":[]})", "Application/JSON; charset=utf-8", {}},
      {R"({"count":1,"ids":[]})", " application/json ;charset=utf-8", {}},
  };
  for (const auto& c : cases) {
    Faults faults;
    bind_body<Sample>(json_request(c.body, c.content_type), faults);
    EXPECT_EQ(summary(faults), c.faults) << c.body << " as " << c.content_type;
    // Every fault is reply-ready JSON (valid UTF-8 even for a body that is not).
    for (const Json& f : faults) EXPECT_NO_THROW(to_reply_json(f));
  }
}

// Compares the serialised text, so the order type, loc, msg, input is checked as well as the
// values.
TEST(BodyBinder, FaultsNameTypePlaceMessageAndInput) {
  Faults faults;
  bind_body<Sample>(json_request(R"({"ids":[1],"count":"x"})"), faults);
  // Must stop here on a mismatch, since faults[0] is read next.
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(to_reply_json(faults[0]),
            R"({"type":"int_type","loc":["body","count"],"msg":"Input should be a valid integer","input":"x"})");
  // Emptied so that the count and faults[0] below speak of the second body alone.
  faults.clear();
  bind_body<Sample>(json_request(R"({"count":1})"), faults);
  ASSERT_EQ(faults.size(), 1u);
  // A missing field quotes the object it is missing from.
  EXPECT_EQ(to_reply_json(faults[0]),
            R"({"type":"missing","loc":["body","ids"],"msg":"Field required","input":{"count":1}})");
}

}  // namespace
}  // namespace kestrava
