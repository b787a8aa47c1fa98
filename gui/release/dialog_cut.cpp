// The earlier release's dialog string: cut at each "]" in turn.
#include <algorithm>

#include "gui/release/release.h"
#include "gui/resource/text_utils.h"

namespace gui {

namespace {

// The part that ends at the next "]" at or after from, without its leading character (the "[" that
// a well-formed string has there). A part without its "]" runs to the end; next is the index after
// the "]", or npos when there was none.
std::string_view CutPart(std::string_view text, size_t from, size_t& next) {
  if (from >= text.size()) {
    next = std::string_view::npos;
    return {};
  }
  const size_t close = text.find(']', from);
  const size_t end = close == std::string_view::npos ? text.size() : close;
  next = close == std::string_view::npos ? std::string_view::npos : close + 1;
  const size_t start = std::min(from + 1, end);
  return text.substr(start, end - start);
}

std::vector<std::string> SplitBars(std::string_view body, size_t max_items, size_t max_chars) {
  std::vector<std::string> items;
  for (;;) {
    const size_t bar = body.find('|');
    if (items.size() < max_items) items.emplace_back(body.substr(0, std::min(bar, max_chars)));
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

DialogParse CutDialogString(std::string_view text) {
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
  if (next < text.size()) {
    d.lines = SplitBars(CutPart(text, next, next), ParsedDialog::kMaxLines, ParsedDialog::kMaxLine);
  }
  if (next != std::string_view::npos && next < text.size()) {
    d.buttons =
        SplitBars(CutPart(text, next, next), ParsedDialog::kMaxButtons, ParsedDialog::kMaxCaption);
  }
  if (d.buttons.empty() || (d.buttons.size() == 1 && d.buttons[0].empty())) d.buttons = {"OK"};
  for (std::string& caption : d.buttons) caption = CentreCaption(caption);

  // The hot-key part only when a fourth "]" follows.
  d.hot_keys = "12345";
  if (next != std::string_view::npos && text.find(']', next) != std::string_view::npos) {
    size_t after = 0;
    d.hot_keys = ReplaceAll(CutPart(text, next, after), "\\esc", "\x1b");
    d.hot_keys.resize(std::min(d.hot_keys.size(), ParsedDialog::kMaxHotKeys));
  }
  d.hot_keys.resize(std::min(d.hot_keys.size(), d.buttons.size()));
  return out;
}

}  // namespace gui
