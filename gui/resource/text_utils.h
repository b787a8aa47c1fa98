// Small text helpers used all over the library and the programs: "$" variable replacement,
// upper-casing, hexadecimal digits, and the test whether a file can be opened.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {
class Dos;
}

namespace gui {

// Texts of the library hold at most this many characters.
constexpr size_t kMaxText = 255;

// Every occurrence of find replaced by replacement, scanning left to right and going on after
// each inserted text (so a replacement that contains find cannot loop); cut to 255 characters.
// An empty find leaves the text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

// The letters a-z made upper case; every other character unchanged.
std::string UpStr(std::string_view text);

// "0".."9", "A".."F" for 0..15 (only the low nibble counts).
char HexDigit(unsigned n);
std::string HexByte(uint8_t b);   // two digits, high nibble first
std::string HexWord(uint16_t w);  // four digits, high byte first

// True when the file can be opened for reading; it is closed again.
bool FileExists(pc::Dos& dos, const std::string& file_name);

}  // namespace gui
