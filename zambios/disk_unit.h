// An emulated direct-access drive (disk, removable, magneto-optical) on a raw image.
//
// Commands: TEST UNIT READY, REQUEST SENSE, INQUIRY, READ CAPACITY(10), MODE SENSE(6),
// MODE SELECT(6), FORMAT UNIT, REASSIGN BLOCKS, READ(6)/WRITE(6), READ(10)/WRITE(10)/VERIFY(10),
// START STOP UNIT (load, eject, stop) and PREVENT ALLOW MEDIUM REMOVAL.
//
// Medium: the image is opened on the first command that needs it (a missing fixed-disk image is
// created sparse then; for a removable drive a missing image means no medium) and locked while
// open. A file replaced under a loaded drive is one medium change (06/28/00 once). Bad blocks
// (`bad`, `bad_write`) fail until they join the grown defect list by REASSIGN BLOCKS or a
// FORMAT UNIT defect list; their data stays in place. What a drive keeps across power cycles
// lives in the state file (unit_state.h). The image is flushed (fsync) after a format and
// when the unit closes. A format marks the state "formatting" before it clears the image and
// writes its own state at the end, so a format cut short (a kill, a failed write) leaves a medium
// that needs a format (as a blank one: 03/31/00 on reads), never the old geometry.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zambios/block_ranges.h"
#include "zambios/emulated_device.h"
#include "zambios/image_file.h"
#include "zambios/mode_pages.h"
#include "zambios/mode_parameters.h"
#include "zambios/scsi_unit.h"
#include "zambios/sense.h"
#include "zambios/unit_config.h"
#include "zambios/unit_state.h"

namespace zambios {

class DiskUnit : public EmulatedDevice {
 public:
  DiskUnit(UnitConfig config, LogLine log);
  ~DiskUnit() override { Close(); }

  ScsiResult Execute(const ScsiCommand& command) override;
  void Close() override;
  std::string Describe() const override;

  // For tests and the benchmark: the committed geometry (after the medium is open).
  uint32_t block_length() const { return block_length_; }
  uint64_t blocks() const { return blocks_; }

 private:
  friend class EmulatedDevice;  // walks the command table
  static const DeviceCommand<DiskUnit> kCommands[];
  static const CommandTable<DiskUnit> kTable;

  // Opens the medium if needed and notices a replaced file; the failure to report, if any.
  [[nodiscard]] std::optional<Failure> RefreshMedium();
  std::optional<Failure> LookAtMedium(const ScsiCommand&) { return RefreshMedium(); }
  [[nodiscard]] std::optional<Failure> OpenMedium();
  void CloseMedium();
  bool write_protected() const {
    return config_.write_protect || image_.read_only() || config_.type == DeviceType::kCdRom;
  }
  bool blank() const { return block_length_ == 0; }  // a medium without a format
  void RebuildFailingSets();
  [[nodiscard]] bool PersistState();

  ScsiResult ReadCapacity(const ScsiCommand& c);
  ScsiResult StartStop(const ScsiCommand& c);
  ScsiResult PreventAllow(const ScsiCommand& c);
  ScsiResult ModeSense(const ScsiCommand& c);
  ScsiResult ModeSelect(const ScsiCommand& c);
  ScsiResult FormatUnit(const ScsiCommand& c);
  ScsiResult ReassignBlocks(const ScsiCommand& c);
  ScsiResult Read6(const ScsiCommand& c);
  ScsiResult Write6(const ScsiCommand& c);
  ScsiResult Read10(const ScsiCommand& c);
  ScsiResult Write10(const ScsiCommand& c);
  ScsiResult Verify10(const ScsiCommand& c);
  enum class Transfer : uint8_t { kRead, kWrite, kVerify };
  ScsiResult Move(const ScsiCommand& c, Transfer kind, uint64_t first, uint32_t count);

  ImageFile image_;
  bool ever_opened_ = false;
  bool ejected_ = false;
  bool locked_ = false;
  bool was_absent_ = false;  // no medium at the last look: its arrival is a medium change
  UnitState state_;
  uint32_t block_length_ = 0;
  uint64_t blocks_ = 0;
  std::optional<uint32_t> pending_length_;  // chosen by MODE SELECT, committed by FORMAT UNIT
  BlockRanges failing_reads_;
  BlockRanges failing_writes_;
  ModeParameters mode_;
  std::vector<uint8_t> scratch_;  // VERIFY reads the blocks here
};

}  // namespace zambios
