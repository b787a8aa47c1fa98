// Copy of the whole current unit onto another unit, block by block.
#include <algorithm>

#include "drive/driver.h"
#include "zamutil/copy_common.h"

namespace zamutil {

bool CopyDrive(Session& s) {
  Console& con = s.con;
  const DestinationLayout layout{9, 18, 9, 11, 23, 11, 26};
  uint8_t destination = 0;
  for (;;) {
    con.Clear(Region::kWork);
    con.PrintTextAt(5, 26, "-- Copy Drive to Drive  --", s.colours.title);
    con.TextAt(7, 27, "Select Destination Drive");
    const Destination chosen = ChooseDestination(s, layout);
    if (chosen.choice == Choice::kEscape) return false;
    if (chosen.choice == Choice::kOutOfRange) continue;
    if (chosen.unit == s.unit) {
      con.TextAt(9, 25, "Cannot Be Same Unit Number");
      con.Pause();
      con.Pause();
      continue;
    }
    destination = chosen.unit;
    break;
  }

  con.SetCursor(21, 26);
  const drive::UnitInfoResult info = drive::DriverUnitInfo(s.pc, destination, 2);
  bool go = true;
  if (info.error != 0) {
    con.PrintText("ERROR - Reading destination");
    go = false;
  } else if (!IsDirectAccess(info.device_type)) {
    // A tape has no blocks to write at given numbers.
    con.PrintText(kOnlyDirectAccess);
    go = false;
  } else if (info.last_block < s.last_block) {
    con.PrintText("Destination Drive to Small");
    go = false;
  } else if (info.block_size != s.block_size) {
    // Blocks of one size written as blocks of another would scramble the destination.
    con.PrintText("Destination Block Size Differs");
    go = false;
  }
  if (go) {
    con.TextAt(9, 9, "This will destroy ALL DATA on destination unit!  Continue (Y/N) ");
    if (!con.AskYesNo()) return false;
    con.Cursor(CursorShape::kHidden);
    con.TextAt(11, 21, "Copying ZAM Unit :    to ZAM Unit : ");
    con.SetCursor(11, 40);
    con.PrintNumber(s.unit);
    con.SetCursor(11, 57);
    con.PrintNumber(destination);
    con.TextAt(13, 25, "Current Block Number : ");

    const uint32_t step = StepBlocks(s.block_size);
    const uint64_t blocks = static_cast<uint64_t>(s.last_block) + 1;
    for (uint64_t block = 0; block < blocks; block += step) {
      con.SetCursor(13, 48);
      con.PrintNumber(block);
      const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(step, blocks - block));
      const uint32_t at = static_cast<uint32_t>(block);
      const uint8_t error = TransferBlocks(s, s.unit, at, destination, at, count, s.block_size);
      if (error != 0) {
        // A copy that stops part-way says why instead of ending silently.
        con.CrLf();
        con.ShowDriverError(error);
        break;
      }
    }
  }
  con.WaitForEsc();
  return true;
}

}  // namespace zamutil
