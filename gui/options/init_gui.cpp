// Start-up of the library: screen detection and mode, environment and start options, the
// attribute map, the desktop, command-line switches, the colour-map and screen image files.
#include <charconv>
#include <string>

#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/options/start_options.h"
#include "gui/resource/io_error.h"
#include "gui/resource/text_utils.h"
#include "gui/screen/cells.h"
#include "gui/screen/screen_rows.h"
#include "gui/windows/heap_blocks.h"

namespace gui {

namespace {

bool EnvTrue(Gui& g, const char* name) {
  const auto value = g.pc.dos().GetEnv(name);
  return value && *value == "TRUE";
}

// The monochrome probe: a "Z" written at B000:0000 reads back only on a monochrome adapter.
bool ProbeMonochrome(Gui& g) {
  pc::VideoMemory& vm = g.pc.video_memory();
  const uint8_t mono_cell = vm.Peek(pc::VideoMemory::kMonoSegment, 0);
  const uint8_t color_cell = vm.Peek(pc::VideoMemory::kColorSegment, 0);
  vm.Poke(pc::VideoMemory::kMonoSegment, 0, 'Z');
  const bool mono = vm.Peek(pc::VideoMemory::kMonoSegment, 0) == 'Z';
  if (mono) {
    vm.Poke(pc::VideoMemory::kMonoSegment, 0, mono_cell);
  } else {
    vm.Poke(pc::VideoMemory::kColorSegment, 0, color_cell);
  }
  return mono;
}

void FillAttrMap(Gui& g) {
  const GuiOptions& o = g.state.options;
  for (int a = 0; a < 256; ++a) {
    uint8_t v = static_cast<uint8_t>(a);
    if (o.bw) {
      v = (a & 0x70) == 0x70 ? 0x70 : 0x07;
    } else if (o.mono) {
      v = static_cast<uint8_t>(a <= 0x80 ? a : a - 0x80);
      // The monochrome adapter underlines 1 and 9.
      if (v == 1 || v == 9) ++v;
    }
    g.attr_map[static_cast<size_t>(a)] = v;
  }
}

// "/D:" delay: a text that is not a number 0..65535 gives 500 ms.
uint32_t ParseDelay(std::string_view text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value > 65535) {
    return 500;
  }
  return value;
}

// Opens a keys file for playback when it exists (a missing file leaves playback off).
void StartKeysPlayback(Gui& g, const std::string& name) {
  g.keys.file_name = name;
  if (FileExists(g.pc.dos(), name)) StartPlayback(g);
}

void ReadSwitches(Gui& g) {
  for (const std::string& arg : g.pc.dos().Arguments()) {
    const std::string_view head = std::string_view(arg).substr(0, 3);
    const std::string rest = arg.size() > 3 ? arg.substr(3) : std::string();
    if (head == "/K:") {
      StartKeysPlayback(g, rest.find('.') == std::string::npos ? rest + ".KYS" : rest);
    } else if (head == "/S:" && !EarlierRelease(g)) {  // no "/S:" in the earlier release
      ShowScreenImage(g, rest);
    } else if (head == "/D:") {
      g.keys.delay_ms = ParseDelay(rest);
    } else if (arg == "/K") {
      StartKeysPlayback(g, g.state.base_path.str() + ".KYS");
    }
  }
}

void ClockTask(Gui& g) {
  int id = 0, status = 0;
  AddTask(
      g, [&g] { ShowClock(g); }, 100, 1, "Zodezi Clock 1.0", id, status);
}

}  // namespace

