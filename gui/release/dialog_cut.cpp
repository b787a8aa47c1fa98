// The earlier release's dialog string: cut at each "]" in turn.
#include <algorithm>

#include "gui/release/release.h"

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

}  // namespace

DialogParse CutDialogString(std::string_view text) {
  DialogParse out;
  size_t next = 0;
  out.error = ParseDialogIcon(text, out.dialog.icon, next);
  if (out.error != DialogParseError::kNone) return out;
  ParsedDialog& d = out.dialog;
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
    d.hot_keys = DialogHotKeys(CutPart(text, next, after));
  }
  d.hot_keys.resize(std::min(d.hot_keys.size(), d.buttons.size()));
  return out;
}

}  // namespace gui
