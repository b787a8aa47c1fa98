// Code page 437 to Unicode, for drawing the screen and for tests that read it as text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

char32_t Cp437ToUnicode(uint8_t ch);
// The UTF-8 form of a code page 437 byte (1 to 3 bytes) into out; answers its length. Takes no
// memory, so a signal handler may call it.
size_t EncodeCp437Utf8(uint8_t ch, char out[3]);
// Appends the UTF-8 form of a code page 437 byte.
void AppendCp437Utf8(std::string& out, uint8_t ch);
std::string Cp437ToUtf8(const std::string& bytes);

}  // namespace pc
