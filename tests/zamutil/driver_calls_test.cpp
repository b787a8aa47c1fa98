/*
 * Checks how block reads and writes through a memory buffer become INT 11h calls. Each case builds
 * a fresh Recorder, makes one transfer and looks at both the returned code and the registers the
 * driver received. Requests that do not fit the buffer or the register fields must be refused
 * before any call is made, and driver failures must come back as a nonzero code.
 */
#include "zamutil/driver_calls.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/test_machine.h"
#include "zambios/driver_request.h"

namespace zamutil {
namespace {

// A machine whose INT 11h records each call and answers it with the registers of the test
// (success unless set).
struct Recorder {
  // Member initialisers run before this body, so the machine is already powered on when the driver
  // is attached.
  Recorder() {
    rig.Use(driver);
    driver.reply = pc::Registers{};
  }
  zamtest::TestMachine rig;
  zamtest::RecordingDriver driver;
  pc::Pc* machine = &rig.PowerOn("ZAMUTIL.EXE");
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
      ASSERT_EQ(rec.driver.calls.size(), c.sent ? 1u : 0u);
      if (!c.sent) continue;
      const pc::Registers& in = rec.driver.calls[0].in;
      EXPECT_EQ(in.si, zambios::kSignature);
      EXPECT_EQ(in.ax, (write ? zambios::fn::kWrite : zambios::fn::kRead) << 8 | 0x48);
      // CH holds bits 16 to 23 of the first block and CL the count: block FFFFFFh with count 1
      // gives CX = FF01h and DX = FFFFh.
      EXPECT_EQ(in.cx, (c.first >> 16) << 8 | c.count);
      EXPECT_EQ(in.dx, c.first & 0xFFFF);
      EXPECT_EQ(in.es_bx, buffer.data());
    }
  }
}

TEST(BufferBlocks, DriverFailuresGiveTheirCodeAndCarryWithAlZeroIsGeneralFailure) {
  for (const auto& [al, expected] : {std::pair<uint8_t, uint8_t>{0x02, 0x02}, {0x00, 0x0C}}) {
    Recorder rec;
    rec.driver.reply = pc::Registers{.ax = al, .carry = true};
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(ReadBufferBlocks(*rec.machine, 0, buffer, 512, 1, 7), expected);
  }
}

}  // namespace
}  // namespace zamutil
