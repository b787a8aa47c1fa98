// What the scan tests share: unit images with a partition table, the pass-through commands of
// the driver log read back as CDBs, a progress that records what a run reports, and a session
// whose drive settings are the unit's own.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "prep/scan_engine.h"
#include "prep/session.h"
#include "tests/prep/prep_rig.h"

namespace preptest {

// A partition: start and end in 16-block groups, and its 32-character description.
struct TestPartition {
  uint32_t start = 0;
  uint32_t end = 0;
  std::string description;
};

// An image of `blocks` 512-byte blocks, zero but for the partition table in block 0 and the
// descriptions in blocks 1..n.
std::string PartitionedImage(uint32_t blocks, const std::vector<TestPartition>& partitions);

// One pass-through of the driver log: its CDB and whether it succeeded.
struct LoggedCommand {
  std::vector<uint8_t> cdb;
  uint32_t length = 0;  // the data length given to the driver
  bool ok = false;
  uint8_t opcode() const { return cdb.empty() ? 0 : cdb[0]; }
  uint32_t block() const;   // bytes 2-5 of a 10-byte CDB
  uint16_t blocks() const;  // bytes 7-8
};
std::vector<LoggedCommand> PassThroughs(Rig& rig, uint8_t opcode);
// Empties the driver log: what follows is what the next steps sent.
void ClearLog(Rig& rig);

// Records what a run reports; StopRequested answers `stop_at` (the call number, 1-based) once.
class RecordingProgress : public prep::ScanProgress {
 public:
  void NoBuffer(const prep::ScanJob&) override { ++no_buffer; }
  void PassStarts(const prep::ScanJob& job) override { passes.push_back(job.pass); }
  bool StopRequested() override { return ++stop_questions == stop_at; }
  void BadBlockFound(const prep::ScanJob&, const prep::BadBlock& found) override {
    found_blocks.push_back(found.block);
  }
  void RemapListFull(const prep::ScanJob&) override { ++full_alerts; }
  void AreaDone(const prep::ScanJob&) override { ++area_done; }

  int stop_at = 0;
  int stop_questions = 0;
  int no_buffer = 0;
  int full_alerts = 0;
  int area_done = 0;
  std::vector<int> passes;
  std::vector<int64_t> found_blocks;
};

// A session on drive `current` of the rig's machine whose settings are taken as the drive
// reports them: fc_new holds its block size and its block count figure. The driver log is
// emptied once the session is set up.
class ScanSession : public SessionRig {
 public:
  explicit ScanSession(Rig& rig, int current = 1);
  prep::ScanTarget target();
  // One run of job over the area on the session's lists.
  prep::RunOutcome Run(prep::ScanJob& job, prep::ScanProgress& progress);
  prep::ScanResults results;
};

// The grown defect list the emulated drive keeps in the image's state file.
std::string GrownList(Rig& rig, const std::string& image);

// Waits about `polls` polls of the machine before the next key of the script is typed, so a
// key meant for the screen after a scan is not taken (and dropped) by the scan's ESC test.
void AfterScan(pc::HeadlessFrontEnd& keys, int polls = 20000);

}  // namespace preptest
