/*
 * Answers the driver interrupt for tests and keeps a copy of each signed call before answering it.
 * The answer is picked in a fixed order: channel selection, forced failure, pass-through, then the
 * preset reply. The selected channel carries over from call to call, while a forced failure is
 * used up by the call it hits.
 */
#include "tests/drive/fake_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/program.h"

namespace drive::testing {

void FakeDriver::Install(pc::Pc& machine) {
  // The handler keeps `this`, so the fake must stay in place for as long as the machine can raise
  // the interrupt.
  machine.interrupts().Set(zambios::kDriverInterrupt, [this](pc::Registers& r) { Handle(r); });
}

std::vector<RecordedCall> FakeDriver::CallsOf(uint8_t function) const {
  std::vector<RecordedCall> out;
  for (const RecordedCall& c : calls) {
    if (c.in.ah() == function) out.push_back(c);
  }
  return out;
}

void FakeDriver::Handle(pc::Registers& r) {
  if (r.si != zambios::kSignature) return;  // the equipment-list service leaves DI alone
  RecordedCall call;
  call.in = r;
  call.channel = channel;
  const uint8_t function = r.ah();
  if (function == zambios::fn::kPassThrough) {
    // Copied now, because the pointers belong to the caller and tests look at the bytes after it
    // has returned.
    const auto* cdb = static_cast<const uint8_t*>(r.ds_di);
    call.cdb.assign(cdb, cdb + r.dl());
    if ((r.al() & 0x80) != 0) {
      const auto* data = static_cast<const uint8_t*>(r.es_bx);
      call.data_out.assign(data, data + r.cx);
    }
  }
  calls.push_back(call);

  // Returns before the failure check, so `fail_ax` stays set for the command that follows a
  // selection.
  if (function == zambios::fn::kSelectChannel) {
    channel = r.al();
    return;
  }
  r.carry = false;
  if (fail_ax) {
    r.ax = *fail_ax;
    r.carry = true;
    fail_ax.reset();
    return;
  }
  if (function == zambios::fn::kPassThrough) {
    const std::vector<uint8_t>* answer = nullptr;
    if (call.cdb[0] == 0x1A) answer = &mode_answer;
    if (call.cdb[0] == 0x03) answer = &sense;
    if (answer != nullptr && (r.al() & 0x80) == 0) {
      // Cut to CX: a 36-byte answer to a 12-byte request writes 12 bytes.
      std::memcpy(r.es_bx, answer->data(), std::min<size_t>(answer->size(), r.cx));
    }
    r.ax = 0;
    return;
  }
  if (use_reply) {
    const bool carry = reply.carry;
    r.ax = reply.ax;
    r.bx = reply.bx;
    r.cx = reply.cx;
    r.dx = reply.dx;
    r.di = reply.di;
    r.carry = carry;
  }
}

std::unique_ptr<pc::Pc> MakeMachine(const std::string& printer_file) {
  pc::MachineConfig config;
  config.lpt1 = printer_file;
  pc::ProgramInfo program;
  program.name = "DRIVETEST.EXE";
  return std::make_unique<pc::Pc>(
      config, std::make_unique<pc::VirtualClock>(pc::DosDate{}, pc::DosTime{}), nullptr, program);
}

}  // namespace drive::testing
