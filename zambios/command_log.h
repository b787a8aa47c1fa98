// The driver's command log ([driver] log = FILE): one line per driver call, appended and
// written through at once, so a test can count what reached a drive and nothing is lost when a
// program dies.
//
//   FFh 0.1.0 cdb 2F 00 00 00 00 10 00 00 70 00 len 0 -> ok
//   02h 0.0.0 cdb 28 00 00 00 03 E8 00 00 01 00 len 512 -> error 0Ch sense 03/11/00
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace zambios {

class CommandLog {
 public:
  CommandLog() = default;
  ~CommandLog();
  CommandLog(const CommandLog&) = delete;
  CommandLog& operator=(const CommandLog&) = delete;

  // False (with the reason) when the file cannot be opened for appending.
  bool Open(const std::filesystem::path& path, std::string* error);
  bool enabled() const { return fd_ >= 0; }
  void Line(const std::string& text);

 private:
  int fd_ = -1;
};

std::string HexBytes(std::span<const uint8_t> bytes);

}  // namespace zambios
