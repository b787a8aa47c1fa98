// An emulated tape drive on a tape image in the SIMH .tap format: each record is framed by
// its 32-bit little-endian length before and after (data padded to an even length), a length
// of 0 is a filemark, and the data ends where the file ends (or at an FFFFFFFFh marker).
// Fixed-block mode only, with the configured block size (MODE SELECT changes it).
//
// Commands: TEST UNIT READY, REWIND, REQUEST SENSE, READ BLOCK LIMITS, READ(6), WRITE(6),
// WRITE FILEMARKS, INQUIRY, MODE SENSE(6), MODE SELECT(6), ERASE, LOAD UNLOAD (retension and
// load both rewind) and PREVENT ALLOW MEDIUM REMOVAL.
//
// Answers: a filemark read stops the transfer past the mark (NO SENSE, FILEMARK, residue in
// the information field); the end of data is BLANK CHECK 08/00/05 with the residue, the
// position staying there; a write or filemark cuts off everything after it. Records are
// counted from the beginning of the tape: a write that would pass `capacity` records writes
// what fits and answers VOLUME OVERFLOW 0D/00/02 with EOM and the residue; a write that ends
// within `early_warning` records of the end is done and answers NO SENSE with EOM, 00/00/02.
// A missing image is no cartridge (02/3A/00).
//
// Once a tape holds a megabyte, appends write ahead of themselves a pad of end-of-medium bytes
// (FFh) up to the next 256 KB step of the image, and the records then go over it: the page
// cache takes a new stretch of file in large aligned pieces (appends of unaligned records, one
// command at a time, would cost it about twice as much). At every moment the image reads the
// same (the bytes behind the data are an end-of-medium marker); the pad goes when the image is
// closed, and a pad left by a killed program is cut by the next write there.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "zambios/emulated_device.h"
#include "zambios/image_file.h"
#include "zambios/scsi_unit.h"
#include "zambios/sense.h"
#include "zambios/unit_config.h"

namespace zambios {

class TapeUnit : public EmulatedDevice {
 public:
  static constexpr uint64_t kPadFromBytes = 1 << 20;
  static constexpr uint64_t kPadStepBytes = 256 << 10;

  TapeUnit(UnitConfig config, LogLine log);
  ~TapeUnit() override { Close(); }

  ScsiResult Execute(const ScsiCommand& command) override;
  void Close() override;
  std::string Describe() const override;

  uint64_t record_index() const { return record_index_; }

 private:
  friend class EmulatedDevice;  // walks the command table
  static const DeviceCommand<TapeUnit> kCommands[];
  static const CommandTable<TapeUnit> kTable;

  [[nodiscard]] std::optional<Failure> RefreshMedium();
  // The medium's look for a command (a transfer right behind a good look of the same driver
  // call takes that one).
  std::optional<Failure> LookAtMedium(const ScsiCommand& c);
  [[nodiscard]] std::optional<Failure> OpenMedium();
  bool write_protected() const { return config_.write_protect || image_.read_only(); }

  ScsiResult ReadBlockLimits(const ScsiCommand& c);
  ScsiResult Read6(const ScsiCommand& c);
  ScsiResult Write6(const ScsiCommand& c);
  ScsiResult WriteFilemarks(const ScsiCommand& c);
  ScsiResult Erase(const ScsiCommand& c);
  // REWIND, and LOAD UNLOAD: retension, load and unload all end at the beginning of the tape.
  ScsiResult RewindTape(const ScsiCommand& c);
  ScsiResult Read(const ScsiCommand& c, uint32_t count);
  // Writes count records of block_size_ bytes from data, or filemarks when data is null.
  ScsiResult WriteRecords(const ScsiCommand& c, uint32_t count, bool filemarks);
  ScsiResult ModeSense(const ScsiCommand& c);
  ScsiResult ModeSelect(const ScsiCommand& c);
  // Cuts the image off at the position (what lay behind it is gone).
  [[nodiscard]] bool TruncateAtPosition();
  // Makes sure the image reaches needed bytes, with end-of-medium bytes behind the data.
  void PadAhead(uint64_t needed);
  // Drops the pad and closes the image.
  void CloseImage();
  void Rewind() {
    position_ = 0;
    record_index_ = 0;
  }

  ImageFile image_;
  bool ever_opened_ = false;
  bool was_absent_ = false;
  // The last command found the medium loaded and unchanged (see ScsiCommand::continues_call).
  bool medium_checked_ = false;
  bool look_taken_over_ = false;  // this command relies on the look of the one before
  uint32_t block_size_ = 512;
  uint64_t position_ = 0;      // byte offset in the image, at a record boundary
  uint64_t record_index_ = 0;  // records (blocks and filemarks) before the position
  // Where the data ends, and the bytes in the image (more by the pad). Only this unit changes
  // the file while it holds the lock, so the size is taken once when the medium opens and then
  // followed, not asked of the host on every write.
  uint64_t data_end_ = 0;
  uint64_t file_end_ = 0;
  std::vector<uint8_t> scratch_;
  std::vector<uint8_t> markers_;  // end-of-medium bytes of one pad step, once padding starts
};

}  // namespace zambios
