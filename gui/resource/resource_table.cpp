/*
 * Keeps the non-blank lines of a resource file and searches them anew for each look-up. Add fills
 * lines_ in file order; a Find method builds the opening line for its key, lets FindOpening locate
 * it and walks on to the closing line, picking values by line prefix. The search starts at the
 * top, so the first of two sections of the same kind and key wins. Failures come back as text in
 * error, for the caller to act on.
 */
#include "gui/resource/resource_table.h"

#include <cstring>

#include "gui/resource/text_utils.h"
#include "platform/heap.h"

namespace gui {

namespace {

constexpr char kQuote = '"';

// The result is compared with whole lines, so the file must have exactly one space between word
// and quoted key.
std::string Opening(std::string_view word, std::string_view key) {
  std::string s(word);
  s += ' ';
  s += kQuote;
  s += key;
  s += kQuote;
  return s;
}

std::string Quoted(std::string_view key) {
  return std::string(1, kQuote) + std::string(key) + std::string(1, kQuote);
}

// ROWS=/COLS=: at most five characters are read and must form a whole decimal number.
std::optional<int> SmallNumber(std::string_view text) {
  // The cut keeps the value at 99999 or less: "123456" gives 12345, while "12 " gives no number
  // because of the blank.
  text = text.substr(0, 5);
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string QuotedValue(std::string_view line, size_t from) {
  const size_t open = line.find(kQuote, from);
  if (open == std::string_view::npos) return {};
  const size_t close = line.find(kQuote, open + 1);
  if (close == std::string_view::npos) return {};
  // For KEYS="ab" and from 5, open is 5 and close is 8, which leaves 2 characters.
  return std::string(line.substr(open + 1, std::min(close - open - 1, ResourceTable::kMaxValue)));
}

// Pre: line is one line of the file without its line end (any length, any bytes).
ResourceTable::AddResult ResourceTable::Add(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return AddResult::kSkipped;
  // At most 255 characters remain, so the length fits the single byte in front of the copy.
  line = line.substr(first, kMaxText);
  if (lines_.size() >= kMaxLines) return AddResult::kFull;
  auto* block = static_cast<unsigned char*>(heap_.Alloc(line.size() + 1));
  if (block != nullptr) {
    block[0] = static_cast<unsigned char>(line.size());
    std::memcpy(block + 1, line.data(), line.size());
  }
  // A failed allocation is stored as null, so later lines keep their numbers; Line answers it as
  // empty.
  lines_.push_back(block);
  return AddResult::kStored;
}

void ResourceTable::Clear() {
  for (unsigned char* block : lines_) heap_.Free(block);
  lines_.clear();
}

// The view points into the heap block and is valid only until Clear.
std::string_view ResourceTable::Line(size_t n) const {
  if (n < 1 || n > lines_.size() || lines_[n - 1] == nullptr) return {};
  const unsigned char* block = lines_[n - 1];
  return {reinterpret_cast<const char*>(block + 1), block[0]};
}

size_t ResourceTable::FindOpening(std::string_view opening) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (Line(i + 1) == opening) return i + 1;
  }
  return std::string_view::npos;
}

ResourceLookup<MenuResource> ResourceTable::FindMenu(std::string_view key) const {
  ResourceLookup<MenuResource> out;
  size_t i = FindOpening(Opening("MENU_BEGIN", key));
  if (i == std::string_view::npos) {
    out.error = "Could Not Find Menu " + Quoted(key);
    return out;
  }
  MenuResource& menu = out.value;
  // -1 marks a missing or unreadable number, so ROWS=0 stays 0. Three items without ROWS= and
  // COLS= give 3 rows and 1 column.
  int rows = -1;
  int cols = -1;
  for (; i < lines_.size(); ++i) {
    const std::string_view line = Line(i + 1);
    if (line == "MENU_END") {
      menu.rows = rows == -1 ? static_cast<int>(menu.items.size()) : rows;
      menu.cols = cols == -1 ? 1 : cols;
      return out;
    }
    if (line.starts_with("\"")) {
      menu.items.push_back(QuotedValue(line, 0));
    } else if (line.starts_with("KEYS=")) {
      menu.keys = QuotedValue(line, 5);
    } else if (line.starts_with("MESG=")) {
      menu.mesg = QuotedValue(line, 5);
    } else if (line.starts_with("ROWS=")) {
      if (auto n = SmallNumber(line.substr(5))) rows = *n;
    } else if (line.starts_with("COLS=")) {
      if (auto n = SmallNumber(line.substr(5))) cols = *n;
    } else if (line.starts_with("FORE=")) {
      menu.fore = std::string(line.substr(5));
    } else if (line.starts_with("BACK=")) {
      menu.back = std::string(line.substr(5));
    }
  }
  out.error = "Could Not Find End of Menu " + Quoted(key);
  return out;
}

ResourceLookup<std::string> ResourceTable::FindDialog(std::string_view key) const {
  ResourceLookup<std::string> out;
  size_t i = FindOpening(Opening("DIALOG_BEGIN", key));
  if (i == std::string_view::npos) {
    out.error = "Could Not Find Dialog " + Quoted(key);
    return out;
  }
  std::string icon = "[0]";
  std::string buttons = "[OK]";
  std::string hot_keys = "[1234]";
  std::string text;
  for (; i < lines_.size(); ++i) {
    const std::string_view line = Line(i + 1);
    if (line == "DIALOG_END") {
      // Each text line added a '|', so the last one is dropped: "Save" and "Now" with the defaults
      // give [0][Save|Now][OK][1234].
      if (!text.empty()) text.pop_back();
      out.value = icon + "[" + text + "]" + buttons + hot_keys;
      if (out.value.size() > kMaxText) out.value.resize(kMaxText);
      return out;
    }
    if (line.starts_with("\"")) {
      text += QuotedValue(line, 0);
      text += '|';
    } else if (line.starts_with("TYPE=")) {
      icon = "[" + QuotedValue(line, 5) + "]";
    } else if (line.starts_with("OPTS=")) {
      // Unlike TYPE=, the values of OPTS= and KEYS= get no brackets added, so the file has to
      // supply them.
      buttons = QuotedValue(line, 5);
    } else if (line.starts_with("KEYS=")) {
      // Replaced before the cut, so \esc counts as one of the ten characters.
      hot_keys = ReplaceAll(QuotedValue(line, 5), "\\esc", "\x1b").substr(0, kMaxDialogKeys);
    }
  }
  out.error = "Could Not Find End of Dialog " + Quoted(key);
  return out;
}

// A TEXT_BEGIN section takes precedence over the one-line form. Its quoted lines are joined
// without a separator, and the whole is cut to 80 characters.
ResourceLookup<std::string> ResourceTable::FindText(std::string_view key) const {
  ResourceLookup<std::string> out;
  size_t i = FindOpening(Opening("TEXT_BEGIN", key));
  std::string text;
  if (i != std::string_view::npos) {
    bool closed = false;
    for (; i < lines_.size() && !closed; ++i) {
      const std::string_view line = Line(i + 1);
      if (line == "TEXT_END") {
        closed = true;
      } else if (line.starts_with("\"")) {
        text += QuotedValue(line, 0);
        if (text.size() > kMaxValue) text.resize(kMaxValue);
      }
    }
    if (!closed) {
      out.error = "Could Not Find End of Text " + Quoted(key);
      return out;
    }
  } else {
    // One-line form: TEXT "key"="value" anywhere in a line; the value runs to the line's
    // last character, which is taken to be the closing quote and dropped.
    const std::string marker = "TEXT " + Quoted(key) + "=\"";
    bool found = false;
    for (size_t n = 1; n <= lines_.size() && !found; ++n) {
      const std::string_view line = Line(n);
      const size_t at = line.find(marker);
      if (at == std::string_view::npos) continue;
      const size_t start = at + marker.size();
      // Without this test the unsigned length below would wrap when the line ends with the marker;
      // the text is then empty but counts as found. For TEXT "A"="Hi", start is 10 and the size
      // 13, so 2 characters are taken.
      if (line.size() > start) {
        text = std::string(line.substr(start, std::min(line.size() - 1 - start, kMaxValue)));
      }
      found = true;
    }
    if (!found) {
      out.error = "Could Not Find Text " + Quoted(key);
      return out;
    }
  }
  // Both sequences are two characters long, so the text keeps its length.
  out.value = ReplaceAll(text, "\\n", "\r\n");
  return out;
}

}  // namespace gui
