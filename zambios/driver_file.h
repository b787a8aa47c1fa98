// The driver file (C:\ZAMBIO.SYS): the driver's settings live behind the "ASC_INIT" marker;
// the Bus On and Bus Off times (units of 125 ns) are the bytes at offsets 10 and 11 from the
// marker's first byte. The first marker whose two bytes lie inside the file counts.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zambios {

struct BusTimes {
  uint8_t bus_on = 64;
  uint8_t bus_off = 15;
  bool from_file = false;  // false: the file or its marker was missing; the defaults hold
};

// Pre: bytes is the whole file.
BusTimes FindBusTimes(const std::vector<uint8_t>& bytes);
BusTimes ReadBusTimes(const std::filesystem::path& file);

// The bytes of a driver file as the demo machine gets it, with the given bus times.
std::vector<uint8_t> MakeDriverFile(uint8_t bus_on, uint8_t bus_off);

}  // namespace zambios
