// Several units at once: one child process per unit, each this program with that one --unit,
// whose emulated PC opens and locks only that unit's image, so the scans neither wait for nor
// lock out each other. The children's messages are passed on as they come, their progress makes
// one bar, and their summary lines are printed in the order the units were given.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "prep/batch_scan.h"
#include "prep/scan_cli.h"
#include "prep/scan_progress_bar.h"
#include "prep/scan_report.h"
#include "prep/stop_signals.h"

extern char** environ;

namespace prep {
namespace {

struct Child {
  drive::UnitAddress address = 0;
  pid_t pid = -1;
  int out = -1;  // its stdout: progress records and the summary
  int err = -1;  // its stderr: messages
  std::string out_text, err_text;
  std::vector<std::string> summary;
  int64_t done = 0, total = 0;
  uint16_t block_size = 512;
  int status = kScanFailed;
  bool reported = false;  // a progress record came
};

std::vector<std::string> ChildArguments(const ScanCommandLine& o, const boot::CommandLine& line,
                                        drive::UnitAddress address) {
  std::vector<std::string> args = {line.argv0, "--scan", std::string(ScanKindName(o.kind)),
                                   "--unit", UnitName(address)};
  if (o.partition != 0) {
    args.push_back("--partition");
    args.push_back(std::to_string(o.partition));
  }
  for (const auto& [option, name] : {std::pair{"--listing", &o.listing},
                                     std::pair{"--json", &o.json}, std::pair{"--map", &o.map}}) {
    if (name->empty()) continue;
    args.push_back(option);
    args.push_back(NameForUnit(*name, address));
  }
  if (o.remap) args.push_back("--remap");
  if (o.yes) args.push_back("--yes");
  return args;
}

// The environment of the children: ours, with the machine file named (so that none of them
// makes the demo machine again) and the mark that a parent reads their progress.
std::vector<std::string> ChildEnvironment(const std::filesystem::path& machine_file) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (entry.starts_with("ZAM_CONFIG=") ||
        entry.starts_with(std::string(kScanChildVariable) + "=")) {
      continue;
    }
    env.emplace_back(entry);
  }
  std::error_code ec;
  env.push_back("ZAM_CONFIG=" + std::filesystem::absolute(machine_file, ec).string());
  env.push_back(std::string(kScanChildVariable) + "=1");
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (std::string& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

bool Spawn(Child& c, std::vector<std::string> args, std::vector<std::string> env,
           std::string* why) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    *why = std::strerror(errno);
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  const int failed =
      ::posix_spawn(&c.pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (failed != 0) {
    *why = std::strerror(failed);
    ::close(out[0]);
    ::close(err[0]);
    c.pid = -1;
    return false;
  }
  c.out = out[0];
  c.err = err[0];
  return true;
}

// Takes the whole lines out of text.
std::vector<std::string> Lines(std::string& text, bool all) {
  std::vector<std::string> lines;
  size_t at = 0, nl = 0;
  while ((nl = text.find('\n', at)) != std::string::npos) {
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  text.erase(0, at);
  if (all && !text.empty()) {
    lines.push_back(text);
    text.clear();
  }
  return lines;
}

void TakeRecord(Child& c, const std::string& line) {
  std::istringstream in(line.substr(9));
  long long done = 0, total = 0;
  unsigned block_size = 0;
  if (in >> done >> total >> block_size) {
    c.done = done;
    c.total = total;
    c.block_size = static_cast<uint16_t>(block_size);
    c.reported = true;
  }
}

// Reads what came on one of a child's pipes; closes it at its end.
void Drain(Child& c, int& fd, bool is_out, TerminalLine& bar) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof(buffer));
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  const bool ended = n <= 0;
  std::string& text = is_out ? c.out_text : c.err_text;
  if (n > 0) text.append(buffer, static_cast<size_t>(n));
  for (const std::string& line : Lines(text, ended)) {
    if (is_out) {
      if (line.starts_with("progress ")) {
        TakeRecord(c, line);
      } else {
        c.summary.push_back(line);
      }
    } else {
      bar.Clear();
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
  if (ended) {
    ::close(fd);
    fd = -1;
  }
}

void ShowBar(const std::vector<Child>& children, TerminalLine& bar, ProgressRate& rate,
             bool& rate_started) {
  int64_t done = 0, total = 0, bytes_per_block_sum = 0;
  int running = 0, reporting = 0;
  for (const Child& c : children) {
    if (c.out >= 0 || c.err >= 0) ++running;
    if (!c.reported) continue;
    ++reporting;
    done += c.done;
    total += c.total;
    bytes_per_block_sum += c.block_size;
  }
  if (reporting == 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (!rate_started) {
    rate.Start(0, now);
    rate_started = true;
  }
  const auto block_size = static_cast<uint16_t>(bytes_per_block_sum / reporting);
  const std::string prefix =
      std::to_string(running) + " of " + std::to_string(children.size()) + " units running  ";
  bar.Show(ProgressLine(prefix, rate.Figures(done, total, block_size, now), bar.Columns()));
}

int StatusOf(int wait_status, std::string* why) {
  if (WIFEXITED(wait_status)) {
    const int code = WEXITSTATUS(wait_status);
    if (code == kScanClean || code == kScanFoundBadBlocks) return code;
    *why = "ended with exit status " + std::to_string(code);
    return kScanFailed;
  }
  if (WIFSIGNALED(wait_status)) {
    *why = "ended by signal " + std::to_string(WTERMSIG(wait_status));
  }
  return kScanFailed;
}

}  // namespace

int ScanUnitsInParallel(const ScanCommandLine& o, const boot::CommandLine& line,
                        const std::filesystem::path& machine_file) {
  CatchStopSignals();
  const bool show_bar = ::isatty(STDERR_FILENO) == 1;
  TerminalLine bar(stderr);
  std::vector<Child> children(o.units.size());
  const std::vector<std::string> env = ChildEnvironment(machine_file);
  for (size_t i = 0; i < o.units.size(); ++i) {
    Child& c = children[i];
    c.address = o.units[i];
    std::string why;
    if (!Spawn(c, ChildArguments(o, line, c.address), env, &why)) {
      c.summary.push_back(UnitName(c.address) + ": error: cannot start its process: " + why);
    }
  }

  ProgressRate rate;
  bool rate_started = false;
  bool forwarded = false;
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<std::pair<size_t, bool>> owners;  // child, is_out
    for (size_t i = 0; i < children.size(); ++i) {
      for (const bool is_out : {true, false}) {
        const int fd = is_out ? children[i].out : children[i].err;
        if (fd < 0) continue;
        fds.push_back({fd, POLLIN, 0});
        owners.emplace_back(i, is_out);
      }
    }
    if (fds.empty()) break;
    // Ctrl-C from the terminal reaches the children themselves; a signal sent by a process (to
    // this one alone, or to the whole group) is passed on, so that each child stops as it
    // would by itself (a child takes the repeat from its parent as the same request).
    if (StopSignalled() && !forwarded && StopSentByProcess()) {
      for (const Child& c : children) {
        if (c.pid > 0) ::kill(c.pid, StopSignal());
      }
      forwarded = true;
    }
    const int ready = ::poll(fds.data(), fds.size(), 200);
    if (ready < 0 && errno != EINTR) break;
    for (size_t k = 0; ready > 0 && k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      Child& c = children[owners[k].first];
      Drain(c, owners[k].second ? c.out : c.err, owners[k].second, bar);
    }
    if (show_bar) ShowBar(children, bar, rate, rate_started);
  }
  bar.Clear();

  int worst = kScanClean;
  for (Child& c : children) {
    std::string why;
    if (c.pid > 0) {
      int wait_status = 0;
      while (::waitpid(c.pid, &wait_status, 0) < 0 && errno == EINTR) {
      }
      c.status = StatusOf(wait_status, &why);
    }
    if (c.summary.empty()) c.summary.push_back(UnitName(c.address) + ": error: " + why);
    for (const std::string& s : c.summary) std::printf("%s\n", s.c_str());
    worst = std::max(worst, c.status);
  }
  std::fflush(stdout);
  return worst;
}

}  // namespace prep
