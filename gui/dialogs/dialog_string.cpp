#include "gui/dialogs/dialog_string.h"

#include "gui/resource/text_utils.h"

namespace gui {

namespace {

// The bars-separated items of the part that starts at the "[" at or after from (none when
// there is no "["). next receives the index after the part's "]" (or the end of the text).
std::vector<std::string> SplitPart(std::string_view text, size_t from, size_t max_items,
                                   size_t max_chars, size_t& next) {
  std::vector<std::string> items;
  const size_t open = text.find('[', from);
  if (open == std::string_view::npos) {
    next = text.size();
    return items;
  }
  size_t close = text.find(']', open + 1);
  if (close == std::string_view::npos) close = text.size();
  next = close == text.size() ? close : close + 1;
  std::string_view body = text.substr(open + 1, close - open - 1);
  for (;;) {
    const size_t bar = body.find('|');
    if (items.size() < max_items) {
      items.emplace_back(body.substr(0, std::min(bar, max_chars)));
    }
    if (bar == std::string_view::npos) break;
    body.remove_prefix(bar + 1);
  }
  return items;
}

bool ParseIcon(std::string_view digits, int& icon) {
  if (digits.empty() || digits.size() > 4) return false;
  icon = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    icon = icon * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::string CentreCaption(std::string_view caption) {
  if (caption.size() >= 8) return std::string(caption);
  std::string out((8 - caption.size()) / 2, ' ');
  out += caption;
  out.resize(8, ' ');
  return out;
}

// Pre: none; any text, of any length, is parsed or refused with an error.
DialogParse ParseDialogString(std::string_view text) {
  DialogParse out;
  if (text.empty() || text[0] != '[') {
    out.error = DialogParseError::kFormat;
    return out;
  }
  const size_t icon_end = text.find(']');
  if (icon_end == std::string_view::npos ||
      !ParseIcon(text.substr(1, icon_end - 1), out.dialog.icon)) {
    out.error = DialogParseError::kType;
    return out;
  }
  ParsedDialog& d = out.dialog;
  size_t next = icon_end + 1;
  if (text.find('[', next) != std::string_view::npos) {
    d.lines = SplitPart(text, next, ParsedDialog::kMaxLines, ParsedDialog::kMaxLine, next);
  }
  if (text.find('[', next) != std::string_view::npos) {
    d.buttons = SplitPart(text, next, ParsedDialog::kMaxButtons, ParsedDialog::kMaxCaption, next);
  }
  if (d.buttons.empty()) d.buttons.push_back("OK");
  for (std::string& caption : d.buttons) caption = CentreCaption(caption);

  if (next < text.size() && text[next] == '[') {
    size_t close = text.find(']', next + 1);
    if (close == std::string_view::npos) close = text.size();
    d.hot_keys = ReplaceAll(text.substr(next + 1, close - next - 1), "\\esc", "\x1b");
    d.hot_keys.resize(std::min(d.hot_keys.size(), ParsedDialog::kMaxHotKeys));
  } else {
    d.hot_keys = "12345";
  }
  d.hot_keys.resize(std::min(d.hot_keys.size(), d.buttons.size()));
  return out;
}

}  // namespace gui
