// The module's dispatch, transfers, unit search and trace line against a scripted driver.
#include "qtape/tape_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/qtape/scripted_driver.h"

namespace qtape {
namespace {

using testing::Failure;
using testing::ScriptedDriver;
using testing::ScriptedUnit;

// Puts the module into an interrupt table above a scripted driver and calls it by interrupt, with
// a register pointing to the request. Issue fills in a block, raises the interrupt and returns the
// block as the module left it, while the driver records each call that reaches it and fails the
// functions a test tells it to. The tests can so compare both sides: what the caller is answered
// and what was asked of the driver. Transfers need a unit found by function 9 first, which
// InitWithTapes arranges before it clears the recorded calls.
constexpr uint8_t kVector = 0x63;

// Members are destroyed in reverse order, so the module goes before the string its printer
// callback writes to and before the driver and the table it was built with.
class TapeModuleTest : public ::testing::Test {
 protected:
  TapeModuleTest() { Reset(); }

  // A freshly loaded module and driver (one case of a table each).
  void Reset() {
    driver = ScriptedDriver{};
    // The table itself is kept from case to case; the driver and then the new module are installed
    // on it again.
    driver.Install(vectors);
    printed.clear();
    // The callback stands in for the printer and collects the character in AL. The last argument
    // picks the vector, counted from 60h: 3 gives 63h, the kVector that Issue calls.
    module = std::make_unique<TapeModule>(
        vectors, [this](pc::Registers& r) { printed += static_cast<char>(r.al()); }, 3);
    module->Install(0x0800);
  }

  // The module answers in the caller's block, reached through es_bx, so the block is returned
  // after the interrupt. The address 1234:5678 is only there to be echoed and traced; data moves
  // through call.buffer. A unit_number of 0 leaves that field as a new block has it.
  RequestBlock Issue(uint8_t function, uint32_t byte_count = 0, uint8_t unit_number = 0) {
    TapeCall call;
    call.block.set_function(function);
    call.block.set_byte_count(byte_count);
    if (unit_number != 0) call.block.set_unit_number(unit_number);
    call.block.set_buffer(0x1234, 0x5678);
    call.buffer = buffer.data();
    call.buffer_bytes = static_cast<uint32_t>(buffer.size());
    pc::Registers regs;
    regs.es_bx = &call;
    vectors.Call(kVector, regs);
    return call.block;
  }

  // Function 9 over tape units at the given addresses; the calls it made are forgotten.
  void InitWithTapes(const std::vector<uint8_t>& addresses, uint16_t block_size = 0x200) {
    for (uint8_t a : addresses) driver.units[a] = ScriptedUnit{zambios::devtype::kTape, block_size};
    ASSERT_EQ(Issue(fn::kInit).status(), 0x8000);
    driver.calls.clear();
  }

