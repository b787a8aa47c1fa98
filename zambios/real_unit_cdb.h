// What a unit that forwards CDBs to a real target must work out for itself: how many bytes a
// command sends to the device (a transport moves exactly that many, while the driver only
// knows the caller's buffer size), which commands run long, and sense data in the fixed
// format that the driver and the programs read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zambios/scsi_unit.h"

namespace zambios {

// Facts about the target learnt from the answers that pass through a unit: the device type
// from INQUIRY, the block length from READ CAPACITY(10) and the MODE SENSE(6) / MODE SELECT(6)
// block descriptor. Needed to size the data phase of block writes.
class TargetFacts {
 public:
  // Pre: the command completed with GOOD status and `transferred` bytes moved. After FORMAT
  // UNIT the block length is unknown again until the target tells it.
  void Learn(std::span<const uint8_t> cdb, const uint8_t* data, size_t transferred);
  bool tape() const { return tape_; }
  uint32_t block_length() const { return block_length_; }  // 0: not known yet

 private:
  bool tape_ = false;
  uint32_t block_length_ = 0;
};

// The driver asks MODE SENSE(6) and READ CAPACITY(10) before each block transfer; over a
// network each question costs a round trip as long as the transfer itself. The answers to the
// driver's own questions are kept and given again until something may have changed them: a
// UNIT ATTENTION from the target (medium changed, capacity or mode parameters changed, reset),
// a new connection, or any command other than the reads, writes and inquiries listed in
// KeepsAnswers. Pass-throughs of programs are always sent.
class AnswerCache {
 public:
  // Pre: the command is about to be sent. True, with the data copied and *result set, when the
  // answer is known.
  bool Answer(const ScsiCommand& command, ScsiResult* result) const;
  // After the command completed.
  void Note(const ScsiCommand& command, const ScsiResult& result);
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    std::vector<uint8_t> cdb;
    std::vector<uint8_t> data;
  };
  static bool Cacheable(const ScsiCommand& command);
  std::vector<Entry> entries_;
};

// Bytes a command sends to the device, taken from its CDB (and for FORMAT UNIT and REASSIGN
// BLOCKS from the list header in the data), or nullopt when the CDB does not tell: then the
// whole buffer is offered. `data`/`capacity` is the caller's buffer.
std::optional<size_t> DataOutLength(std::span<const uint8_t> cdb, const uint8_t* data,
                                    size_t capacity, const TargetFacts& facts);

// The data phase a transport is asked for: the direction and the byte count (for data out, what
// the CDB says, else the whole buffer; for data in, the whole buffer). `overrun` when the CDB
// asks to send more than the buffer holds: nothing is to be sent then.
struct DataPhase {
  DataDirection direction = DataDirection::kNone;
  size_t length = 0;
  bool overrun = false;
};
DataPhase PlanDataPhase(const ScsiCommand& command, const TargetFacts& facts);

// FORMAT UNIT and ERASE, which take minutes to hours on a real drive.
bool IsLongCommand(std::span<const uint8_t> cdb);

// Sense bytes as a target returned them (fixed 70h/71h or descriptor 72h/73h format) in the
// 18-byte fixed format. Empty or unknown sense becomes 04/00/00 (hardware error, no detail) so
// that a CHECK CONDITION never looks like success.
SenseData FixedSense(std::span<const uint8_t> raw);

enum class TransportFailure : uint8_t { kConnection, kTimeout };

// A CHECK CONDITION for a failure below SCSI: NOT READY with LOGICAL UNIT COMMUNICATION
// FAILURE (02/08/00) or its timeout form (02/08/01), so the driver answers 02h (not ready).
ScsiResult TransportFailed(TransportFailure failure);

}  // namespace zambios
