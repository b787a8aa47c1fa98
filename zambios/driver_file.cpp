/*
 * Finds the Bus On and Bus Off times in a driver file and builds such a file. ReadBusTimes loads
 * the bytes and hands them to FindBusTimes; MakeDriverFile writes the same layout, so its result
 * reads back with the times given.
 */
#include "zambios/driver_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host_files.h"

namespace zambios {
namespace {
constexpr char kMarker[] = "ASC_INIT";
constexpr size_t kMarkerLength = 8;
constexpr size_t kMaxFileBytes = 32768;  // the size of a driver file
}  // namespace

BusTimes FindBusTimes(const std::vector<uint8_t>& bytes) {
  BusTimes t;
  // The sum stays on the left because size() is unsigned: size() - 11 would wrap for a file under
  // 12 bytes.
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
  // Never waited on: a named pipe there gives the defaults, as a missing file does.
  pc::HostRead why = pc::HostRead::kFailed;
  const int fd = pc::OpenRegularFile(file, O_RDONLY, &why);
  if (fd < 0) return BusTimes{};
  std::vector<uint8_t> bytes(kMaxFileBytes);
  size_t got = 0;
  // A read may deliver less than asked; whatever arrived before the end or an error is still
  // searched.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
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
