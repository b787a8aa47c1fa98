// The status word in words, as tapehost prints it: each defined bit by its meaning, from the
// highest, and bits the interface does not define by their value.
#include "qtape/status_words.h"

#include <gtest/gtest.h>

namespace qtape {
namespace {

TEST(StatusWords, EveryBitInWords) {
  const struct {
    uint16_t status;
    const char* text;
  } cases[] = {
      {0x8000, "8000h: done"},
      {0x8002, "8002h: done, end of medium reached"},
      {0xB4B3, "B4B3h: done, not supported, no driver or no tape unit, blank medium reached, at "
               "the beginning of the medium, no cartridge, write protected, failed, end of "
               "medium reached, filemark read"},
      {0x8100, "8100h: done, bits 0100h"},
      {0x0010, "0010h: not done, failed"},
      {0x0000, "0000h: not done"},
  };
  for (const auto& c : cases) EXPECT_EQ(StatusText(c.status), c.text);
}

}  // namespace
}  // namespace qtape
