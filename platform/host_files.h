// Host files that the machine reads and replaces itself (the machine file, the driver's state and
// driver files) and that the DOS services replace: small files read whole, never waited on, and
// the pieces of a replacement in one step (which file the rename goes over, and the temporary file
// beside it that takes the new contents first).
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pc {

enum class HostRead : uint8_t {
  kRead,
  kMissing,     // no such file
  kFolder,      // a folder
  kNotRegular,  // a named pipe, a device, a socket
  kTooLong,     // more than the limit
  kFailed,      // any other host error
};

struct SmallFile {
  HostRead outcome = HostRead::kFailed;
  std::string bytes;  // the whole file when read
  int error = 0;      // errno of a failure
};

// Opens a host file with the open() flags given (O_CLOEXEC added) without waiting, since a named
// pipe with no writer would hold open() for good, and keeps it only when it is a regular file; the
// descriptor then blocks as usual. -1 on failure, with *why (kMissing, kFolder, kNotRegular or
// kFailed) and errno.
int OpenRegularFile(const std::filesystem::path& path, int flags, HostRead* why,
                    mode_t create_mode = 0666);

// Reads a whole regular file of at most max_bytes. The file is opened without waiting, so a named
// pipe with no writer is refused at once instead of blocking open() for good.
SmallFile ReadSmallFile(const std::filesystem::path& path, size_t max_bytes);
// What went wrong, as the end of a message after the file's name ("is not a regular file").
std::string SmallFileProblem(const SmallFile& file, size_t max_bytes);

// The file a replacement of path renames over: path itself, or the file its symbolic links lead
// to, so that a link stays a link and its target gets the new contents in the target's own folder.
// Empty (with ec set) when the links cannot be followed (a loop, a component that is no folder).
std::filesystem::path ReplacementTarget(const std::filesystem::path& path, std::error_code& ec);

struct ReplacementTemp {
  int fd = -1;  // open for reading and writing; -1 on failure (errno in error)
  std::filesystem::path path;
  int error = 0;
};

// Creates a new temporary file ".NAME.new<pid>-<n>" beside target with the given mode. Before that
// it removes the temporaries of the same target that processes no longer running left behind (a
// kill during a replacement); those of a running process are never touched.
ReplacementTemp CreateReplacementTemp(const std::filesystem::path& target, mode_t mode);

// Writes a file so that it is replaced in one step: a temporary file beside it (through links, in
// the folder of the file they lead to), written and synced, renamed over the old one, then the
// folder synced. A path that is (or leads to) a named pipe, /dev/null or the program's own
// terminal is written into instead, as it cannot be replaced; other devices, sockets and folders
// are refused. The new file keeps the old one's permissions. false with "PATH: what: why" in
// *error.
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                                       std::string* error);

// Checks, before long work whose result path is to hold, that WriteFileAtomically will take it:
// the same refusals, a file without its owner's write permission (read-only, also for root),
// and a temporary file made and removed beside the target, so that a missing or read-only
// folder, a name too long or a read-only file system is found now. false with "PATH: why".
[[nodiscard]] bool CheckCanReplace(const std::filesystem::path& path, std::string* error);

}  // namespace pc
