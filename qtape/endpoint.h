// Where a resident module is reached: a Unix-domain socket (sequenced packets, one request or
// answer per packet) named after its interrupt, in a per-user runtime folder that only that user
// can open: $XDG_RUNTIME_DIR when it is such a folder, else /tmp/zam-<uid> (made with mode 0700).
// Beside the socket a lock file, held by the live module and holding its process id, tells a live
// module from the stale socket of a dead one.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace qtape {

// Either a value or the message of why there is none.
template <class T>
struct Outcome {
  T value{};
  std::string error;  // empty: success
  bool ok() const { return error.empty(); }
};

struct EndpointPaths {
  std::filesystem::path folder;
  std::filesystem::path socket;
  std::filesystem::path lock;
};

// The runtime folder, made if missing and checked to be a directory (not a link) owned by this
// user with no access for group or others.
Outcome<std::filesystem::path> RuntimeFolder();
Outcome<EndpointPaths> PathsFor(uint8_t vector);

// The listening side, owned by the module's process. Removing it removes the socket.
class Listener {
 public:
  // Refuses when a live module holds the lock; a stale socket is replaced.
  static Outcome<std::unique_ptr<Listener>> Open(uint8_t vector);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int fd() const { return listen_fd_; }
  const EndpointPaths& paths() const { return paths_; }
  // Writes the process id into the lock file (after a fork, the serving process's own).
  void RecordPid();
  // Closes the socket and removes the socket and lock files.
  void Remove();

 private:
  Listener() = default;
  EndpointPaths paths_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
};

// Connects to the module on the vector; the error names the interrupt and the reason.
Outcome<int> Connect(uint8_t vector);

// The process id recorded by the live module on the vector, 0 when none is live.
int LiveModulePid(uint8_t vector);

}  // namespace qtape
