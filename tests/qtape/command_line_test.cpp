/*
 * Checks by table which command tails the parser accepts, and the digit and print flag it takes
 * from them.
 */
#include "qtape/command_line.h"

#include <gtest/gtest.h>

namespace qtape {
namespace {

TEST(CommandLineTest, DigitAndPrintSwitch) {
  struct Case {
    const char* tail;
    bool good;
    uint8_t digit;
    uint8_t flag;
  };
  // The digit needs a blank before it, so "3" is refused. A bare /P gives 0xFF, and /P: takes one
  // or two hex digits.
  const Case cases[] = {
      {" 3", true, 3, 0x00},       {" 0 /P", true, 0, 0xFF},      {" 9 /p:1", true, 9, 0x01},
      {" 5 /P:ff", true, 5, 0xFF}, {" 5  /P:7E ", true, 5, 0x7E}, {"", false, 0, 0},
      {" ", false, 0, 0},          {" x", false, 0, 0},           {" 34", false, 0, 0},
      {"3", false, 0, 0},          {" 3 /Q", false, 0, 0},        {" 3 /P:", false, 0, 0},
      {" 3 /P:GG", false, 0, 0},   {" 3 /P:123", false, 0, 0},    {" /P 3", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const CommandLine line = ParseCommandTail(c.tail);
    EXPECT_EQ(line.error.empty(), c.good) << line.error;
    // For refused tails only the error counts; their zeros in the table are never compared.
    if (c.good) {
      EXPECT_EQ(line.digit, c.digit);
      EXPECT_EQ(line.print_flag, c.flag);
    }
  }
}

}  // namespace
}  // namespace qtape