void ShowScreenImage(Gui& g, std::string_view file_name) {
  pc::Dos& dos = g.pc.dos();
  const std::string name(file_name);
  if (!FileExists(dos, name) || g.state.screen_rows > 25) return;
  const auto opened = dos.Open(name, pc::OpenMode::Read);
  if (!opened.ok()) FileIoError(g, "Screen image file", name, FileOp::kOpen, opened.error);
  const uint16_t h = opened.value;
  uint8_t first = 0;
  auto got = dos.Read(h, &first, 1);
  if (!got.ok()) FileIoError(g, "Screen image file", name, FileOp::kRead, got.error);
  if (got.value == 1 && first == 0xFD) {
    constexpr uint16_t kHeader = 6;
    constexpr uint16_t kImage = 24 * 160;
    std::array<uint8_t, kHeader + kImage> buf{};
    got = dos.Read(h, buf.data(), static_cast<uint16_t>(buf.size()));
    if (!got.ok() || got.value != buf.size()) {
      static_cast<void>(dos.Close(h));  // read only; the error below ends the program
      FileIoError(g, "Screen image file", name, FileOp::kRead, got.error);
    }
    MouseHide(g);
    for (int row = 1; row <= std::min(24, cells::Rows(g)); ++row) {
      std::copy_n(buf.data() + kHeader + (row - 1) * 160, 160, cells::Cell(g, 1, row));
    }
    g.pc.video_memory().Touch();
    MouseShow(g);
  }
  static_cast<void>(dos.Close(h));  // read only: nothing to lose
}

void LoadColorMap(Gui& g, std::string_view file_name) {
  pc::Dos& dos = g.pc.dos();
  const std::string name(file_name);
  const auto opened = dos.Open(name, pc::OpenMode::Read);
  if (!opened.ok()) FileIoError(g, "Colour map file", name, FileOp::kOpen, opened.error);
  AttrMap map{};
  const auto got = dos.Read(opened.value, map.data(), static_cast<uint16_t>(map.size()));
  static_cast<void>(dos.Close(opened.value));  // read only: nothing to lose
  // Every read is tested: a short or unreadable map ends the program, never half-applied.
  if (!got.ok() || got.value != map.size()) {
    FileIoError(g, "Colour map file", name, FileOp::kRead, got.error);
  }
  g.attr_map = map;
}

