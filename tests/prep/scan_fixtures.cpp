/*
 * Builds the inputs of the scan tests and reads back what a scan did. PartitionedImage supplies a
 * disk image, ScanSession sets up and runs a scan, and PassThroughs and GrownList then parse the
 * driver log and the image's state file. The log is shared through the rig's machine, so ClearLog
 * decides which commands a later PassThroughs can see.
 */
#include "tests/prep/scan_fixtures.h"

#include <filesystem>
#include <sstream>

#include "drive/partition.h"
#include "prep/parameter_sets.h"
#include "prep/scan.h"
#include "scsi/bytes.h"

namespace preptest {

// Needs at least one block more than there are partitions, since description i goes to block i +
// 1.
std::string PartitionedImage(uint32_t blocks, const std::vector<TestPartition>& partitions) {
  std::string image(static_cast<size_t>(blocks) * 512, '\0');
  auto* block0 = reinterpret_cast<uint8_t*>(image.data());
  for (size_t i = 0; i < partitions.size(); ++i) {
    drive::PartitionEntry e;
    e.kind = 1;
    e.start = partitions[i].start;
    e.end = partitions[i].end;
    drive::EncodeEntry(e, block0 + i * drive::kEntryBytes);
    std::string d = partitions[i].description;
    // Pads or cuts to the fixed width, so the replace below swaps equal lengths and the image
    // keeps its size.
    d.resize(drive::kDescriptionBytes, ' ');
    image.replace((i + 1) * 512, d.size(), d);
  }
  block0[drive::kSignatureOffset] = drive::kSignatureByte0;
  block0[drive::kSignatureOffset + 1] = drive::kSignatureByte1;
  return image;
}

// A CDB under 10 bytes gives 0, which looks the same as a real block 0. Bytes 2-5 of 00 00 01 2C
// give 300.
uint32_t LoggedCommand::block() const { return cdb.size() >= 10 ? scsi::GetBe32(&cdb[2]) : 0; }
uint16_t LoggedCommand::blocks() const { return cdb.size() >= 10 ? scsi::GetBe16(&cdb[7]) : 0; }

std::vector<LoggedCommand> PassThroughs(Rig& rig, uint8_t opcode) {
  std::vector<LoggedCommand> commands;
  for (const std::string& line : rig.LogLines("FFh ")) {
    const size_t at = line.find(" cdb ");
    const size_t len = line.find(" len ");
    if (at == std::string::npos || len == std::string::npos) continue;
    LoggedCommand c;
    std::istringstream hex(line.substr(at + 5, len - at - 5));
    std::string byte;
    while (hex >> byte) c.cdb.push_back(static_cast<uint8_t>(std::stoi(byte, nullptr, 16)));
    // stoul stops at the first non-digit, so the rest of the line does no harm.
    c.length = static_cast<uint32_t>(std::stoul(line.substr(len + 5)));
    c.ok = line.find("-> ok") != std::string::npos;
    if (c.opcode() == opcode) commands.push_back(c);
  }
  return commands;
}

void ClearLog(Rig& rig) { std::filesystem::resize_file(rig.machine().Path("driver.log"), 0); }

ScanSession::ScanSession(Rig& rig, int current) : SessionRig(rig, current) {
  prep::LoadDriveSettings(session());
  session().partition_errors.Allocate(session().drive().partition_count());
  // Comes last, so that commands sent during setup are not counted as the scan's.
  ClearLog(rig);
}

prep::ScanTarget ScanSession::target() { return prep::ScanTargetOf(session()); }

// results is not reset here; a second run is handed the same object.
prep::RunOutcome ScanSession::Run(prep::ScanJob& job, prep::ScanProgress& progress) {
  prep::Session& s = session();
  const prep::ScanTarget t = target();
  return prep::ScanRun(s.pc, t, job, s.remap, s.partition_errors, results, progress);
}

std::string GrownList(Rig& rig, const std::string& image) {
  std::istringstream state(rig.machine().ReadFile(image + ".state"));
  std::string line;
  while (std::getline(state, line)) {
    // "grown 300" gives "300"; a bare "grown" gives the same empty string as no such line.
    if (line.rfind("grown", 0) == 0) return line.size() > 6 ? line.substr(6) : "";
  }
  return "";
}

void AfterScan(pc::HeadlessFrontEnd& keys, int polls) { keys.Mouse(0, 0, 0, polls); }

}  // namespace preptest
