// VX-GUI, the text-mode window library: the library object, its global state and every public
// operation. One `Gui` per program run, built over the program's `pc::Pc` and passed down.
// Operations are free functions taking `Gui&`; coordinates are screen or window cells counted
// from 1, as the applications address them.
//
// Windows, options and start-up, frames, screen lines and text output live in
// gui/windows, gui/options, gui/frames, gui/screen; input, dialogs, the resource file,
// menus, control panel and help in gui/input, gui/dialogs, gui/resource, gui/menus, gui/panel.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/input/task_table.h"
#include "gui/release/release.h"
#include "gui/resource/resource_table.h"
#include "platform/pc.h"

namespace gui {

// ---------------------------------------------------------------------------------------------
// Texts. The library's texts are length-prefixed: a general text holds at most 255 characters,
// names, titles, menu items and option strings 80, function-key labels 20. LimitedText keeps
// that limit in one place: whatever is stored is cut to N characters.
template <size_t N>
class LimitedText {
 public:
  static constexpr size_t kMax = N;
  LimitedText() = default;
  LimitedText(std::string_view s) : text_(s.substr(0, N)) {}        // NOLINT: implicit on purpose
  LimitedText(const char* s) : LimitedText(std::string_view(s)) {}  // NOLINT
  LimitedText(const std::string& s) : LimitedText(std::string_view(s)) {}  // NOLINT
  LimitedText& operator=(std::string_view s) {
    // Through a copy: s may view this very text.
    std::string cut(s.substr(0, N));
    text_.swap(cut);
    return *this;
  }
  LimitedText& operator=(const std::string& s) { return *this = std::string_view(s); }
  LimitedText& operator=(const char* s) { return *this = std::string_view(s); }
  // Appends as much of s as fits.
  LimitedText& operator+=(std::string_view s) {
    text_.append(s.substr(0, N - text_.size()));
    return *this;
  }
  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }
  operator std::string_view() const { return text_; }  // NOLINT
  size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char operator[](size_t i) const { return text_[i]; }
  void clear() { text_.clear(); }
  friend bool operator==(const LimitedText& a, const LimitedText& b) = default;
  friend bool operator==(const LimitedText& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const LimitedText& a, const char* b) { return a.text_ == b; }
  friend bool operator==(const LimitedText& a, const std::string& b) { return a.text_ == b; }

 private:
  std::string text_;
};

using LongText = LimitedText<255>;  // general texts, the key queue, paths
using NameText = LimitedText<80>;   // window names, titles, option strings, desktop pattern
using LabelText = LimitedText<20>;  // function-key labels

// ---------------------------------------------------------------------------------------------
// Limits and sizes of the design.
constexpr int kWinSlots = 2000;
constexpr int kMarkSlots = 20;
constexpr int kBorderSets = 10;
constexpr int kBorderItems = 22;
constexpr int kFunctionKeys = 10;
constexpr size_t kWinRecordBytes = 501;    // heap charge of one window record
constexpr size_t kGuiStateBytes = 1854;    // the state block as the original lays it out
constexpr size_t kStateBlockBytes = 1858;  // one state-stack block: the state plus the link
constexpr std::string_view kFreeSlotName = "0000";

// Colour numbers (ColorIndex order).
enum Color : int {
  kBlack = 0,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGray,
  kDarkGray,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite
};

// ---------------------------------------------------------------------------------------------
// The global options of WOptions and the start-only settings of InitGui.
struct GuiOptions {
  bool no_active = false;    // NOACTIVE: every frame in its own colours
  bool no_explode = false;   // NOEXPLODE: no opening animation
  int border = 2;            // BORDER=n, 1..10
  bool moveable = false;     // MOVEABLE: a click on the current frame drags the window
  bool shadow = false;       // SHADOW: new windows get a shadow
  bool no_esc = false;       // NOESC: menus ignore ESC
  bool read_esc = false;     // READESC: ESC ends input and option fields
  bool events = false;       // EVENTS: form mode
  bool no_control = false;   // NOCONTROL: the earlier release's F2 does not open the panel
  bool lock_shadow = false;  // LOCKSHADOW: shadows stay when their window is left
  bool mouse = false;        // MOUSE: mouse input on
  int mclicks = 2;           // MCLICKS=1/2
  int khits = 2;             // KHITS=1/2
  int ml_back = kWhite;      // menu highlight bar
  int ml_fore = kBlack;
  int gem_icolor = kBlack;  // dialog icon
  int gem_fore = kBlack;    // dialog text
  int gem_back = kWhite;
  int gem_hfore = kWhite;  // highlighted dialog button
  int gem_hback = kBlack;
  int gem_nfore = kBlack;  // other dialog buttons
  int gem_nback = kWhite;
  int gem_button = 1;   // GEMBUTTON=1..6
  int gem_hbutton = 1;  // GEMHBUTTON=1..6

