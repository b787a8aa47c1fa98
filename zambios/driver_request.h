// The host-adapter driver's call interface: INT 11h with SI = 6A6Ah and the function in AH.
// A DriverRequest is the register set of one call, in and out, with the carry flag
// (set on return = failure, AL = the driver error code). ES:BX (es_bx) is the data buffer,
// DS:DI (ds_di) the CDB of a pass-through.
#pragma once
#include <cstdint>

#include "platform/pc.h"
#include "platform/registers.h"

namespace zambios {

using DriverRequest = pc::Registers;

constexpr uint16_t kSignature = 0x6A6A;
constexpr uint8_t kDriverInterrupt = 0x11;

namespace fn {
constexpr uint8_t kPresent = 0x01;
constexpr uint8_t kRead = 0x02;
constexpr uint8_t kWrite = 0x03;
constexpr uint8_t kUnitInfo = 0x05;
constexpr uint8_t kControl = 0x06;
constexpr uint8_t kFormat = 0x07;
constexpr uint8_t kRewind = 0x09;
constexpr uint8_t kErase = 0x0A;
constexpr uint8_t kWriteFilemarks = 0x0B;
constexpr uint8_t kLock = 0x0D;
constexpr uint8_t kRetension = 0x0E;
constexpr uint8_t kSetBlockSize = 0x10;
constexpr uint8_t kSelectChannel = 0xFE;
constexpr uint8_t kPassThrough = 0xFF;
}  // namespace fn

// Driver error codes returned in AL with the carry set.
namespace err {
constexpr uint8_t kWriteProtect = 0x01;
constexpr uint8_t kNotReady = 0x02;  // also: pass-through CHECK CONDITION, sense waiting
constexpr uint8_t kInvalidCommand = 0x03;
constexpr uint8_t kMediaChanged = 0x04;
constexpr uint8_t kFilemark = 0x05;
constexpr uint8_t kBeginningOfMedium = 0x06;
constexpr uint8_t kEndOfMedium = 0x07;
constexpr uint8_t kBlankCheck = 0x08;
constexpr uint8_t kNoCartridge = 0x09;
constexpr uint8_t kGeneralFailure = 0x0C;
constexpr uint8_t kEarlyWarning = 0x87;  // end of medium, data in buffer (the data is written)
constexpr uint8_t kUnitNotDetected = 0xFF;
}  // namespace err

// Device types answered in BL by function 05h.
namespace devtype {
constexpr uint8_t kDisk = 0x00;
constexpr uint8_t kTape = 0x01;
constexpr uint8_t kRemovable = 0x80;
}  // namespace devtype

// Issues the call through the machine's INT 11h vector.
inline void CallDriver(pc::Pc& machine, DriverRequest& r) { machine.Int(kDriverInterrupt, r); }

}  // namespace zambios
