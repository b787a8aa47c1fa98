// What a surface scan costs on each front end: after every command a scan rewrites its 50x10
// progress window and polls the keyboard. Measured on the terminal front end (an 80x25
// pseudo-terminal whose output a thread drains) and on the headless front end, alternating the
// two in short rounds so that both meet the same machine load; the ratio of each round is
// terminal over headless, and the median of the rounds is the figure. Also prints what one
// scan step costs on each, what the rewrite alone costs, and what the terminal draws meanwhile.
// Usage: bench_render [rounds, default 9] [seconds per side and round, default 0.3]
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/terminal.h"

namespace {

constexpr int kTop = 7;
constexpr int kLeft = 15;
constexpr int kWidth = 50;
constexpr int kHeight = 10;
constexpr uint8_t kFrameAttr = 0x1F;
constexpr uint8_t kTextAttr = 0x1E;
constexpr uint8_t kBarAttr = 0x1A;

void PutText(pc::VideoMemory& memory, int row, int col, const char* text, uint8_t attr) {
  for (; *text != '\0' && col < kLeft + kWidth - 1; ++text, ++col) {
    memory.Set(row, col, static_cast<uint8_t>(*text), attr);
  }
}

// One rewrite of the whole window: frame, figures and a progress bar, every cell written.
void RewriteWindow(pc::Pc& machine, uint64_t step) {
  pc::VideoMemory& memory = machine.video_memory();
  const int right = kLeft + kWidth - 1;
  const int bottom = kTop + kHeight - 1;
  for (int row = kTop; row <= bottom; ++row) {
    for (int col = kLeft; col <= right; ++col) {
      uint8_t ch = ' ';
      if (row == kTop || row == bottom) ch = 0xCD;
      if (col == kLeft || col == right) ch = 0xBA;
      if (row == kTop && col == kLeft) ch = 0xC9;
      if (row == kTop && col == right) ch = 0xBB;
      if (row == bottom && col == kLeft) ch = 0xC8;
      if (row == bottom && col == right) ch = 0xBC;
      memory.Set(row, col, ch, kFrameAttr);
    }
  }
  const uint64_t total = 1000000;
  const uint64_t block = step % total;
  char line[64];
  PutText(memory, kTop, kLeft + 2, " Verify scan ", kFrameAttr);
  std::snprintf(line, sizeof line, "Block        %10llu", static_cast<unsigned long long>(block));
  PutText(memory, kTop + 2, kLeft + 3, line, kTextAttr);
  std::snprintf(line, sizeof line, "Of           %10llu", static_cast<unsigned long long>(total));
  PutText(memory, kTop + 3, kLeft + 3, line, kTextAttr);
  std::snprintf(line, sizeof line, "Bad blocks   %10llu",
                static_cast<unsigned long long>(step / 977));
  PutText(memory, kTop + 4, kLeft + 3, line, kTextAttr);
  std::snprintf(line, sizeof line, "Remapped     %10llu",
                static_cast<unsigned long long>(step / 1931));
  PutText(memory, kTop + 5, kLeft + 3, line, kTextAttr);
  const int bar = kWidth - 6;
  const int filled = static_cast<int>(block * static_cast<uint64_t>(bar) / total);
  for (int i = 0; i < bar; ++i) {
    memory.Set(kTop + 7, kLeft + 3 + i, i < filled ? 0xDB : 0xB0, kBarAttr);
  }
}

enum class Step {
  kScan,     // a rewrite and a keyboard poll, as a scan does after every command
  kRewrite,  // the rewrite alone: what the scan costs without any front end
  kFrame,    // a rewrite and a forced frame: what drawing costs when every change is shown
};

// Steps per second over about `seconds`.
double Rate(pc::Pc& machine, Step kind, double seconds, uint64_t& counter) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  uint64_t steps = 0;
  double elapsed = 0;
  do {
    for (int i = 0; i < 64; ++i) {
      RewriteWindow(machine, counter++);
      if (kind == Step::kScan) machine.keyboard().PeekKey();
      if (kind == Step::kFrame) machine.Present(true);
      ++steps;
    }
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return static_cast<double>(steps) / elapsed;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

pc::ProgramInfo BenchProgram() {
  pc::ProgramInfo program;
  program.name = "RENDER.EXE";
  program.folder = "/tmp";
  program.cwd = "/tmp";
  return program;
}

// Counts what the front end shows, passing everything on.
class CountingFrontEnd : public pc::ForwardingFrontEnd {
 public:
  using ForwardingFrontEnd::ForwardingFrontEnd;
  void Flush() override {
    ++frames;
    ForwardingFrontEnd::Flush();
  }
  uint64_t frames = 0;
};

// An 80x25 pseudo-terminal whose output a thread reads and counts.
class Pty {
 public:
  Pty() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      std::perror("openpty");
      std::exit(1);
    }
    drain_ = std::thread([this] {
      char bytes[65536];
      for (ssize_t got; (got = read(master_, bytes, sizeof bytes)) > 0;) bytes_ += got;
    });
  }
  ~Pty() {
    close(slave_);  // the drain thread's read ends once no one holds the terminal side
    drain_.join();
    close(master_);
  }
  int slave() const { return slave_; }
  uint64_t bytes() const { return bytes_.load(); }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::atomic<uint64_t> bytes_{0};
  std::thread drain_;
};

