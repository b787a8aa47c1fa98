// Option strings, colour names, the attribute map and the colour setters, the border sets.
#include <array>
#include <optional>
#include <string>

#include "gui/gui.h"
#include "gui/options/start_options.h"

namespace gui {

namespace {

// Applies option strings to the library settings, keeps the current text colours and holds the
// border character sets. WOptions tests one string against a fixed run of keywords and writes the
// hits into g.state.options, so settings the string does not touch keep their values. Colour names
// become numbers by their position in the table below. The colour setters pass through the
// attribute map to text_attr, while g.state and the current window's record keep the unmapped
// colours.
constexpr std::array<std::string_view, 16> kColorNames = {
    "BLACK",    "BLUE",         "GREEN",    "CYAN",      "RED",        "MAGENTA",
    "BROWN",    "LIGHTGRAY",    "DARKGRAY", "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN",
    "LIGHTRED", "LIGHTMAGENTA", "YELLOW",   "WHITE"};

// The colour named right after keyword, when the keyword occurs; the value stays otherwise.
void ColorOption(std::string_view options, std::string_view keyword, int& value) {
  // Only the first occurrence counts. An unknown name after the keyword still changes the value,
  // because ColorIndex then answers kBlack.
  const size_t at = options.find(keyword);
  if (at != std::string_view::npos) value = ColorIndex(options, at + keyword.size());
}

// Stores the current colours in the current window's record.
void StoreInWindow(Gui& g) {
  // Slots count from 1; below that there is no window record to write, and the colours live in
  // g.state alone.
  if (g.state.current_slot < 1) return;
  WinRecord& w = g.windows.at(g.state.current_slot);
  w.fore = g.state.fore;
  w.back = g.state.back;
}

}  // namespace

bool HasOption(std::string_view options, std::string_view keyword) {
  return options.find(keyword) != std::string_view::npos;
}

std::optional<bool> SwitchOption(std::string_view options, std::string_view name) {
  std::string negative = "NO";
  negative += name;
  // "NOSHADOW" contains "SHADOW", so testing the plain name first would read it as on. With both
  // forms in one string the negative wins, wherever it stands.
  if (HasOption(options, negative)) return false;
  if (HasOption(options, name)) return true;
  return std::nullopt;
}

void WOptions(Gui& g, std::string_view options_in) {
  // Text beyond kMax characters is ignored, and a keyword cut by that limit no longer matches.
  const std::string_view s = options_in.substr(0, NameText::kMax);
  GuiOptions& o = g.state.options;
  // Each keyword is a substring test in this fixed order; the negative form is tested first.
  if (const auto on = SwitchOption(s, "ACTIVE")) o.no_active = !*on;
  if (const auto on = SwitchOption(s, "EXPLODE")) o.no_explode = !*on;
  // BORDER=1 must come before BORDER=10, because the string "BORDER=10" contains both: the loop
  // sets 1, then 10, and the last hit stays. For the same reason "BORDER=1,BORDER=2" ends as 1,
  // since 2 is tested first.
  static constexpr std::array<std::pair<std::string_view, int>, 10> kBorders = {
      {{"BORDER=2", 2},
       {"BORDER=1", 1},
       {"BORDER=3", 3},
       {"BORDER=4", 4},
       {"BORDER=5", 5},
       {"BORDER=6", 6},
       {"BORDER=7", 7},
       {"BORDER=8", 8},
       {"BORDER=9", 9},
       {"BORDER=10", 10}}};
  for (const auto& [keyword, set] : kBorders) {
    if (HasOption(s, keyword)) o.border = set;
  }
  if (const auto on = SwitchOption(s, "MOVEABLE")) o.moveable = *on;
  if (const auto on = SwitchOption(s, "SHADOW")) o.shadow = *on;
  // CONTROL / NOCONTROL: recorded; only the earlier release's F2 key acts on it.
  if (const auto on = SwitchOption(s, "CONTROL")) o.no_control = !*on;
  // READESC contains ESC, so it clears no_esc as well, unless NOESC is also in the string.
  if (const auto on = SwitchOption(s, "ESC")) o.no_esc = !*on;
  if (const auto on = SwitchOption(s, "READESC")) o.read_esc = *on;
  if (const auto on = SwitchOption(s, "EVENTS")) o.events = *on;
  // The earlier release knows no LOCKSHADOW option.
  if (!EarlierRelease(g)) {
    if (const auto on = SwitchOption(s, "LOCKSHADOW")) o.lock_shadow = *on;
  }
  // NOMOUSE contains MOUSE, so it is tested first and the else keeps the mouse from being switched
  // on again.
  if (HasOption(s, "NOMOUSE")) {
    MouseHide(g);
    o.mouse = false;
    g.pc.mouse().Reset();
    g.state.pointer_visible = false;
  } else if (HasOption(s, "MOUSE")) {
    // The mouse is switched on only when a driver answers the reset (as InitGui tests it), so
    // that "mouse on" never stands for a mouse that is not there.
    if (g.pc.mouse().Reset() == 0xFFFF) {
      o.mouse = true;
      // A driver reset leaves the pointer hidden; the flag has to say so before MouseShow runs.
      g.state.pointer_visible = false;
      MouseShow(g);
    }
  }
  if (HasOption(s, "MCLICKS=1")) o.mclicks = 1;
  if (HasOption(s, "MCLICKS=2")) o.mclicks = 2;
  if (HasOption(s, "KHITS=1")) o.khits = 1;
  if (HasOption(s, "KHITS=2")) o.khits = 2;
  ColorOption(s, "MLBACK=", o.ml_back);
  ColorOption(s, "MLFORE=", o.ml_fore);
  ColorOption(s, "GEMICOLOR=", o.gem_icolor);
  ColorOption(s, "GEMFORE=", o.gem_fore);
  ColorOption(s, "GEMBACK=", o.gem_back);
  ColorOption(s, "GEMHBACK=", o.gem_hback);
  ColorOption(s, "GEMHFORE=", o.gem_hfore);
  ColorOption(s, "GEMNBACK=", o.gem_nback);
  ColorOption(s, "GEMNFORE=", o.gem_nfore);
  // The highest matching number wins, and only one digit is compared: "GEMBUTTON=12" gives 1.
  for (int n = 1; n <= 6; ++n) {
    if (HasOption(s, "GEMBUTTON=" + std::to_string(n))) o.gem_button = n;
  }
  for (int n = 1; n <= 6 && !EarlierRelease(g); ++n) {  // no GEMHBUTTON= in the earlier release
    if (HasOption(s, "GEMHBUTTON=" + std::to_string(n))) o.gem_hbutton = n;
  }
}

int ColorIndex(std::string_view text, size_t position) {
  // substr throws when the position lies past the end; a position equal to the size gives an empty
  // rest and so kBlack.
  if (position > text.size()) return kBlack;
  const std::string_view rest = text.substr(position);
  for (size_t i = 0; i < kColorNames.size(); ++i) {
    // The match is anchored at the position and ignores what follows: "LIGHTBLUE,ESC" fails on
    // BLUE at index 1 and answers 9.
    if (rest.starts_with(kColorNames[i])) return static_cast<int>(i);
  }
  return kBlack;
}

void InitialBorderSets(Gui& g) {
  using Row = std::array<uint8_t, kBorderItems>;
  static constexpr std::array<Row, kBorderSets> kSets = {{
      {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3, 0x5B, 0x5D, 0xC3,
       0xB4, 0xC1, 0xC2, 0xC6, 0xB5, 0xD0, 0xD2, 0xC4, 0xCD, 0xB3, 0xBA},
      {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA, 0x5B, 0x5D, 0xC7,
       0xB6, 0xCF, 0xD1, 0xCC, 0xB9, 0xCA, 0xCB, 0xC4, 0xCD, 0xB3, 0xBA},
      {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3, 0x5B, 0x5D, 0xC3,
       0xB4, 0xCF, 0xD1, 0xC6, 0xB5, 0xCA, 0xCB, 0xC4, 0xCD, 0xB3, 0xBA},
      {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xC4, 0xBA, 0xBA, 0x5B, 0x5D, 0xC7,
       0xB6, 0xC1, 0xC2, 0xCC, 0xB9, 0xD0, 0xD2, 0xC4, 0xCD, 0xB3, 0xBA},
      {0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDC, 0xDB, 0xDB, 0x20, 0x20, 0xDB,
       0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xB3, 0xDB},
      {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
       0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xB3, 0x20},
      {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0x20, 0x20, 0xDB,
       0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xB3, 0xDB},
      {0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2D, 0x7C, 0x7C, 0x5B, 0x5D, 0x20,
       0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x7C, 0x20},
      {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0x20,
       0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xB3, 0x20},
      {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3, 0x20, 0x20, 0xC3,
       0xB4, 0xC1, 0xC2, 0xC6, 0xB5, 0xD0, 0xD2, 0xC4, 0xCD, 0xB3, 0xBA},
  }};
  // Row i belongs to border number i + 1. This overwrites all sets, so SetBorder changes must come
  // afterwards.
  for (size_t i = 0; i < kSets.size(); ++i) g.borders[i] = kSets[i];
}

void SetBorder(Gui& g, int n, std::string_view chars) {
  if (n < 1 || n > kBorderSets) return;
  BorderSet& set = g.borders[static_cast<size_t>(n - 1)];
  // A text shorter than 22 characters leaves the missing items blank.
  for (size_t i = 0; i < set.size(); ++i) {
    // Characters past the last item are ignored.
    set[i] = i < chars.size() ? static_cast<uint8_t>(chars[i]) : 0x20;
  }
}

uint8_t MapAttr(const Gui& g, int fore, int back) {
  // Yellow on blue is 14 + 16 * 1 = 30. The cast keeps the index within 0 to 255, but a fore above
  // 15 spills into the background part.
  return g.attr_map[static_cast<uint8_t>(fore + 16 * back)];
}

void SetFore(Gui& g, int c) {
  // state.back may hold more than three bits, as SetBack stores it unmasked, so it is masked here
  // again: 15 counts as 7.
  g.state.text_attr = MapAttr(g, c, g.state.back & 7);
  g.state.fore = c;
  StoreInWindow(g);
}

void SetBack(Gui& g, int c) {
  g.state.text_attr = MapAttr(g, g.state.fore, c & 7);
  g.state.back = c;
  StoreInWindow(g);
}

void SetColors(Gui& g, int fore, int back) {
  SetFore(g, fore);
  SetBack(g, back);
}

// The map sees the whole byte, but bit 7 is not kept in back. For 0x9E the attribute comes from
// entry 0x9E, with fore 14 and back 1; a later SetFore(14) uses entry 0x1E.
void SetAttr(Gui& g, int attr) {
  g.state.text_attr = g.attr_map[static_cast<uint8_t>(attr)];
  g.state.fore = attr & 0x0F;
  g.state.back = (attr >> 4) & 7;
  StoreInWindow(g);
}

int ScreenCols(const Gui& g) { return g.state.screen_cols; }
int ScreenRows(const Gui& g) { return g.state.screen_rows; }
int MidCol(const Gui& g) { return g.state.mid_col; }
int MidRow(const Gui& g) { return g.state.mid_row; }
bool MonoScreen(const Gui& g) { return g.state.mono_screen; }

}  // namespace gui
