/*
 * Appends lines to a file straight through a descriptor, with no buffer in the process, and
 * formats bytes as hexadecimal text. Until Open succeeds the descriptor stays negative and Line
 * does nothing.
 */
#include "zambios/command_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zambios {

CommandLog::~CommandLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool CommandLog::Open(const std::filesystem::path& path, std::string* error) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0 && error) *error = path.string() + ": " + std::strerror(errno);
  return fd_ >= 0;
}

void CommandLog::Line(const std::string& text) {
  if (fd_ < 0) return;
  const std::string line = text + "\n";
  // One write per line: O_APPEND keeps lines whole even with two programs on one log.
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    // A signal came before any byte was written, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string HexBytes(std::span<const uint8_t> bytes) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    // The high half comes first: 0x2F gives '2', then 'F'.
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace zambios