  pc::InterruptTable vectors;
  ScriptedDriver driver;
  std::string printed;
  std::unique_ptr<TapeModule> module;
  // FFFFh bytes is the largest count the module accepts, so Issue can ask for any valid transfer
  // without running out of buffer.
  std::vector<uint8_t> buffer = std::vector<uint8_t>(0xFFFF);
};

// The answer, an error code and a block count, is given to the driver only when failure is set.
// tape_status is what the module remembers for the unit, apart from the status of the one call.
struct TransferCase {
  const char* name;
  uint8_t function;
  uint32_t byte_count;
  bool failure;
  Failure answer;
  bool rewind_first;
  uint16_t status;
  uint32_t bytes_moved;
  uint16_t tape_status;
  bool driver_called;
};

TEST_F(TapeModuleTest, TransfersAnswerByTheDriverResult) {
  // On reads the driver's count is the blocks not moved: 2048 bytes are 4 blocks, and 3 left over
  // give 512. At the end of medium on a write it is the blocks written, so 1 gives 512. Counts
  // beyond the request are held to its limits: a residue of 9 gives 0 bytes, 9 written give the
  // full 1024. FFFFh is cut to 127 whole blocks, FE00h bytes.
  const TransferCase cases[] = {
      {"good read", fn::kRead, 1024, false, {}, false, 0x8000, 1024, 0, true},
      {"filemark after one block", fn::kRead, 1024, true, {0x05, 1}, false, 0x8001, 512, 0, true},
      {"blank after one block", fn::kRead, 2048, true, {0x08, 3}, false, 0x9000, 512, 0, true},
      {"early warning on read", fn::kRead, 1024, true, {0x87, 0}, false, 0x8002, 1024, 2, true},
      {"end of medium on write", fn::kWrite, 2048, true, {0x07, 1}, false, 0x8002, 512, 2, true},
      {"no cartridge", fn::kRead, 1024, true, {0x09, 2}, false, 0x8080, 0, 0, true},
      {"protected after rewind", fn::kWrite, 1024, true, {0x01, 0}, true, 0x8420, 0, 0x400, true},
      {"other failure", fn::kWrite, 1024, true, {0x0C, 0}, false, 0x8010, 0, 0, true},
      {"residue beyond the request", fn::kRead, 1024, true, {0x05, 9}, false, 0x8001, 0, 0, true},
      {"end of medium count beyond",
       fn::kWrite,
       1024,
       true,
       {0x07, 9},
       false,
       0x8002,
       1024,
       2,
       true},
      {"less than a block", fn::kRead, 100, false, {}, false, 0x8000, 0, 0, false},
      {"64 KB", fn::kWrite, 0x10000, false, {}, false, 0x8010, 0, 0, false},
      {"4 GB - 1", fn::kRead, 0xFFFFFFFF, false, {}, false, 0x8010, 0, 0, false},
      {"largest transfer", fn::kRead, 0xFFFF, false, {}, false, 0x8000, 0xFE00, 0, true},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    InitWithTapes({0x10});
    if (c.rewind_first) {
      ASSERT_EQ(Issue(fn::kRewind).status(), 0x8400);
    }
    if (c.failure) driver.failures[c.function == fn::kRead ? 0x02 : 0x03] = c.answer;
    // Drops the calls of the optional rewind, so that the transfer's own call is the only one
    // counted.
    driver.calls.clear();
    const RequestBlock answer = Issue(c.function, c.byte_count);
    EXPECT_EQ(answer.status(), c.status);
    EXPECT_EQ(answer.byte_count(), c.bytes_moved);
    EXPECT_EQ(module->tape_status(), c.tape_status);
    EXPECT_EQ(answer.buffer_segment(), 0x1234);
    EXPECT_EQ(answer.buffer_offset(), 0x5678);
    ASSERT_EQ(driver.calls.size(), c.driver_called ? 1u : 0u);
    if (c.driver_called) {
      EXPECT_EQ(driver.calls[0].ah, c.function == fn::kRead ? 0x02 : 0x03);
      EXPECT_EQ(driver.calls[0].al, 0x10);
      // The driver is asked for whole blocks of 512 bytes: 1024 >> 9 is 2.
      EXPECT_EQ(driver.calls[0].cx, c.byte_count >> 9);
      EXPECT_EQ(driver.calls[0].es_bx, buffer.data());
    }
  }
}

// failing_function is the driver's function number, not the module's, and driver_functions lists
// the driver calls expected, in order, including the one that fails.
struct ControlCase {
  const char* name;
  uint8_t function;
  bool failure;
  uint8_t failing_function;
  uint8_t code;
  uint16_t status;
  uint16_t tape_status;
  std::vector<uint8_t> driver_functions;
};

TEST_F(TapeModuleTest, ControlFunctionsCallTheDriverAndAnswer) {
  // The same driver code can give different answers: 01h is write protection, 8020h, for a mark or
  // an erase, but a plain failure, 8010h, for function 7. A refused block size does not stop
  // function 2, which still rewinds and answers 8400h.
  const ControlCase cases[] = {
      {"0 unsupported", 0, false, 0, 0, 0xA000, 0, {}},
      {"1 ready", 1, false, 0, 0, 0x8000, 0, {0x06}},
      {"1 no cartridge", 1, true, 0x06, 0x09, 0x8080, 0, {0x06}},
      {"11 other failure", 11, true, 0x06, 0x0C, 0x8010, 0, {0x06}},
      {"2 rewind", 2, false, 0, 0, 0x8400, 0x400, {0x10, 0x09}},
      {"2 block size refused", 2, true, 0x10, 0x0C, 0x8400, 0x400, {0x10, 0x09}},
      {"2 no cartridge", 2, true, 0x09, 0x09, 0x8080, 0, {0x10, 0x09}},
      {"5 mark", 5, false, 0, 0, 0x8000, 0, {0x0B}},
      {"5 protected", 5, true, 0x0B, 0x01, 0x8020, 0, {0x0B}},
      {"5 early warning", 5, true, 0x0B, 0x87, 0x8002, 2, {0x0B}},
      {"5 end of medium", 5, true, 0x0B, 0x07, 0x8002, 2, {0x0B}},
      {"6 erase", 6, false, 0, 0, 0x8400, 0x400, {0x0A}},
      {"6 protected", 6, true, 0x0A, 0x01, 0x8020, 0, {0x0A}},
      {"7 retension", 7, false, 0, 0, 0x8400, 0x400, {0x0E}},
      {"7 failure", 7, true, 0x0E, 0x01, 0x8010, 0, {0x0E}},
      {"8 status", 8, false, 0, 0, 0x8000, 0, {}},
      {"12 status", 12, false, 0, 0, 0x8000, 0, {}},
      {"13 unsupported", 13, false, 0, 0, 0xA000, 0, {}},
      {"16 unsupported", 16, false, 0, 0, 0xA000, 0, {}},
      {"19 unsupported", 19, false, 0, 0, 0xA000, 0, {}},
      {"255 unsupported", 255, false, 0, 0, 0xA000, 0, {}},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    InitWithTapes({0x08});
    if (c.failure) driver.failures[c.failing_function] = Failure{c.code, 0};
    // The odd count makes it visible whether the module left the field alone.
    const RequestBlock answer = Issue(c.function, 0x00ABCDEF);
    EXPECT_EQ(answer.status(), c.status);
    EXPECT_EQ(module->last_status(), c.status);
    EXPECT_EQ(module->tape_status(), c.tape_status);
    EXPECT_EQ(driver.Functions(), c.driver_functions);
    for (const auto& call : driver.calls) EXPECT_EQ(call.al, 0x08);
    // Only functions 1, 3 and 4 answer a byte count (1: one block done).
    const bool ready = c.function == 1 || c.function == 11;
    // Functions 1 and 11 answer 512 even in the cases where the driver reports a failure.
    EXPECT_EQ(answer.byte_count(), ready ? 512u : 0x00ABCDEFu);
  }
}

TEST_F(TapeModuleTest, DriverArgumentsOfControlFunctions) {
  InitWithTapes({0x18});
  Issue(fn::kReady);
  Issue(fn::kRewind);
  Issue(fn::kWriteMark);
  Issue(fn::kRetension);
  // Four requests make five calls, because a rewind sets the block size first: call 0 is the ready
  // check, 1 and 2 the rewind, 3 the mark, 4 the retension.
  ASSERT_EQ(driver.calls.size(), 5u);
  EXPECT_EQ(driver.calls[0].bx & 0xFF, 9);  // the ready check, never load or eject
  EXPECT_EQ(driver.calls[1].bx, 0x200);     // block size before the rewind
  EXPECT_EQ(driver.calls[3].cx & 0xFF, 1);  // one filemark
  EXPECT_EQ(driver.calls[4].cx & 0xFF, 3);
}

// The only device is a disk, so function 9 finds no tape unit and the second round has to behave
// like the first.
TEST_F(TapeModuleTest, NothingReachesADeviceBeforeATapeUnitIsSelected) {
  driver.units[0x00] = ScriptedUnit{zambios::devtype::kDisk, 0x200};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "before function 9" : "after a function 9 that found none");
    if (round == 1) {
      EXPECT_EQ(Issue(fn::kInit).status(), 0xA000);
    }
    driver.calls.clear();
    for (uint8_t f : {1, 2, 3, 4, 5, 6, 7, 11}) {
      const RequestBlock answer = Issue(f, 1024);
      EXPECT_EQ(answer.status(), 0xA000) << "function " << int(f);
      // These functions report how much was done, hence 0; the others leave the count of 1024 as
      // it came.
      const bool counts = f == 1 || f == 3 || f == 4 || f == 11;
      EXPECT_EQ(answer.byte_count(), counts ? 0u : 1024u) << "function " << int(f);
    }
    EXPECT_TRUE(driver.calls.empty());
  }
}

