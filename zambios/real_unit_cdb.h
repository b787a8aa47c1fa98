// What a unit that forwards CDBs to a real target must work out for itself: how many bytes a
// command sends to the device (a transport moves exactly that many, while the driver only
// knows the caller's buffer size), which commands run long, and sense data in the fixed
// format that the driver and the programs read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "zambios/scsi_unit.h"

namespace zambios {

// Facts about the target learnt from the answers that pass through a unit: the device type
// from INQUIRY, the block length from READ CAPACITY(10) and the MODE SENSE(6) / MODE SELECT(6)
// block descriptor. Needed to size the data phase of block writes.
class TargetFacts {
 public:
  // Pre: the command completed with GOOD status and `transferred` bytes came back.
  void Learn(std::span<const uint8_t> cdb, const uint8_t* data, size_t transferred);
  bool tape() const { return tape_; }
  uint32_t block_length() const { return block_length_; }  // 0: not known yet

 private:
  bool tape_ = false;
  uint32_t block_length_ = 0;
};

// Bytes a command sends to the device, taken from its CDB (and for FORMAT UNIT and REASSIGN
// BLOCKS from the list header in the data), or nullopt when the CDB does not tell: then the
// whole buffer is offered. `data`/`capacity` is the caller's buffer.
std::optional<size_t> DataOutLength(std::span<const uint8_t> cdb, const uint8_t* data,
                                    size_t capacity, const TargetFacts& facts);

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
