// The dialog-string parser, with strings beyond the design's limits.
#include "gui/dialogs/dialog_string.h"

#include <gtest/gtest.h>

#include <random>

namespace gui {
namespace {

// Captions shorter than eight characters are centred in eight columns, with an odd spare space
// going to the right: "Maybe" leaves three, one before and two after. Longer ones, such as
// "<RETURN>=Start ", keep their own width. Without a fourth part the hot keys count up from 1, one
// for each button; a given part is cut to the number of buttons, so "abcdefg" with two buttons
// leaves "ab". The four characters \esc stand for the single key 0x1B.
TEST(DialogString, Parses) {
  struct Case {
    std::string text;
    int icon;
    std::vector<std::string> lines, buttons;
    std::string keys;
  } cases[] = {
      {"[1][|Error in Saving Data.][OK]", 1, {"", "Error in Saving Data."}, {"   OK   "}, "1"},
      {"[0][Go?][<RETURN>=Start |<ESC>=Exit ][1\\esc]",
       0,
       {"Go?"},
       {"<RETURN>=Start ", "<ESC>=Exit "},
       "1\x1b"},
      {"[2][a|b][Yes|No|Maybe]", 2, {"a", "b"}, {"  Yes   ", "   No   ", " Maybe  "}, "123"},
      {"[3][x][1|2][abcdefg]", 3, {"x"}, {"   1    ", "   2    "}, "ab"},
      // Beyond the limits: 9 lines, 5 buttons, 7 hot keys.
      {"[1][1|2|3|4|5|6|7|8|9][a|b|c|d|e][1234567]",
       1,
       {"1", "2", "3", "4", "5", "6", "7", "8"},
       {"   a    ", "   b    ", "   c    ", "   d    "},
       "1234"},
      // Parts not joined by "][", a missing closing bracket, no button part.
      {"[1] [text] [B]", 1, {"text"}, {"   B    "}, "1"},
      {"[5][open line", 5, {"open line"}, {"   OK   "}, "1"},
      {"[7]", 7, {}, {"   OK   "}, "1"},
  };
  // The assertion ends the whole test at the first string that fails to parse, so the cases after
  // it do not run.
  for (const auto& c : cases) {
    const DialogParse p = ParseDialogString(c.text);
    ASSERT_EQ(p.error, DialogParseError::kNone) << c.text;
    EXPECT_EQ(p.dialog.icon, c.icon) << c.text;
    EXPECT_EQ(p.dialog.lines, c.lines) << c.text;
    EXPECT_EQ(p.dialog.buttons, c.buttons) << c.text;
    EXPECT_EQ(p.dialog.hot_keys, c.keys) << c.text;
  }
}

// A line of 100 characters is cut to 80 and a caption of 50 to 40, without an error.
TEST(DialogString, CutsLongLinesAndCaptions) {
  const DialogParse p =
      ParseDialogString("[1][" + std::string(100, 'l') + "][" + std::string(50, 'c') + "]");
  EXPECT_EQ(p.dialog.lines.at(0).size(), 80u);
  EXPECT_EQ(p.dialog.buttons.at(0).size(), 40u);
}

// A string must open with a bracket, and its first part must be a number with its closing bracket:
// "[12" fails, though "[7]" parses.
TEST(DialogString, Errors) {
  struct Case {
    std::string text;
    DialogParseError want;
  } cases[] = {
      {"", DialogParseError::kFormat},         {"1][x][OK]", DialogParseError::kFormat},
      {"[x][a][OK]", DialogParseError::kType}, {"[][a][OK]", DialogParseError::kType},
      {"[12", DialogParseError::kType},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDialogString(c.text).error, c.want) << c.text;
}

// Random strings made of the parser's own characters: every parse keeps to the limits.
TEST(DialogString, RandomStringsStayWithinTheLimits) {
  // The fixed seed gives the same strings on every run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::string alphabet = "[]|\\esc0123ab ";
  for (int n = 0; n < 20000; ++n) {
    // Without the opening bracket most strings would end at once in kFormat.
    std::string text = "[";
    const int length = static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    const DialogParse p = ParseDialogString(text);
    if (p.error != DialogParseError::kNone) continue;
    ASSERT_LE(p.dialog.lines.size(), ParsedDialog::kMaxLines) << text;
    // A string with no button part still gets the OK button.
    ASSERT_GE(p.dialog.buttons.size(), 1u) << text;
    ASSERT_LE(p.dialog.buttons.size(), ParsedDialog::kMaxButtons) << text;
    ASSERT_LE(p.dialog.hot_keys.size(), p.dialog.buttons.size()) << text;
  }
}

}  // namespace
}  // namespace gui
