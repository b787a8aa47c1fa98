// A small INT 11h handler for the drive layer's tests: it records every call (registers, the
// selected channel, the CDB and the data sent) and answers pass-throughs from set bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/pc.h"
#include "zambios/driver_request.h"

namespace drive::testing {

struct RecordedCall {
  pc::Registers in;               // registers as the call came in
  uint8_t channel = 0;            // channel selected when the call came in
  std::vector<uint8_t> cdb;       // pass-through: DL bytes at DS:DI
  std::vector<uint8_t> data_out;  // pass-through with AL bit 7: CX bytes at ES:BX
};

class FakeDriver {
 public:
  // Answer bytes copied into the buffer of a pass-through with data in (at most CX bytes).
  std::vector<uint8_t> mode_answer;                          // MODE SENSE (1Ah)
  std::vector<uint8_t> sense = std::vector<uint8_t>(18, 0);  // REQUEST SENSE (03h)
  // When set, the next call that is not a channel selection fails with carry and this AX.
  std::optional<uint16_t> fail_ax;
  // Registers a non-pass-through call returns with (AH kept as given unless set here).
  pc::Registers reply;
  bool use_reply = false;

  std::vector<RecordedCall> calls;
  uint8_t channel = 0;

  void Install(pc::Pc& machine);
  // The recorded calls of one function.
  std::vector<RecordedCall> CallsOf(uint8_t function) const;

 private:
  void Handle(pc::Registers& r);
};

// A machine with no screen and the fake on INT 11h; the printer writes to `printer_file`
// when it is not empty.
std::unique_ptr<pc::Pc> MakeMachine(const std::string& printer_file = "");

}  // namespace drive::testing
