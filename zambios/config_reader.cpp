/*
 * Turns the text of configuration values into trimmed strings, lists, numbers and normalised
 * names. The functions keep no state; Trim serves the list, number and name parsers.
 */
#include "zambios/config_reader.h"

#include <cctype>
#include <charconv>

namespace zambios {

std::string Upper(std::string s) {
  // toupper is undefined for negative values, which a plain char may hold.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    const size_t comma = s.find(',', start);
    // After the last comma the length is huge, and substr cuts it to what is left.
    const std::string part = Trim(s.substr(start, comma - start));
    if (!part.empty()) out.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::optional<uint64_t> ParseValue(const std::string& text) {
  std::string t = Trim(text);
  int base = 10;
  // A bare "0x" fails the size test, is read as decimal and is refused at the 'x'.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    t = t.substr(2);
    base = 16;
  } else if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H')) {
    t.pop_back();
    base = 16;
  }
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
  // The whole text must be used: "12x" stops early, and so does "0x1Fh", since only one
  // hexadecimal mark is stripped. A value beyond 64 bits sets ec.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

std::string HexText(uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 0x0F], 'h'};
}

std::string NormalName(const std::string& name) {
  std::string out;
  for (char c : Upper(Trim(name))) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else if (c == '(' && !out.empty() && out.back() == ' ') {
      // Overwrites the blank already put out, so "(" joins the word before it.
      out.back() = '(';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace zambios
