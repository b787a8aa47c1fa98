#include "platform/host_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

namespace pc {

namespace fs = std::filesystem;

namespace {

std::string TempPrefix(const fs::path& target) { return "." + target.filename().string() + ".new"; }

// The process id in a temporary's name ("<prefix><pid>-<n>"), or 0 when the name is not one.
pid_t TempOwner(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return 0;
  name.remove_prefix(prefix.size());
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return 0;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + dash, pid);
  if (ec != std::errc() || end != name.data() + dash || pid <= 0) return 0;
  for (const char c : name.substr(dash + 1)) {
    if (c < '0' || c > '9') return 0;
  }
  return pid;
}

// A process we may not signal still exists; only "no such process" says it is gone.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

void RemoveStaleTemps(const fs::path& target) {
  const std::string prefix = TempPrefix(target);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t owner = TempOwner(name, prefix);
    if (owner != 0 && owner != ::getpid() && ProcessGone(owner)) ::unlink(it->path().c_str());
  }
}

}  // namespace

int OpenRegularFile(const fs::path& path, int flags, HostRead* why, mode_t create_mode) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, create_mode);
  if (fd < 0) {
    *why = errno == ENOENT ? HostRead::kMissing : HostRead::kFailed;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = errno;
    *why = S_ISDIR(st.st_mode) ? HostRead::kFolder : HostRead::kNotRegular;
    ::close(fd);
    errno = error;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *why = HostRead::kRead;
  return fd;
}

SmallFile ReadSmallFile(const fs::path& path, size_t max_bytes) {
  SmallFile file;
  const int fd = OpenRegularFile(path, O_RDONLY, &file.outcome);
  if (fd < 0) {
    file.error = errno;
    return file;
  }
  file.outcome = HostRead::kFailed;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    file.error = errno;
  } else if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    file.outcome = HostRead::kTooLong;
  } else {
    // Read to the end, not to the size fstat gave: the file may grow meanwhile, up to the limit.
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        file.error = errno;
        break;
      }
      if (n == 0) {
        file.outcome = HostRead::kRead;
        break;
      }
      file.bytes.append(chunk, static_cast<size_t>(n));
      if (file.bytes.size() > max_bytes) {
        file.outcome = HostRead::kTooLong;
        break;
      }
    }
  }
  ::close(fd);
  if (file.outcome != HostRead::kRead) file.bytes.clear();
  return file;
}

std::string SmallFileProblem(const SmallFile& file, size_t max_bytes) {
  switch (file.outcome) {
    case HostRead::kRead:
      return "was read";
    case HostRead::kMissing:
      return "does not exist";
    case HostRead::kFolder:
      return "is a folder, not a file";
    case HostRead::kNotRegular:
      return "is not a regular file (a named pipe or a device)";
    case HostRead::kTooLong:
      return "is longer than " + std::to_string(max_bytes) + " bytes";
    case HostRead::kFailed:
      break;
  }
  return std::string("cannot be read: ") + std::strerror(file.error);
}

fs::path ReplacementTarget(const fs::path& path, std::error_code& ec) {
  ec.clear();
  // The links are followed one by one: a link that leads to no file yet names the file to make.
  fs::path target = path;
  for (int hops = 0; fs::is_symlink(target, ec); ++hops) {
    if (hops == 40) {
      ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
      return {};
    }
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) return {};
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  if (ec) ec.clear();  // a missing file is no link: it is created under its own name
  return target == path ? path : target.lexically_normal();
}

ReplacementTemp CreateReplacementTemp(const fs::path& target, mode_t mode) {
  RemoveStaleTemps(target);
  ReplacementTemp temp;
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string base = TempPrefix(target) + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp.path = folder / (base + std::to_string(attempt));
    temp.fd = ::open(temp.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (temp.fd >= 0) return temp;
    if (errno != EEXIST) break;
  }
  temp.error = errno;
  temp.path.clear();
  return temp;
}

