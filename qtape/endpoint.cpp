/*
 * Gives a module and its hosts a common meeting point derived from the interrupt number.
 * Listener::Open and Connect both go through PathsFor, so they arrive at the same socket without
 * exchanging anything. Ownership rests on an flock on the lock file, not on the file's existence:
 * the kernel drops the lock when its holder dies, while the files may stay behind. The lock must
 * therefore be won before the socket's name is touched.
 */
#include "qtape/endpoint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qtape {

namespace {

std::string VectorName(uint8_t vector) {
  char name[8];
  std::snprintf(name, sizeof name, "%02Xh", vector);
  return name;
}

// A folder fit for the endpoint: a real directory of this user, closed to everyone else.
std::string CheckPrivateFolder(const std::filesystem::path& folder) {
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link fails the directory test even when it
  // points to a good folder.
  if (lstat(folder.c_str(), &st) != 0) {
    return "cannot use " + folder.string() + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return folder.string() + " is not a directory";
  if (st.st_uid != getuid()) return folder.string() + " belongs to another user";
  // The mask covers the group's and others' bits: 0700 passes, while 0750 leaves 050 and is
  // refused.
  if ((st.st_mode & 077) != 0) return folder.string() + " is open to other users";
  return {};
}

bool FillAddress(const std::filesystem::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  // A path of exactly the array's size is refused too, because the copy below includes the
  // terminating zero.
  if (s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

}  // namespace

// An XDG folder that is unset, relative or unfit is passed over silently; an error returned here
// always concerns the fallback folder.
Outcome<std::filesystem::path> RuntimeFolder() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/') {
    if (CheckPrivateFolder(xdg).empty()) return {std::filesystem::path(xdg), {}};
  }
  const std::filesystem::path folder = "/tmp/zam-" + std::to_string(getuid());
  // An existing folder is accepted at this point because a previous run may have made it, so the
  // check below has to decide whether it is really ours.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return {{}, "cannot make " + folder.string() + ": " + std::strerror(errno)};
  }
  if (std::string problem = CheckPrivateFolder(folder); !problem.empty()) {
    return {{}, problem};
  }
  return {folder, {}};
}

Outcome<EndpointPaths> PathsFor(uint8_t vector) {
  Outcome<std::filesystem::path> folder = RuntimeFolder();
  if (!folder.ok()) return {{}, folder.error};
  EndpointPaths paths;
  paths.folder = folder.value;
  const std::string stem = "qtape-int" + VectorName(vector);
  paths.socket = folder.value / (stem + ".sock");
  paths.lock = folder.value / (stem + ".lock");
  sockaddr_un addr{};
  // The address is built just to test the length here, which is why Open and Connect can ignore
  // FillAddress's result later.
  if (!FillAddress(paths.socket, addr)) {
    return {{}, "the socket path " + paths.socket.string() + " is too long"};
  }
  return {paths, {}};
}

Outcome<std::unique_ptr<Listener>> Listener::Open(uint8_t vector) {
  Outcome<EndpointPaths> paths = PathsFor(vector);
  if (!paths.ok()) return {nullptr, paths.error};
  // The constructor is private, so make_unique cannot be used. From here on each early return
  // destroys the listener, and its destructor releases whatever was acquired so far.
  std::unique_ptr<Listener> l(new Listener());
  l->paths_ = paths.value;
  const std::string interrupt = "interrupt " + VectorName(vector);

  // Opened without truncation: if another module holds the lock, its recorded process id must
  // survive this attempt.
  l->lock_fd_ = open(l->paths_.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (l->lock_fd_ < 0) {
    return {nullptr, "cannot open " + l->paths_.lock.string() + ": " + std::strerror(errno)};
  }
  // LOCK_NB turns a held lock into an immediate EWOULDBLOCK instead of a wait. A flock belongs to
  // the open file, so a forked child inherits it, and it lasts until the last copy of the
  // descriptor is closed or it is unlocked explicitly.
  if (flock(l->lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return {nullptr, "a resident module already serves " + interrupt + "; not installed"};
    }
    return {nullptr, "cannot lock " + l->paths_.lock.string() + ": " + std::strerror(errno)};
  }
  // The lock is ours, so whatever socket lies there was left by a module that died.
  if (unlink(l->paths_.socket.c_str()) != 0 && errno != ENOENT) {
    return {nullptr, "cannot replace " + l->paths_.socket.string() + ": " + std::strerror(errno)};
  }
  l->listen_fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (l->listen_fd_ < 0) return {nullptr, std::string("socket: ") + std::strerror(errno)};
  sockaddr_un addr{};
  FillAddress(l->paths_.socket, addr);
  if (bind(l->listen_fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(l->listen_fd_, 16) != 0) {
    return {nullptr, "cannot listen on " + l->paths_.socket.string() + ": " + std::strerror(errno)};
  }
  l->RecordPid();
  return {std::move(l), {}};
}

void Listener::RecordPid() {
  if (lock_fd_ < 0) return;
  const std::string pid = std::to_string(getpid()) + "\n";
  // Emptying the file first keeps a shorter id from leaving digits of a longer one behind it.
  if (ftruncate(lock_fd_, 0) == 0) {
    // Only informative (tests and users read it); a failed write changes nothing else.
    [[maybe_unused]] ssize_t n = pwrite(lock_fd_, pid.data(), pid.size(), 0);
  }
}

void Listener::Remove() {
  // The socket's name goes while the lock is still held, so it cannot yet belong to a successor.
  // Setting the descriptors to -1 makes a second call, or the destructor afterwards, do nothing.
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    unlink(paths_.socket.c_str());
  }
  if (lock_fd_ >= 0) {
    unlink(paths_.lock.c_str());
    close(lock_fd_);
    lock_fd_ = -1;
  }
}

// Open creates the socket after winning the lock, so a valid listen_fd_ proves ownership of both
// files.
Listener::~Listener() {
  // A listener that never got its lock must not remove another module's files.
  if (listen_fd_ >= 0) {
    Remove();
  } else if (lock_fd_ >= 0) {
    close(lock_fd_);
  }
}

Outcome<int> Connect(uint8_t vector) {
  Outcome<EndpointPaths> paths = PathsFor(vector);
  if (!paths.ok()) return {-1, paths.error};
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return {-1, std::string("socket: ") + std::strerror(errno)};
  sockaddr_un addr{};
  FillAddress(paths.value.socket, addr);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    // Saved because close may overwrite errno.
    const int e = errno;
    close(fd);
    const std::string where = "no module on interrupt " + VectorName(vector);
    // ENOENT means no socket file exists; ECONNREFUSED means one exists but nobody listens on it,
    // as after a crash.
    if (e == ENOENT || e == ECONNREFUSED) return {-1, where + " (start it with qtape)"};
    return {-1, where + ": " + std::strerror(e)};
  }
  return {fd, {}};
}

int LiveModulePid(uint8_t vector) {
  Outcome<EndpointPaths> paths = PathsFor(vector);
  if (!paths.ok()) return 0;
  const int fd = open(paths.value.lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  int pid = 0;
  // The module's exclusive lock makes this shared request fail, and that failure is the sign of
  // life. If the lock is granted, any id in the file is stale and 0 is returned.
  if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    // Zeroed and read one byte short, so atoi finds a terminated string; a file still empty leaves
    // the id at 0.
    char text[32] = {};
    if (pread(fd, text, sizeof text - 1, 0) > 0) pid = std::atoi(text);
  } else {
    flock(fd, LOCK_UN);
  }
  close(fd);
  return pid;
}

}  // namespace qtape
