// SCSI commands through the driver's pass-through (function FFh), and the sense data fetch
// that follows a command ending with sense waiting.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "drive/driver.h"
#include "platform/pc.h"
#include "scsi/commands.h"

namespace drive {

// 0 on success; otherwise the AX of the pass-through, whose low byte callers test.
using CommandResult = uint16_t;

// The low byte of a result that means sense data is waiting for REQUEST SENSE.
constexpr uint8_t kSenseWaiting = zambios::err::kNotReady;
constexpr bool SenseWaiting(CommandResult result) { return (result & 0xFF) == kSenseWaiting; }

// A result the layer gives for a command it refuses to send (bad lengths, too small buffers).
constexpr CommandResult kCommandRefused = kRefusedCode;

constexpr size_t kMaxTransferBytes = 0xFFFF;  // CX holds the transfer length
constexpr size_t kSenseBytes = 18;

// Sends a 6- or 10-byte CDB to `unit` with data from the device into `buffer`
// (ScsiCommandIn) or from `buffer` to the device (ScsiCommandOut), moving `transfer_bytes`.
// The unit's channel is selected before the call and channel 0 after it, whatever the
// outcome. Refused without a call (kCommandRefused): a CDB length other than 6 or 10, a
// transfer longer than the buffer, or one that CX cannot hold.
[[nodiscard]] CommandResult ScsiCommandIn(pc::Pc& machine, UnitAddress unit,
                                          std::span<const uint8_t> cdb, std::span<uint8_t> buffer,
                                          size_t transfer_bytes);
[[nodiscard]] CommandResult ScsiCommandOut(pc::Pc& machine, UnitAddress unit,
                                           std::span<const uint8_t> cdb,
                                           std::span<const uint8_t> buffer, size_t transfer_bytes);

// Byte 1 of a group-0 or group-1 CDB: the LUN in bits 7-5.
constexpr uint8_t LunByte(UnitAddress unit) { return scsi::LunBits(LunOf(unit)); }

// The driver delivers fixed-format sense: the key is the low four bits of byte 2 (its upper
// bits carry FILEMARK, EOM and ILI), the additional sense code is byte 12 and its qualifier
// byte 13.
constexpr size_t kSenseKeyByte = 2;
constexpr size_t kSenseCodeByte = 12;
constexpr size_t kSenseQualifierByte = 13;

struct SenseCodes {
  uint8_t key = 0;   // byte 2 AND 0Fh
  uint8_t code = 0;  // byte 13, the qualifier
  uint8_t asc = 0;   // byte 12, the additional sense code
};

// REQUEST SENSE to `unit`; both codes 0 when the command fails.
[[nodiscard]] SenseCodes RequestSenseCodes(pc::Pc& machine, UnitAddress unit);

// Follows a command that ended with sense waiting by REQUEST SENSE, so that the unit's next
// command starts clean; the codes are not used. Does nothing for any other result.
void TakeSense(pc::Pc& machine, UnitAddress unit, CommandResult result);

// REQUEST SENSE to `unit`, putting the key's text and, for a key other than 0, the text of
// the additional sense code (byte 12) into words. Both texts are empty when the command fails.
[[nodiscard]] CommandResult RequestSenseTexts(pc::Pc& machine, UnitAddress unit,
                                              std::string& key_text, std::string& code_text);

}  // namespace drive
