/*
 * Answers the commands and checks that the emulated devices share. The rule checks look at a
 * command's origin before its operation code, so a configured refusal or failure reaches only the
 * commands it is meant for. The pending unit attention is shared state: RunCommand and REQUEST
 * SENSE both take it through TakeAttention, and whichever comes first uses it up.
 */
#include "zambios/emulated_device.h"

#include <cstring>

#include "zambios/mode_parameters.h"

namespace zambios {

std::optional<ScsiResult> EmulatedDevice::RefusalByRules(const ScsiCommand& c) const {
  const uint8_t op = c.cdb[0];
  if (c.origin == Origin::kPassThrough && config_.refuse.opcodes.count(op)) {
    return CheckCondition(InvalidOpcode());
  }
  if (op == scsi::op::kFormatUnit && c.origin == Origin::kDriverFormat && config_.refuse.morv) {
    return CheckCondition(InvalidOpcode());  // this drive has no driver format
  }
  return std::nullopt;
}

std::optional<Failure> EmulatedDevice::FailureByRules(const ScsiCommand& c) const {
  if (c.origin != Origin::kPassThrough) return std::nullopt;  // as `refuse`: programs only
  const FailRule* rule = FailRuleFor(config_.fail, c);
  if (rule == nullptr) return std::nullopt;
  return SenseOf(rule->key, rule->asc, rule->ascq);
}

std::optional<Failure> EmulatedDevice::TakeAttention() {
  std::optional<Failure> f = attention_;
  // Cleared on taking, so the next command is not stopped by the same condition.
  attention_.reset();
  return f;
}

ScsiResult EmulatedDevice::Inquiry(const ScsiCommand& c) {
  const uint8_t* cdb = c.cdb.data();
  if (cdb[1] & 0x01) return CheckCondition(InvalidCdbField(1, 0));  // no vital product data
  if (cdb[2] != 0) return CheckCondition(InvalidCdbField(2));
  namespace peripheral = scsi::peripheral;
  uint8_t data[scsi::kInquiryLength] = {};
  data[0] = config_.type == DeviceType::kMo      ? peripheral::kOpticalMemory
            : config_.type == DeviceType::kTape  ? peripheral::kSequentialAccess
            : config_.type == DeviceType::kCdRom ? peripheral::kCdRom
                                                 : peripheral::kDirectAccess;
  data[1] = config_.removable() ? scsi::kRemovableMedium : 0;
  data[2] = 0x02;  // SCSI-2
  data[3] = 0x02;  // response data format
  // The additional length counts the bytes behind byte 4, so the first five are left out.
  data[4] = sizeof(data) - 5;
  // The copies have fixed widths: the configured texts must hold at least 8, 16 and 4 bytes.
  std::memcpy(data + 8, config_.vendor.data(), 8);
  std::memcpy(data + 16, config_.product.data(), 16);
  std::memcpy(data + 32, config_.revision.data(), 4);
  return DataIn(c, data, sizeof(data), cdb[4]);
}

ScsiResult EmulatedDevice::RequestSense(const ScsiCommand& c) {
  // Without a pending attention the sense is built from a default Failure.
  const SenseData s = BuildSense(TakeAttention().value_or(Failure{}));
  // SCSI-2: an allocation length of 0 asks for the first four bytes.
  const size_t allocation = c.cdb[4] == 0 ? 4 : c.cdb[4];
  return DataIn(c, s.data(), s.size(), allocation);
}

}  // namespace zambios