// The disk and the removable device stay out of the unit list, and the disk keeps its place as a
// probed address. The tape units start with blocks of 400h bytes and must end with 200h both in
// the module's table and in the driver; 200h is 1 << 9, hence the shift. The first unit found is
// selected.
TEST_F(TapeModuleTest, InitialisationForcesTheBlockSizeOnEveryTapeUnit) {
  driver.units[0x00] = ScriptedUnit{zambios::devtype::kDisk, 0x200};
  driver.units[0x08] = ScriptedUnit{zambios::devtype::kRemovable, 0x800};
  InitWithTapes({0x10, 0x48, 0xC0}, 0x400);
  ASSERT_EQ(module->unit_count(), 3);
  const uint8_t expected[] = {0x10, 0x48, 0xC0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(module->unit(i).address, expected[i]);
    EXPECT_EQ(module->unit(i).block_size, 0x200);
    EXPECT_EQ(module->unit(i).block_shift, 9);
    EXPECT_EQ(driver.units[expected[i]].block_size, 0x200);
  }
  EXPECT_EQ(module->selected_unit().address, 0x10);

  // Probe order: present, then 05h on 00h, 08h, ... F0h, with a 10h behind each tape unit.
  driver.calls.clear();
  Issue(fn::kInit);
  std::vector<uint8_t> probed;
  for (const auto& c : driver.calls) {
    if (c.ah == zambios::fn::kUnitInfo) {
      probed.push_back(c.al);
      EXPECT_EQ(c.bx, 0);
    }
  }
  // 00h to F0h in steps of 8 are 31 addresses, so entry 30 is F0h.
  ASSERT_EQ(probed.size(), 31u);
  for (size_t i = 0; i < probed.size(); ++i) EXPECT_EQ(probed[i], i * 8);
}

