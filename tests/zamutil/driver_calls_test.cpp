#include "zamutil/driver_calls.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "zambios/driver_request.h"

namespace zamutil {
namespace {

// A machine whose INT 11h records each call and answers with the carry and AL of the test.
struct Recorder {
  Recorder() {
    pc::ProgramInfo program;
    program.name = "ZAMUTIL.EXE";
    machine = std::make_unique<pc::Pc>(
        pc::MachineConfig{}, std::make_unique<pc::VirtualClock>(pc::DosDate{}, pc::DosTime{}),
        nullptr, program);
    machine->interrupts().Set(zambios::kDriverInterrupt, [this](pc::Registers& r) {
      calls.push_back(r);
      r.carry = fail;
      if (fail) r.set_al(fail_al);
    });
  }
  std::unique_ptr<pc::Pc> machine;
  std::vector<pc::Registers> calls;
  bool fail = false;
  uint8_t fail_al = 0;
};

TEST(BufferBlocks, RefusedTransfersNeverReachTheDriver) {
  struct Case {
    size_t buffer_bytes;
    uint16_t block_size;
    uint32_t count;
    uint32_t first;
    bool sent;
  } cases[] = {
      {65536, 512, 128, 0, true},       {65536, 512, 129, 0, false},
      {65536, 512, 0, 0, false},        {1024, 512, 2, 0, true},
      {1023, 512, 2, 0, false},         {65536, 512, 1, 0xFFFFFF, true},
      {65536, 512, 2, 0xFFFFFF, false}, {65536, 512, 0xFFFFFFFF, 0, false},
      {65536, 0, 0x80000000, 0, false},
  };
  for (const Case& c : cases) {
    for (const bool write : {false, true}) {
      Recorder rec;
      std::vector<uint8_t> buffer(c.buffer_bytes);
      const uint8_t code =
          write ? WriteBufferBlocks(*rec.machine, 0x48, buffer, c.block_size, c.count, c.first)
                : ReadBufferBlocks(*rec.machine, 0x48, buffer, c.block_size, c.count, c.first);
      SCOPED_TRACE(::testing::Message() << c.buffer_bytes << " " << c.count << " " << c.first);
      EXPECT_EQ(code, c.sent ? 0 : zambios::err::kInvalidCommand);
      ASSERT_EQ(rec.calls.size(), c.sent ? 1u : 0u);
      if (!c.sent) continue;
      const pc::Registers& in = rec.calls[0];
      EXPECT_EQ(in.si, zambios::kSignature);
      EXPECT_EQ(in.ax, (write ? zambios::fn::kWrite : zambios::fn::kRead) << 8 | 0x48);
      EXPECT_EQ(in.cx, (c.first >> 16) << 8 | c.count);
      EXPECT_EQ(in.dx, c.first & 0xFFFF);
      EXPECT_EQ(in.es_bx, buffer.data());
    }
  }
}

TEST(BufferBlocks, DriverFailuresGiveTheirCodeAndCarryWithAlZeroIsGeneralFailure) {
  for (const auto& [al, expected] : {std::pair<uint8_t, uint8_t>{0x02, 0x02}, {0x00, 0x0C}}) {
    Recorder rec;
    rec.fail = true;
    rec.fail_al = al;
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(ReadBufferBlocks(*rec.machine, 0, buffer, 512, 1, 7), expected);
  }
}

}  // namespace
}  // namespace zamutil
