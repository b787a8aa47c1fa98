/*
 * String helpers that return new strings and leave their input alone, plus a file test that goes
 * through DOS.
 */
#include "gui/resource/text_utils.h"

#include "platform/dos.h"

namespace gui {

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
  std::string out(text.substr(0, kMaxText));
  if (find.empty()) return out;
  size_t from = 0;
  while (from < out.size()) {
    const size_t at = out.find(find, from);
    if (at == std::string::npos) break;
    out.replace(at, find.size(), replacement);
    from = at + replacement.size();
    // Cutting in each round bounds the growth; from may then lie past the end, which ends the
    // loop.
    if (out.size() > kMaxText) out.resize(kMaxText);
  }
  return out;
}

std::string UpStr(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

char HexDigit(unsigned n) { return "0123456789ABCDEF"[n & 0x0F]; }

// HexDigit masks its argument, so b needs no mask for the low digit: 0x3F gives "3F".
std::string HexByte(uint8_t b) { return {HexDigit(b >> 4), HexDigit(b)}; }

std::string HexWord(uint16_t w) {
  return HexByte(static_cast<uint8_t>(w >> 8)) + HexByte(static_cast<uint8_t>(w));
}

// False stands for any open error, not only for a missing file.
bool FileExists(pc::Dos& dos, const std::string& file_name) {
  const auto opened = dos.Open(file_name, pc::OpenMode::Read);
  if (!opened.ok()) return false;
  static_cast<void>(dos.Close(opened.value));  // only opened to see that it exists
  return true;
}

}  // namespace gui
