#include "bench/scan/scan_run.h"

#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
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
#include "scsi/commands.h"
#include "zambios/driver_request.h"

namespace scanbench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kDriverVector = 0x11;

// Thrown at the key wait after the scan: the measurement is over.
struct ScanOver {};

// Passes everything to the front end it wraps; types the keys for a pseudo-terminal one at a
// time, each when the program waits for a key with nothing left to read (as a person types);
// notes the first alarm tone once the scan has started (the end of the scan), and ends the run
// at the next key wait.
class TimedFrontEnd : public pc::ForwardingFrontEnd {
 public:
  TimedFrontEnd(pc::FrontEnd& inner, int key_fd, std::string keys)
      : ForwardingFrontEnd(inner), key_fd_(key_fd), keys_(std::move(keys)) {}

  void Bell(uint32_t, uint32_t) override {
    if (started && !ended) {
      end = Clock::now();
      ended = true;
    }
  }
  pc::InputStatus Read(const pc::InputRequest& request,
                       std::vector<pc::InputEvent>& events) override {
    if (request.wait && ended) throw ScanOver{};
    const auto now = Clock::now();
    if (request.wait && request.keyboard_empty && key_fd_ >= 0 && next_ < keys_.size() &&
        now - typed_ > std::chrono::milliseconds(40)) {
      if (write(key_fd_, &keys_[next_], 1) == 1) ++next_;
      typed_ = now;
    }
    return ForwardingFrontEnd::Read(request, events);
  }

  bool started = false;
  bool ended = false;
  Clock::time_point start, end;

 private:
  int key_fd_ = -1;  // the pseudo-terminal's side that a person types into; -1: no keys here
  std::string keys_;
  size_t next_ = 0;
  Clock::time_point typed_;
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

// The keys from the about box to the scan: drive 1, Scan Options, the scan's item, scan only,
// no listing (and for the write-and-compare scan the word SCAN).
std::string KeyText(Kind kind) {
  std::string keys = "\r12";
  keys += kind == Kind::kVerify ? '3' : kind == Kind::kSurface ? '1' : '2';
  keys += "11";
  if (kind == Kind::kComp) keys += "SCAN\r";
  return keys;
}

double Run(const std::filesystem::path& folder, Kind kind, pc::FrontEnd& inner, int key_fd,
           const std::string& keys) {
  TimedFrontEnd timed(inner, key_fd, keys);
  boot::BootOptions options;
  options.program_name = "ZAMPREP.EXE";
  options.program_folder = ZAM_BIN_DIR;
  options.config = folder / "zam.ini";
  options.front_end = &timed;
  options.cwd = folder;
  std::unique_ptr<pc::Pc> machine = boot::Boot(std::move(options));
  const pc::InterruptHandler driver = machine->interrupts().Get(kDriverVector);
  const uint8_t opcode = FirstOpcode(kind);
  machine->interrupts().Set(kDriverVector, [&timed, driver, opcode](pc::Registers& r) {
    if (!timed.started && r.ah() == zambios::fn::kPassThrough && r.ds_di != nullptr &&
        *static_cast<const uint8_t*>(r.ds_di) == opcode) {
      timed.started = true;
      timed.start = Clock::now();
    }
    driver(r);
  });
  try {
    pc::RunProgram(*machine, [](pc::Pc& m) { prep::Run(m); });
  } catch (const ScanOver&) {
  } catch (const pc::ScriptExhausted&) {
  }
  machine->Shutdown();
  if (!timed.ended) return -1;
  return std::chrono::duration<double>(timed.end - timed.start).count();
}

}  // namespace

double ProgramScan(const std::filesystem::path& folder, Kind kind, Front front) {
  const std::string keys = KeyText(kind);
  if (front == Front::kHeadless) {
    pc::HeadlessFrontEnd headless;
    headless.idle_poll_limit = UINT64_MAX;  // the scan only polls
    headless.Text(keys);
    return Run(folder, kind, headless, -1, "");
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
    seconds = Run(folder, kind, *terminal, master, keys);
    terminal->Shutdown();
  }
  close(slave);
  drain.join();
  close(master);
  return seconds;
}

double TimeCommand(const std::string& command) {
  const auto start = Clock::now();
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return -1;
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
