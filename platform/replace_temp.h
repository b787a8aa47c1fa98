// The host side of replacing a file in one step, shared by the DOS services and the driver's state
// files: which file the rename goes over, and the temporary file beside it that takes the new
// contents first.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace pc {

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

}  // namespace pc
