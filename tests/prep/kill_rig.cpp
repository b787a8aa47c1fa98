#include "tests/prep/kill_rig.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace preptest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kTextWait = std::chrono::seconds(20);  // the sanitizer build starts slowly
constexpr auto kQuiet = std::chrono::milliseconds(500);
constexpr auto kKillWait = std::chrono::seconds(30);

// The characters a terminal shows, its escape sequences left out: a window's words drawn at once
// come out whole.
class PlainText {
 public:
  void Add(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) Take(bytes[i]);
  }
  const std::string& text() const { return text_; }

 private:
  void Take(char c) {
    switch (state_) {
      case State::kText:
        if (c == '\x1b') {
          state_ = State::kEscape;
        } else {
          text_ += c;
        }
        return;
      case State::kEscape:
        state_ = c == '['               ? State::kCsi
                 : c == ']'             ? State::kOsc
                 : c == '(' || c == ')' ? State::kCharset
                                        : State::kText;
        return;
      case State::kCsi:
        if (c >= 0x40 && c <= 0x7E) state_ = State::kText;
        return;
      case State::kOsc:
        if (c == '\a' || c == '\x1b') state_ = State::kText;
        return;
      case State::kCharset:
        state_ = State::kText;
        return;
    }
  }
  enum class State : uint8_t { kText, kEscape, kCsi, kOsc, kCharset };
  State state_ = State::kText;
  std::string text_;
};

// The lines of the driver log so far, read on from where the last count stopped.
class LogLines {
 public:
  explicit LogLines(fs::path path) : path_(std::move(path)) {}
  size_t Count() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return lines_;
    char buffer[65536];
    for (ssize_t got; (got = ::pread(fd, buffer, sizeof buffer, offset_)) > 0;) {
      offset_ += got;
      for (ssize_t i = 0; i < got; ++i) lines_ += buffer[i] == '\n';
    }
    ::close(fd);
    return lines_;
  }

 private:
  fs::path path_;
  off_t offset_ = 0;
  size_t lines_ = 0;
};

// Watches the log from a thread of its own, so that the keys and the terminal's output go on
// meanwhile: notes when each line was written and kills the program at its point. The program
// is reaped only after the watch has ended, so the kill cannot reach another process.
class LogWatch {
 public:
  LogWatch(const fs::path& log, pid_t program, std::optional<KillPoint> point)
      : log_(log), program_(program), point_(point), thread_([this] { Watch(); }) {}
  ~LogWatch() { Stop(); }
  void OperationStarts(size_t lines_then) {
    lines_then_ = lines_then;
    started_at_ = Clock::now();
    started_ = true;
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool killed() const { return killed_; }
  // After Stop(): the moments from the operation's start when the line counts were first seen.
  const std::vector<std::chrono::microseconds>& seen_at() const { return seen_at_; }

 private:
  void Watch() {
    const auto until = Clock::now() + kKillWait;
    while (!stop_ && Clock::now() < until) {
      const size_t lines = log_.Count();
      if (started_) {
        while (lines_then_ + seen_at_.size() < lines) {
          seen_at_.push_back(
              std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_at_));
        }
        if (point_ && lines >= point_->log_lines) {
          std::this_thread::sleep_for(point_->delay);
          ::kill(program_, SIGKILL);
          killed_ = true;
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }
  LogLines log_;
  pid_t program_;
  std::optional<KillPoint> point_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> killed_{false};
  size_t lines_then_ = 0;  // written before started_ is set
  Clock::time_point started_at_{};
  std::vector<std::chrono::microseconds> seen_at_;
  std::thread thread_;
};

std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A log line of a call that writes to the drive: FORMAT UNIT, REASSIGN BLOCKS, MODE SELECT,
// WRITE(6), WRITE(10) through the pass-through, the driver's format or block write.
bool WritesTheDrive(const std::string& line) {
  for (const char* cdb : {"cdb 04 ", "cdb 07 ", "cdb 15 ", "cdb 0A ", "cdb 2A "}) {
    if (line.starts_with("FFh ") && line.find(cdb) != std::string::npos) return true;
  }
  return line.starts_with("07h ") || line.starts_with("03h ");
}

// ZAMPREP on its own pseudo-terminal. The process is reaped only by Reap(), so a kill sent
// before that always reaches it.
class PtyProgram {
 public:
  explicit PtyProgram(const fs::path& machine_file) {
    const char* bin = std::getenv("ZAM_BIN");
    const std::string program = std::string(bin != nullptr ? bin : ".") + "/zamprep";
    const fs::path folder = machine_file.parent_path();
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      ::setenv("ZAM_CONFIG", machine_file.c_str(), 1);
      ::setenv("ZAM_HOME", (folder / "home").c_str(), 1);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LANG", "C.UTF-8", 1);
      if (::chdir(folder.c_str()) != 0) ::_exit(100);
      ::execl(program.c_str(), "zamprep", static_cast<char*>(nullptr));
      ::_exit(101);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Reap();
    }
    if (master_ >= 0) ::close(master_);
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool ended() const { return ended_; }

  // Reads what the program writes until `text` appears after the last text found (true), the
  // program ends or the limit passes.
  bool WaitFor(const std::string& text, Clock::duration limit) {
    const auto until = Clock::now() + limit;
    for (;;) {
      const size_t at = screen_.text().find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (ended_ || Clock::now() >= until) return false;
      ReadSome(20);
    }
  }
  // Reads (keeping the terminal from filling up) until the program ends or the limit passes.
  bool Drain(Clock::duration limit) {
    const auto until = Clock::now() + limit;
    while (!ended_ && Clock::now() < until) ReadSome(20);
    return ended_;
  }
  void ReadSome(int wait_ms) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, wait_ms) <= 0) return;
    char bytes[8192];
    const ssize_t got = ::read(master_, bytes, sizeof bytes);
    if (got > 0) {
      screen_.Add(bytes, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      ended_ = true;  // EIO: no one holds the terminal any more
    }
  }
  void Type(const std::string& keys) {
    if (::write(master_, keys.data(), keys.size()) < 0) ended_ = true;
  }
  // The program's wait status.
  int Reap() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) status_ = status;
    pid_ = -1;
    return status_;
  }
  std::string Tail() const {
    const std::string& t = screen_.text();
    return t.substr(t.size() > 1500 ? t.size() - 1500 : 0);
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  int status_ = 0;
  PlainText screen_;
  size_t seen_ = 0;
};

