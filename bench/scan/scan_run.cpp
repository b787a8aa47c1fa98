#include "bench/scan/scan_run.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "boot/boot.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/program.h"
#include "platform/terminal.h"
#include "prep/prep.h"
#include "scsi/bytes.h"
#include "scsi/commands.h"
#include "zambios/driver_request.h"

extern char** environ;

namespace scanbench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kDriverVector = 0x11;

// Thrown at the key wait after the last scan: the measurement is over.
struct ScanOver {};

// Passes everything to the front end it wraps and types the keys, one at a time, each when the
// program waits for a key with nothing left to read (as a person types): into the
// pseudo-terminal of a terminal front end, with a pause between keys, or straight into the
// machine for the headless one. The run ends at the key wait after the last scan.
class TypingFrontEnd : public pc::ForwardingFrontEnd {
 public:
  TypingFrontEnd(pc::FrontEnd& inner, int key_fd, std::string keys, int scans)
      : ForwardingFrontEnd(inner), key_fd_(key_fd), keys_(std::move(keys)), scans_(scans) {}

  pc::InputStatus Read(const pc::InputRequest& request,
                       std::vector<pc::InputEvent>& events) override {
    if (request.wait && finished == scans_) throw ScanOver{};
    if (request.wait && request.keyboard_empty && next_ < keys_.size()) {
      if (key_fd_ < 0) {
        events.push_back(pc::InputEvent::Key(*pc::keys::ForChar(keys_[next_++])));
        return pc::InputStatus::kReady;
      }
      const auto now = Clock::now();
      if (now - typed_ > std::chrono::milliseconds(kKeyGapMs)) {
        if (write(key_fd_, &keys_[next_], 1) == 1) ++next_;
        typed_ = now;
      }
    }
    return ForwardingFrontEnd::Read(request, events);
  }

  int finished = 0;  // scans run to their end

 private:
  // Keys reach a terminal no faster than a quick typist's, so each is read on its own.
  static constexpr int kKeyGapMs = 20;

  int key_fd_ = -1;  // the pseudo-terminal's side that a person types into; -1: headless
  std::string keys_;
  size_t next_ = 0;
  int scans_ = 1;
  Clock::time_point typed_;
};

// The machine's real clock, except that its pauses (the about box's, the alarm's) take no time:
// they lie outside the scans' times, and waiting them out would only lengthen the benchmark.
// Everything a scan reads of the clock is the real clock's. The first pause after a scan's
// start is its alarm: paused() tells.
class PauselessClock : public pc::Clock {
 public:
  uint64_t NowMs() const override { return real_->NowMs(); }
  bool Reached(uint64_t ms) const override { return real_->Reached(ms); }
  pc::DosTime Time() const override { return real_->Time(); }
  pc::DosDate Date() const override { return real_->Date(); }
  void Sleep(uint32_t) override {
    if (paused) paused();
  }
  bool is_virtual() const override { return false; }

  std::function<void()> paused;

 private:
  std::unique_ptr<pc::Clock> real_ = pc::MakeRealClock();
};

// Times the scans: from a scan's first command (its group at block 0, seen by a watch on the
// driver's vector) to the first pause after it (the alarm at its end). While a scan runs, the
// program calls the driver and its front end itself, as it does outside the benchmark (a
// watch or a wrapper would add to every group's cost); both come back when it has ended.
class ScanTimer {
 public:
  ScanTimer(pc::Pc& machine, PauselessClock& clock, uint8_t opcode, TypingFrontEnd& typing,
            pc::FrontEnd& inner)
      : machine_(machine),
        driver_(machine.interrupts().Get(kDriverVector)),
        opcode_(opcode),
        typing_(typing),
        inner_(inner) {
    clock.paused = [this] { Paused(); };
    Watch();
  }

  double seconds = 0;  // of the scans that ended, summed

 private:
  void Watch() {
    machine_.interrupts().Set(kDriverVector, [this](pc::Registers& r) { DriverCall(r); });
  }
  void DriverCall(pc::Registers& r) {
    if (r.ah() == zambios::fn::kPassThrough && r.ds_di != nullptr) {
      const auto* cdb = static_cast<const uint8_t*>(r.ds_di);
      if (cdb[0] == opcode_ && scsi::GetBe32(cdb + 2) == 0) {
        scanning_ = true;
        machine_.set_front_end(&inner_);
        // Ends the closure that called; only members follow.
        machine_.interrupts().Set(kDriverVector, driver_);
        start_ = Clock::now();
      }
    }
    driver_(r);
  }
  void Paused() {
    if (!scanning_) return;
    seconds += std::chrono::duration<double>(Clock::now() - start_).count();
    scanning_ = false;
    ++typing_.finished;
    machine_.set_front_end(&typing_);
    Watch();
  }