  // Start-only settings (InitGui).
  bool keep_screen = false;  // KEEPSCREEN
  bool super_rez = false;    // SUPER-REZ
  bool high_rez = false;     // more than 25 rows
  bool mono = false;         // MONO mapping
  bool bw = false;           // B/W mapping
  bool clock = false;        // CLOCK: the clock on the top row
  bool no_help = false;      // NOHELP: the earlier release's F1 does not open the help viewer
};

// The output area of the screen layer: the rectangle (screen cells, inclusive) that text output
// writes into, wraps at and scrolls inside. The cursor itself is the BIOS cursor.
struct OutputArea {
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;
};

// One function-key binding: a procedure run inside the key waits, and its label.
struct FunctionKeyBinding {
  std::function<void()> procedure;
  LabelText label;  // padded with blanks to 20 when not empty
};

// The library's whole global state: one value, copied whole by PushWinState/PopWinState.
struct GuiState {
  LongText base_path;     // the program's path up to its first "."
  int current_slot = -1;  // current window's slot, -1 when none
  NameText current_name;  // and its name

  int screen_cols = 80;          // ScreenCols
  int screen_rows = 25;          // ScreenRows
  int mid_col = 40;              // MidCol = ScreenCols div 2
  int mid_row = 12;              // MidRow = ScreenRows div 2
  bool mono_screen = false;      // MonoScreen: a monochrome adapter was found
  uint8_t start_video_mode = 3;  // the mode CloseGui goes back to

  GuiOptions options;

  int fore = 0;  // current colours
  int back = 0;
  uint8_t text_attr = 0x07;  // the text attribute in force
  OutputArea area;           // the output area

  // Cursor and attribute remembered by PushWinState for PopWinState (window-relative cursor).
  int pushed_cursor_x = 1;
  int pushed_cursor_y = 1;
  uint8_t pushed_attr = 0x07;

  NameText desk_pattern;  // the desktop
  int desk_fore = kLightGray;
  int desk_back = kBlack;

  uint8_t left_click_key = 13;  // keys that mouse clicks stand for
  uint8_t right_click_key = 27;

  // The last screen row and the row above it (80 cells of character and attribute each),
  // saved after the desktop was painted; StatusLine/HintLine with an empty text put them back.
  std::array<uint8_t, 160> saved_status_row{};
  std::array<uint8_t, 160> saved_hint_row{};

  int start_cursor_row = 0;  // the BIOS cursor (0-based) and attribute found at start-up
  int start_cursor_col = 0;
  uint8_t start_attr = 0x07;

  // Key recording and playback are not part of this state: see Gui::keys.

  LongText key_queue;  // KeyQueue: 0 introduces an extended key's scan code

  int title_fore = kLightGray;  // title-line colours, also the clock's
  int title_back = kBlack;

  std::array<FunctionKeyBinding, kFunctionKeys> function_keys;  // F1..F10
  std::function<void()> help_procedure;                         // none at start

  bool cursor_visible = true;
  bool pointer_visible = false;
};

// ---------------------------------------------------------------------------------------------
// Window records and the window table.
struct Mark {
  uint8_t kind = 0;  // 0 empty; 1-4 single, 11-14 double junctions
  uint8_t position = 0;
};

