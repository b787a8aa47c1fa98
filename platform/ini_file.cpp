#include <cctype>
#include <sstream>
#include <string>

#include "platform/host_files.h"
#include "platform/machine_config.h"

namespace pc {

namespace fs = std::filesystem;

namespace {
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Lower case with runs of blanks made one blank: "[Unit  0.0]" names "unit 0.0".
std::string SectionName(const std::string& raw) {
  std::string out;
  for (const char c : Lower(Trim(raw))) {
    const bool blank = c == ' ' || c == '\t';
    if (blank && !out.empty() && out.back() == ' ') continue;
    out += blank ? ' ' : c;
  }
  return out;
}

// The line without its comment: ';' or '#' outside double quotes starts one.
std::string StripComment(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (!quoted && (line[i] == ';' || line[i] == '#')) return line.substr(0, i);
  }
  return line;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Keys a section may give more than once, one value per line: the failure rules of a unit.
bool Repeatable(const std::string& key) { return key == "fail"; }
}  // namespace

namespace {
// The text with every byte a terminal could act on written as \xHH: C0 controls and DEL, C1
// controls (in UTF-8 and as single bytes) and bytes that are no part of a UTF-8 character. A
// message built from a file's bytes must not reach the terminal as escape sequences.
std::string TerminalSafe(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  const auto escape = [&](unsigned char b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A UTF-8 character: the lead byte gives its length, every byte after it is 10xxxxxx, and the
    // code point is no C1 control (U+0080..U+009F are C2 80..C2 9F) and not overlong.
    const size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                          : b >= 0xE0 && b <= 0xEF ? 3
                          : b >= 0xF0 && b <= 0xF4 ? 4
                                                   : 0;
    bool whole = length != 0 && i + length <= text.size();
    for (size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (whole && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) whole = false;
    if (whole && b == 0xE0 && static_cast<unsigned char>(text[i + 1]) < 0xA0) whole = false;
    if (whole && b == 0xF0 && static_cast<unsigned char>(text[i + 1]) < 0x90) whole = false;
    if (!whole) {
      escape(b);
      ++i;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}
}  // namespace

ConfigError::ConfigError(const fs::path& file, int line, const std::string& problem)
    : std::runtime_error(TerminalSafe(file.string() + (line > 0 ? ":" + std::to_string(line) : "") +
                                      ": " + problem)),
      file_(file),
      line_(line),
      problem_(problem) {}

const IniEntry* IniSection::Find(const std::string& key) const {
  const std::string wanted = Lower(key);
  for (const IniEntry& e : entries) {
    if (e.key == wanted) return &e;
  }
  return nullptr;
}

IniFile IniFile::Parse(const fs::path& path) {
  const fs::path absolute = fs::absolute(path);
  // Read with a cap: a name that points at a disk image by mistake must end in a message, not in
  // memory exhaustion; a named pipe or a device is refused without waiting on it.
  const SmallFile file = ReadSmallFile(absolute, kMaxIniBytes);
  switch (file.outcome) {
    case HostRead::kRead:
      return ParseText(file.bytes, absolute);
    case HostRead::kMissing:
    case HostRead::kFailed:
      throw ConfigError(absolute, 0, "cannot be read");
    case HostRead::kTooLong:
      throw ConfigError(absolute, 0,
                        SmallFileProblem(file, kMaxIniBytes) + "; a machine file is a short text");
    default:
      throw ConfigError(absolute, 0, SmallFileProblem(file, kMaxIniBytes));
  }
}

IniFile IniFile::ParseText(const std::string& text, const fs::path& path) {
  IniFile ini;
  ini.path = path.empty() ? path : fs::absolute(path);
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    if (raw.find('\0') != std::string::npos) ini.Fail(line, "the line holds a NUL byte");
    const std::string content = Trim(StripComment(raw));
    if (content.empty()) continue;
    if (content[0] == '[') {
      if (content.back() != ']') ini.Fail(line, "a section header must end with ']'");
      const std::string name = SectionName(content.substr(1, content.size() - 2));
      if (name.empty()) ini.Fail(line, "the section has no name");
      if (ini.Find(name) != nullptr) ini.Fail(line, "section [" + name + "] appears twice");
      ini.sections.push_back(IniSection{name, line, {}});
      continue;
    }
    const size_t eq = content.find('=');
    if (eq == std::string::npos) ini.Fail(line, "expected key = value, found " + Quote(content));
    const std::string key = Lower(Trim(content.substr(0, eq)));
    std::string value = Trim(content.substr(eq + 1));
    if (key.empty()) ini.Fail(line, "the key before '=' is missing");
    if (ini.sections.empty()) ini.Fail(line, "key " + Quote(key) + " comes before any section");
    if (!value.empty() && value[0] == '"') {
      if (value.size() < 2 || value.back() != '"') ini.Fail(line, "the quoted value is not closed");
      value = value.substr(1, value.size() - 2);
    }
    IniSection& section = ini.sections.back();
    if (section.Find(key) != nullptr && !Repeatable(key)) {
      ini.Fail(line, "key " + Quote(key) + " appears twice in [" + section.name + "]");
    }
    section.entries.push_back(IniEntry{key, value, line});
  }
  return ini;
}

const IniSection* IniFile::Find(const std::string& section) const {
  const std::string wanted = SectionName(section);
  for (const IniSection& s : sections) {
    if (s.name == wanted) return &s;
  }
  return nullptr;
}

fs::path IniFile::Resolve(const std::string& relative) const {
  const fs::path p(relative);
  if (p.is_absolute() || path.empty()) return p.lexically_normal();
  return (path.parent_path() / p).lexically_normal();
}

void IniFile::Fail(int line, const std::string& problem) const {
  throw ConfigError(path, line, problem);
}

bool IniValues::Bool(const IniEntry& e) const {
  const std::string v = Lower(e.value);
  if (v == "yes" || v == "true" || v == "on" || v == "1") return true;
  if (v == "no" || v == "false" || v == "off" || v == "0") return false;
  file.Fail(e.line, e.key + ": expected yes or no, found " + Quote(e.value));
}

uint64_t IniValues::Number(const IniEntry& e, uint64_t min, uint64_t max) const {
  std::string v = Lower(e.value);
  int base = 10;
  if (v.size() > 2 && v[0] == '0' && v[1] == 'x') {
    v = v.substr(2), base = 16;
  } else if (v.size() > 1 && v.back() == 'h') {
    v.pop_back(), base = 16;
  }
  const auto digit = [base](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  bool valid = !v.empty();
  uint64_t n = 0;
  for (const char c : v) {
    const int d = digit(c);
    if (d < 0 || n > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
      valid = false;
      break;
    }
    n = n * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  if (!valid) file.Fail(e.line, e.key + ": expected a number, found " + Quote(e.value));
  if (n < min || n > max) {
    file.Fail(e.line, e.key + ": " + e.value + " is outside " + std::to_string(min) + ".." +
                          std::to_string(max));
  }
  return n;
}

fs::path IniValues::Path(const IniEntry& e) const {
  if (e.value.empty()) return {};
  return file.Resolve(e.value);
}

}  // namespace pc
