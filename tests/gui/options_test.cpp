// Option strings, colour names, start-up of the library and its files and switches.
#include <gtest/gtest.h>

#include "tests/gui/gui_test_machine.h"

namespace gui_test {
namespace {

using namespace gui;

// An option counts wherever its letters occur, so a NO form also contains the plain option and has
// to win over it. In NOLOCKSHADOW the lock goes off, yet the SHADOW inside it still switches the
// shadow on.
TEST(GuiOptions, SubstringMatchingInItsFixedOrder) {
  struct Case {
    const char* options;
    std::function<bool(const GuiOptions&)> holds;
  };
  // Several cases check what must stay untouched: NOREADESC does not contain NOESC, GEMHBUTTON=3
  // leaves gem_button at 1, and CONTROL matches nothing, so border 2 and no shadow remain. An
  // unknown colour such as PURPLE gives black.
  const Case cases[] = {
      {"NOLOCKSHADOW", [](const GuiOptions& o) { return o.shadow && !o.lock_shadow; }},
      {"LOCKSHADOW", [](const GuiOptions& o) { return o.shadow && o.lock_shadow; }},
      {"NOREADESC", [](const GuiOptions& o) { return !o.no_esc && !o.read_esc; }},
      {"NOESC,READESC", [](const GuiOptions& o) { return o.no_esc && o.read_esc; }},
      {"BORDER=10,GEMNBACK=BLUE",
       [](const GuiOptions& o) { return o.border == 10 && o.gem_nback == kBlue; }},
      {"GEMHBACK=GREEN",
       [](const GuiOptions& o) { return o.gem_hback == kGreen && o.gem_back == kWhite; }},
      {"GEMFORE=PURPLE", [](const GuiOptions& o) { return o.gem_fore == kBlack; }},
      {"GEMFORE=LIGHTMAGENTA,MLBACK=BROWN",
       [](const GuiOptions& o) { return o.gem_fore == kLightMagenta && o.ml_back == kBrown; }},
      {"NOACTIVE,NOEXPLODE,MOVEABLE",
       [](const GuiOptions& o) { return o.no_active && o.no_explode && o.moveable; }},
      {"NOMOVEABLE,EVENTS", [](const GuiOptions& o) { return !o.moveable && o.events; }},
      {"MCLICKS=1,KHITS=1", [](const GuiOptions& o) { return o.mclicks == 1 && o.khits == 1; }},
      {"GEMBUTTON=4,GEMHBUTTON=6",
       [](const GuiOptions& o) { return o.gem_button == 4 && o.gem_hbutton == 6; }},
      {"GEMHBUTTON=3", [](const GuiOptions& o) { return o.gem_button == 1 && o.gem_hbutton == 3; }},
      {"CONTROL,NOCONTROL", [](const GuiOptions& o) { return o.border == 2 && !o.shadow; }},
  };
  // A new machine started with an empty option string for each case keeps options set by one case
  // from satisfying the next.
  for (const Case& c : cases) {
    Machine m;
    Start(m, "");
    WOptions(m.gui(), c.options);
    EXPECT_TRUE(c.holds(m.gui().state.options)) << c.options;
  }
}

TEST(GuiOptions, AStringIsCutAt80CharactersBeforeMatching) {
  Machine m;
  Start(m, "");
  WOptions(m.gui(), std::string(78, ',') + "SHADOW");  // "SH" fits, "SHADOW" does not
  EXPECT_FALSE(m.gui().state.options.shadow);
  // 74 commas and six letters make exactly 80 characters, so the whole word survives the cut; this
  // pins the limit from the other side.
  WOptions(m.gui(), std::string(74, ',') + "SHADOW");
  EXPECT_TRUE(m.gui().state.options.shadow);
}

// Asking for the mouse is not enough: the option stays off when no driver is present, so code that
// tests options.mouse need not ask for the driver again.
TEST(GuiOptions, MouseOptionSwitchesTheMouseOnOnlyWhenADriverAnswers) {
  for (const bool present : {true, false}) {
    MachineSetup setup;
    setup.mouse = present;
    Machine m(setup);
    Start(m, "");
    WOptions(m.gui(), "MOUSE");
    EXPECT_EQ(m.gui().state.options.mouse, present);
    EXPECT_EQ(m.pc().mouse().PointerShown(), present);
    // NOMOUSE contains MOUSE, so this also checks that the off form wins while a driver is
    // present.
    WOptions(m.gui(), "NOMOUSE");
    EXPECT_FALSE(m.gui().state.options.mouse);
  }
}

TEST(GuiOptions, ColorIndexReadsTheNameAtAPosition) {
  // Position 7 is the first character after "MLBACK=", the place where an option's colour name
  // begins.
  EXPECT_EQ(ColorIndex("MLBACK=LIGHTCYAN", 7), kLightCyan);
  EXPECT_EQ(ColorIndex("XBLUE", 1), kBlue);
  // The LIGHT names must be matched as a whole; a search for BLUE alone would give the dark
  // colour.
  EXPECT_EQ(ColorIndex("LIGHTBLUE", 0), kLightBlue);
  EXPECT_EQ(ColorIndex("WHITE", 0), kWhite);
  // An unknown name gives the same value as a real BLACK, so a caller cannot tell the two apart.
  EXPECT_EQ(ColorIndex("PINK", 0), kBlack);
  EXPECT_EQ(ColorIndex("RED", 10), kBlack);  // beyond the text
}

TEST(GuiOptions, ColourSettersGoThroughTheAttributeMap) {
  Machine m;
  Start(m, "");
  Gui& g = m.gui();
  // Yellow (14) on red (4) is attribute 4 * 16 + 14 = 0x4E. Remapping that one entry to an
  // unrelated value proves that the setter looks the result up in the map.
  g.attr_map[0x4E] = 0x99;
  SetColors(g, kYellow, kRed);
  EXPECT_EQ(g.state.text_attr, 0x99);
  SetBack(g, kWhite);  // a background above 7 acts as its low three bits
  // White is 15, and its low three bits are 7; with the yellow foreground kept, that makes 0x7E.
  // The state still records the full 15.
  EXPECT_EQ(g.state.text_attr, 0x7E);
  EXPECT_EQ(g.state.back, kWhite);
  // 0xCE splits into foreground 14 and a high half of 12, of which the low three bits give
  // background 4.
  SetAttr(g, 0xCE);
  EXPECT_EQ(g.state.fore, kYellow);
  EXPECT_EQ(g.state.back, 4);
  MakeWin(g, 5, 5, 20, 10, kBlack, kCyan, kWhite, kBlue, "[0]W");
  SetFore(g, kLightRed);
  EXPECT_EQ(g.windows.at(1).fore, kLightRed);  // kept in the current window's record
}

TEST(GuiOptions, StartOptionsForAColourScreenWithAMouse) {
  Machine m;
  InitGui(m.gui(), "\xB0", kLightGray, kBlue, "KHITS=1,NOEXPLODE,MOUSE,MOVEABLE,CLOCK,");
  const GuiOptions& o = m.gui().state.options;
  EXPECT_TRUE(o.clock);
  EXPECT_TRUE(o.mouse);
  EXPECT_TRUE(o.no_explode);
  EXPECT_TRUE(o.moveable);
  EXPECT_EQ(o.khits, 1);
  // MCLICKS is not in the option string, so this is the default of two clicks.
  EXPECT_EQ(o.mclicks, 2);
  EXPECT_TRUE(m.pc().mouse().PointerShown());
  EXPECT_FALSE(MonoScreen(m.gui()));
  EXPECT_EQ(m.Char(40, 12), 0xB0);  // the desktop
  EXPECT_EQ(m.Attr(40, 12), 0x17);
}

// HIREZ works as an option or as an environment variable, but the variable has to read TRUE; "yes"
// leaves 25 rows. KEEPSCREEN overrides the request. The row count follows the adapter: 50 on VGA,
// 43 on EGA.
TEST(GuiOptions, ScreenSizeFromTheModeAndTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* options;
    pc::VideoAdapter video;
    int rows;
  };
  const Case cases[] = {
      {{{"HIREZ", "TRUE"}}, "", pc::VideoAdapter::Vga, 50},
      {{}, "HIREZ", pc::VideoAdapter::Ega, 43},
      {{{"HIREZ", "yes"}}, "", pc::VideoAdapter::Vga, 25},
      {{{"HIREZ", "TRUE"}}, "KEEPSCREEN", pc::VideoAdapter::Vga, 25},
  };
  for (const Case& c : cases) {
    MachineSetup setup;
    setup.environment = c.env;
    setup.video = c.video;
    Machine m(setup);
    InitGui(m.gui(), ".", kLightGray, kBlue, c.options);
    EXPECT_EQ(ScreenRows(m.gui()), c.rows) << c.options;
    // The division drops the half row: 43 rows give 21 and 25 rows give 12.
    EXPECT_EQ(MidRow(m.gui()), c.rows / 2);
    EXPECT_EQ(ScreenCols(m.gui()), 80);
    EXPECT_EQ(MidCol(m.gui()), 40);
    EXPECT_EQ(m.gui().state.options.high_rez, c.rows > 25);
    // Closing goes back to the 25-row screen the program started on (the 8-line font keeps the
    // mode number, so the mode alone does not tell).
    CloseGui(m.gui());
    EXPECT_EQ(m.pc().video_memory().rows(), 25) << c.options;
  }
}

// The MONO option and the MONO environment variable fill the map differently: the option turns
// 0x01 into 0x02 and keeps 0x1F, while the variable gives the same black-and-white filling as B/W,
// where 0x1F becomes 0x07 and 0x71 becomes the reversed 0x70.
TEST(GuiOptions, AttributeMapFillings) {
  struct Case {
    pc::VideoAdapter video;
    std::map<std::string, std::string> env;
    const char* options;
    uint8_t for_1f, for_71, for_8f, for_01;
  };
  const Case cases[] = {
      {pc::VideoAdapter::Vga, {}, "", 0x1F, 0x71, 0x8F, 0x01},
      {pc::VideoAdapter::Vga, {}, "MONO", 0x1F, 0x71, 0x0F, 0x02},
      {pc::VideoAdapter::Vga, {}, "B/W", 0x07, 0x70, 0x07, 0x07},
      {pc::VideoAdapter::Vga, {{"BW", "TRUE"}}, "", 0x07, 0x70, 0x07, 0x07},
      {pc::VideoAdapter::Vga, {{"MONO", "TRUE"}}, "", 0x07, 0x70, 0x07, 0x07},
      {pc::VideoAdapter::Mono, {}, "", 0x07, 0x70, 0x07, 0x07},
  };
  for (const Case& c : cases) {
    MachineSetup setup;
    setup.video = c.video;
    setup.environment = c.env;
    Machine m(setup);
    InitGui(m.gui(), ".", kLightGray, kBlue, c.options);
    const AttrMap& map = m.gui().attr_map;
    EXPECT_EQ(map[0x1F], c.for_1f) << c.options;
    EXPECT_EQ(map[0x71], c.for_71) << c.options;
    EXPECT_EQ(map[0x8F], c.for_8f) << c.options;
    EXPECT_EQ(map[0x01], c.for_01) << c.options;
    // MonoScreen follows the adapter alone; a colour adapter with MONO or B/W still counts as a
    // colour screen.
    EXPECT_EQ(MonoScreen(m.gui()), c.video == pc::VideoAdapter::Mono);
  }
}

TEST(GuiOptions, ColourMapFileReplacesTheMap) {
  Machine m;
  std::string map(256, '\0');
  // Byte i of the file replaces attribute i. With 255 - i, every entry differs from the identity
  // map, and 0x17 (23) becomes 232, or 0xE8.
  for (int i = 0; i < 256; ++i) map[static_cast<size_t>(i)] = static_cast<char>(255 - i);
  // The file has to exist before Start, which reads it, and it bears the program's own base name.
  m.WriteFile("VXTEST.C_M", map);
  Start(m);
  EXPECT_EQ(m.gui().attr_map[0x00], 0xFF);
  EXPECT_EQ(m.gui().attr_map[0x17], 0xE8);
}

TEST(GuiOptions, AShortColourMapEndsTheProgramWithAClearMessage) {
  Machine m;
  m.WriteFile("VXTEST.C_M", std::string(100, '\x07'));
  const auto outcome = m.Run([&] { Start(m); });
  // The exit code is not the file's length: a short screen image of 1000 bytes ends with 100 too.
  EXPECT_EQ(outcome.exit_code, 100);
  EXPECT_NE(m.Screen().find("VXTEST.C_M"), std::string::npos) << m.Screen();
  // Entry 0x17 (23) lies within the 100 bytes supplied, so a loader that copied while reading
  // would leave 0x07 here.
  EXPECT_EQ(m.gui().attr_map[0x17], 0x17);  // never half-applied
}

// The whole value must be digits and the switch letter a capital; otherwise the delay stays at
// 500, even for "12x", whose start is a number.
TEST(GuiOptions, PlaybackDelaySwitch) {
  struct Case {
    const char* tail;
    uint32_t delay;
  };
  const Case cases[] = {{" /D:1500", 1500}, {" /D:abc", 500}, {" /D:", 500},
                        {" /D:12x", 500},   {" /d:700", 500}, {"", 500}};
  for (const Case& c : cases) {
    MachineSetup setup;
    setup.command_tail = c.tail;
    Machine m(setup);
    Start(m);
    EXPECT_EQ(m.gui().keys.delay_ms, c.delay) << c.tail;
  }
}

// A name without an extension gets .KYS, one with an extension is kept, and a bare /K takes the
// program's base name. Playback also needs the file to exist: the first case sets the name but
// plays nothing.
TEST(GuiOptions, KeysFileSwitches) {
  struct Case {
    const char* tail;
    const char* file;  // written beside the program, or none
    const char* name_ends;
    bool playback;
  };
  const Case cases[] = {
      {" /K:MINE", nullptr, "MINE.KYS", false},  // no such file: nothing to play
      {" /K:MINE", "MINE.KYS", "MINE.KYS", true},
      {" /K:KEYS.REC", "KEYS.REC", "KEYS.REC", true},
      {" /K", "VXTEST.KYS", "\\VXTEST.KYS", true},
      {" /KX", "VXTEST.KYS", "\\VXTEST.KYS", false},  // not a switch
  };
  for (const Case& c : cases) {
    MachineSetup setup;
    setup.command_tail = c.tail;
    Machine m(setup);
    // Start decides on playback, so the file must be in place before it; its contents play no part
    // in these checks.
    if (c.file != nullptr) m.WriteFile(c.file, "abc");
    Start(m);
    const std::string name = m.gui().keys.file_name.str();
    EXPECT_TRUE(name.ends_with(c.name_ends)) << c.tail << ": " << name;
    EXPECT_EQ(m.gui().keys.playback, c.playback) << c.tail;
    const std::string base = m.gui().state.base_path.str();
    EXPECT_TRUE(base.ends_with("\\VXTEST")) << base;
  }
}

TEST(GuiOptions, ScreenImageFile) {
  struct Case {
    std::string bytes;
    int exit_code;
    bool shown;
  };
  // The image is seven leading bytes, the first of them FDh, then 24 rows of 80 character and
  // attribute pairs: 7 + 3840 = 3847 bytes.
  std::string image = "\xFD" + std::string(6, 'h');
  // The explicit length 2 makes each cell exactly one character byte and one attribute byte.
  for (int i = 0; i < 24 * 80; ++i) image += std::string("#\x4E", 2);
  const Case cases[] = {
      {image, 0, true},
      {"X" + image.substr(1), 0, false},    // no FDh: nothing shown
      {image.substr(0, 1000), 100, false},  // short: a clear end, no half picture
  };
  for (const Case& c : cases) {
    MachineSetup setup;
    setup.command_tail = " /S:PIC.SCR";
    Machine m(setup);
    m.WriteFile("PIC.SCR", c.bytes);
    // The short file ends the program inside Start, so the call goes through Run, which reports
    // the exit code.
    const auto outcome = m.Run([&] { Start(m); });
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(m.Char(80, 24) == '#' && m.Attr(80, 24) == 0x4E, c.shown);
    // The 1000-byte file holds 993 bytes of cells, more than six full rows, so drawing before the
    // length check would show in this first cell.
    EXPECT_EQ(m.Char(1, 1) == '#', c.shown);
  }
}

}  // namespace
}  // namespace gui_test

