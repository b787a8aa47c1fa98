// The SCSI commands of the suite by name, and builders for the CDBs its programs send. Both
// sides use this header: the emulated devices dispatch on these operation codes, the programs
// and the drive layer build their commands with these functions. Header only, no dependencies
// beyond the standard library.
#pragma once
#include <array>
#include <cstdint>

#include "scsi/bytes.h"

namespace scsi {

// Operation codes (byte 0 of every CDB).
namespace op {
constexpr uint8_t kTestUnitReady = 0x00;
constexpr uint8_t kRewind = 0x01;  // sequential access
constexpr uint8_t kRequestSense = 0x03;
constexpr uint8_t kFormatUnit = 0x04;
constexpr uint8_t kReadBlockLimits = 0x05;  // sequential access
constexpr uint8_t kReassignBlocks = 0x07;
constexpr uint8_t kRead6 = 0x08;
constexpr uint8_t kWrite6 = 0x0A;
constexpr uint8_t kWriteFilemarks = 0x10;  // sequential access
constexpr uint8_t kSpace = 0x11;           // sequential access
constexpr uint8_t kInquiry = 0x12;
constexpr uint8_t kModeSelect6 = 0x15;
constexpr uint8_t kErase = 0x19;  // sequential access
constexpr uint8_t kModeSense6 = 0x1A;
constexpr uint8_t kStartStopUnit = 0x1B;  // LOAD UNLOAD on a sequential access device
constexpr uint8_t kLoadUnload = 0x1B;
constexpr uint8_t kSendDiagnostic = 0x1D;
constexpr uint8_t kPreventAllowMediumRemoval = 0x1E;
constexpr uint8_t kReadCapacity10 = 0x25;
constexpr uint8_t kRead10 = 0x28;
constexpr uint8_t kWrite10 = 0x2A;
constexpr uint8_t kSeek10 = 0x2B;
constexpr uint8_t kWriteAndVerify10 = 0x2E;
constexpr uint8_t kVerify10 = 0x2F;
constexpr uint8_t kWriteBuffer = 0x3B;
constexpr uint8_t kModeSelect10 = 0x55;
constexpr uint8_t kModeSense10 = 0x5A;
constexpr uint8_t kRead16 = 0x88;
constexpr uint8_t kWrite16 = 0x8A;
constexpr uint8_t kReadCapacity16 = 0x9E;  // SERVICE ACTION IN(16), service action 10h
constexpr uint8_t kRead12 = 0xA8;
constexpr uint8_t kWrite12 = 0xAA;
}  // namespace op

// INQUIRY byte 0, bits 4-0: the peripheral device type.
namespace peripheral {
constexpr uint8_t kTypeBits = 0x1F;
constexpr uint8_t kDirectAccess = 0x00;
constexpr uint8_t kSequentialAccess = 0x01;
constexpr uint8_t kCdRom = 0x05;
constexpr uint8_t kOpticalMemory = 0x07;
}  // namespace peripheral
// INQUIRY byte 1, bit 7: the medium is removable.
constexpr uint8_t kRemovableMedium = 0x80;

// The CDB length of an operation code by its group (bits 7-5): 6, 10, 16 or 12 bytes.
constexpr int CdbLengthOf(uint8_t opcode) {
  switch (opcode >> 5) {
    case 0:
      return 6;
    case 1:
    case 2:
      return 10;
    case 4:
      return 16;
    case 5:
      return 12;
    default:
      return 0;  // reserved or vendor groups: no fixed length
  }
}

using Cdb6 = std::array<uint8_t, 6>;
using Cdb10 = std::array<uint8_t, 10>;

// Byte 1 of a group-0 or group-1 CDB holds the LUN in bits 7-5.
constexpr uint8_t LunBits(uint8_t lun) { return static_cast<uint8_t>((lun & 7) << 5); }

// Page control of MODE SENSE (CDB byte 2, bits 7-6).
enum class PageControl : uint8_t { kCurrent = 0, kChangeable = 1, kDefault = 2, kSaved = 3 };

// MODE SELECT byte 1 flags.
constexpr uint8_t kPageFormat = 0x10;
constexpr uint8_t kSavePages = 0x01;
// FORMAT UNIT byte 1 flags.
constexpr uint8_t kFmtData = 0x10;
constexpr uint8_t kCmpLst = 0x08;
// INQUIRY and REQUEST SENSE answer lengths the programs ask for.
constexpr uint8_t kInquiryLength = 36;
constexpr uint8_t kSenseLength = 18;

constexpr Cdb6 TestUnitReady(uint8_t lun = 0) {
  return {op::kTestUnitReady, LunBits(lun), 0, 0, 0, 0};
}
constexpr Cdb6 RequestSense(uint8_t lun = 0, uint8_t length = kSenseLength) {
  return {op::kRequestSense, LunBits(lun), 0, 0, length, 0};
}
constexpr Cdb6 Inquiry(uint8_t lun = 0, uint8_t length = kInquiryLength) {
  return {op::kInquiry, LunBits(lun), 0, 0, length, 0};
}
// MODE SENSE(6) of one page in one page-control form. `allocation` is CDB byte 4.
constexpr Cdb6 ModeSense6(uint8_t page, PageControl pc, uint8_t allocation, uint8_t lun = 0) {
  return {op::kModeSense6,
          LunBits(lun),
          static_cast<uint8_t>((static_cast<uint8_t>(pc) << 6) | (page & 0x3F)),
          0,
          allocation,
          0};
}
// MODE SELECT(6) with page format, and the save-pages bit when `save` is set.
constexpr Cdb6 ModeSelect6(uint8_t list_length, bool save = true, uint8_t lun = 0) {
  return {op::kModeSelect6,
          static_cast<uint8_t>(LunBits(lun) | kPageFormat | (save ? kSavePages : 0)),
          0,
          0,
          list_length,
          0};
}
// FORMAT UNIT with the FmtData and CmpLst flags and the interleave (bytes 3-4).
constexpr Cdb6 FormatUnit(bool fmt_data, bool cmp_lst, uint16_t interleave, uint8_t lun = 0) {
  return {op::kFormatUnit,
          static_cast<uint8_t>(LunBits(lun) | (fmt_data ? kFmtData : 0) | (cmp_lst ? kCmpLst : 0)),
          0,
          static_cast<uint8_t>(interleave >> 8),
          static_cast<uint8_t>(interleave),
          0};
}
constexpr Cdb6 ReassignBlocks(uint8_t lun = 0) {
  return {op::kReassignBlocks, LunBits(lun), 0, 0, 0, 0};
}
// START STOP UNIT: start (bit 0) and load/eject (bit 1) in byte 4.
constexpr Cdb6 StartStopUnit(bool start, bool load_eject, uint8_t lun = 0) {
  return {op::kStartStopUnit,
          LunBits(lun),
          0,
          0,
          static_cast<uint8_t>((start ? 1 : 0) | (load_eject ? 2 : 0)),
          0};
}
constexpr Cdb6 PreventAllowMediumRemoval(bool prevent, uint8_t lun = 0) {
  return {
      op::kPreventAllowMediumRemoval, LunBits(lun), 0, 0, static_cast<uint8_t>(prevent ? 1 : 0), 0};
}
// READ(6)/WRITE(6) of a direct-access device: 21-bit block address, count 0 = 256 blocks.
constexpr Cdb6 Read6(uint32_t block, uint8_t count, uint8_t lun = 0) {
  return {op::kRead6,
          static_cast<uint8_t>(LunBits(lun) | ((block >> 16) & 0x1F)),
          static_cast<uint8_t>(block >> 8),
          static_cast<uint8_t>(block),
          count,
          0};
}
constexpr Cdb6 Write6(uint32_t block, uint8_t count, uint8_t lun = 0) {
  Cdb6 c = Read6(block, count, lun);
  c[0] = op::kWrite6;
  return c;
}

constexpr Cdb10 ReadCapacity10(uint8_t lun = 0) {
  return {op::kReadCapacity10, LunBits(lun), 0, 0, 0, 0, 0, 0, 0, 0};
}
// READ(10), WRITE(10), VERIFY(10): block address in bytes 2-5, block count in bytes 7-8.
constexpr Cdb10 Transfer10(uint8_t opcode, uint32_t block, uint16_t count, uint8_t lun = 0) {
  Cdb10 c{opcode, LunBits(lun), 0, 0, 0, 0, 0, 0, 0, 0};
  PutBe32(&c[2], block);
  PutBe16(&c[7], count);
  return c;
}
constexpr Cdb10 Read10(uint32_t block, uint16_t count, uint8_t lun = 0) {
  return Transfer10(op::kRead10, block, count, lun);
}
constexpr Cdb10 Write10(uint32_t block, uint16_t count, uint8_t lun = 0) {
  return Transfer10(op::kWrite10, block, count, lun);
}
constexpr Cdb10 Verify10(uint32_t block, uint16_t count, uint8_t lun = 0) {
  return Transfer10(op::kVerify10, block, count, lun);
}

// Sequential-access commands (the tape functions of the driver).
namespace tape {
constexpr uint8_t kFixed = 0x01;  // READ(6)/WRITE(6) byte 1: the length counts blocks
constexpr Cdb6 Rewind(uint8_t lun = 0) { return {op::kRewind, LunBits(lun), 0, 0, 0, 0}; }
constexpr Cdb6 ReadBlockLimits(uint8_t lun = 0) {
  return {op::kReadBlockLimits, LunBits(lun), 0, 0, 0, 0};
}
// READ(6)/WRITE(6) with a 24-bit transfer length (blocks when fixed, else bytes).
constexpr Cdb6 Read6(uint32_t length, bool fixed, uint8_t lun = 0) {
  return {op::kRead6,
          static_cast<uint8_t>(LunBits(lun) | (fixed ? kFixed : 0)),
          static_cast<uint8_t>(length >> 16),
          static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length),
          0};
}
constexpr Cdb6 Write6(uint32_t length, bool fixed, uint8_t lun = 0) {
  Cdb6 c = Read6(length, fixed, lun);
  c[0] = op::kWrite6;
  return c;
}
constexpr Cdb6 WriteFilemarks(uint32_t count, uint8_t lun = 0) {
  return {op::kWriteFilemarks,
          LunBits(lun),
          static_cast<uint8_t>(count >> 16),
          static_cast<uint8_t>(count >> 8),
          static_cast<uint8_t>(count),
          0};
}
// SPACE: code 0 blocks, 1 filemarks, 3 end of data; a signed 24-bit count.
constexpr Cdb6 Space(uint8_t code, int32_t count, uint8_t lun = 0) {
  const uint32_t c = static_cast<uint32_t>(count);
  return {op::kSpace,
          static_cast<uint8_t>(LunBits(lun) | (code & 7)),
          static_cast<uint8_t>(c >> 16),
          static_cast<uint8_t>(c >> 8),
          static_cast<uint8_t>(c),
          0};
}
// ERASE: the long bit (1) erases to the end of the medium.
constexpr Cdb6 Erase(bool long_erase, uint8_t lun = 0) {
  return {op::kErase, static_cast<uint8_t>(LunBits(lun) | (long_erase ? 1 : 0)), 0, 0, 0, 0};
}
// LOAD UNLOAD: load (bit 0), retension (bit 1) in byte 4.
constexpr Cdb6 LoadUnload(bool load, bool retension, uint8_t lun = 0) {
  return {op::kLoadUnload,
          LunBits(lun),
          0,
          0,
          static_cast<uint8_t>((load ? 1 : 0) | (retension ? 2 : 0)),
          0};
}
}  // namespace tape

}  // namespace scsi