struct WinRecord {
  NameText name;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // frame corners, screen cells from 1
  int fore = 0, back = 0;              // interior colours
  int border_fore = 0, border_back = 0;
  int cursor_x = 1, cursor_y = 1;           // cursor inside the interior, saved by ExitWin
  uint8_t* saved = nullptr;                 // the rectangle under the window (heap block)
  std::array<uint8_t, 80> shadow_bottom{};  // attributes under the shadow
  std::array<uint8_t, 50> shadow_right1{};
  std::array<uint8_t, 50> shadow_right2{};
  uint8_t attr = 0x07;
  bool shadow = false;
  bool lock_shadow = false;
  bool shadow_shown = false;  // the shadow is on the screen and shadow_* hold what lies under it
  std::array<Mark, kMarkSlots> marks{};
};

// The 2000 slots point at heap records; free slots point at the one shared "0000" record.
struct WinTable {
  std::array<WinRecord*, kWinSlots> slots{};  // index 0 is slot 1
  WinRecord* free_record = nullptr;
  int high_water = 0;  // one more than the highest slot ever used (0 at start-up)

  WinRecord& at(int slot) { return *slots[static_cast<size_t>(slot - 1)]; }
  bool is_free(int slot) const { return slots[static_cast<size_t>(slot - 1)] == free_record; }
};

using BorderSet = std::array<uint8_t, kBorderItems>;  // items 1..22 at index 0..21
using AttrMap = std::array<uint8_t, 256>;

// A state-stack block: a copy of the state and its heap charge.
struct StateBlock {
  GuiState state;
  void* heap_block = nullptr;  // the 1858 bytes charged to the emulated heap
};

// ---------------------------------------------------------------------------------------------
// The library object.
class Gui {
 public:
  explicit Gui(pc::Pc& machine);
  ~Gui();  // gives every heap block back
  Gui(const Gui&) = delete;
  Gui& operator=(const Gui&) = delete;

  pc::Pc& pc;
  GuiState state;

  WinTable windows;
  std::array<BorderSet, kBorderSets> borders{};
  AttrMap attr_map{};
  std::vector<StateBlock> state_stack;  // [0] is the first block, never filled or removed
  bool memory_line = false;             // switched on for good by key character FEh
  bool initialised = false;             // InitGui has run

  // ----- Input, dialogs, resource file, menus, control panel and help --------------------
  // State of those pieces that lies outside GuiState belongs here.
  LongText help_file;      // HelpFile, set by the application
  int help_page = 0;       // HelpPage
  int help_sub_page = 1;   // HelpSubPage
  int dialog_nesting = 0;  // open dialogs
  uint16_t event_key = 0;  // EventKey, EventScan, EventButton
  uint16_t event_scan = 0;
  int event_button = 0;
  TaskTable tasks;                     // the 16 timed tasks
  ResourceTable resources{pc.heap()};  // the resource file's lines (LoadMenuFile)
  bool hot_menu_open = false;          // HotMenu does not open itself again
  int pending_scan = -1;               // scan code of an extended key read, not yet taken
  bool top_left_queued = false;        // F10 queued for the left button held on cell 1,1
  // The event reader's memory of the mouse between calls (gui/input/events.cpp).
  struct EventMemory {
    int buttons = 0;  // the mouse state of the last event answered, and when
    int column = 0;
    int row = 0;
    uint64_t ms = 0;
    bool left_press_answered = false;  // the left button held now was answered as a press
  } event_memory;
  // Key recording and playback: the keys file, its name, the flags and the delay. Kept here
  // and not in GuiState, so that PopWinState does not undo them: a recording started from the
  // control panel inside a menu must outlive the menu's pushed state.
  struct KeyRecording {
    int handle = -1;  // DOS handle of the keys file, -1 when closed
    LongText file_name;
    bool recording = false;
    bool playback = false;
    uint32_t delay_ms = 500;
  } keys;
  ReleaseState release;  // the release selected at start (gui/release)
  // ----- end of the input, dialog, resource, menu and panel block -------------------------
};

// ---------------------------------------------------------------------------------------------
// Windows (gui/windows).
void MakeWin(Gui& g, int x1, int y1, int x2, int y2, int fore, int back, int border_fore,
             int border_back, std::string_view name);
