// Main-menu item 4: a run of blocks of the current unit saved to a block file, and a block file
// written back onto the unit at the block recorded in it.
#include <memory>
#include <string>

#include "drive/driver.h"
#include "platform/dos_errors.h"
#include "zamutil/driver_calls.h"
#include "zamutil/figures.h"
#include "zamutil/items.h"

namespace zamutil {

namespace {

namespace dos_error = pc::dos_error;

// Where the program goes after a step of Save or Load.
enum class Next { kItemStart, kMainMenu };

// The file a save writes: a new file, or a replacement that takes the old file's place only once
// everything is written (so a failed save leaves an existing file as it was).
class SaveTarget {
 public:
  SaveTarget(pc::Dos& dos, std::string name) : dos_(dos), name_(std::move(name)) {}
  ~SaveTarget() { Abandon(); }

  // Answers 0 or the DOS error of the create.
  uint16_t CreateNew() {
    const pc::DosResult<uint16_t> r = dos_.CreateNew(name_);
    if (r.ok()) handle_ = r.value;
    return r.error;
  }
  uint16_t Replace() {
    pc::DosResult<std::unique_ptr<pc::Dos::Replacement>> r = dos_.BeginReplace(name_);
    if (!r.ok()) return r.error;
    replacement_ = std::move(r.value);
    handle_ = replacement_->handle();
    return 0;
  }
  // Writes all count bytes or answers false.
  bool Write(const void* data, uint16_t count) {
    const pc::DosResult<uint16_t> r = dos_.Write(handle_, data, count);
    return r.ok() && r.value == count;
  }
  // Closes the finished file; false when it could not be put in place.
  bool Finish() {
    if (replacement_) {
      const uint16_t error = replacement_->Commit();
      replacement_.reset();
      handle_ = 0;
      return error == 0;
    }
    const bool ok = dos_.Close(handle_) == 0;
    handle_ = 0;
    if (!ok) static_cast<void>(dos_.Delete(name_));  // the failure is reported; no file is left
    return ok;
  }
  // Removes what was written: a new file is deleted, a replacement dropped.
  void Abandon() {
    if (replacement_) {
      replacement_.reset();
    } else if (handle_ != 0) {
      // Best effort: what was written is of no use; the failure that led here is reported.
      static_cast<void>(dos_.Close(handle_));
      static_cast<void>(dos_.Delete(name_));
    }
    handle_ = 0;
  }

 private:
  pc::Dos& dos_;
  std::string name_;
  uint16_t handle_ = 0;
  std::unique_ptr<pc::Dos::Replacement> replacement_;
};

class BlockFiles {
 public:
  explicit BlockFiles(Session& s) : s_(s), con_(s.con), dos_(s.pc.dos()) {}
  void Run();

 private:
  Next Save();
  Next Load();
  // Creates the block file (asking before an overwrite); false when the name is to be asked
  // again.
  bool CreateFile(SaveTarget& target);
  bool ShowCreateError(uint16_t error);
  void WriteFile(SaveTarget& target, const BlockFileHeader& header);

