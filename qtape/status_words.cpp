/*
 * Turns a status word into readable text by walking a table of bits and phrases, then naming
 * leftover bits in hexadecimal.
 */
#include "qtape/status_words.h"

#include <cstdio>
#include <iterator>

#include "qtape/tape_request.h"

namespace qtape {
namespace {

struct StatusBit {
  uint16_t bit;
  const char* meaning;
};

// Table order is phrase order, and a bit listed here no longer shows up among the leftover ones.
constexpr StatusBit kStatusBits[] = {
    {st::kDone, "done"},
    {st::kUnsupported, "not supported, no driver or no tape unit"},
    {st::kBlank, "blank medium reached"},
    {st::kBeginning, "at the beginning of the medium"},
    {st::kNoCartridge, "no cartridge"},
    {st::kWriteProtect, "write protected"},
    {st::kFailure, "failed"},
    {st::kEndOfMedium, "end of medium reached"},
    {st::kFilemark, "filemark read"},
};

std::string Hex(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", value);
  return text;
}

}  // namespace

std::string StatusMeaning(uint16_t status) {
  // The table speaks only of set bits, so a missing done bit is worded here: 0400h gives "not
  // done, at the beginning of the medium".
  std::string words = (status & st::kDone) != 0 ? "" : "not done";
  uint16_t known = 0;
  for (const StatusBit& b : kStatusBits) {
    known |= b.bit;
    if ((status & b.bit) == 0) continue;
    if (!words.empty()) words += ", ";
    words += b.meaning;
  }
  if (const uint16_t other = status & ~known; other != 0) {
    words += (words.empty() ? "bits " : ", bits ") + Hex(other);
  }
  return words;
}

std::string StatusText(uint16_t status) { return Hex(status) + ": " + StatusMeaning(status); }

}  // namespace qtape
