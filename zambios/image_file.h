// A raw image file of a unit: opened on first use, locked while open (an advisory exclusive
// lock, so two programs never write one image), moved with positioned reads and writes.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace zambios {

enum class OpenOutcome : uint8_t {
  kOpened,
  kMissing,  // no such file
  kInUse,    // another program holds the lock
  kFailed,   // any other host error (see error())
};

class ImageFile {
 public:
  ImageFile() = default;
  ~ImageFile() { Close(); }
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // Opens read-write (read-only when the file cannot be written or its mode has no owner write
  // permission: read_only() then tells), and takes the lock. Only a regular file is opened, and
  // never waited on. create_bytes > 0 creates a missing file sparse at that size.
  OpenOutcome Open(const std::filesystem::path& path, uint64_t create_bytes = 0);
  void Close();
  bool is_open() const { return fd_ >= 0; }
  bool read_only() const { return read_only_; }
  const std::string& error() const { return error_; }

  // Whole transfers: false when fewer bytes moved (a short read past the end, a full disk, an
  // I/O error). Interrupted calls are resumed.
  bool ReadAt(uint64_t offset, void* data, size_t bytes);
  bool WriteAt(uint64_t offset, const void* data, size_t bytes);
  // Reads what is there, up to bytes; answers the count (0 at the end), -1 on an error.
  ssize_t ReadSome(uint64_t offset, void* data, size_t bytes);
  uint64_t Size() const;
  bool Truncate(uint64_t bytes);
  bool Sync();
  // Clears every byte, keeping the size; holes where the host allows, so sparse stays sparse.
  bool Clear();

  // True when the path no longer names the open file (replaced, or removed).
  bool Replaced() const;

 private:
  int fd_ = -1;
  bool read_only_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::filesystem::path path_;
  std::string error_;
};

// Creates a sparse file of the given size; false when it exists or cannot be made.
bool CreateSparseFile(const std::filesystem::path& path, uint64_t bytes, std::string* error);
// Why CreateSparseFile could not make a missing file of that size, found without making anything
// ("no such folder ...", a link loop or a link to nothing, the file size limit, what the file
// system answers to that size); empty when it can be made.
std::string CreationProblem(const std::filesystem::path& path, uint64_t bytes);

}  // namespace zambios
