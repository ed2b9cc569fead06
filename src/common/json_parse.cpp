// Reading JSON text into Json through nlohmann's SAX parser, so that integers of any size
// keep their digits and duplicate keys resolve as they do in the stored form's other readers.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json.h"

namespace kestrava {
namespace {

constexpr std::size_t kMaxDepth = 1000;
// Objects with more members than this find duplicate keys through an index, not a scan.
constexpr std::size_t kIndexFrom = 16;

class Builder {
 public:
  using json = nlohmann::json;

  bool null() { return add(Json()); }
  bool boolean(bool b) { return add(Json(b)); }
  bool number_integer(json::number_integer_t i) { return add(Json(static_cast<std::int64_t>(i))); }
  bool number_unsigned(json::number_unsigned_t u) {
    if (u <= static_cast<json::number_unsigned_t>(INT64_MAX)) {
      return add(Json(static_cast<std::int64_t>(u)));
    }
    return add(Json::big_integer(std::to_string(u)));
  }
  bool number_float(json::number_float_t d, const json::string_t& text) {
    // nlohmann hands over integers beyond 64 bits as doubles; their text keeps the digits.
    if (text.find_first_of(".eE") == std::string::npos) return add(Json::big_integer(text));
    return add(Json(static_cast<double>(d)));
  }
  bool string(json::string_t& s) { return add(Json(std::move(s))); }
  bool binary(json::binary_t&) { return fail("binary values are not JSON text"); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(json::string_t& k) {
    stack_.back().key = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    return fail(e.what());
  }

  Json take_result() { return std::move(result_); }
  const std::string& error() const { return error_; }

 private:
  struct Frame {
    Json value;
    std::string key;                                // name of the member whose value comes next
    std::unordered_map<std::string, std::size_t> index;  // member positions, once large
  };

  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  bool open(Json container) {
    if (stack_.size() >= kMaxDepth) return fail("JSON text nested too deeply");
    stack_.push_back(Frame{std::move(container), {}, {}});
    return true;
  }

  bool close() {
    Json done = std::move(stack_.back().value);
    stack_.pop_back();
    return add(std::move(done));
  }

  bool add(Json v) {
    if (stack_.empty()) {
      result_ = std::move(v);
      return true;
    }
    Frame& top = stack_.back();
    if (top.value.is_array()) {
      top.value.push_back(std::move(v));
      return true;
    }
    add_member(top, std::move(v));
    return true;
  }

  // A repeated key keeps its first position and takes the new value.
  static void add_member(Frame& f, Json v) {
    auto& members = f.value.members();
    if (members.size() < kIndexFrom) {
      for (auto& m : members) {
        if (m.first == f.key) {
          m.second = std::move(v);
          return;
        }
      }
      members.emplace_back(std::move(f.key), std::move(v));
      return;
    }
    if (f.index.empty()) {
      for (std::size_t i = 0; i < members.size(); ++i) f.index.emplace(members[i].first, i);
    }
    auto [it, inserted] = f.index.emplace(f.key, members.size());
    if (!inserted) {
      members[it->second].second = std::move(v);
      return;
    }
    members.emplace_back(std::move(f.key), std::move(v));
  }

  std::vector<Frame> stack_;
  Json result_;
  std::string error_;
};

}  // namespace

Json parse_json(std::string_view text) {
  Builder builder;
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder);
  } catch (const nlohmann::json::exception& e) {
    throw JsonParseError(e.what());
  }
  if (!ok) throw JsonParseError(builder.error().empty() ? "malformed JSON text" : builder.error());
  return builder.take_result();
}

}  // namespace kestrava
