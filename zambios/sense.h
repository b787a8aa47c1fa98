// Building the fixed-format sense data (response code 70h) of a failed command, and the
// sense keys and additional sense codes the emulated devices answer.
#pragma once
#include <cstdint>
#include <optional>

#include "zambios/scsi_unit.h"

namespace zambios {

namespace key {
constexpr uint8_t kNoSense = 0x0;
constexpr uint8_t kNotReady = 0x2;
constexpr uint8_t kMediumError = 0x3;
constexpr uint8_t kIllegalRequest = 0x5;
constexpr uint8_t kUnitAttention = 0x6;
constexpr uint8_t kDataProtect = 0x7;
constexpr uint8_t kBlankCheck = 0x8;
constexpr uint8_t kVolumeOverflow = 0xD;
constexpr uint8_t kMiscompare = 0xE;
}  // namespace key

// One failure: key, ASC, ASCQ, and the optional parts of the sense data.
struct Failure {
  uint8_t key = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;
  std::optional<uint32_t> information;  // the failing block, or the residue on a tape
  bool filemark = false;
  bool end_of_medium = false;
  bool incorrect_length = false;
  // Sense-key-specific field pointer: the bad byte of the CDB (or of the parameter list) and,
  // when known, its bit.
  std::optional<uint16_t> field_byte;
  std::optional<uint8_t> field_bit;
  bool field_in_cdb = true;
};

inline Failure SenseOf(uint8_t sense_key, uint8_t asc = 0, uint8_t ascq = 0) {
  Failure f;
  f.key = sense_key;
  f.asc = asc;
  f.ascq = ascq;
  return f;
}

SenseData BuildSense(const Failure& f);
ScsiResult CheckCondition(const Failure& f);
ScsiResult Good(size_t transferred = 0);

// The common failures.
Failure InvalidOpcode();  // 05/20/00, pointing at byte 0
Failure InvalidCdbField(uint16_t byte, std::optional<uint8_t> bit = std::nullopt);  // 05/24/00
Failure InvalidListField(uint16_t byte);                                            // 05/26/00
Failure ListLengthError();                                                          // 05/1A/00
Failure OutOfRange(std::optional<uint32_t> block = std::nullopt);                   // 05/21/00
Failure NoMedium();                                                                 // 02/3A/00
Failure NotReady();                  // 02/04/00 (image in use)
Failure WriteProtected();            // 07/27/00
Failure MediumChanged();             // 06/28/00
Failure PowerOnReset();              // 06/29/00
Failure ReadError(uint32_t block);   // 03/11/00
Failure WriteFault(uint32_t block);  // 03/03/00
Failure NoSpares();                  // 03/32/00
Failure FormatCorrupted();           // 03/31/00
Failure RemovalPrevented();          // 05/53/02

}  // namespace zambios
