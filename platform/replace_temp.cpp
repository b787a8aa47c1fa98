#include "platform/replace_temp.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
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
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t owner = TempOwner(name, prefix);
    if (owner != 0 && owner != ::getpid() && ProcessGone(owner)) ::unlink(it->path().c_str());
  }
}

}  // namespace

fs::path ReplacementTarget(const fs::path& path, std::error_code& ec) {
  ec.clear();
  if (!fs::is_symlink(path, ec)) {
    if (ec) ec.clear();  // a missing file is no link: it is created under its own name
    return path;
  }
  fs::path target = fs::weakly_canonical(path, ec);
  if (ec) return {};
  return target;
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

}  // namespace pc
