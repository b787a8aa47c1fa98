#include "zambios/image_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/host_files.h"

namespace zambios {

OpenOutcome ImageFile::Open(const std::filesystem::path& path, uint64_t create_bytes) {
  Close();
  path_ = path;
  error_.clear();
  // An image without its owner's write permission is opened read-only, also by a process running
  // as root (which open() would let write it), as DOS files of that mode are read-only: the unit
  // is then write-protected. Only a regular file is opened, and nothing is waited on: a named pipe
  // put where an image goes is refused at once.
  struct stat mode {};
  read_only_ = ::stat(path.c_str(), &mode) == 0 && (mode.st_mode & S_IWUSR) == 0;
  pc::HostRead why = pc::HostRead::kFailed;
  int fd = pc::OpenRegularFile(path, read_only_ ? O_RDONLY : O_RDWR, &why);
  if (fd < 0 && why == pc::HostRead::kFailed && !read_only_ &&
      (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = pc::OpenRegularFile(path, O_RDONLY, &why);
    read_only_ = true;
  }
  if (fd < 0 && why == pc::HostRead::kMissing && create_bytes > 0) {
    if (!CreateSparseFile(path, create_bytes, &error_)) return OpenOutcome::kFailed;
    fd = pc::OpenRegularFile(path, O_RDWR, &why);
  }
  if (fd < 0) {
    if (why == pc::HostRead::kMissing) return OpenOutcome::kMissing;
    error_ = why == pc::HostRead::kFailed ? std::strerror(errno) : "not a regular file";
    return OpenOutcome::kFailed;
  }
  struct stat st {};
  ::fstat(fd, &st);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    error_ = busy ? "in use by another program" : std::strerror(errno);
    ::close(fd);
    return busy ? OpenOutcome::kInUse : OpenOutcome::kFailed;
  }
  device_ = st.st_dev;
  inode_ = st.st_ino;
  fd_ = fd;
  return OpenOutcome::kOpened;
}

void ImageFile::Close() {
  if (fd_ < 0) return;
  if (!read_only_) ::fsync(fd_);
  ::close(fd_);  // also releases the lock
  fd_ = -1;
}

bool ImageFile::ReadAt(uint64_t offset, void* data, size_t bytes) {
  return ReadSome(offset, data, bytes) == static_cast<ssize_t>(bytes);
}

ssize_t ImageFile::ReadSome(uint64_t offset, void* data, size_t bytes) {
  auto* p = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::pread(fd_, p + done, bytes - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

bool ImageFile::WriteAt(uint64_t offset, const void* data, size_t bytes) {
  if (read_only_) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::pwrite(fd_, p + done, bytes - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

uint64_t ImageFile::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool ImageFile::Truncate(uint64_t bytes) {
  return !read_only_ && ::ftruncate(fd_, static_cast<off_t>(bytes)) == 0;
}

bool ImageFile::Sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool ImageFile::Clear() {
  if (read_only_) return false;
  const uint64_t size = Size();
  if (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) ==
      0) {
    return true;
  }
  // No hole punching on this file system: write zeros.
  std::vector<uint8_t> zeros(1 << 20, 0);
  for (uint64_t at = 0; at < size; at += zeros.size()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(zeros.size(), size - at));
    if (!WriteAt(at, zeros.data(), n)) return false;
  }
  return true;
}

bool ImageFile::Replaced() const {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return true;
  return st.st_dev != device_ || st.st_ino != inode_;
}

bool CreateSparseFile(const std::filesystem::path& path, uint64_t bytes, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  const bool ok = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  if (!ok && error) *error = std::strerror(errno);
  ::close(fd);
  if (!ok) ::unlink(path.c_str());
  return ok;
}

std::string CreationProblem(const std::filesystem::path& path, uint64_t bytes) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return {};  // there already
    if (::stat(path.c_str(), &st) == 0) return {};
    return errno == ELOOP ? "it is a symbolic link loop"
                          : "it is a symbolic link that leads to no file";
  }
  if (errno == ELOOP) return "a folder on its path is a symbolic link loop";
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return "no such folder " + folder.string();
  if (bytes > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return "it is too large";
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      bytes > limit.rlim_cur) {
    return std::to_string(bytes) + " bytes are beyond the file size limit of " +
           std::to_string(limit.rlim_cur) + " bytes (ulimit -f)";
  }
  // An unnamed file in the folder, sized as the image would be, shows what the file system allows
  // without a name ever appearing there.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno != EOPNOTSUPP && errno != EISDIR) return std::strerror(errno);
    // No unnamed files on this file system: the folder's permission is all that can be asked.
    return ::access(folder.c_str(), W_OK) == 0 ? std::string() : std::strerror(errno);
  }
  const bool sized = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  const int error = errno;
  ::close(fd);
  if (!sized) return std::to_string(bytes) + " bytes: " + std::strerror(error);
  return {};
}

}  // namespace zambios
