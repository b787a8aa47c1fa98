// The dialog string: "[icon][line|line...][caption|caption...]" with an optional hot-key part
// "[keys]". Parsing is a pure function; the dialog box itself lies in dialog_box.h.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace gui {

struct ParsedDialog {
  static constexpr size_t kMaxLines = 8;
  static constexpr size_t kMaxButtons = 4;
  static constexpr size_t kMaxHotKeys = 5;
  static constexpr size_t kMaxLine = 80;
  static constexpr size_t kMaxCaption = 40;

  int icon = 0;
  std::vector<std::string> lines;    // 0..8 lines of at most 80 characters
  std::vector<std::string> buttons;  // 1..4 captions, short ones centred in 8 columns
  std::string hot_keys;              // one character per button at most
};

enum class DialogParseError {
  kNone,
  kFormat,  // the string does not start with "["
  kType,    // the icon part is not a decimal number
};

struct DialogParse {
  ParsedDialog dialog;
  DialogParseError error = DialogParseError::kNone;
};

// Parses a dialog string. Parts beyond the design's limits are cut: lines after the eighth,
// buttons after the fourth and hot keys after the fifth are dropped, lines and captions cut to
// their widths. A part that does not follow the previous one as "][" starts at the next "[";
// a string without a button part gets the one button "OK", and the hot keys (given, or
// "12345" by default) are cut to the number of buttons, so every key names a real button.
DialogParse ParseDialogString(std::string_view text);

// A caption shorter than 8 characters centred in 8 columns.
std::string CentreCaption(std::string_view caption);

// The pieces that the parsers of both library releases share.

// Checks that text starts with "[" and a decimal icon part "[digits]" (at most four digits),
// read into icon as far as its digits go; after_icon receives the index after the icon's "]".
// Answers kNone, or the error that refuses the string.
DialogParseError ParseDialogIcon(std::string_view text, int& icon, size_t& after_icon);
// The bar-separated items of a part's body: at most max_items, each cut to max_chars.
std::vector<std::string> SplitBars(std::string_view body, size_t max_items, size_t max_chars);
// A hot-key part's text with "\esc" standing for ESC, cut to the most hot keys a dialog has.
std::string DialogHotKeys(std::string_view part);

}  // namespace gui
