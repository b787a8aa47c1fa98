// Start of the program, the screen frame with its status lines, the main menu, the choice of the
// current unit and the end of the program.
#include <array>
#include <string>

#include "drive/driver.h"
#include "zamutil/items.h"
#include "zamutil/session.h"
#include "zamutil/zamutil.h"

namespace zamutil {

namespace {

constexpr std::string_view kNotice =
    "Raw block access to ZAM BIOS units - keep backups of your data";
constexpr std::string_view kVersionLine = "ZAM Utility ver 3.36.2 ";
constexpr std::string_view kTargetPrompt = "   Input Target ID (0-7) : ";
constexpr std::string_view kChannelPrompt = "   Input Desired Host Adapter Channel : ";
constexpr std::string_view kOutOfRange = "   VALUE OUT OF RANGE.";
// DOS counts memory in paragraphs of 16 bytes: 0x1000 * 16 = 65536. Run sets the program's own
// block to this size before it asks for the transfer buffer.
constexpr uint16_t kProgramParagraphs = 0x1000;  // 64 KB

// The position in this array is the index that DrawItem, RunItem and the digit keys share, so a
// new order here needs the same order in RunItem. Each text is padded to 31 characters to fill
// columns 26 to 56 between the box sides, which makes the highlight a full bar.
constexpr std::array<std::string_view, 7> kItems = {
    " 1. Change Target ID           ", " 2. Read Partition Information ",
    " 3. Read/change Block of Data  ", " 4. Save/Load Blocks as Files  ",
    " 5. Copy Drive/Partition       ", " 6. Read Device Information    ",
    " 7. Quit out to DOS            ",
};

constexpr int kExitError = 1;

// Ends the program through DOS: channel 0 selected again, normal cursor, buffer given back.
[[noreturn]] void EndProgram(Session& s, bool clear_screen, uint8_t code) {
  if (clear_screen) {
    s.con.Clear(Region::kScreen);
    s.con.SetCursor(0, 0);
  }
  drive::DriverSelectAdapter(s.pc, 0);
  s.con.Cursor(CursorShape::kNormal);
  // Segment 0 means that no buffer was allocated yet: the exits for a missing driver, for ESC at
  // the first prompt and for lack of memory come before Run stores one. The span is emptied too,
  // as it would otherwise point into the freed block.
  if (s.buffer_segment != 0) {
    static_cast<void>(s.pc.dos().FreeBlock(s.buffer_segment));  // the program ends next
    s.buffer_segment = 0;
    s.buffer = {};
  }
  s.pc.dos().Exit(code);
}

// Serves both the failed resize and the failed allocation in Run. The screen is not cleared, so
// the message is still there after the exit.
[[noreturn]] void EndNoMemory(Session& s) {
  s.con.PrintText("\r\nERROR :\n\rNot Enough Free Memory to Run This Program");
  EndProgram(s, false, kExitError);
}

void DrawFrame(Session& s) {
  Console& con = s.con;
  con.PrintTextAt(0, 0, "\xD6" + std::string(78, '\xC4') + "\xB7", kNormalAttr);
  con.PrintTextAt(3, 0, "\xD3" + std::string(78, '\xC4') + "\xBD", kNormalAttr);
  for (int row : {1, 2}) {
    con.PrintTextAt(row, 0, "\xBA", kNormalAttr);
    con.PrintTextAt(row, 79, "\xBA", kNormalAttr);
  }
}

void DrawStatus(Session& s) {
  Console& con = s.con;
  con.SetCursor(1, 1);
  // The blanks wipe the old figures, so a shorter number leaves no digits of a longer one behind.
  // 78 cells from column 1 end at column 78, just before the frame.
  s.pc.video().WriteCharAttr(' ', s.colours.row1, 78);
  con.SetCursor(2, 1);
  s.pc.video().WriteCharAttr(' ', s.colours.row2, 78);
  con.TextAt(1, 2,
             "Curr HAC:                 ZAM Utility Version 3.36.2         "
             "Total HACS:    ");
  con.SetCursor(1, 12);
  con.PrintNumber(s.channel);
  con.SetCursor(1, 75);
  con.PrintNumber(s.adapter_count);
  con.TextAt(2, 2, "ZAM Unit:      Blocks:           Block Size:         Total Bytes:");
  con.SetCursor(2, 12);
  con.PrintNumber(s.unit);
  con.SetCursor(2, 25);
  con.PrintNumber(s.last_block);
  con.SetCursor(2, 47);
  con.PrintNumber(s.block_size);
  // The true total even above 4 GiB; a figure too long for the line ends at column 78 so the frame
  // stays whole.
  const std::string total =
      std::to_string((static_cast<uint64_t>(s.last_block) + 1) * s.block_size);
  // The label ends at column 66, so 67 is the lowest start. Up to 11 digits start at column 68 and
  // 12 digits at 67; 13 digits also start at 67 and are cut to 79 - 67 = 12 characters.
  const int col = std::max(67, std::min(68, 79 - static_cast<int>(total.size())));
  const std::string shown = total.substr(0, static_cast<size_t>(79 - col));
  con.PrintTextAt(2, col, shown, s.colours.row2);
}

void DrawItem(Session& s, int index, bool highlighted) {
  s.con.PrintTextAt(8 + 2 * index, 26, kItems[static_cast<size_t>(index)],
                    highlighted ? s.colours.highlight : kNormalAttr);
}

void DrawMenu(Session& s) {
  Console& con = s.con;
  con.Clear(Region::kWork);
  con.Clear(Region::kMessages);
  con.PrintTextAt(24, 6, kNotice, kNormalAttr);
  con.PrintTextAt(7, 25, "\xC9" + std::string(31, '\xCD') + "\xBB", kNormalAttr);
  for (int row = 8; row <= 20; ++row) {
    con.PrintTextAt(row, 25, "\xBA", kNormalAttr);
    con.PrintTextAt(row, 57, "\xBA", kNormalAttr);
  }
  con.PrintTextAt(21, 25, "\xC8" + std::string(31, '\xCD') + "\xBC", kNormalAttr);
  // The highlight is always put on the first item, whatever was chosen before, so a caller that
  // tracks the highlight must set its own index back to 0.
  for (int i = 0; i < 7; ++i) DrawItem(s, i, i == 0);
  con.Cursor(CursorShape::kHidden);
}

void DrawFullScreen(Session& s) {
  s.con.Clear(Region::kScreen);
  DrawFrame(s);
  DrawStatus(s);
  DrawMenu(s);
}

// Sets the unit and its geometry only. The channel and the partition count are left to the caller,
// and the status lines show the old unit until they are drawn again.
void TakeUnit(Session& s, uint8_t unit, const CheckedUnit& checked) {
  s.unit = unit;
  s.block_size = checked.block_size;
  s.last_block = checked.last_block;
  // The viewer's block must lie on the new unit.
  if (s.current_block > s.last_block) s.current_block = 0;
}

// The start-up prompt: asked while unit 0 (and then each unit typed) fails the check.
void ChooseFirstUnit(Session& s) {
  // Unit 0 is tried without asking, so the prompt appears only when it fails. CheckUnit does not
  // touch the transfer buffer, which Run allocates only after this function.
  std::optional<CheckedUnit> checked = CheckUnit(s, 0);
  uint8_t unit = 0;
  while (!checked) {
    s.con.SetCursor(0, 0);
    s.con.PrintText(kNotice);
    s.con.CrLf();
    s.con.PrintText(kVersionLine);
    s.con.PrintText("\r\n\n");
    s.con.PrintText(kTargetPrompt);
    const std::optional<uint32_t> target = s.con.ReadDigits(1);
    // There is no menu to go back to yet, so ESC ends the program, with exit code 0.
    if (!target) EndProgram(s, true, 0);
    if (*target >= 8) {
      s.con.PrintText(kOutOfRange);
      s.con.Pause();
      s.con.Clear(Region::kScreen);
      continue;
    }
    unit = Session::UnitAddress(0, static_cast<uint8_t>(*target));
    checked = CheckUnit(s, unit);
    if (!checked) s.con.Clear(Region::kScreen);
  }
  TakeUnit(s, unit, *checked);
}

// Main-menu item 1. A unit that passes the check becomes the current unit and the full screen is
// drawn again with its status; ESC leaves everything as it was.
void ChangeTargetId(Session& s) {
  // A value out of range or a unit that fails the check starts the questions again. The session's
  // unit, channel and count are changed only after the last test, so the ESC returns above that
  // point have nothing to undo.
  for (;;) {
    s.con.Clear(Region::kWork);
    s.con.Clear(Region::kMessages);
    s.con.SetCursor(5, 0);
    s.con.Cursor(CursorShape::kNormal);
    uint8_t channel = 0;
    // With a single adapter the question is skipped and channel 0 is used. Otherwise the valid
    // answers run from 0 to the count less one: with 2 adapters, 0 and 1.
    if (s.adapter_count != 1) {
      s.con.PrintText(kChannelPrompt);
      const std::optional<uint32_t> value = s.con.ReadDigits(1);
      if (!value) return;
      if (*value >= s.adapter_count) {
        s.con.PrintText(kOutOfRange);
        s.con.Pause();
        continue;
      }
      channel = static_cast<uint8_t>(*value);
      s.con.SetCursor(7, 0);
    }
    s.con.PrintText(kTargetPrompt);
    const std::optional<uint32_t> target = s.con.ReadDigits(1);
    if (!target) return;
    if (*target >= 8) {
      s.con.PrintText(kOutOfRange);
      s.con.Pause();
      continue;
    }
    const uint8_t unit = Session::UnitAddress(channel, static_cast<uint8_t>(*target));
    const std::optional<CheckedUnit> checked = CheckUnit(s, unit);
    if (!checked) continue;
    TakeUnit(s, unit, *checked);
    // The channel and the partition count must follow the unit: DrawStatus prints the channel, and
    // the partition copy checks the typed source number against the count.
    s.channel = channel;
    drive::DriverSelectAdapter(s.pc, channel);
    s.partition_count = CountPartitions(s, unit).count;
    s.con.Clear(Region::kWork);
    DrawFullScreen(s);
    return;
  }
}

void RunItem(Session& s, int index) {
  switch (index) {
    case 0:
      ChangeTargetId(s);
      break;
    case 1:
      ShowPartitions(s);
      break;
    case 2:
      ViewBlocks(s);
      break;
    case 3:
      SaveLoadBlocks(s);
      break;
    case 4:
      CopyDriveOrPartition(s);
      break;
    case 5:
      ShowDeviceInfo(s);
      break;
    default:
      EndProgram(s, true, 0);
  }
}

// Does not return: the loop is left only through RunItem's default case, which ends the program.
void MainMenu(Session& s) {
  DrawFullScreen(s);
  int highlighted = 0;
  for (;;) {
    const uint8_t sc = ScanOf(s.con.ReadKey());
    int chosen = -1;
    if (sc == scan::kUp || sc == scan::kDown) {
      DrawItem(s, highlighted, false);
      // Adding 6 modulo 7 is one step up without a negative value: from 3 it gives 9 % 7 = 2, and
      // from 0 it wraps to 6. Down from 6 wraps to 0.
      highlighted = (highlighted + (sc == scan::kUp ? 6 : 1)) % 7;
      DrawItem(s, highlighted, true);
    } else if (sc == scan::kEnter) {
      chosen = highlighted;
    } else if (sc >= 0x02 && sc <= 0x08) {
      chosen = sc - 0x02;
    } else if (sc == scan::kEsc) {
      // ESC picks the last item, so it quits just as key 7 does.
      chosen = 6;
    }
    if (chosen < 0) continue;
    // Every item returns to the menu drawn again with item 1 highlighted.
    RunItem(s, chosen);
    DrawMenu(s);
    highlighted = 0;
  }
}

}  // namespace

void Run(pc::Pc& machine) {
  Session s(machine);
  pc::Dos& dos = machine.dos();
  // Comes first because a DOS program usually starts out owning the largest free block; until that
  // is cut down, the allocation below may find nothing.
  if (!dos.Resize(dos.psp_segment(), kProgramParagraphs).ok()) EndNoMemory(s);
  s.con.Clear(Region::kScreen);
  s.con.SetCursor(0, 0);

  const drive::DriverPresence driver = drive::DriverPresent(machine);
  if (!driver.present) {
    s.con.PrintText(kNotice);
    s.con.CrLf();
    s.con.PrintText(kVersionLine);
    s.con.PrintText("\r\n\nERROR: THERE IS NO ZAM BIOS VERSION 3.36 INSTALLED ......\r\n");
    EndProgram(s, false, kExitError);
  }
  s.adapter_count = driver.adapters;
  // Must be set before the first DrawStatus or DrawItem, which take their attributes from it.
  s.colours = ColoursForMode(machine.video().mode());

  ChooseFirstUnit(s);

  const pc::DosResult<uint16_t> block = dos.Allocate(static_cast<uint16_t>(kBufferBytes / 16));
  uint8_t* memory = block.ok() ? dos.BlockMemory(block.value) : nullptr;
  // One test covers both a refused allocation and a block without usable memory.
  if (memory == nullptr) EndNoMemory(s);
  s.buffer_segment = block.value;
  s.buffer = std::span<uint8_t>(memory, kBufferBytes);
  s.ZeroBuffer();

  // Counting reads block 0 into the buffer, so it has to wait until the buffer exists; that is why
  // ChooseFirstUnit does not do it.
  s.partition_count = CountPartitions(s, s.unit).count;
  MainMenu(s);
}

}  // namespace zamutil
