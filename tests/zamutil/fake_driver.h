// A small host-adapter driver for the block utility's tests, for the answers no configured unit of
// the emulated driver gives (block sizes off the steps of 128, mode pages of the test's choosing,
// driver error codes outside the driver's own): in-memory units on INT 11h with the registers of
// the driver interface, the block calls, unit information, the channel selection and a pass-through
// that knows READ/WRITE (6 and 10), INQUIRY and MODE SENSE. Pass-throughs are recorded so a test
// can check what reached the driver.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "zambios/driver_request.h"

namespace zamutil::testing {

struct FakeUnit {
  uint16_t block_size = 512;
  uint8_t device_type = 0;
  std::vector<uint8_t> image;  // blocks × block_size bytes
  std::vector<uint8_t> inquiry = std::vector<uint8_t>(36, 0);
  std::optional<std::vector<uint8_t>> page3;  // whole mode data answered for page 3
  std::optional<std::vector<uint8_t>> page4;
  uint8_t fail_writes_with = 0;  // driver error code for every block write, 0 = none

  uint32_t last_block() const { return blocks() - 1; }
  uint32_t blocks() const { return static_cast<uint32_t>(image.size() / block_size); }
  uint8_t* block(uint32_t n) { return image.data() + static_cast<size_t>(n) * block_size; }
};

// One partition for WriteTable: groups of 16 blocks, flags as in the table.
struct PartitionSpec {
  uint8_t kind = 1;
  uint32_t start = 0;
  uint32_t end = 0;
  uint8_t flags = 0;
  std::string description;
  uint8_t byte1 = 0;
};
// Block 0 of a table: the entries and the signature 5Ch AEh.
std::vector<uint8_t> TableBlock(const std::vector<PartitionSpec>& partitions);
// Writes the table into block 0 and the descriptions into blocks 1..n.
void WriteTable(FakeUnit& unit, const std::vector<PartitionSpec>& partitions);

struct PassThroughCall {
  uint8_t channel = 0;  // selected when the call came
  uint8_t al = 0;
  std::vector<uint8_t> cdb;
  uint16_t length = 0;
};

class FakeDriver {
 public:
  // Installs the driver on the machine's INT 11h.
  void Install(pc::Pc& machine);

  // Adds a unit of blocks × block_size zero bytes at an address (channel × 64 + target × 8).
  FakeUnit& AddUnit(uint8_t address, uint32_t blocks, uint16_t block_size = 512);
  FakeUnit& unit(uint8_t address) { return units_.at(address); }

  uint8_t adapters = 1;
  bool present = true;
  uint8_t selected_channel = 0;
  std::vector<PassThroughCall> pass_throughs;

 private:
  void Call(zambios::DriverRequest& r);
  void Blocks(zambios::DriverRequest& r, bool write);
  void PassThrough(zambios::DriverRequest& r);
  static void Fail(zambios::DriverRequest& r, uint8_t code) {
    r.carry = true;
    r.set_al(code);
  }

  std::map<uint8_t, FakeUnit> units_;
};

}  // namespace zamutil::testing
