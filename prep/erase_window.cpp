#include "prep/erase_window.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "gui/dialogs/dialogs.h"
#include "gui/resource/resource.h"
#include "prep/progress_figures.h"
#include "prep/prompts.h"

namespace prep {
namespace {

constexpr char kErasingWindow[] = "[0]ERASING";
constexpr uint8_t kEraseSkipKey = ' ';  // the space bar

// Interior columns of the figures and the labels; the dividers stand at 8, 20 and 34 (frame
// columns 9, 21 and 35, where the marks join them to the frame).
constexpr int kEraseLabelColumn = 2;
constexpr int kEraseCountColumn = 10;
constexpr int kEraseBytesColumn = 22;
constexpr int kErasePercentColumn = 36;
constexpr int kEraseDividerColumns[] = {8, 20, 34};
constexpr int kEraseMarkColumns[] = {9, 21, 35};
constexpr int kEraseDividerRow = 2;
constexpr int kEraseTotalRow = 3;
constexpr int kEraseDoneRow = 4;

constexpr char kEraseColumns[] = "       \xB3           \xB3             \xB3";
constexpr char kEraseCross = '\xC5';  // ┼

enum EraseMarkKind : int {
  kEraseMarkLeft = 1,
  kEraseMarkRight = 2,
  kEraseMarkBottom = 3,
  kEraseMarkTop = 4
};

void PutErase(gui::Gui& g, int column, int row, std::string_view text) {
  gui::WriteAt(g, column, row, gui::kWhite, gui::kRed, text);
}

}  // namespace

bool EraseKeyTest(gui::Gui& g) {
  if (!gui::WKeyPressed(g)) return false;
  const gui::InputEvent key = gui::ReadKeyEvent(g, gui::KeyRules::kApplication);
  if (key.key == kEraseSkipKey) return true;
  if (key.extended()) {
    const char whole[2] = {'\0', static_cast<char>(key.scan)};
    gui::QueueKeysFirst(g, std::string_view(whole, 2));
  } else {
    gui::QueueKeysFirst(g, std::string_view(reinterpret_cast<const char*>(&key.key), 1));
  }
  return false;
}

void EraseWindow::NoBuffer(const EraseJob&) {
  gui::DoAlert(s_.g, gui::GetDialog(s_.g, "mem alloc error, aborted"));
}

void EraseWindow::RunStarts(const EraseJob&) {
  gui::Gui& g = s_.g;
  gui::WOptions(g, "NOSHADOW,NOACTIVE");
  // 45 columns and 6 rows in the lower right corner, clear of the two bottom screen lines.
  gui::MakeWin(g, -48, -9, -4, -4, gui::kWhite, gui::kRed, gui::kWhite, gui::kRed, kErasingWindow);
  int slot = 1;
  gui::SetMark(g, slot++, kEraseMarkLeft, kEraseDividerRow + 1);
  gui::SetMark(g, slot++, kEraseMarkRight, kEraseDividerRow + 1);
  for (const int column : kEraseMarkColumns) {
    gui::SetMark(g, slot++, kEraseMarkTop, column);
    gui::SetMark(g, slot++, kEraseMarkBottom, column);
  }
  gui::DrawMarks(g);

  for (const int row : {1, kEraseTotalRow, kEraseDoneRow}) PutErase(g, 1, row, kEraseColumns);
  gui::HLine(g, kEraseDividerRow, 1);
  for (const int column : kEraseDividerColumns) {
    PutErase(g, column, kEraseDividerRow, std::string_view(&kEraseCross, 1));
  }
  PutErase(g, kEraseLabelColumn, 1, PadText(gui::GetText(g, "title"), 5, Pad::kRight));
  PutErase(g, kEraseCountColumn, 1, PadText(gui::GetText(g, "blocks"), 10, Pad::kCentre));
  PutErase(g, kEraseBytesColumn, 1, PadText(gui::GetText(g, "bytes"), 12, Pad::kCentre));
  PutErase(g, kErasePercentColumn, 1, PadText(gui::GetText(g, "percent"), 7, Pad::kCentre));

  FigureBuffer text;
  const uint64_t total = static_cast<uint64_t>(t_.block_count);
  PutErase(g, kEraseLabelColumn, kEraseTotalRow, PadText(gui::GetText(g, "total"), 6, Pad::kRight));
  PutErase(g, kEraseCountColumn, kEraseTotalRow, FigureRight(text, total, kFigureCountWidth));
  PutErase(g, kEraseBytesColumn, kEraseTotalRow,
           FigureRight(text, total * t_.block_size, kFigureBytesWidth));
  PutErase(g, kErasePercentColumn, kEraseTotalRow, "100.00%");
  PutErase(g, kEraseLabelColumn, kEraseDoneRow, PadText(gui::GetText(g, "done"), 6, Pad::kRight));
}

void EraseWindow::PassStarts(const EraseJob& job) {
  if (!job.multi_pass) return;
  gui::Gui& g = s_.g;
  gui::GotoXY(g, 1, kEraseDividerRow);
  gui::CenterText(g, gui::GetText(g, "pass") + " " + std::to_string(job.pass));
}

void EraseWindow::Update(const EraseJob& job) {
  gui::Gui& g = s_.g;
  FigureBuffer text;
  if (job.position != shown_position_) {
    const uint64_t done = static_cast<uint64_t>(job.position);
    PutErase(g, kEraseCountColumn, kEraseDoneRow, FigureRight(text, done, kFigureCountWidth));
    PutErase(g, kEraseBytesColumn, kEraseDoneRow,
             FigureRight(text, done * t_.block_size, kFigureBytesWidth));
    shown_position_ = job.position;
  }
  const int64_t hundredths = PercentHundredths(job.position, t_.block_count);
  if (hundredths != shown_hundredths_) {
    PutErase(g, kErasePercentColumn, kEraseDoneRow, FigurePercent(text, hundredths));
    shown_hundredths_ = hundredths;
  }
}

// Only a key the key test has just handed over is asked about: "confirm abort" reads a waiting
// key and drops any but ESC, so one typed after the key test looked would be lost, a space too.
// It waits for the next key test instead.
bool EraseWindow::StopRequested() { return !s_.g.state.key_queue.empty() && ConfirmAbort(s_); }

void EraseWindow::RunEnds(const EraseJob& job) {
  gui::Gui& g = s_.g;
  if (!job.aborted) {
    AlarmBeep(s_);
    gui::ReadKeyEvent(g, gui::KeyRules::kApplication);  // one key, an extended one whole
  }
  gui::KillWin(g, kErasingWindow);
  gui::WOptions(g, "SHADOW,ACTIVE");
}

}  // namespace prep
