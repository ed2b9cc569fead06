// Path rules: Windows' rules as pure string functions, and the rules of the running platform.
#include "platform/paths.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "common/path_text.h"
#include "common/utf8.h"

namespace kestrava {

namespace {

// Both separators count everywhere in the Windows rules, so mixed input such as "C:/a\b" splits
// the same way as a path with one kind.
bool is_win_sep(char c) { return c == '\\' || c == '/'; }

// A Windows path split into its drive ("C:", "\\server\share" or empty) and the rest.
struct WinParts {
  // Both halves are owned copies, so a WinParts stays valid after the text it was split from is
  // gone; relpath splits temporaries.
  std::string drive;
  std::string rest;
};

WinParts split_drive(std::string_view p) {
  // Exactly two leading separators mark a network path. With three or more, as in "\\\x", the
  // drive is empty and the whole text is an ordinary rooted rest.
  if (p.size() >= 2 && is_win_sep(p[0]) && is_win_sep(p[1]) && (p.size() == 2 || !is_win_sep(p[2]))) {
    // A network path: the drive is \\server\share, up to the separator after the share.
    std::size_t server_end = 2;
    while (server_end < p.size() && !is_win_sep(p[server_end])) ++server_end;
    // A server without a share is all drive: "\\server" leaves an empty rest.
    if (server_end >= p.size()) return {std::string(p), ""};
    std::size_t share_end = server_end + 1;
    while (share_end < p.size() && !is_win_sep(p[share_end])) ++share_end;
    return {std::string(p.substr(0, share_end)), std::string(p.substr(share_end))};
  }
  // The drive ends at the colon, so "C:x" gives "C:" and the relative rest "x", while "C:\x" gives
  // the rooted rest "\x".
  if (p.size() >= 2 && p[1] == ':') return {std::string(p.substr(0, 2)), std::string(p.substr(2))};
  return {"", std::string(p)};
}

// Empty components are never stored, which is what merges runs of separators and drops leading and
// trailing ones. Callers must therefore note beforehand whether the text was rooted.
std::vector<std::string> split_components(std::string_view rest, bool (*is_sep)(char)) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : rest) {
    if (is_sep(c)) {
      if (!cur.empty()) out.push_back(std::move(cur));
      // A moved-from string has an unspecified value; clearing it makes it usable for the next
      // component.
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

std::string to_backslashes(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// Simple lower-case mapping for the scripts whose letters have case and that turn up in
// folder names (Latin, Greek, Cyrillic, full-width Latin). Windows folds more, but a name
// that differs only in a rarer script's case is not worth a full table.
char32_t fold_case(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c < 0x80) return c;
  // These ranges keep capitals 0x20 below their small letters, for example U+00C9 to U+00E9.
  // U+00D7 is the multiplication sign and U+03A2 is unassigned, so both are left out.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A))
    return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  // Here capitals and small letters alternate, with the capital on the even code: U+0100 becomes
  // U+0101. U+0130 is left out because its small letter is not the next code.
  if (((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0) return c + 1;
  // In these ranges the capital is on the odd code instead: U+0139 becomes U+013A.
  if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1) return c + 1;
  return c;
}

// The result is only a key for comparing. Bytes that do not decode are copied unchanged, so names
// differing in such bytes stay different.
std::string fold_text(std::string_view s) {
  std::string out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t start = pos;
    char32_t c = next_code_point(s, pos);
    if (c == invalid_code_point)
      out.append(s.substr(start, pos - start));
    else
      append_utf8(out, fold_case(c));
  }
  return out;
}

[[maybe_unused]] bool is_posix_sep(char c) { return c == '/'; }

}  // namespace

namespace winpath {

// Works on text alone and never asks the file system. "C:/a/./b/../c/" splits into "C:" and a
// rooted rest, keeps a and c, and gives "C:\a\c".
std::string normalize(std::string_view p) {
  WinParts parts = split_drive(p);
  std::string drive = to_backslashes(parts.drive);
  bool rooted = !parts.rest.empty() && is_win_sep(parts.rest[0]);
  std::vector<std::string> kept;
  for (std::string& comp : split_components(parts.rest, is_win_sep)) {
    if (comp == ".") continue;
    if (comp == "..") {
      // A ".." that was itself kept cannot be cancelled: "a/../../b" first drops a, then keeps the
      // second "..", giving "..\b".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (rooted) continue;  // nothing above a root
    }
    kept.push_back(std::move(comp));
  }
  std::string out = drive;
  if (rooted) out += '\\';
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '\\';
    out += kept[i];
  }
  // Only a path with no drive, root or component becomes "."; a bare "C:" stays "C:".
  return out.empty() ? "." : out;
}

std::string join(std::string_view left, std::string_view right) {
  WinParts l = split_drive(left);
  WinParts r = split_drive(right);
  std::string drive = l.drive;
  std::string path = l.rest;
  // "C:\a" with "\b" gives "C:\b", and with "D:\b" gives "D:\b".
  if (!r.rest.empty() && is_win_sep(r.rest[0])) {
    // An absolute right part: it keeps the left's drive only when it has none of its own.
    if (!r.drive.empty() || drive.empty()) drive = r.drive;
    path = r.rest;
  } else if (!r.drive.empty() && r.drive != drive) {
    // A relative right part on another drive cannot continue the left one, so "C:\a" with "D:b"
    // gives "D:b". If the drives differ only in case, the parts are joined with the right's
    // spelling: "c:b" gives "c:\a\b".
    if (fold_text(r.drive) != fold_text(drive)) return std::string(right);
    drive = r.drive;
    if (!path.empty() && !is_win_sep(path.back())) path += '\\';
    path += r.rest;
  } else {
    // An empty right part still adds the separator: "C:\a" becomes "C:\a\".
    if (!path.empty() && !is_win_sep(path.back())) path += '\\';
    path += r.rest;
  }
  // A network share needs a separator before a relative rest; a bare drive "C:" does not.
  if (!path.empty() && !is_win_sep(path[0]) && !drive.empty() && drive.back() != ':')
    return drive + "\\" + path;
  return drive + path;
}

std::string dirname(std::string_view p) {
  WinParts parts = split_drive(p);
  std::size_t cut = parts.rest.size();
  while (cut > 0 && !is_win_sep(parts.rest[cut - 1])) --cut;
  std::string head = parts.rest.substr(0, cut);
  bool all_seps = true;
  for (char c : head) all_seps = all_seps && is_win_sep(c);
  // A head made only of separators is the root and must stay, or "C:\x" would become the
  // drive-relative "C:". Otherwise they are trimmed: "C:\a\b" gives "C:\a".
  if (!all_seps) {
    while (!head.empty() && is_win_sep(head.back())) head.pop_back();
  }
  return parts.drive + head;
}

std::optional<std::string> relpath(std::string_view path, std::string_view start, std::string_view cwd) {
  if (path.empty()) return std::nullopt;
  // The inner normalize turns an empty start into ".", which then stands for cwd. The outer one
  // resolves any ".." against cwd's own components.
  auto absolute = [&](std::string_view p) { return normalize(join(cwd, normalize(p))); };
  WinParts from = split_drive(absolute(start));
  WinParts to = split_drive(absolute(path));
  if (fold_text(from.drive) != fold_text(to.drive)) return std::nullopt;
  std::vector<std::string> from_list = split_components(from.rest, is_win_sep);
  std::vector<std::string> to_list = split_components(to.rest, is_win_sep);
  std::size_t common = 0;
  // Whole components are compared, so "C:\ab" and "C:\abc" share none. From start "c:\LIB\x" to
  // "C:\lib\v\a.mp4" one is common, giving "..\v\a.mp4" in the path's own spelling.
  while (common < from_list.size() && common < to_list.size() &&
         fold_text(from_list[common]) == fold_text(to_list[common]))
    ++common;
  std::string out;
  auto add = [&](const std::string& comp) {
    if (!out.empty()) out += '\\';
    out += comp;
  };
  for (std::size_t i = common; i < from_list.size(); ++i) add("..");
  for (std::size_t i = common; i < to_list.size(); ++i) add(to_list[i]);
  return out.empty() ? "." : out;
}

}  // namespace winpath

namespace native {

#ifdef _WIN32

std::string normalize(std::string_view p) { return winpath::normalize(p); }
std::string join(std::string_view left, std::string_view right) { return winpath::join(left, right); }
std::string dirname(std::string_view p) { return winpath::dirname(p); }
std::string relpath(std::string_view path, std::string_view start) {
  auto rel = winpath::relpath(path, start, utf8_from_path(std::filesystem::current_path()));
  // An empty path and differing drives both come back as nullopt, so they are told apart here for
  // the message.
  if (!rel) {
    if (path.empty()) throw std::runtime_error("no path specified");
    throw std::runtime_error("path is on mount '" + winpath::normalize(path).substr(0, 2) +
                             "', start on mount '" + winpath::normalize(start).substr(0, 2) + "'");
  }
  return *rel;
}
const char* line_end() { return "\r\n"; }

#else

std::string normalize(std::string_view p) {
  if (p.empty()) return ".";
  // The normalising is lexical: ".." removes the name before it even where that name is a symbolic
  // link.
  std::string out = utf8_from_path(path_from_utf8(p).lexically_normal());
  // lexically_normal keeps a trailing "/" as an empty last component; the normal form has none.
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() ? "." : out;
}

std::string join(std::string_view left, std::string_view right) {
  if (!right.empty() && right[0] == '/') return std::string(right);
  std::string out(left);
  if (!out.empty() && out.back() != '/') out += '/';
  out += right;
  return out;
}

std::string dirname(std::string_view p) {
  std::size_t slash = p.rfind('/');
  if (slash == std::string_view::npos) return "";
  std::string head(p.substr(0, slash + 1));
  // As in winpath::dirname, a head of slashes alone is kept: "/x" gives "/", but "/a//b" gives
  // "/a".
  if (head.find_first_not_of('/') != std::string::npos) {
    while (!head.empty() && head.back() == '/') head.pop_back();
  }
  return head;
}

std::string relpath(std::string_view path, std::string_view start) {
  if (path.empty()) throw std::runtime_error("no path specified");
  std::string cwd = utf8_from_path(std::filesystem::current_path());
  auto absolute = [&](std::string_view p) { return normalize(join(cwd, p.empty() ? "." : p)); };
  std::vector<std::string> from_list = split_components(absolute(start), is_posix_sep);
  std::vector<std::string> to_list = split_components(absolute(path), is_posix_sep);
  std::size_t common = 0;
  // Names are compared byte for byte, without the case folding of winpath::relpath. From "/a/b" to
  // "/a/c/d" the result is "../c/d".
  while (common < from_list.size() && common < to_list.size() && from_list[common] == to_list[common])
    ++common;
  std::string out;
  auto add = [&](const std::string& comp) {
    if (!out.empty()) out += '/';
    out += comp;
  };
  for (std::size_t i = common; i < from_list.size(); ++i) add("..");
  for (std::size_t i = common; i < to_list.size(); ++i) add(to_list[i]);
  return out.empty() ? "." : out;
}

const char* line_end() { return "\n"; }

#endif

}  // namespace native

}  // namespace kestrava