void InitGui(Gui& g, std::string_view pattern, int fore, int back, std::string_view start_in) {
  const std::string_view opts = start_in.substr(0, NameText::kMax);
  GuiState& s = g.state;
  GuiOptions& o = s.options;
  pc::BiosVideo& video = g.pc.video();

  // Defaults; the cursor and attribute found at start-up, for CloseGui.
  g.windows.high_water = 0;
  const pc::CursorInfo cursor = video.GetCursor();
  s.start_cursor_row = cursor.row;
  s.start_cursor_col = cursor.col;
  s.start_attr = g.pc.video_memory().Attr(cursor.row, cursor.col);
  s.left_click_key = 13;
  s.right_click_key = 27;
  o = GuiOptions{};
  StopRecordingAndPlayback(g);
  g.keys.delay_ms = 500;
  s.title_fore = fore;
  s.title_back = back;
  s.function_keys = {};

  // The first state-stack block and the free-slot record.
  InitWindowTable(g);

  // Options that only the start can set.
  if (const auto on = SwitchOption(opts, "READESC")) o.read_esc = *on;
  o.keep_screen = HasOption(opts, "KEEPSCREEN");
  o.super_rez = HasOption(opts, "SUPER-REZ") && !EarlierRelease(g);  // unknown to the earlier one
  o.no_help = HasOption(opts, "NOHELP") && EarlierRelease(g);

  // Video mode: colour text mode 3 (or the super-resolution mode) unless the screen is kept.
  if (!o.keep_screen) {
    video.SetMode(3);
    if (o.super_rez) video.SetMode(0x22);
  }
  s.start_video_mode = video.mode();
  o.high_rez = o.mono = o.moveable = false;
  o.border = 2;

  // A monochrome adapter maps every colour to black and white.
  s.mono_screen = ProbeMonochrome(g);
  if (s.mono_screen) o.mono = o.bw = true;

  // Start options and environment. Start options are plain substring tests, as WOptions
  // matches: only READESC (above) looks at its negative form, so "NOSHADOW" here switches
  // shadows on and "NOMOUSE" (below) starts the mouse, as the library always has.
  if (HasOption(opts, "MONO")) o.mono = true;
  if (EnvTrue(g, "MONO")) o.bw = true;
  if (HasOption(opts, "BORDER=1")) o.border = 1;
  if (HasOption(opts, "MOVEABLE")) o.moveable = true;
  o.shadow = HasOption(opts, "SHADOW");
  if (HasOption(opts, "B/W")) o.bw = true;
  if (HasOption(opts, "CLOCK")) {
    o.clock = true;
    if (!EarlierRelease(g)) ClockTask(g);  // the earlier release redraws it at each poll
  }
  if (EnvTrue(g, "BW")) o.bw = true;

  // 43/50-row mode.
  if ((HasOption(opts, "HIREZ") || EnvTrue(g, "HIREZ")) && !o.keep_screen) video.LoadFont8x8();

  // Screen size, the desktop and the output area.
  s.screen_cols = g.pc.video_memory().cols();
  s.screen_rows = g.pc.video_memory().rows();
  s.mid_col = s.screen_cols / 2;
  s.mid_row = s.screen_rows / 2;
  o.high_rez = s.screen_rows > 25;
  o.no_active = false;
  s.desk_pattern = pattern;
  s.desk_fore = fore;
  s.desk_back = back;
  s.area = OutputArea{1, 1, s.screen_cols, s.screen_rows};

  // Mouse: on only when asked for and a driver answers the reset.
  o.mouse = false;
  s.pointer_visible = false;
  if (!o.super_rez && HasOption(opts, "MOUSE") && g.pc.mouse().Reset() == 0xFFFF) {
    g.pc.mouse().SetVerticalRange(0, (s.screen_rows - 1) * 8);
    o.mouse = true;
  }

  // Attribute map.
  FillAttrMap(g);
  s.fore = s.back = 0;

  // Window, menu and click options.
  o.no_active = HasOption(opts, "NOACTIVE");
  o.no_explode = HasOption(opts, "NOEXPLODE");
  o.no_esc = HasOption(opts, "NOESC");
  if (HasOption(opts, "MCLICKS=1")) o.mclicks = 1;
  if (HasOption(opts, "MCLICKS=2")) o.mclicks = 2;
  if (HasOption(opts, "KHITS=1")) o.khits = 1;
  if (HasOption(opts, "KHITS=2")) o.khits = 2;

  // Colours and desktop. (Nothing here needs the border sets; they are set further down.)
  SetColors(g, fore, back);
  if (!o.keep_screen) {
    SetOutputToScreen(g);
    ClearArea(g);
    PaintDesk(g, pattern, fore, back);
  }

  // Bottom rows for StatusLine/HintLine; the pointer.
  SaveBottomRows(g);
  if (o.mouse) MouseShow(g);

  // Base path and keys file name.
  const std::string& path = g.pc.dos().program_path();
  s.base_path = std::string_view(path).substr(0, path.find('.'));
  g.keys.file_name = s.base_path.str() + ".KYS";

  // Command-line switches (they may start playback).
  ReadSwitches(g);

  // Border sets, key queue, dialogs, help, memory line.
  InitialBorderSets(g);
  s.key_queue.clear();
  g.dialog_nesting = 0;
  g.help_page = 0;
  g.help_sub_page = 1;
  s.help_procedure = nullptr;
  g.memory_line = false;

  // Colour-map file.
  const std::string map_name = s.base_path.str() + ".C_M";
  if (FileExists(g.pc.dos(), map_name)) LoadColorMap(g, map_name);

  // KEEPSCREEN: the cursor back where it was found.
  if (o.keep_screen) video.SetCursorPos(s.start_cursor_row, s.start_cursor_col);
  g.initialised = true;
}

}  // namespace gui