// A unit whose block size cannot be set is left out, but function 9 still succeeds as long as
// another unit was found.
TEST_F(TapeModuleTest, InitialisationSkipsAUnitThatRefusesTheBlockSize) {
  driver.failures[zambios::fn::kSetBlockSize] = Failure{0x0C, 0};
  driver.units[0x20] = ScriptedUnit{zambios::devtype::kTape, 0x200};  // needs no 10h
  driver.units[0x28] = ScriptedUnit{zambios::devtype::kTape, 0x400};
  EXPECT_EQ(Issue(fn::kInit).status(), 0x8000);
  ASSERT_EQ(module->unit_count(), 1);
  EXPECT_EQ(module->unit(0).address, 0x20);
}

// Units are recorded in the order of their addresses, so of the nine here the seventh, 30h, is the
// last one kept.
TEST_F(TapeModuleTest, InitialisationRecordsAtMostSevenUnits) {
  InitWithTapes({0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x40});
  EXPECT_EQ(module->unit_count(), 7);
  EXPECT_EQ(module->unit(6).address, 0x30);
}

TEST_F(TapeModuleTest, InitialisationWithoutTheDriver) {
  driver.present = false;
  driver.units[0x10] = ScriptedUnit{};
  EXPECT_EQ(Issue(fn::kInit).status(), 0xA000);
  // The presence check is the only call made: with no driver answering, the addresses are not
  // probed, although a unit is set up at 10h.
  EXPECT_EQ(driver.Functions(), std::vector<uint8_t>{zambios::fn::kPresent});
  EXPECT_FALSE(module->unit_selected());

  pc::InterruptTable empty;  // no driver at all: INT 11h returns unchanged
  // Number 0 puts this module at vector 60h. No printer is needed, as the trace is off by default.
  TapeModule alone(empty, nullptr, 0);
  alone.Install(0);
  TapeCall call;
  call.block.set_function(fn::kInit);
  pc::Registers regs;
  regs.es_bx = &call;
  empty.Call(0x60, regs);
  EXPECT_EQ(call.block.status(), 0xA000);
}

