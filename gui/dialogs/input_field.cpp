// One-line input fields: a text edited in place with overwrite and insert modes, and a number
// field built on it that asks again until the text is an integer.
#include <algorithm>
#include <charconv>

#include "gui/dialogs/dialogs.h"
#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/menus/area_text.h"

namespace gui {

namespace {

// Length of s without its trailing blanks, 0 when it is all blanks: "ab  " gives 2.
size_t LastNonBlank(const std::string& s) {
  const size_t at = s.find_last_not_of(' ');
  return at == std::string::npos ? 0 : at + 1;
}

bool EndsFieldInEvents(uint8_t scan_code) {
  return scan_code == scan::kShiftTab || scan_code == scan::kUp || scan_code == scan::kPgUp ||
         scan_code == scan::kDown || scan_code == scan::kPgDn ||
         (scan_code >= scan::kF2 && scan_code <= scan::kF10);
}

}  // namespace

// The text is kept at exactly `width` characters, padded with blanks, so each edit that removes a
// character adds one and the reverse. Trailing blanks are cut from the result, so a caller can't
// tell typed ones from padding; leading blanks stay.
std::string InputText(Gui& g, int width, int fore, int back, std::string_view initial) {
  width = std::clamp(width, 1, 255);
  const size_t w = static_cast<size_t>(width);
  const int x = WhereX(g);
  const int y = WhereY(g);
  const uint8_t saved_attr = g.state.text_attr;
  const int saved_fore = g.state.fore, saved_back = g.state.back;
  const bool cursor_was_on = g.state.cursor_visible;
  SetColors(g, fore, back);
  std::string text(initial.substr(0, w));
  text.resize(w, ' ');
  bool insert = false;
  // Cleared first, so a caller in events mode that finds both at 0 afterwards knows that no event
  // key was recorded by this field.
  g.event_key = g.event_scan = 0;
  size_t p = 1;  // from 1, as the cursor column inside the field
  const GuiOptions& o = g.state.options;
  bool escaped = false;
  for (bool done = false; !done;) {
    AreaText(g, x, y, g.state.text_attr, text);
    GotoXY(g, x + static_cast<int>(p) - 1, y);
    if (cursor_was_on) CursorOn(g);
    const InputEvent e = ReadKeyEvent(g, KeyRules::kLibrary);
    uint8_t key = e.key;
    // Caught before the switch, because its default case would store the tab in the text.
    if (key == ascii::kTab && o.events) {
      g.event_key = 9;
      g.event_scan = 255;
      key = ascii::kEnter;
      done = true;
      continue;
    }
    switch (key) {
      case ascii::kEnter:
        if (o.events) g.event_key = 13;
        done = true;
        break;
      case ascii::kBackspace:
        if (p > 1) {
          --p;
          // With p at 3 in "abc ", p becomes 2 and index 1 goes, leaving "ac  ". At column 1
          // nothing happens.
          text.erase(p - 1, 1);
          text.push_back(' ');
        }
        break;
      case ascii::kCtrlY:
        p = 1;
        text.assign(w, ' ');
        break;
      case ascii::kEsc:
        if (o.events) {
          g.event_key = 27;
          g.event_scan = 0;
        }
        // Without read_esc the field stays open, although in events mode the key has already been
        // recorded.
        if (o.read_esc) escaped = done = true;
        break;
      case 0: {
        const uint8_t scan_code = e.scan;
        if (scan_code == scan::kHome) {
          p = 1;
        } else if (scan_code == scan::kEnd) {
          // One past the last non-blank, but never outside the field: "ab  " puts the cursor on 3,
          // a full "abcd" on 4.
          p = std::min(LastNonBlank(text) + 1, w);
        } else if (scan_code == scan::kLeft) {
          if (p > 1) {
            --p;
          } else if (o.events) {
            g.event_scan = scan::kLeft;
            g.event_key = 0;
            done = true;
          }
        } else if (scan_code == scan::kRight) {
          if (p < w) {
            ++p;
          } else if (o.events) {
            g.event_scan = scan::kRight;
            g.event_key = 0;
            done = true;
          }
        } else if (scan_code == scan::kIns) {
          insert = !insert;
        } else if (scan_code == scan::kDel) {
          text.erase(p - 1, 1);
          text.push_back(' ');
        } else if (scan_code == scan::kCtrlLeft) {
          while (p > 1 && text[p - 2] == ' ') --p;
          while (p > 1 && text[p - 2] != ' ') --p;
        } else if (scan_code == scan::kCtrlRight) {
          while (p < w && text[p - 1] != ' ') ++p;
          while (p < w && text[p - 1] == ' ') ++p;
        } else if (o.events && EndsFieldInEvents(scan_code)) {
          g.event_scan = scan_code;
          g.event_key = 0;
          done = true;
        } else if (scan_code == scan::kShiftTab) {
          // Reached only with events off; there the key ends the field without being recorded.
          done = true;
        }
        break;
      }
      default:
        if (insert) {
          text.insert(p - 1, 1, static_cast<char>(key));
          // The last character drops off, even when it isn't blank.
          text.pop_back();
        } else {
          text[p - 1] = static_cast<char>(key);
        }
        // In the last column the cursor stays put, so further typing keeps changing that cell.
        if (p < w) ++p;
        // These two are stored in the text like typed characters, which is how InputNumber can
        // recognise them.
        if (key == ascii::kTab || key == ascii::kCtrlO) done = true;
        break;
    }
  }
  SetColors(g, saved_fore, saved_back);
  // After SetColors, so that the saved attribute is the one left in force.
  g.state.text_attr = saved_attr;
  GotoXY(g, x, y);
  if (escaped) return std::string(1, static_cast<char>(ascii::kEsc));
  return text.substr(0, LastNonBlank(text));
}

// Returns -1 for Esc, and -2 for Tab or -3 for Ctrl-O when it is the first character. An `initial`
// of -1 starts with an empty field.
long InputNumber(Gui& g, int width, int fore, int back, long initial) {
  const std::string start = initial == -1 ? std::string() : std::to_string(initial);
  for (;;) {
    const std::string text = InputText(g, width, fore, back, start);
    if (!text.empty() && text[0] == ascii::kEsc) return -1;
    if (!text.empty() && text[0] == ascii::kTab) return -2;
    if (!text.empty() && text[0] == ascii::kCtrlO) return -3;
    long value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars accepts a minus sign but no plus.
    if (!text.empty() && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    // Empty text, trailing characters as in "12a" and values too large for a long all ask again,
    // starting from `initial` and not from the rejected text.
    if (first != last && error == std::errc() && end == last) return value;
  }
}

}  // namespace gui