fs::path LogOf(const fs::path& machine_file) { return machine_file.parent_path() / "driver.log"; }

}  // namespace

Calibration Calibrate(const fs::path& machine_file, const std::vector<KeyStep>& steps) {
  Calibration c;
  PtyProgram program(machine_file);
  if (!program.started()) {
    c.failure = "no pseudo-terminal";
    return c;
  }
  LogWatch watch(LogOf(machine_file), program.pid(), std::nullopt);
  LogLines log(LogOf(machine_file));
  for (const KeyStep& step : steps) {
    if (!program.WaitFor(step.wait_for, kTextWait)) {
      c.failure =
          "'" + step.wait_for + "' did not appear; the screen's last text:\n" + program.Tail();
      return c;
    }
    if (step.starts_operation) {
      c.start_lines = log.Count();
      watch.OperationStarts(c.start_lines);
    }
    program.Type(step.keys);
  }
  // The operation ends where the log comes to rest.
  size_t lines = log.Count();
  auto last_change = Clock::now();
  while (Clock::now() - last_change < kQuiet && !program.ended()) {
    program.ReadSome(10);
    if (const size_t now = log.Count(); now != lines) {
      lines = now;
      last_change = Clock::now();
    }
  }
  watch.Stop();
  c.end_lines = lines;
  c.lines = ReadLines(LogOf(machine_file));
  c.seen_at = watch.seen_at();
  c.duration = c.seen_at.empty() ? std::chrono::microseconds(0) : c.seen_at.back();
  c.reached = !program.ended() && c.lines.size() >= c.end_lines;
  if (!c.reached) c.failure = "the program ended by itself:\n" + program.Tail();
  return c;
}

std::optional<KillPoint> InsideAWrite(const Calibration& c, double draw, double moment) {
  std::vector<size_t> writes;
  for (size_t i = c.start_lines; i < c.end_lines && i < c.lines.size(); ++i) {
    if (WritesTheDrive(c.lines[i]) && i - c.start_lines < c.seen_at.size()) writes.push_back(i);
  }
  if (writes.empty()) return std::nullopt;
  const size_t line =
      writes[std::min(writes.size() - 1, static_cast<size_t>(draw * writes.size()))];
  // The command ran from the line before it on (from the keys, for the operation's first).
  const size_t at = line - c.start_lines;
  const auto from = at == 0 ? std::chrono::microseconds(0) : c.seen_at[at - 1];
  const auto length = c.seen_at[at] - from;
  KillPoint p;
  p.log_lines = line;
  p.delay = std::chrono::microseconds(static_cast<int64_t>(moment * length.count()));
  return p;
}

KillOutcome RunAndKill(const fs::path& machine_file, const std::vector<KeyStep>& steps,
                       KillPoint point) {
  KillOutcome outcome;
  PtyProgram program(machine_file);
  if (!program.started()) {
    outcome.failure = "no pseudo-terminal";
    return outcome;
  }
  LogWatch watch(LogOf(machine_file), program.pid(), point);
  LogLines log(LogOf(machine_file));
  for (const KeyStep& step : steps) {
    if (!program.WaitFor(step.wait_for, kTextWait)) {
      if (!program.ended()) {
        outcome.failure =
            "'" + step.wait_for + "' did not appear; the screen's last text:\n" + program.Tail();
      }
      break;
    }
    const size_t lines = log.Count();
    program.Type(step.keys);
    if (step.starts_operation) watch.OperationStarts(lines);
  }
  program.Drain(kKillWait);
  watch.Stop();
  if (!watch.killed() && outcome.failure.empty())
    outcome.failure = "the kill point was never reached";
  const int status = program.Reap();
  outcome.killed = watch.killed() && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (watch.killed() && !outcome.killed && outcome.failure.empty()) {
    outcome.failure = "the program had ended by itself (status " + std::to_string(status) + ")";
  }
  return outcome;
}

int KillRounds(int usual) {
  const char* rounds = std::getenv("ZAM_KILL_ROUNDS");
  return rounds != nullptr && std::atoi(rounds) > 0 ? std::atoi(rounds) : usual;
}

uint32_t KillSeed() {
  const char* seed = std::getenv("ZAM_KILL_SEED");
  if (seed != nullptr) return static_cast<uint32_t>(std::strtoul(seed, nullptr, 10));
  return static_cast<uint32_t>(Clock::now().time_since_epoch().count());
}

}  // namespace preptest