  pc::Pc& machine_;
  const pc::InterruptHandler driver_;
  const uint8_t opcode_;
  TypingFrontEnd& typing_;
  pc::FrontEnd& inner_;
  bool scanning_ = false;
  Clock::time_point start_;
};

uint8_t FirstOpcode(Kind kind) {
  switch (kind) {
    case Kind::kVerify:
      return scsi::op::kVerify10;
    case Kind::kSurface:
      return scsi::op::kRead10;
    case Kind::kComp:
      return scsi::op::kWrite10;
  }
  return 0;
}

// The keys from the about box to the first scan: drive 1, Scan Options, the scan's item, scan
// only, no listing (and for the write-and-compare scan the word SCAN); then for each further
// scan a key for "press key" at the end of the last one, and the item and its answers again.
std::string KeyText(Kind kind, int scans) {
  std::string item(1, kind == Kind::kVerify ? '3' : kind == Kind::kSurface ? '1' : '2');
  item += "11";
  if (kind == Kind::kComp) item += "SCAN\r";
  std::string keys = "\r12" + item;
  for (int n = 1; n < scans; ++n) keys += " " + item;
  return keys;
}

double Run(const std::filesystem::path& folder, Kind kind, pc::FrontEnd& inner, int key_fd,
           int scans) {
  TypingFrontEnd typing(inner, key_fd, KeyText(kind, scans), scans);
  auto clock = std::make_unique<PauselessClock>();
  PauselessClock& pauseless = *clock;
  boot::BootOptions options;
  options.program_name = "ZAMPREP.EXE";
  options.program_folder = ZAM_BIN_DIR;
  options.config = folder / "zam.ini";
  options.front_end = &typing;
  options.cwd = folder;
  options.clock = std::move(clock);
  std::unique_ptr<pc::Pc> machine = boot::Boot(std::move(options));
  ScanTimer timer(*machine, pauseless, FirstOpcode(kind), typing, inner);
  try {
    pc::RunProgram(*machine, [](pc::Pc& m) { prep::Run(m); });
  } catch (const ScanOver&) {
  } catch (const pc::ScriptExhausted&) {
  }
  pauseless.paused = nullptr;
  machine->Shutdown();
  return typing.finished == scans ? timer.seconds : -1;
}

}  // namespace

double ProgramScans(const std::filesystem::path& folder, Kind kind, Front front, int scans) {
  if (front == Front::kHeadless) {
    pc::HeadlessFrontEnd headless;
    headless.idle_poll_limit = UINT64_MAX;  // the scan only polls
    return Run(folder, kind, headless, -1, scans);
  }
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
  // Whatever the terminal shows is read and dropped, as a terminal emulator would take it.
  std::thread drain([master] {
    char bytes[65536];
    while (read(master, bytes, sizeof bytes) > 0) {
    }
  });
  double seconds = -1;
  {
    pc::TerminalOptions options;
    options.bell = false;
    options.input_fd = slave;
    options.output_fd = slave;
    options.term_type = "xterm-256color";
    const std::unique_ptr<pc::TerminalFrontEnd> terminal = pc::TerminalFrontEnd::Open(options);
    seconds = Run(folder, kind, *terminal, master, scans);
    terminal->Shutdown();
  }
  close(slave);
  drain.join();
  close(master);
  return seconds;
}

double TimeProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool CommandOutput(const std::string& command, std::string& out) {
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return false;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  return ::pclose(p) == 0;
}

double DdSeconds(const std::string& arguments) {
  std::string out;
  if (!CommandOutput("dd " + arguments, out)) return -1;
  const size_t unit = out.rfind(" s, ");
  if (unit == std::string::npos) return -1;
  const size_t comma = out.rfind(", ", unit);
  return comma == std::string::npos ? -1 : std::atof(out.substr(comma + 2).c_str());
}

Summary Summarise(std::vector<double> values) {
  Summary s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.spread = s.median > 0 ? (values.back() - values.front()) / s.median : 0;
  return s;
}

}  // namespace scanbench
