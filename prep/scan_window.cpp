/*
 * Draws and updates the progress window of a scan run. RunStarts opens it, writes its fixed text
 * and gives each Figure its row and denominator; PassStarts, Update and AreaDone then write into
 * that window, so they need RunStarts first, and RunEnds takes it down. Update hands the job's
 * counters to Show, which compares them with what the row last showed and writes just the parts
 * that changed. Bad blocks go to the listing, and the errors row follows from the job's count at
 * the next Update.
 */
#include "prep/scan_window.h"

#include <cstring>
#include <string>
#include <string_view>

#include "drive/sense_texts.h"
#include "gui/dialogs/dialogs.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "prep/progress_figures.h"
#include "prep/prompts.h"

namespace prep {
namespace {

constexpr char kScanningWindow[] = "[0]Scanning";
constexpr int kVerifyRunHelp = 17;
constexpr int kSurfaceRunHelp = 11;

// Columns of the figures inside the window: the count, its bytes and its percentage, each
// between the dividers drawn with the window.
constexpr int kCountColumn = 15;
constexpr int kBytesColumn = 27;
constexpr int kPercentColumn = 41;
// Columns of the vertical dividers.
constexpr int kScanDividerColumns[] = {13, 25, 39};

// Characters of the dividers (code page 437).
constexpr char kScanJoinDown = '\xC2';   // ┬
constexpr char kScanJoinCross = '\xC5';  // ┼
constexpr char kScanJoinUp = '\xC1';     // ┴
constexpr char kScanBar = '\xB3';        // │

// What lies between a count that fills its place and its bytes: a blank, the divider, a blank.
constexpr char kFigureGap[] = " \xB3 ";
constexpr int kFigureGapLength = sizeof(kFigureGap) - 1;
// With the count at column 15, its 9 characters and the 3 of the gap end just before column 27.
// Show relies on this when it writes count, divider and bytes in one piece; moving one column
// alone stops the build.
static_assert(kCountColumn + kFigureCountWidth + kFigureGapLength == kBytesColumn &&
              kBytesColumn == kScanDividerColumns[1] + 2);

// Written after a 12-column label, this puts the dividers at columns 13, 25 and 39; Show fills the
// blanks later.
constexpr char kEmptyFigures[] = "\xB3           \xB3             \xB3";

const char* TitleKey(ScanKind kind) {
  switch (kind) {
    case ScanKind::kVerify:
      return "verify scan";
    case ScanKind::kSurface:
      return "surface scan";
    case ScanKind::kComp:
      return "comp scan";
  }
  return "";
}

// A label: one blank and the text padded with blanks.
std::string Label(gui::Gui& g, const char* key, int width = 11) {
  return " " + PadText(gui::GetText(g, key), width, Pad::kRight);
}

// A figure row as drawn with the window: the label, then a count with its bytes and percent.
std::string FixedFigures(int64_t count, uint16_t block_size) {
  FigureBuffer a, b;
  std::string row = "\xB3 ";
  row += FigureRight(a, static_cast<uint64_t>(count), kFigureCountWidth);
  row += " \xB3 ";
  row += FigureRight(b, static_cast<uint64_t>(count) * block_size, kFigureBytesWidth);
  // A total is the whole of itself, so its percentage is fixed text and Show never touches the
  // row.
  row += " \xB3 100.00%";
  return row;
}

}  // namespace

void ScanWindow::RunPrepares(const ScanJob& job) {
  if (job.kind == ScanKind::kVerify) SetHelpPage(s_, kVerifyRunHelp);
  if (job.kind == ScanKind::kSurface) SetHelpPage(s_, kSurfaceRunHelp);
}

void ScanWindow::NoBuffer(const ScanJob&) {
  gui::DoAlert(s_.g, gui::GetDialog(s_.g, "mem alloc error, aborted"));
}

void ScanWindow::RunStarts(const ScanJob& job) {
  gui::Gui& g = s_.g;
  const drive::UnitInfo& unit = s_.unit();
  gui::StatusLine(
      g,
      gui::ReplaceAll(gui::GetText(g, "scan device"), "$drive", drive::NumberWord(s_.current)) +
          " " + unit.vendor + " " + unit.product + " " + unit.revision,
      gui::kWhite, gui::kBlue);
  gui::WOptions(g, "NOACTIVE");
  HelpOff(s_);

  const bool partition = job.partition > 0;
  const bool comp = job.kind == ScanKind::kComp;
  // Gives 10, 12 or 14: a partition adds its total and current rows, a kComp run its read and
  // write rows. Rows near the bottom are counted back from this value, so a new row must be added
  // here too.
  rows_ = 10 + (partition ? 2 : 0) + (comp ? 2 : 0);
  const int mid_col = gui::MidCol(g), mid_row = gui::MidRow(g);
  gui::MakeWin(g, mid_col - 25, mid_row - (rows_ + 1) / 2, mid_col + 25, mid_row + rows_ / 2,
               gui::kWhite, gui::kRed, gui::kWhite, gui::kRed, kScanningWindow);
  const int bottom_divider = rows_ - 2;
  // Frame rows count the border, so they are one more than the inner rows of the dividers: 3, 5
  // and rows_ - 1 stand for inner rows 2, 4 and rows_ - 2.
  for (int frame_row : {3, 5, rows_ - 1}) {
    const int slot = frame_row == 3 ? 1 : frame_row == 5 ? 3 : 5;
    gui::SetMark(g, slot, 1, frame_row);
    gui::SetMark(g, slot + 1, 2, frame_row);
  }
  gui::DrawMarks(g);

  auto put = [&g](int column, int row, std::string_view text) {
    gui::WriteAt(g, column, row, gui::kWhite, gui::kRed, text);
  };
  auto divider = [&](int row, char junction) {
    gui::HLine(g, row, 1);
    for (int column : kScanDividerColumns) put(column, row, std::string_view(&junction, 1));
  };
  gui::GotoXY(g, 1, 1);
  gui::CenterText(g, gui::GetText(g, TitleKey(job.kind)));
  divider(2, kScanJoinDown);
  put(1, 3,
      Label(g, "title") + kScanBar + Label(g, "blocks", 10) + kScanBar + Label(g, "bytes", 12) +
          kScanBar + Label(g, "percent", 9));
  divider(4, kScanJoinCross);
  put(1, 5, Label(g, "total") + FixedFigures(t_.block_count, t_.block_size));
  put(1, 6, Label(g, "current") + kEmptyFigures);
  int row = 7;
  if (partition) {
    put(1, row++, Label(g, "par tot") + FixedFigures(job.area_blocks(), t_.block_size));
    put(1, row++, Label(g, "par cur") + kEmptyFigures);
  }
  const int errors_row = row;
  put(1, errors_row, Label(g, "errors") + kEmptyFigures);
  if (comp) {
    put(1, rows_ - 4, Label(g, "read") + kEmptyFigures);
    put(1, rows_ - 3, Label(g, "write") + kEmptyFigures);
  }
  divider(bottom_divider, kScanJoinUp);
  gui::GotoXY(g, 1, rows_ - 1);
  gui::CenterText(
      g, gui::ReplaceAll(gui::GetText(g, "block bytes"), "$bytes", std::to_string(t_.block_size)));

  // Fresh Figures set count and hundredths back to -1, so the first Update of a run fills the rows
  // it has, even with 0. Without this, a value equal to the last run's would be skipped and its
  // row stay blank in the new window. Row 0 marks a row this run lacks.
  current_ = Figure{6, t_.block_count};
  partition_current_ = Figure{partition ? 8 : 0, job.area_blocks()};
  errors_ = Figure{errors_row, t_.block_count};
  reads_ = Figure{comp ? rows_ - 4 : 0, job.area_blocks()};
  writes_ = Figure{comp ? rows_ - 3 : 0, job.area_blocks()};
}

void ScanWindow::PassStarts(const ScanJob& job) {
  if (job.kind != ScanKind::kComp) return;
  gui::Gui& g = s_.g;
  // Row 4 is the divider under the headings; the text is laid over its middle, at the same place
  // for both passes.
  gui::GotoXY(g, 1, 4);
  gui::CenterText(g, gui::GetText(g, job.pass == 1 ? "pass1" : "pass2"));
}

void ScanWindow::Show(Figure& f, int64_t count) {
  if (f.row == 0 || count == f.count) return;
  gui::Gui& g = s_.g;
  // Both figures set from the right into one buffer: the bytes at its end, the divider before
  // them, the count before that.
  char text[48];
  char* const end = text + sizeof(text);
  char* p = figures::DigitsBefore(end, static_cast<uint64_t>(count) * t_.block_size);
  while (end - p < kFigureBytesWidth) *--p = ' ';
  const std::string_view bytes(p, static_cast<size_t>(end - p));
  p -= kFigureGapLength;
  std::memcpy(p, kFigureGap, kFigureGapLength);
  char* const gap = p;
  p = figures::DigitsBefore(gap, static_cast<uint64_t>(count));
  if (gap - p <= kFigureCountWidth) {
    // The count fits its place: one write, the divider in it as drawn with the window.
    while (gap - p < kFigureCountWidth) *--p = ' ';
    gui::WriteAt(g, kCountColumn, f.row, gui::kWhite, gui::kRed,
                 std::string_view(p, static_cast<size_t>(end - p)));
  } else {
    // A longer count starts at the same column and runs into the gap: 10 characters fill columns
    // 15-24. In one write it would push the bytes off column 27, so they are written apart, after
    // the count.
    gui::WriteAt(g, kCountColumn, f.row, gui::kWhite, gui::kRed,
                 std::string_view(p, static_cast<size_t>(gap - p)));
    gui::WriteAt(g, kBytesColumn, f.row, gui::kWhite, gui::kRed, bytes);
  }
  f.count = count;
  // For 1,000,000 blocks a hundredth of a percent is 100 blocks, so smaller steps often leave the
  // percentage as it is and save a write.
  const int64_t hundredths = PercentHundredths(count, f.denominator);
  if (hundredths != f.hundredths) {
    FigureBuffer percent;
    gui::WriteAt(g, kPercentColumn, f.row, gui::kWhite, gui::kRed,
                 FigurePercent(percent, hundredths));
    f.hundredths = hundredths;
  }
}

void ScanWindow::Update(const ScanJob& job) {
  // All five figures are passed whatever the run; Show drops those with row 0.
  Show(current_, job.current_block());
  Show(partition_current_, job.blocks_done + job.group_offset);
  Show(errors_, job.error_count);
  Show(reads_, job.defective_reads);
  Show(writes_, job.defective_writes);
}

bool ScanWindow::StopRequested() { return ConfirmAbort(s_); }

void ScanWindow::BadBlockFound(const ScanJob& job, const BadBlock& found) {
  listing_.BlockLine(job, found.block);
}

void ScanWindow::RemapListFull(const ScanJob&) {
  AlarmBeep(s_);
  gui::DoAlert(s_.g, gui::GetDialog(s_.g, "exceeding remap list"));
}

void ScanWindow::UnitLost(const ScanJob&, std::string_view driver_text, std::string_view reason) {
  AlarmBeep(s_);
  const std::string dialog =
      gui::ReplaceAll(gui::GetDialog(s_.g, "scan unit lost"), "$errtext", std::string(driver_text));
  gui::DoAlert(s_.g, gui::ReplaceAll(dialog, "$reason", std::string(reason)));
}

void ScanWindow::AreaDone(const ScanJob&) {
  gui::Gui& g = s_.g;
  gui::GotoXY(g, 1, rows_ - 1);
  // The row still holds the block size text; clearing it keeps its ends from showing beside a
  // shorter prompt.
  gui::ClearToEol(g);
  gui::GotoXY(g, 1, rows_ - 1);
  gui::CenterText(g, gui::GetText(g, "press key"));
  AlarmBeep(s_);
  // An extended key is taken whole, so its scan code is not read later as a key of its own.
  if (gui::WReadKey(g) == 0) gui::WReadKey(g);
}

void ScanWindow::RunEnds(const ScanJob&) {
  gui::KillWin(s_.g, kScanningWindow);
  gui::WOptions(s_.g, "ACTIVE");
  HelpOn(s_);
}

}  // namespace prep
