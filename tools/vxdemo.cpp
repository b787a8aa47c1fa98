// vxdemo: shows what the window library draws, page by page, on the terminal: overlapping
// windows in every title style and border set, shadows, junction marks and dividers, the
// screen lines, the clock and the memory line, text output, moving and dragging.
// Keys: Enter the next page, D drag the current window (arrows, Home/End/PgUp/PgDn, Enter ends,
// Esc puts it back), M move it around, Esc end. After the last page come menus, dialogs, fields,
// help and the control panel (tools/vxdemo_interaction.cpp).
#include <string>
#include <vector>

#include "boot/boot.h"
#include "gui/gui.h"
#include "platform/pc.h"

namespace vxdemo {
// tools/vxdemo_interaction.cpp
void RunInteraction(gui::Gui& g);
}  // namespace vxdemo

namespace {

using namespace gui;

// What a page function tells the loop in RunDemo: go on to the following page, or leave the demo.
enum class Next { kPage, kQuit };

// The windows of one page, killed in the reverse order of their making.
class Page {
 public:
  explicit Page(Gui& g) : g_(g) {}
  // Records the name only after the window is made, so the destructor kills just the windows that
  // came into being. Windows are found by name, so names within a page have to differ.
  void Make(int x1, int y1, int x2, int y2, int fore, int back, int bfore, int bback,
            const std::string& name) {
    MakeWin(g_, x1, y1, x2, y2, fore, back, bfore, bback, name);
    names_.push_back(name);
  }
  ~Page() {
    for (auto it = names_.rbegin(); it != names_.rend(); ++it) KillWin(g_, *it);
  }