namespace {

// The terminal the program runs in: /dev/tty, or the one a standard stream is.
bool IsOurTerminal(dev_t device) {
  if (device == makedev(5, 0)) return true;  // /dev/tty: the controlling terminal, whichever it is
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO}) {
    struct stat st {};
    if (::isatty(fd) && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) {
      return true;
    }
  }
  return false;
}

// Writes into a named pipe (a shell's pipe too), the null device or the program's own terminal,
// which cannot be replaced. A pipe that no process reads is an error, not a wait.
bool WriteIntoStream(const fs::path& path, std::string_view contents, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = path.string() + ": " + what;
    return false;
  };
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    struct stat st {};
    if (errno == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
      return fail("no process reads the named pipe");
    }
    return fail(std::string("cannot open: ") + std::strerror(errno));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = std::strerror(errno);
      ::close(fd);
      return fail("cannot write: " + why);
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return true;
}

enum class WriteWay : uint8_t { kReplace, kWriteInto, kRefused };

// Only a regular file (or a name that is no file yet) is replaced: renaming over a device node
// or a pipe would put a file in its place (as root even /dev/null). A pipe, the null device and
// the program's own terminal are written into; any other device, a socket or a folder is
// refused, with "PATH: why" in *error.
WriteWay WayOfWriting(const fs::path& path, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return WriteWay::kReplace;
  const dev_t null_device = makedev(1, 3);
  if (S_ISFIFO(st.st_mode) ||
      (S_ISCHR(st.st_mode) && (st.st_rdev == null_device || IsOurTerminal(st.st_rdev)))) {
    return WriteWay::kWriteInto;
  }
  if (error) {
    *error =
        path.string() + (S_ISDIR(st.st_mode) ? ": is a folder, not a file"
                                             : ": is not a regular file (a device or a socket)");
  }
  return WriteWay::kRefused;
}

}  // namespace

bool CheckCanReplace(const fs::path& path, std::string* error) {
  auto fail = [&](const std::string& what, int number) {
    if (error) {
      *error = path.string() + ": " + what;
      if (number != 0) *error += std::string(": ") + std::strerror(number);
    }
    return false;
  };
  const WriteWay way = WayOfWriting(path, error);
  if (way == WriteWay::kRefused) return false;
  if (way == WriteWay::kWriteInto) return true;
  std::error_code ec;
  const fs::path target = ReplacementTarget(path, ec);
  if (ec) return fail("cannot follow the link", ec.value());
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
    return fail("is read-only (it has no write permission for its owner)", 0);
  }
  const ReplacementTemp temp = CreateReplacementTemp(target, 0600);
  if (temp.fd < 0) return fail("cannot create", temp.error);
  ::close(temp.fd);
  ::unlink(temp.path.c_str());
  return true;
}

bool WriteFileAtomically(const fs::path& path, std::string_view contents, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = path.string() + ": " + what + ": " + std::strerror(errno);
    return false;
  };
  switch (WayOfWriting(path, error)) {
    case WriteWay::kRefused:
      return false;
    case WriteWay::kWriteInto:
      return WriteIntoStream(path, contents, error);
    case WriteWay::kReplace:
      break;
  }
  // Through a symbolic link the file it leads to is replaced, in its own folder.
  std::error_code ec;
  const fs::path target = ReplacementTarget(path, ec);
  if (ec) {
    errno = ec.value();
    return fail("cannot follow the link");
  }
  // The temporary name carries the process id, so two processes never share one, and the
  // temporaries that killed processes left are removed first.
  const ReplacementTemp temp = CreateReplacementTemp(target, 0644);
  if (temp.fd < 0) {
    errno = temp.error;
    return fail("cannot create");
  }
  const int fd = temp.fd;
  // The new file keeps the old one's permissions (a private file stays private).
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  auto abandon = [&](const std::string& what) {
    const int saved = errno;
    ::close(fd);
    ::unlink(temp.path.c_str());
    errno = saved;
    return fail(what);
  };
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon("cannot write");
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return abandon("cannot sync");
  ::close(fd);
  if (::rename(temp.path.c_str(), target.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temp.path.c_str());
    errno = saved;
    return fail("cannot replace");
  }
  const auto folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace pc