void KillWin(Gui& g, std::string_view name);
void EnterWin(Gui& g, std::string_view name);
void ExitWin(Gui& g);
void SwitchWin(Gui& g, std::string_view name);
void RefreshWin(Gui& g);
int FindWin(Gui& g, std::string_view name);  // slot 1..2000, or -1
void MoveWin(Gui& g, std::string_view name, int x, int y);
void DragWin(Gui& g, std::string_view name);  // needs the key reader of gui/input

// Saved rectangles: (x2-x1+1) x (y2-y1+1) x 2 bytes from the emulated heap, cells outside the
// screen kept as blanks and never written back. FreeRegion gives a block back.
void WSaveRegion(Gui& g, int x1, int y1, int x2, int y2, uint8_t*& block);
void WRestoreRegion(Gui& g, int x1, int y1, int x2, int y2, const uint8_t* block);
void FreeRegion(Gui& g, uint8_t*& block);

void PushWinState(Gui& g);
void PopWinState(Gui& g);

// Fatal errors: WFatal writes the message and ends with exit code 1 (pc.dos().Exit);
// FileTextError shows its alert and ends with exit code 2.
[[noreturn]] void WFatal(Gui& g, std::string_view message);
[[noreturn]] void FileTextError(Gui& g, std::string_view message);
void CloseGui(Gui& g);

// ---------------------------------------------------------------------------------------------
// Options, start-up and colours (gui/options).
void InitGui(Gui& g, std::string_view pattern, int fore, int back, std::string_view start_options);
void WOptions(Gui& g, std::string_view options);
void SetBorder(Gui& g, int n, std::string_view chars);
// The colour whose name starts at text[position] (0-based); 0 (BLACK) when none matches.
int ColorIndex(std::string_view text, size_t position);
void LoadColorMap(Gui& g, std::string_view file_name);
void SetFore(Gui& g, int c);
void SetBack(Gui& g, int c);
void SetColors(Gui& g, int fore, int back);
void SetAttr(Gui& g, int attr);
uint8_t MapAttr(const Gui& g, int fore, int back);  // AttrMap[fore + 16 x back], both cut to a byte

int ScreenCols(const Gui& g);
int ScreenRows(const Gui& g);
int MidCol(const Gui& g);
int MidRow(const Gui& g);
bool MonoScreen(const Gui& g);

// ---------------------------------------------------------------------------------------------
// Frames, shadows and marks (gui/frames).
void DrawFrame(Gui& g, int x1, int y1, int x2, int y2, int fore, int back, std::string_view name,
               int border_set);
void ColorFrame(Gui& g, int x1, int y1, int x2, int y2, int fore, int back);
void DrawShadow(Gui& g, WinRecord& win);
void RemoveShadow(Gui& g, WinRecord& win);
void SetMark(Gui& g, int slot, int kind, int position);
void DrawMarks(Gui& g);

// ---------------------------------------------------------------------------------------------
// Screen lines and positioned output (gui/screen).
void TitleLine(Gui& g, std::string_view text, int fore, int back);
void StatusLine(Gui& g, std::string_view text, int fore, int back);
void HintLine(Gui& g, std::string_view text, int fore, int back);
void WinFootLine(Gui& g, std::string_view text, int fore, int back);
void CenterText(Gui& g, std::string_view text);
void CenterLine(Gui& g, std::string_view text);
void HLine(Gui& g, int row, int style);
void VLine(Gui& g, int column, int style);
void WriteAt(Gui& g, int column, int row, int fore, int back, std::string_view text);
void WriteAbs(Gui& g, int column, int row, int fore, int back, std::string_view text);
void CursorOn(Gui& g);
void CursorOff(Gui& g);
void PaintDesk(Gui& g, std::string_view pattern, int fore, int back);
void ShowClock(Gui& g);
void ShowMem(Gui& g);

// Text output into the output area (the current window's interior): wraps at its right edge
// and scrolls inside it. Positions are relative to the area, from 1.
void SetOutputArea(Gui& g, int x1, int y1, int x2, int y2);  // screen cells, clipped
void SetOutputToScreen(Gui& g);
void SetOutputToInterior(Gui& g, const WinRecord& win);
void GotoXY(Gui& g, int x, int y);
int WhereX(Gui& g);
int WhereY(Gui& g);
void WriteText(Gui& g, std::string_view text);  // CR, LF, BS and BEL act as on a terminal
void WriteLine(Gui& g, std::string_view text = {});
void ClearArea(Gui& g);   // the whole output area in the text attribute, cursor to 1,1
void ClearToEol(Gui& g);  // from the cursor to the area's right edge