 private:
  Gui& g_;
  std::vector<std::string> names_;
};

// Slides the current window once around a small square.
void MoveAround(Gui& g) {
  // Slots count from 1 here; a lower value means there is no current window to move.
  if (g.state.current_slot < 1) return;
  const std::string name = g.state.current_name.str();
  const WinRecord& w = g.windows.at(g.state.current_slot);
  // The start position is copied out now, because w refers to the live record, which the moves
  // below may change.
  const int x = w.x1, y = w.y1;
  // Right, down, left, up, six cells each: from (3, 3) the corners are (9, 3), (9, 9), (3, 9) and
  // (3, 3) again. With 30 ms a step, the 24 steps take at least 720 ms.
  const int steps[][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (const auto& step : steps) {
    for (int i = 1; i <= 6; ++i) {
      // The record is looked up by name for each step, so the loop relies on neither the slot nor
      // an earlier reference staying valid while the window moves.
      const WinRecord& now = g.windows.at(FindWin(g, name));
      MoveWin(g, name, now.x1 + step[0], now.y1 + step[1]);
      g.pc.DelayMs(30);
    }
  }
  // Sets the saved position outright, so the window's return does not depend on every single step
  // having taken full effect.
  MoveWin(g, name, x, y);
}

Next WaitOnPage(Gui& g, std::string_view hint) {
  HintLine(g, hint, kBlack, kCyan);
  StatusLine(g, "Enter=next page  D=drag window  M=move window|Esc=end", kWhite, kBlue);
  for (;;) {
    const uint8_t key = GetKey(g);
    // A zero byte announces an extended key, and its scan code must be taken out of the queue too.
    // Otherwise the code would be read as a letter: the right arrow's is 77, which is 'M', and
    // would start MoveAround.
    if (key == 0) {
      GetKey(g);  // an extended key's scan code: not used here
      continue;
    }
    switch (key) {
      case 13:
        return Next::kPage;
      case 27:
        return Next::kQuit;
      case 'd':
      case 'D':
        if (g.state.current_slot > 0) {
          StatusLine(g, "Arrows, Home, End, PgUp, PgDn move|Enter=done  Esc=back", kWhite, kRed);
          DragWin(g, g.state.current_name.view());
          // The drag had its own key hints on the status line, so the page's hints are put back
          // afterwards.
          StatusLine(g, "Enter=next page  D=drag window  M=move window|Esc=end", kWhite, kBlue);
        }
        break;
      case 'm':
      case 'M':
        MoveAround(g);
        break;
      default:
        break;
    }
  }
}

Next TitleStyles(Gui& g) {
  struct Shown {
    int x1, y1, x2, y2, fore, back, border_fore;
    const char* name;
    const char* text;
  };
  // The digit in brackets at the start of a name selects the title style; "Control Panel" has none
  // and shows style 1. The whole string, prefix included, is also the name by which Page kills the
  // window.
  static constexpr Shown kWindows[] = {
      {3, 3, 30, 9, kBlack, kCyan, kBlue, "[0]No title", " Style 0: no title"},
      {10, 7, 40, 13, kWhite, kBlue, kLightCyan, "Control Panel", " Style 1: title at the left"},
      {36, 3, 76, 9, kBlack, kLightGray, kRed, "[2]Defects", " Style 2: title centred on top"},
      {44, 11, 76, 17, kYellow, kRed, kWhite, "[3]Bottom title", " Style 3: title on the bottom"},
      {6, 15, 40, 21, kBlack, kGreen, kWhite, "[5]Help!|<ESC>=Exit", " Style 5: top and bottom"},
      {50, 19, 74, 22, kWhite, kMagenta, kWhite, "[7]Other", " Other digits"},
  };
  Page page(g);
  WOptions(g, "SHADOW,BORDER=2,EXPLODE");
  for (const Shown& w : kWindows) {
    page.Make(w.x1, w.y1, w.x2, w.y2, w.fore, w.back, w.border_fore, w.back, w.name);
    WriteLine(g, w.text);
  }
  // The wait finishes before page is destroyed, so the windows stay up until a key ends the page
  // and are killed on return.
  return WaitOnPage(g, "Title styles: the current window's frame is white, the others dimmed");
}

Next BorderSets(Gui& g) {
  Page page(g);
  WOptions(g, "NOEXPLODE,SHADOW");
  for (int set = 1; set <= 10; ++set) {
    // The border set has to be chosen before Make, which draws the frame with the options then in
    // force.
    WOptions(g, "BORDER=" + std::to_string(set));
    // Five windows to a row, 16 columns apart: sets 1 and 6 start at column 2, set 5 at 66 and so
    // ends at 79. Each is 14 columns by 8 rows, leaving two free columns and one free row between
    // neighbours.
    const int col = 2 + ((set - 1) % 5) * 16;
    const int row = set <= 5 ? 3 : 12;
    // Odd and even sets alternate in colour. With five to a row, this also sets a window apart
    // from the one below it, as with 1 and 6.
    page.Make(col, row, col + 13, row + 7, kBlack, set % 2 ? kCyan : kLightGray, kBlue,
              set % 2 ? kCyan : kLightGray, "[1]" + std::to_string(set));
    WriteLine(g, " top");
    HLine(g, 2, 1);
    // The last argument counts from the frame, one more than the interior position: the divider in
    // interior row 2 meets the frame at 3.
    SetMark(g, 1, 1, 3);
    SetMark(g, 2, 2, 3);
    VLine(g, 7, 2);
    SetMark(g, 3, 14, 8);  // interior column 7 is frame column 8
    SetMark(g, 4, 13, 8);
    DrawMarks(g);
    GotoXY(g, 1, 4);
    WriteText(g, " one");
  }
  // Without this, set 10 from the loop's last turn would stay in force.
  WOptions(g, "BORDER=2");
  return WaitOnPage(g, "The ten border sets, each with a divider line and its junction marks");
}

Next TextOutput(Gui& g) {
  Page page(g);
  WOptions(g, "SHADOW,EXPLODE,BORDER=1");
  page.Make(5, 4, 50, 18, kLightGray, kBlack, kLightGreen, kBlue, "[2]Output");
  // The interior is 44 columns by 13 rows and each text has 74 or 75 characters, so a line takes
  // at least two rows. Twenty of them need 40 or more, which forces the scrolling; the delay makes
  // it visible.
  for (int i = 1; i <= 20; ++i) {
    WriteLine(g, "Line " + std::to_string(i) +
                     ": text wraps at the right edge of the "
                     "interior and scrolls inside it");
    g.pc.DelayMs(60);
  }
  // This and the foot line must come before the second Make, which changes the current window they
  // are written to.
  CenterLine(g, "-- centred --");
  WinFootLine(g, "foot line|inside the frame", kBlack, kCyan);
  page.Make(40, 12, 76, 21, kBlack, kLightGray, kBlue, kLightGray, "[2]Positions");
  WriteAt(g, 2, 2, kRed, kLightGray, "WriteAt (2, 2): cursor stays");
  WriteAt(g, 2, 4, kBlue, kLightGray, "Background windows are");
  WriteAt(g, 2, 5, kBlue, kLightGray, "untouched by this output.");
  ShowMem(g);
  return WaitOnPage(g, "Text output: wrapping, scrolling, centred lines, foot line, WriteAt");
}

void RunDemo(pc::Pc& machine) {
  Gui g(machine);
  InitGui(g, "\xB1", kLightGray, kBlue, "SHADOW,CLOCK,MOUSE,MOVEABLE");
  CursorOff(g);
  TitleLine(g, "VX-GUI demonstration", kYellow, kBlue);
  ShowClock(g);
  using PageFn = Next (*)(Gui&);
  const PageFn pages[] = {TitleStyles, BorderSets, TextOutput};
  bool quit = false;
  // The index wraps from 2 to 0, so the pages repeat until Esc. The interactive part runs only
  // after the last page was left with Enter; Esc there skips it.
  for (size_t i = 0; !quit; i = (i + 1) % std::size(pages)) {
    quit = pages[i](g) == Next::kQuit;
    if (!quit && i + 1 == std::size(pages)) vxdemo::RunInteraction(g);
  }
  // Each page function has destroyed its Page by now, so those windows are gone before the library
  // closes.
  CloseGui(g);
}

constexpr std::string_view kUsage = R"(vxdemo [/K | /K:FILE] [/D:MS] [/S:FILE]
Shows the window library page by page: title styles, frames, shadows, text output, moving and
dragging (Enter next page, D drag, M move, Esc end), then menus, dialogs, fields, the list
viewer, the help viewer (F1) and the control panel (F9).

  /K, /K:FILE  play keys back from VXDEMO.KYS or FILE (.KYS added when it has no dot)
  /D:MS        wait MS milliseconds between played keys (500)
  /S:FILE      show the screen image FILE at start
The environment variables MONO, BW and HIREZ (=TRUE) choose the colours and 50 lines.
)";

}  // namespace

int main(int argc, char** argv) {
  // The two file names here must agree with kResourceFile and kHelpFile in
  // tools/vxdemo_interaction.cpp.
  const boot::ProgramSpec program{"VXDEMO.EXE", {kUsage}, {"VXDEMO.MNU", "VXDEMO.HLP"}};
  return boot::RunMain(argc, argv, program, RunDemo);
}