namespace gui_test {
namespace {

TEST(GuiOptions, KeepScreenLeavesTheScreenAndTheCursorAsFound) {
  Machine m;
  // A marked cell and a cursor away from the corner make any clearing or homing at start-up
  // visible.
  m.pc().video_memory().Set(3, 10, 'K', 0x2E);
  m.pc().video().SetCursorPos(6, 4);
  const std::string before = m.Cells();
  gui::InitGui(m.gui(), ".", gui::kLightGray, gui::kBlue, "KEEPSCREEN,NOEXPLODE");
  EXPECT_EQ(m.DiffFrom(before), "");
  EXPECT_EQ(m.pc().video().GetCursor().row, 6);
  EXPECT_EQ(m.pc().video().GetCursor().col, 4);
  // The window is left open on purpose, so CloseGui itself has to bring back the cells and the
  // cursor.
  gui::MakeWin(m.gui(), 5, 5, 20, 10, gui::kBlack, gui::kCyan, gui::kWhite, gui::kBlue, "[0]W");
  gui::CloseGui(m.gui());
  EXPECT_EQ(m.DiffFrom(before), "");
  EXPECT_EQ(m.pc().video().GetCursor().row, 6);
  EXPECT_EQ(m.pc().video().GetCursor().col, 4);
}

}  // namespace
}  // namespace gui_test