// Function 17 answers the number of units in the function byte and leaves the last status alone.
// Units are chosen by number from 1, so 2 is address 50h. A bad number changes neither the
// selected unit nor its tape status; a good one clears both the tape status and the last status.
TEST_F(TapeModuleTest, UnitCountAndUnitChoice) {
  InitWithTapes({0x08, 0x50});
  ASSERT_EQ(Issue(fn::kRewind).status(), 0x8400);
  const uint16_t last = module->last_status();

  RequestBlock count = Issue(fn::kUnitCount);
  EXPECT_EQ(count.function(), 2);
  EXPECT_EQ(count.status(), 0x8000);
  EXPECT_EQ(module->last_status(), last);

  for (uint8_t bad : {0, 3, 255}) {
    EXPECT_EQ(Issue(fn::kSelectUnit, 0, bad).status(), 0xA000) << int(bad);
    EXPECT_EQ(module->selected_unit().address, 0x08);
    EXPECT_EQ(module->tape_status(), 0x400);
  }
  EXPECT_EQ(Issue(fn::kSelectUnit, 0, 2).status(), 0x8000);
  EXPECT_EQ(module->selected_unit().address, 0x50);
  EXPECT_EQ(module->tape_status(), 0);
  EXPECT_EQ(module->last_status(), 0);
  driver.calls.clear();
  // Shows that the choice takes effect for transfers: the driver is called for 50h.
  Issue(fn::kRead, 512);
  ASSERT_EQ(driver.calls.size(), 1u);
  EXPECT_EQ(driver.calls[0].al, 0x50);
  EXPECT_TRUE(printed.empty());
}

TEST_F(TapeModuleTest, TraceLineOnThePrinterWhenTheFlagIsFF) {
  InitWithTapes({0x08});
  Issue(fn::kRead, 1024);
  EXPECT_TRUE(printed.empty());  // off as delivered

  module->image().set_print_flag(0xFF);
  Issue(19);
  // The line holds function, byte count, buffer address and status in hex, so function 19 shows as
  // 13.
  EXPECT_EQ(printed, "13 00000000 1234:5678 A000  \r\n");
  printed.clear();
  driver.failures[0x02] = Failure{0x05, 1};
  // The trace shows the count as answered, not as asked: two blocks less a residue of one are 200h
  // bytes.
  Issue(fn::kRead, 0x0400);
  EXPECT_EQ(printed, "03 00000200 1234:5678 8001  \r\n");
  printed.clear();
  Issue(fn::kStatus, 0x12345678);
  EXPECT_EQ(printed, "08 12345678 1234:5678 8000  \r\n");
  printed.clear();
  Issue(fn::kUnitCount);
  Issue(fn::kSelectUnit, 0, 1);
  EXPECT_TRUE(printed.empty());  // 17 and 18 are never traced

  module->image().set_print_flag(0x01);  // any value but FFh is off
  Issue(fn::kStatus);
  EXPECT_TRUE(printed.empty());
}

