#include "zambios/driver_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace zambios {
namespace {
constexpr char kMarker[] = "ASC_INIT";
constexpr size_t kMarkerLength = 8;
constexpr size_t kMaxFileBytes = 32768;  // the size of a driver file
}  // namespace

BusTimes FindBusTimes(const std::vector<uint8_t>& bytes) {
  BusTimes t;
  for (size_t p = 0; p + 11 < bytes.size(); ++p) {
    if (std::memcmp(bytes.data() + p, kMarker, kMarkerLength) == 0) {
      t.bus_on = bytes[p + 10];
      t.bus_off = bytes[p + 11];
      t.from_file = true;
      break;
    }
  }
  return t;
}

BusTimes ReadBusTimes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return BusTimes{};
  std::vector<uint8_t> bytes;
  char c = 0;
  while (bytes.size() < kMaxFileBytes && in.get(c)) bytes.push_back(static_cast<uint8_t>(c));
  return FindBusTimes(bytes);
}

std::vector<uint8_t> MakeDriverFile(uint8_t bus_on, uint8_t bus_off) {
  std::vector<uint8_t> bytes(2048, 0);
  const char header[] = "ZAM BIOS host-adapter driver 3.36\r\n\x1A";
  std::memcpy(bytes.data(), header, sizeof(header) - 1);
  const size_t at = 0x100;
  std::memcpy(bytes.data() + at, kMarker, kMarkerLength);
  bytes[at + 8] = 1;  // settings layout version
  bytes[at + 9] = 0;
  bytes[at + 10] = bus_on;
  bytes[at + 11] = bus_off;
  return bytes;
}

}  // namespace zambios
