/*
 * Finds a command's opcode by its normalised name in a fixed table.
 */
#include "zambios/command_names.h"

#include <map>

#include "scsi/commands.h"
#include "zambios/config_reader.h"

namespace zambios {

std::optional<uint8_t> OpcodeForName(const std::string& name) {
  namespace op = scsi::op;
  // Built on the first call and kept. Keys must already be in the form NormalName returns, upper
  // case with single blanks and none before "(", or no lookup can match them. Some opcodes have
  // two spellings, with and without "(6)" or "(10)"; READ and WRITE need the suffix.
  static const std::map<std::string, uint8_t> kNames = {
      {"TEST UNIT READY", op::kTestUnitReady},
      {"REWIND", op::kRewind},
      {"REQUEST SENSE", op::kRequestSense},
      {"FORMAT UNIT", op::kFormatUnit},
      {"READ BLOCK LIMITS", op::kReadBlockLimits},
      {"REASSIGN BLOCKS", op::kReassignBlocks},
      {"READ(6)", op::kRead6},
      {"WRITE(6)", op::kWrite6},
      {"WRITE FILEMARKS", op::kWriteFilemarks},
      {"INQUIRY", op::kInquiry},
      {"MODE SELECT", op::kModeSelect6},
      {"MODE SELECT(6)", op::kModeSelect6},
      {"ERASE", op::kErase},
      {"MODE SENSE", op::kModeSense6},
      {"MODE SENSE(6)", op::kModeSense6},
      {"START STOP UNIT", op::kStartStopUnit},
      {"LOAD UNLOAD", op::kLoadUnload},
      {"PREVENT ALLOW MEDIUM REMOVAL", op::kPreventAllowMediumRemoval},
      {"READ CAPACITY", op::kReadCapacity10},
      {"READ(10)", op::kRead10},
      {"WRITE(10)", op::kWrite10},
      {"VERIFY", op::kVerify10},
      {"VERIFY(10)", op::kVerify10},
  };
  // "verify (10)" becomes "VERIFY(10)" here and matches.
  const auto it = kNames.find(NormalName(name));
  if (it == kNames.end()) return std::nullopt;
  return it->second;
}

}  // namespace zambios