// Every register gets a value of its own, so a lost or swapped one is noticed. The result reaches
// the caller in the block alone.
TEST_F(TapeModuleTest, RegistersComeBackUnchanged) {
  InitWithTapes({0x08});
  TapeCall call;
  call.block.set_function(fn::kRead);
  call.block.set_byte_count(512);
  call.buffer = buffer.data();
  call.buffer_bytes = 512;
  pc::Registers regs;
  regs.ax = 0x1111;
  regs.bx = 0x2222;
  regs.cx = 0x3333;
  regs.dx = 0x4444;
  regs.si = 0x5555;
  regs.di = 0x6666;
  regs.es_bx = &call;
  vectors.Call(kVector, regs);
  EXPECT_EQ(regs.ax, 0x1111);
  EXPECT_EQ(regs.bx, 0x2222);
  EXPECT_EQ(regs.cx, 0x3333);
  EXPECT_EQ(regs.dx, 0x4444);
  EXPECT_EQ(regs.si, 0x5555);
  EXPECT_EQ(regs.di, 0x6666);
  EXPECT_EQ(call.block.status(), 0x8000);
}

TEST_F(TapeModuleTest, TransferNeverGoesBeyondTheCallersBuffer) {
  InitWithTapes({0x08});
  TapeCall call;
  call.block.set_function(fn::kRead);
  call.block.set_byte_count(1024);
  call.buffer = buffer.data();
  // One whole block would still fit into 1000 bytes, but the request is refused as a whole and not
  // shortened, and the driver is not called.
  call.buffer_bytes = 1000;
  pc::Registers regs;
  regs.es_bx = &call;
  vectors.Call(kVector, regs);
  EXPECT_EQ(call.block.status(), 0x8010);
  EXPECT_EQ(call.block.byte_count(), 0u);
  EXPECT_TRUE(driver.calls.empty());
}

// The module is installed over an earlier handler on a table of its own. After function 15 or
// whichever number kUnload has, the next interrupt must reach that earlier handler; a count of
// exactly 1 also shows that the unload request itself was not passed on to it.
TEST_F(TapeModuleTest, UnloadPutsThePreviousVectorBack) {
  pc::InterruptTable table;
  int previous_calls = 0;
  table.Set(0x65, [&](pc::Registers&) { ++previous_calls; });
  TapeModule m(table, nullptr, 5);
  m.Install(0x0900);
  TapeCall call;
  call.block.set_function(fn::kUnload);
  pc::Registers regs;
  regs.es_bx = &call;
  table.Call(0x65, regs);
  EXPECT_EQ(call.block.status(), 0x8000);
  EXPECT_TRUE(m.unloaded());
  EXPECT_EQ(m.psp_segment(), 0x0900);
  table.Call(0x65, regs);
  EXPECT_EQ(previous_calls, 1);
}

TEST(ModuleImageTest, BannerAndPrintFlag) {
  ModuleImage image;
  const auto& bytes = image.bytes();
  // EBh is the opcode of a short jump on x86, so the image begins with code that leaps over what
  // follows.
  ASSERT_EQ(bytes[0], 0xEB);
  const std::string banner(image.banner());
  EXPECT_EQ(banner.rfind("\r\nVELMO QTAPE.EXE Module for MORV Version 3.36\r\n", 0), 0u);
  // 1Ah is the character DOS takes as the end of a text file.
  EXPECT_EQ(banner.back(), '\x1A');
  EXPECT_EQ(std::count(banner.begin(), banner.end(), '\n'), 4);
  // The flag is the byte right behind the marker, 0 as delivered.
  const std::string all(bytes.begin(), bytes.end());
  // The marker is 12 characters long, so the flag byte lies at marker + 12.
  const size_t marker = all.find("PRINT FLAG=>");
  ASSERT_NE(marker, std::string::npos);
  EXPECT_EQ(marker + 12, image.flag_offset());
  EXPECT_EQ(image.print_flag(), 0);
  image.set_print_flag(0xFF);
  EXPECT_EQ(image.bytes()[marker + 12], 0xFF);
  EXPECT_TRUE(image.trace_on());
}

}  // namespace
}  // namespace qtape
