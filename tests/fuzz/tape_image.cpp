// Tape images in the record format the tape drive reads, taken from the input, with commands
// run on the drive. The input is the image's length (two bytes), the image, then commands:
//   CDB (6 bytes), buffer size selector, and for WRITE / MODE SELECT the data to send.
// The buffer has exactly the size selected, so a transfer past it is seen by the sanitizer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tests/support/temp_folder.h"
#include "zambios/tape_unit.h"

namespace {

constexpr int kMaxCommands = 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const std::string_view image = in.Take(in.Word());
  const zamtest::TempFolder folder("zamfuzz");
  fuzz::WriteHostFile(folder / "tape.tap", image);

  zambios::UnitConfig config;
  config.type = zambios::DeviceType::kTape;
  config.image = folder / "tape.tap";
  config.vendor = "ZAMSIM  ";
  config.product = "VIRTUAL TAPE    ";
  config.revision = "1.00";
  config.tape_capacity = 64;
  config.early_warning = 8;
  zambios::TapeUnit unit(config, [](const std::string&) {});

  for (int n = 0; n < kMaxCommands && !in.empty(); ++n) {
    const std::string_view cdb_bytes = in.Take(6);
    std::vector<uint8_t> cdb(cdb_bytes.begin(), cdb_bytes.end());
    cdb.resize(6);
    const uint8_t buffer_choice = in.Byte();
    std::vector<uint8_t> buffer(size_t{buffer_choice} * 16);
    const uint8_t op = cdb[0];
    const bool to_device = op == 0x0A || op == 0x15;  // WRITE(6), MODE SELECT(6)
    if (to_device) {
      const std::string_view fill = in.Take(buffer.size());
      if (!fill.empty()) std::memcpy(buffer.data(), fill.data(), fill.size());
    }
    zambios::ScsiCommand c;
    c.cdb = cdb;
    c.data = buffer.empty() ? nullptr : buffer.data();
    c.data_capacity = buffer.size();
    c.direction =
        to_device ? zambios::DataDirection::kToDevice : zambios::DataDirection::kFromDevice;
    static_cast<void>(unit.Execute(c));  // any answer will do; the unit must stay sound
  }
  return 0;
}