// ---------------------------------------------------------------------------------------------
// Mouse pointer (gui/screen): functions 1 and 2 of the mouse driver, only when the mouse is on;
// they record whether the pointer is shown. Every drawing operation brackets itself with them.
void MouseShow(Gui& g);
void MouseHide(Gui& g);

// ---------------------------------------------------------------------------------------------
// Keyboard, mouse and timed tasks (gui/input). Declared here for the window pieces too.

// One input event: a key, or the mouse buttons and the pointer's cell.
struct InputEvent {
  enum class Kind : uint8_t { kKey, kMouse };
  Kind kind = Kind::kMouse;
  uint8_t key = 0;   // kKey: the character, 0 for an extended key
  uint8_t scan = 0;  // kKey with key 0: the extended key's scan code
  int buttons = 0;   // the buttons held at this poll: bit 0 left, bit 1 right
  int column = 0;    // the pointer's cell, from 1 (when the mouse is on)
  int row = 0;
  bool dragged = false;  // kMouse: a press on the current window's frame moved the window

  bool is_key() const { return kind == Kind::kKey; }
  bool extended() const { return kind == Kind::kKey && key == 0; }
  bool left() const { return (buttons & 1) != 0; }
  bool right() const { return (buttons & 2) != 0; }
};

// Whose key reader an event loop stands for: the application's (WReadKey: the memory line is
// refreshed before each key) or the library's own (GetKey).
enum class KeyRules : uint8_t { kLibrary, kApplication };

struct EventRules {
  KeyRules reader = KeyRules::kLibrary;
  bool drag_frames = true;  // with MOVEABLE, a left press on the current window's frame drags it
};

// The one input reader of the library: waits for the next event and answers it, running due
// tasks while it waits. The mouse is looked at before the keys at each poll.
//   - A key from the pending-key queue, the keys file being played back or the keyboard; an
//     extended key comes whole (key 0 and its scan code). F1..F10 bound to a procedure run it
//     and are not answered; F10 first opens the hot menu. (The earlier release handles its
//     built-in keys instead.)
//   - A mouse event while a button is held, again at most every 10 ms while it stays held in
//     the same cell (so that held buttons repeat), and once when the buttons are let go.
//   - A left press on the top-left screen cell opens the hot menu (the earlier release: the
//     control panel) and is not answered.
//   - With drag_frames, a left press on the current window's frame drags it (DragWin); answered
//     once the buttons are up, as a mouse event with dragged set.
//   A press counts on the top-left cell or the frame only where it began: a button held since
//   it went down elsewhere may cross them.
InputEvent NextEvent(Gui& g, EventRules rules = {});
// A key from the key reader of the given rules (WReadKey, GetKey): waits until no button is
// held, then for a key; a left click stands for the character shown under it on the last screen
// row, else for the left-click key, a right click for the right-click key.
InputEvent ReadKeyEvent(Gui& g, KeyRules rules);

// The pending-key queue: keys (characters; an extended key is 0 and its scan code) put at its
// end or in front of what waits there. The queue holds at most 255 characters; what does not fit
// is dropped from the end.
void QueueKeys(Gui& g, std::string_view keys);
void QueueKeysFirst(Gui& g, std::string_view keys);

bool WKeyPressed(Gui& g);
uint8_t RawKey(Gui& g);
uint8_t WReadKey(Gui& g);
uint8_t GetKey(Gui& g);
void MouseState(Gui& g, int& buttons, int& column, int& row);
void MouseRelease(Gui& g);
bool OnFrame(Gui& g, int column, int row);
// Adds a timed task (interval in hundredths of a second); id is its slot, status 0 on success.
void AddTask(Gui& g, std::function<void()> procedure, int32_t interval, uint8_t priority,
             std::string_view name, int& id, int& status);

}  // namespace gui
