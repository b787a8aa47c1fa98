/*
 * Sends SCSI commands to a unit through the driver's pass-through call and fetches sense data
 * after a failure. ScsiCommandIn and ScsiCommandOut check the sizes and then share PassThrough,
 * which returns 0 or the driver's AX. The sense functions are built on ScsiCommandIn, so a failing
 * REQUEST SENSE comes back as an ordinary result and does not start another one.
 */
#include "drive/scsi.h"

#include <array>

#include "drive/sense_texts.h"
#include "scsi/commands.h"

namespace drive {
namespace {

bool CommandAllowed(std::span<const uint8_t> cdb, size_t buffer_bytes, size_t transfer_bytes) {
  return (cdb.size() == 6 || cdb.size() == 10) && transfer_bytes <= buffer_bytes &&
         transfer_bytes <= kMaxTransferBytes;
}

CommandResult PassThrough(pc::Pc& machine, UnitAddress unit, bool data_out,
                          std::span<const uint8_t> cdb, void* buffer, size_t transfer_bytes) {
  // The pass-through has no room for the channel, so it is selected first and set back to 0
  // afterwards, whether or not the command failed.
  DriverSelectAdapter(machine, ChannelOf(unit));
  zambios::DriverRequest r;
  r.si = zambios::kSignature;
  r.set_ah(zambios::fn::kPassThrough);
  // Bit 7 marks data going out. Unit 51h is channel 1, target 2, LUN 1, which gives AL = 11h for
  // input and 91h for output.
  r.set_al(static_cast<uint8_t>(TargetAndLunOf(unit) | (data_out ? 0x80 : 0)));
  r.ds_di = cdb.data();
  r.es_bx = buffer;
  r.set_dl(static_cast<uint8_t>(cdb.size()));
  r.cx = static_cast<uint16_t>(transfer_bytes);
  zambios::CallDriver(machine, r);
  DriverSelectAdapter(machine, 0);
  if (!r.carry) return 0;
  // A carry with AX = 0 would read as success.
  return r.ax != 0 ? r.ax : CommandResult{zambios::err::kGeneralFailure};
}

// REQUEST SENSE into `sense`, cleared first.
CommandResult RequestSense(pc::Pc& machine, UnitAddress unit,
                           std::array<uint8_t, kSenseBytes>& sense) {
  // Clearing first means that bytes the device does not return read as 0, not as leftovers.
  sense.fill(0);
  const scsi::Cdb6 cdb = scsi::RequestSense(LunOf(unit), kSenseBytes);
  return ScsiCommandIn(machine, unit, cdb, sense, sense.size());
}

}  // namespace

CommandResult ScsiCommandIn(pc::Pc& machine, UnitAddress unit, std::span<const uint8_t> cdb,
                            std::span<uint8_t> buffer, size_t transfer_bytes) {
  if (!CommandAllowed(cdb, buffer.size(), transfer_bytes)) return kCommandRefused;
  return PassThrough(machine, unit, false, cdb, buffer.data(), transfer_bytes);
}

CommandResult ScsiCommandOut(pc::Pc& machine, UnitAddress unit, std::span<const uint8_t> cdb,
                             std::span<const uint8_t> buffer, size_t transfer_bytes) {
  if (!CommandAllowed(cdb, buffer.size(), transfer_bytes)) return kCommandRefused;
  // The driver only reads the buffer of a data-out command; the register holds a plain pointer.
  return PassThrough(machine, unit, true, cdb, const_cast<uint8_t*>(buffer.data()), transfer_bytes);
}

SenseCodes RequestSenseCodes(pc::Pc& machine, UnitAddress unit) {
  std::array<uint8_t, kSenseBytes> sense{};
  if (RequestSense(machine, unit, sense) != 0) return SenseCodes{};
  SenseCodes codes;
  // The sense key is the low four bits; the upper bits of this byte are separate flags.
  codes.key = sense[kSenseKeyByte] & 0x0F;
  codes.code = sense[kSenseQualifierByte];
  codes.asc = sense[kSenseCodeByte];
  return codes;
}

void TakeSense(pc::Pc& machine, UnitAddress unit, CommandResult result) {
  // The codes are dropped on purpose: the request is made only to collect the pending sense from
  // the unit.
  if (SenseWaiting(result)) static_cast<void>(RequestSenseCodes(machine, unit));
}

CommandResult RequestSenseTexts(pc::Pc& machine, UnitAddress unit, std::string& key_text,
                                std::string& code_text) {
  std::array<uint8_t, kSenseBytes> sense{};
  const CommandResult result = RequestSense(machine, unit, sense);
  // Cleared before the result is tested, so a failed request cannot leave the caller with texts of
  // an earlier error.
  key_text.clear();
  code_text.clear();
  if (result != 0) return result;
  const uint8_t key = sense[kSenseKeyByte] & 0x0F;
  key_text = SenseKeyText(key);
  if (key != 0) code_text = AdditionalSenseText(sense[kSenseCodeByte]);
  return result;
}

}  // namespace drive