struct Figures {
  std::vector<double> terminal, headless, ratio, rewrite;
  double terminal_frames = 0;  // frames drawn per second of scanning
  double terminal_bytes = 0;   // bytes sent per second of scanning
  double scan_seconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 0.3;
  try {
    Pty pty;
    Figures f;
    double frame_rate = 0;
    {
      pc::TerminalOptions options;
      options.bell = false;
      options.input_fd = pty.slave();
      options.output_fd = pty.slave();
      options.term_type = "xterm-256color";
      const std::unique_ptr<pc::TerminalFrontEnd> terminal = pc::TerminalFrontEnd::Open(options);
      CountingFrontEnd counted_terminal(*terminal);
      pc::HeadlessFrontEnd headless;
      headless.idle_poll_limit = UINT64_MAX;  // the loop only polls, as a scan does
      CountingFrontEnd counted_headless(headless);
      pc::Pc on_terminal(pc::MachineConfig{}, pc::MakeRealClock(), &counted_terminal,
                         BenchProgram());
      pc::Pc on_headless(pc::MachineConfig{}, pc::MakeRealClock(), &counted_headless,
                         BenchProgram());
      uint64_t counter = 0;
      // A warm-up round for caches and the first full frames, not counted.
      Rate(on_terminal, Step::kScan, seconds / 3, counter);
      Rate(on_headless, Step::kScan, seconds / 3, counter);
      for (int round = 0; round < rounds; ++round) {
        double t = 0;
        double h = 0;
        const uint64_t frames_before = counted_terminal.frames;
        const uint64_t bytes_before = pty.bytes();
        const auto start = std::chrono::steady_clock::now();
        if (round % 2 == 0) {
          t = Rate(on_terminal, Step::kScan, seconds, counter);
          h = Rate(on_headless, Step::kScan, seconds, counter);
        } else {
          h = Rate(on_headless, Step::kScan, seconds, counter);
          t = Rate(on_terminal, Step::kScan, seconds, counter);
        }
        // Frames and bytes of the terminal's half of the round, over its own time.
        const double round_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        f.scan_seconds += round_seconds / 2;
        f.terminal_frames += static_cast<double>(counted_terminal.frames - frames_before);
        f.terminal_bytes += static_cast<double>(pty.bytes() - bytes_before);
        f.terminal.push_back(t);
        f.headless.push_back(h);
        f.ratio.push_back(t / h);
        f.rewrite.push_back(Rate(on_headless, Step::kRewrite, seconds / 2, counter));
      }
      frame_rate = Rate(on_terminal, Step::kFrame, seconds, counter);
      on_terminal.Shutdown();
      on_headless.Shutdown();
      terminal->Shutdown();
    }
    const double ratio = Median(f.ratio);
    const double terminal_ns = 1e9 / Median(f.terminal);
    const double headless_ns = 1e9 / Median(f.headless);
    const double rewrite_ns = 1e9 / Median(f.rewrite);
    std::printf("render: %.0f rewrites/s\n", Median(f.terminal));
    std::printf("render headless: %.0f rewrites/s\n", Median(f.headless));
    std::printf("render ratio: %.2f (median of %d alternating rounds, spread %.2f-%.2f)\n", ratio,
                rounds, *std::min_element(f.ratio.begin(), f.ratio.end()),
                *std::max_element(f.ratio.begin(), f.ratio.end()));
    std::printf("render scan step: terminal %.0f ns, headless %.0f ns; the rewrite alone %.0f ns\n",
                terminal_ns, headless_ns, rewrite_ns);
    std::printf(
        "render terminal: %.0f frames/s while scanning, %.0f KB/s to the terminal; "
        "a frame of the window costs %.1f us\n",
        f.terminal_frames / f.scan_seconds, f.terminal_bytes / f.scan_seconds / 1024,
        std::max(0.0, 1e6 / frame_rate - rewrite_ns / 1000));
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_render: %s\n", error.what());
    return 1;
  }
}
