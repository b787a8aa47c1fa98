/*
 * Cuts a dialog string into its icon number, text lines, captions and hot keys. ParseDialogString
 * goes from left to right with one index, next, which each part moves past its own "]"; the parts
 * must therefore be taken in this order. Only a bad icon part refuses the string, while whatever
 * is absent later gets a default or stays empty. The icon, bar and hot-key helpers hold no state,
 * so another parser can use them too.
 */
#include "gui/dialogs/dialog_string.h"

#include "gui/resource/text_utils.h"

namespace gui {

namespace {

// The bars-separated items of the part that starts at the "[" at or after from (none when
// there is no "["). next receives the index after the part's "]" (or the end of the text).
std::vector<std::string> SplitPart(std::string_view text, size_t from, size_t max_items,
                                   size_t max_chars, size_t& next) {
  const size_t open = text.find('[', from);
  if (open == std::string_view::npos) {
    next = text.size();
    return {};
  }
  size_t close = text.find(']', open + 1);
  // A part without its "]" runs to the end of the text, and next then stays there, so no further
  // part is found.
  if (close == std::string_view::npos) close = text.size();
  next = close == text.size() ? close : close + 1;
  return SplitBars(text.substr(open + 1, close - open - 1), max_items, max_chars);
}

}  // namespace

DialogParseError ParseDialogIcon(std::string_view text, int& icon, size_t& after_icon) {
  if (text.empty() || text[0] != '[') return DialogParseError::kFormat;
  const size_t icon_end = text.find(']');
  if (icon_end == std::string_view::npos) return DialogParseError::kType;
  const std::string_view digits = text.substr(1, icon_end - 1);
  // At most four digits keep the number at 9999 or less, so the sum below cannot overflow. On an
  // error after_icon is left as it was, but icon may already hold the digits read: "[1x]" leaves
  // 1.
  if (digits.empty() || digits.size() > 4) return DialogParseError::kType;
  icon = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return DialogParseError::kType;
    icon = icon * 10 + (c - '0');
  }
  after_icon = icon_end + 1;
  return DialogParseError::kNone;
}

std::vector<std::string> SplitBars(std::string_view body, size_t max_items, size_t max_chars) {
  std::vector<std::string> items;
  for (;;) {
    const size_t bar = body.find('|');
    // Without a further bar, bar is npos, so max_chars wins and substr stops at the end by itself.
    // Empty items count: "a||b" gives three, and an empty body gives one. Items past max_items are
    // walked over and dropped.
    if (items.size() < max_items) items.emplace_back(body.substr(0, std::min(bar, max_chars)));
    if (bar == std::string_view::npos) break;
    body.remove_prefix(bar + 1);
  }
  return items;
}

std::string DialogHotKeys(std::string_view part) {
  std::string keys = ReplaceAll(part, "\\esc", "\x1b");
  // Cut after the replacement, so "\esc" counts as one key and is never cut in the middle.
  keys.resize(std::min(keys.size(), ParsedDialog::kMaxHotKeys));
  return keys;
}

std::string CentreCaption(std::string_view caption) {
  if (caption.size() >= 8) return std::string(caption);
  // An odd blank goes to the right: "Yes" leaves 5 blanks, 2 before and 3 after.
  std::string out((8 - caption.size()) / 2, ' ');
  out += caption;
  out.resize(8, ' ');
  return out;
}

// Pre: none; any text, of any length, is parsed or refused with an error.
DialogParse ParseDialogString(std::string_view text) {
  DialogParse out;
  size_t next = 0;
  out.error = ParseDialogIcon(text, out.dialog.icon, next);
  if (out.error != DialogParseError::kNone) return out;
  ParsedDialog& d = out.dialog;
  if (text.find('[', next) != std::string_view::npos) {
    d.lines = SplitPart(text, next, ParsedDialog::kMaxLines, ParsedDialog::kMaxLine, next);
  }
  if (text.find('[', next) != std::string_view::npos) {
    d.buttons = SplitPart(text, next, ParsedDialog::kMaxButtons, ParsedDialog::kMaxCaption, next);
  }
  // Only an absent button part gets here. An empty one, "[]", has given one empty caption, which
  // becomes a button of 8 blanks.
  if (d.buttons.empty()) d.buttons.push_back("OK");
  for (std::string& caption : d.buttons) caption = CentreCaption(caption);

  // Unlike lines and captions, hot keys must follow the previous "]" directly; with anything
  // between, the default is used. An empty "[]" leaves the dialog without hot keys.
  if (next < text.size() && text[next] == '[') {
    size_t close = text.find(']', next + 1);
    if (close == std::string_view::npos) close = text.size();
    d.hot_keys = DialogHotKeys(text.substr(next + 1, close - next - 1));
  } else {
    d.hot_keys = "12345";
  }
  // Two buttons with the default keys keep "12".
  d.hot_keys.resize(std::min(d.hot_keys.size(), d.buttons.size()));
  return out;
}

}  // namespace gui
