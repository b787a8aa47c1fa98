/*
 * Turns a Failure into the 18 sense bytes and wraps them in a ScsiResult. The named helpers at the
 * end only fill in a Failure; CheckCondition passes it through BuildSense to make the answer.
 */
#include "zambios/sense.h"

namespace zambios {

SenseData BuildSense(const Failure& f) {
  SenseData s{};
  s[0] = 0x70;
  // Presence decides, not the value: block 0 still sets the valid bit, so a reader can tell it
  // from "no block given".
  if (f.information) {
    s[0] |= 0x80;
    scsi::PutBe32(&s[3], *f.information);
  }
  // Key and flags share this byte: key 0 with filemark and incorrect_length gives A0h.
  s[2] = static_cast<uint8_t>((f.key & 0x0F) | (f.filemark ? 0x80 : 0) |
                              (f.end_of_medium ? 0x40 : 0) | (f.incorrect_length ? 0x20 : 0));
  s[7] = 0x0A;  // additional sense length: bytes 8-17 follow
  s[12] = f.asc;
  s[13] = f.ascq;
  // For example, byte 2 and bit 5 of the CDB give CDh (80h + 40h + 08h + 5) here and 00h 02h in
  // the next two bytes. A field_bit without a field_byte is ignored.
  if (f.field_byte) {
    // SKSV, C/D (set when the field is in the CDB), BPV with the bit number.
    s[15] = static_cast<uint8_t>(0x80 | (f.field_in_cdb ? 0x40 : 0) |
                                 (f.field_bit ? (0x08 | (*f.field_bit & 0x07)) : 0));
    scsi::PutBe16(&s[16], *f.field_byte);
  }
  return s;
}

ScsiResult CheckCondition(const Failure& f) {
  ScsiResult r;
  r.status = kStatusCheckCondition;
  r.sense = BuildSense(f);
  return r;
}

// Host and status keep their defaults, so good() holds.
ScsiResult Good(size_t transferred) {
  ScsiResult r;
  r.transferred = transferred;
  return r;
}

Failure InvalidOpcode() {
  Failure f = SenseOf(key::kIllegalRequest, 0x20);
  f.field_byte = 0;
  return f;
}
Failure InvalidCdbField(uint16_t byte, std::optional<uint8_t> bit) {
  Failure f = SenseOf(key::kIllegalRequest, 0x24);
  f.field_byte = byte;
  f.field_bit = bit;
  return f;
}
Failure InvalidListField(uint16_t byte) {
  Failure f = SenseOf(key::kIllegalRequest, 0x26);
  f.field_byte = byte;
  // Clears the C/D bit, so the pointer counts bytes in the parameter list.
  f.field_in_cdb = false;
  return f;
}
Failure ListLengthError() { return SenseOf(key::kIllegalRequest, 0x1A); }
Failure OutOfRange(std::optional<uint32_t> block) {
  Failure f = SenseOf(key::kIllegalRequest, 0x21);
  // An empty block leaves the valid bit clear.
  f.information = block;
  return f;
}
Failure NoMedium() { return SenseOf(key::kNotReady, 0x3A); }
Failure NotReady() { return SenseOf(key::kNotReady, 0x04); }
Failure WriteProtected() { return SenseOf(key::kDataProtect, 0x27); }
Failure MediumChanged() { return SenseOf(key::kUnitAttention, 0x28); }
Failure PowerOnReset() { return SenseOf(key::kUnitAttention, 0x29); }
Failure ReadError(uint32_t block) {
  Failure f = SenseOf(key::kMediumError, 0x11);
  f.information = block;
  return f;
}
Failure WriteFault(uint32_t block) {
  Failure f = SenseOf(key::kMediumError, 0x03);
  f.information = block;
  return f;
}
Failure NoSpares() { return SenseOf(key::kMediumError, 0x32); }
Failure FormatCorrupted() { return SenseOf(key::kMediumError, 0x31); }
Failure RemovalPrevented() { return SenseOf(key::kIllegalRequest, 0x53, 0x02); }

}  // namespace zambios
