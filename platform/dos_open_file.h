// A file open by handle: the host descriptor behind a DOS handle. Inside the DOS services only.
#pragma once
#include <unistd.h>

#include <filesystem>

#include "platform/dos.h"

namespace pc {

struct Dos::OpenFile {
  int fd = -1;
  OpenMode mode = OpenMode::Read;
  std::filesystem::path host;
  uint64_t serial = 0;

  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace pc