  Session& s_;
  Console& con_;
  pc::Dos& dos_;
};

void BlockFiles::Run() {
  for (;;) {
    con_.Clear(Region::kWork);
    con_.Clear(Region::kMessages);
    if (dos_.version_major() < 3) {
      con_.TextAt(6, 15, "Incorrect DOS version - need version 3.0 or greater");
      con_.WaitForEsc();
      return;
    }
    if (s_.block_size != kTableBlockSize) {
      // A block file carries 512-byte blocks; other units would get data the file lacks.
      con_.TextAt(6, 15, "Block Files Need a Unit with 512 Byte Blocks.");
      con_.WaitForEsc();
      return;
    }
    con_.Cursor(CursorShape::kNormal);
    con_.TextAt(6, 25, "Save or Load blocks (S/L) ");
    const uint8_t error = drive::DriverControl(s_.pc, s_.unit, 9);
    if (error != 0) {
      con_.CrLf();
      con_.Blanks(23);
      con_.ShowDriverError(error);
      con_.WaitForEsc();
      return;
    }
    Next next = Next::kMainMenu;
    for (bool chosen = false; !chosen;) {
      const uint8_t sc = ScanOf(con_.ReadKey());
      chosen = true;
      if (sc == scan::kS) {
        next = Save();
      } else if (sc == scan::kL) {
        next = Load();
      } else if (sc == scan::kEsc) {
        return;
      } else {
        chosen = false;
      }
    }
    if (next == Next::kMainMenu) return;
  }
}

bool BlockFiles::ShowCreateError(uint16_t error) {
  if (error == dos_error::kPathNotFound || error == dos_error::kAccessDenied) {
    con_.TextAt(22, 25,
                error == dos_error::kPathNotFound ? "Path Not Found...." : "Access Denied.....");
    con_.WaitForEsc();
  }
  con_.Clear(Region::kFrom10);
  con_.Clear(Region::kMessages);
  return false;
}

bool BlockFiles::CreateFile(SaveTarget& target) {
  const uint16_t error = target.CreateNew();
  if (error == 0) return true;
  if (error != dos_error::kFileExists) return ShowCreateError(error);
  con_.TextAt(15, 21, "File Already Exists - Overwrite (Y/N) ");
  if (!con_.AskYesNo()) {
    con_.Clear(Region::kFrom10);
    con_.Clear(Region::kMessages);
    return false;
  }
  const uint16_t replace_error = target.Replace();
  if (replace_error == 0) return true;
  return ShowCreateError(replace_error);
}

void BlockFiles::WriteFile(SaveTarget& target, const BlockFileHeader& header) {
  if (ReadBufferBlocks(s_.pc, s_.unit, s_.buffer, kTableBlockSize, header.count,
                       header.first_block) != 0) {
    con_.TextAt(22, 18, "ERROR - Reached Last Block, File not written.");
    target.Abandon();
    return;
  }
  const auto bytes = EncodeHeader(header);
  const uint16_t data_bytes = static_cast<uint16_t>(header.count * kTableBlockSize);
  if (!target.Write(bytes.data(), static_cast<uint16_t>(bytes.size())) ||
      !target.Write(s_.buffer.data(), data_bytes) || !target.Finish()) {
    // A short or failed write (a full disk, say): nothing half-written is left behind.
    target.Abandon();
    con_.TextAt(22, 18, "ERROR - Writing File Failed, File not written.");
    return;
  }
  con_.TextAt(18, 20, "Write Operation Completed -- No Errors.");
}

Next BlockFiles::Save() {
  for (;;) {  // the first block, asked again after ESC further on
    con_.Clear(Region::kWork);
    con_.PrintTextAt(5, 25, "-- Save Blocks to File --", s_.colours.title);
    con_.TextAt(7, 25, "Input Block Number : ");
    const std::optional<uint32_t> first = con_.ReadDigits(8);
    if (!first) return Next::kItemStart;
    if (*first > s_.last_block) {
      con_.TextAt(9, 29, "   VALUE OUT OF RANGE.");
      con_.Pause();
      continue;
    }
    s_.current_block = *first;
    std::optional<std::string> name;
    std::optional<uint32_t> count;
    bool restart = false;
    while (!restart) {  // the block count
      con_.TextAt(9, 25, "Input Block Count : ");
      count = con_.ReadDigits(3);
      if (!count) {
        con_.Clear(Region::kFrom8);
        restart = true;
        break;
      }
      if (*count == 0 || *count > static_cast<uint32_t>(kMaxFileBlocks)) {
        con_.TextAt(11, 20, "Input number between (1-127) Please...");
        con_.Pause();
        con_.Pause();
        con_.Clear(Region::kFrom8);
        continue;
      }
      for (;;) {  // the file name and its confirmation
        con_.TextAt(11, 25, "Input Filename : ");
        name = con_.ReadText(20);
        if (!name) {
          con_.Clear(Region::kFrom8);
          break;
        }
        con_.TextAt(13, 25, "Input correct (Y/N) ");
        if (!con_.AskYesNo()) {
          restart = true;
          break;
        }
        SaveTarget target(dos_, *name);
        if (!CreateFile(target)) continue;
        WriteFile(target, BlockFileHeader{*first, static_cast<uint8_t>(*count)});
        con_.WaitForEsc();
        return Next::kMainMenu;
      }
    }
  }
}

Next BlockFiles::Load() {
  for (;;) {  // the file name, asked again after a failure
    con_.Clear(Region::kWork);
    con_.PrintTextAt(5, 25, "-- Load Blocks from File --", s_.colours.title);
    con_.TextAt(7, 25, "Input Filename : ");
    const std::optional<std::string> name = con_.ReadText(20);
    if (!name) return Next::kItemStart;
    con_.TextAt(9, 25, "Input correct (Y/N) ");
    if (!con_.AskYesNo()) continue;

    const pc::DosResult<uint16_t> opened = dos_.Open(*name, pc::OpenMode::Read);
    if (!opened.ok()) {
      // Access denied (a folder, a named pipe or a device) is shown as for a save.
      const char* text = opened.error == dos_error::kPathNotFound   ? "Path Not Found...."
                         : opened.error == dos_error::kFileNotFound ? "File Not Found...."
                         : opened.error == dos_error::kAccessDenied ? "Access Denied....."
                                                                    : nullptr;
      if (text != nullptr) {
        con_.TextAt(11, 25, text);
        con_.WaitForEsc();
      }
      con_.Clear(Region::kMessages);
      continue;
    }
    const uint16_t handle = opened.value;
    std::array<uint8_t, kBlockFileHeaderBytes> bytes{};
    const pc::DosResult<uint16_t> got = dos_.Read(handle, bytes.data(), 2);
    std::optional<BlockFileHeader> header;
    if (got.ok() && got.value == 2) header = DecodeHeader(bytes);
    if (!header) {
      static_cast<void>(dos_.Close(handle));  // read only: nothing to lose
      con_.TextAt(11, 19, "This File Was Not Saved by ZAM Utility.");
      con_.WaitForEsc();
      con_.Clear(Region::kMessages);
      continue;
    }
    const pc::DosResult<uint16_t> rest = dos_.Read(handle, bytes.data() + 2, 4);
    const bool header_whole = rest.ok() && rest.value == 4;
    if (header_whole) header = DecodeHeader(bytes);

    con_.SetCursor(11, 5);
    con_.PrintText(*name);
    con_.PrintText("  will restore ");
    con_.PrintNumber(header->count);
    con_.PrintText(" block(s) starting at block ");
    con_.PrintNumber(header->first_block);
    // The count byte comes from the file: only 1 to 127 blocks fit the format.
    if (!header_whole || header->count == 0 || header->count > kMaxFileBlocks) {
      con_.TextAt(13, 14, "Bad Block Count in File - Nothing Written to the Unit.");
      static_cast<void>(dos_.Close(handle));  // read only: nothing to lose
      con_.WaitForEsc();
      return Next::kMainMenu;
    }
    if (header->first_block > s_.last_block) {
      con_.TextAt(13, 20, "Starting Block Number to Big for This Unit.");
      static_cast<void>(dos_.Close(handle));  // read only: nothing to lose
      con_.WaitForEsc();
      return Next::kMainMenu;
    }
    s_.current_block = header->first_block;
    con_.TextAt(23, 26, "Continue to Load (Y/N) ");
    if (!con_.AskYesNo()) {
      static_cast<void>(dos_.Close(handle));  // read only: nothing to lose
      return Next::kMainMenu;
    }
    con_.Clear(Region::kMessages);
    const uint16_t data_bytes = static_cast<uint16_t>(header->count * kTableBlockSize);
    const pc::DosResult<uint16_t> data = dos_.Read(handle, s_.buffer.data(), data_bytes);
    static_cast<void>(dos_.Close(handle));  // read only: nothing to lose
    if (!data.ok() || data.value != data_bytes) {
      // Never write the missing part from what the buffer held before.
      con_.TextAt(13, 14, "File Shorter Than Its Header - Nothing Written to the Unit.");
    } else {
      const uint8_t error = WriteBufferBlocks(s_.pc, s_.unit, s_.buffer, kTableBlockSize,
                                              header->count, header->first_block);
      if (error != 0) {
        con_.SetCursor(13, 0);
        con_.ShowDriverError(error);
      }
    }
    con_.WaitForEsc();
    return Next::kMainMenu;
  }
}

}  // namespace

void SaveLoadBlocks(Session& s) { BlockFiles(s).Run(); }

}  // namespace zamutil
