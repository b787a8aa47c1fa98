// Rewrites a 50x10 progress window and polls the keyboard once per rewrite, as a surface
// scan does after every command, for a few seconds on each front end: the terminal front end
// on an 80x25 pseudo-terminal whose output a thread drains, and the headless front end.
// Prints rewrites per second for both and the ratio terminal over headless.
// Usage: bench_render [seconds per front end, default 5]
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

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
  memory.Touch();
}

double RewritesPerSecond(pc::Pc& machine, double seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  uint64_t rewrites = 0;
  double elapsed = 0;
  do {
    for (int i = 0; i < 256; ++i) {
      RewriteWindow(machine, rewrites);
      machine.keyboard().PeekKey();
      ++rewrites;
    }
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return static_cast<double>(rewrites) / elapsed;
}

pc::ProgramInfo BenchProgram() {
  pc::ProgramInfo program;
  program.name = "RENDER.EXE";
  program.folder = "/tmp";
  program.cwd = "/tmp";
  return program;
}

double RunHeadless(double seconds) {
  pc::HeadlessFrontEnd headless;
  headless.idle_poll_limit = UINT64_MAX;  // the loop only polls, as a scan does
  pc::Pc machine(pc::MachineConfig{}, pc::MakeRealClock(), &headless, BenchProgram());
  const double rate = RewritesPerSecond(machine, seconds);
  machine.Shutdown();
  return rate;
}

double RunTerminal(double seconds) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    std::exit(1);
  }
  std::thread drain([master] {
    char bytes[65536];
    while (read(master, bytes, sizeof bytes) > 0) {
    }
  });
  double rate = 0;
  {
    pc::TerminalOptions options;
    options.bell = false;
    options.input_fd = slave;
    options.output_fd = slave;
    options.term_type = "xterm-256color";
    const std::unique_ptr<pc::TerminalFrontEnd> terminal = pc::TerminalFrontEnd::Open(options);
    pc::Pc machine(pc::MachineConfig{}, pc::MakeRealClock(), terminal.get(), BenchProgram());
    rate = RewritesPerSecond(machine, seconds);
    machine.Shutdown();
    terminal->Shutdown();
  }
  close(slave);  // the drain thread's read ends once no one holds the terminal side
  drain.join();
  close(master);
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  try {
    const double terminal = RunTerminal(seconds);
    const double headless = RunHeadless(seconds);
    std::printf("render: %.0f rewrites/s\n", terminal);
    std::printf("render headless: %.0f rewrites/s\n", headless);
    std::printf("render ratio: %.2f\n", headless > 0 ? terminal / headless : 0.0);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_render: %s\n", error.what());
    return 1;
  }
}
