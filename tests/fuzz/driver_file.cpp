// The driver file with its bus times behind the "ASC_INIT" marker, as the emulated driver reads it
// and as the bus timing editor finds the two bytes it edits: both readers must agree on which
// marker counts and so on the two bytes.
#include "zambios/driver_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dwellset/driver_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The editor reads files of at most 32767 bytes; longer ones are not read at all.
  if (size > dwellset::kMaxFileBytes) return 0;
  const std::vector<uint8_t> bytes(data, data + size);
  const zambios::BusTimes driver = zambios::FindBusTimes(bytes);
  const dwellset::BusPositions editor =
      dwellset::FindBusTimes(bytes, static_cast<uint32_t>(bytes.size()));
  const bool agree = driver.from_file
                         ? editor.on != 0 && editor.off == editor.on + 1 && editor.off <= size &&
                               bytes[editor.on - 1] == driver.bus_on &&
                               bytes[editor.off - 1] == driver.bus_off
                         : editor.on == 0 && editor.off == 0;
  if (!agree) {
    std::fprintf(stderr, "driver_file: the driver and the editor read different bus bytes\n");
    std::abort();
  }
  return 0;
}
