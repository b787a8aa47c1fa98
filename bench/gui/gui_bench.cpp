// Window open and close cost: MakeWin + KillWin of a 60x20 window with a shadow (NOEXPLODE),
// 100,000 times on the headless machine. The peer does the same screen work cell by cell
// through the video BIOS: it saves the rectangle and the shadow cells with read-at-cursor,
// draws interior, frame and shadow with write-at-cursor, and restores it all the same way.
// Prints the rate and microseconds per window for both, and the ratio ours over the peer's.
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "gui/gui.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace {

constexpr int kWindows = 100000;
constexpr int kX1 = 10, kY1 = 3, kX2 = 69, kY2 = 22;  // 60 x 20

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One window through the video BIOS: save, draw, shadow, restore (0-based BIOS coordinates).
void BiosWindow(pc::BiosVideo& video) {
  std::vector<uint16_t> saved;
  saved.reserve(static_cast<size_t>((kX2 - kX1 + 3) * (kY2 - kY1 + 2)));
  const auto cell = [&video](int col, int row) { video.SetCursorPos(row - 1, col - 1); };
  for (int r = kY1; r <= kY2 + 1; ++r) {
    for (int c = kX1; c <= kX2 + 2; ++c) {
      cell(c, r);
      saved.push_back(video.ReadCharAttr());
    }
  }
  for (int r = kY1; r <= kY2; ++r) {
    const bool edge_row = r == kY1 || r == kY2;
    cell(kX1, r);
    video.WriteCharAttr(edge_row ? 0xC9 : 0xBA, 0x1F, 1);
    cell(kX1 + 1, r);
    video.WriteCharAttr(edge_row ? 0xCD : ' ', edge_row ? 0x1F : 0x30, kX2 - kX1 - 1);
    cell(kX2, r);
    video.WriteCharAttr(edge_row ? 0xBB : 0xBA, 0x1F, 1);
  }
  for (int r = kY1 + 1; r <= kY2 + 1; ++r) {
    for (int c = r == kY2 + 1 ? kX1 + 2 : kX2 + 1; c <= kX2 + 2; ++c) {
      cell(c, r);
      const uint16_t old = video.ReadCharAttr();
      video.WriteCharAttr(static_cast<uint8_t>(old & 0xFF), 0x08, 1);
    }
  }
  size_t i = 0;
  for (int r = kY1; r <= kY2 + 1; ++r) {
    for (int c = kX1; c <= kX2 + 2; ++c, ++i) {
      cell(c, r);
      video.WriteCharAttr(static_cast<uint8_t>(saved[i] & 0xFF),
                          static_cast<uint8_t>(saved[i] >> 8), 1);
    }
  }
}

}  // namespace

int main() {
  try {
    pc::HeadlessFrontEnd front_end;
    pc::MachineConfig config;
    pc::ProgramInfo program;
    program.name = "BENCH.EXE";
    pc::Pc machine(config, std::make_unique<pc::VirtualClock>(pc::DosDate{}, pc::DosTime{}),
                   &front_end, program);
    gui::Gui g(machine);
    gui::InitGui(g, "\xB1", gui::kLightGray, gui::kBlue, "NOEXPLODE,SHADOW");

    auto start = Clock::now();
    for (int i = 0; i < kWindows; ++i) {
      gui::MakeWin(g, kX1, kY1, kX2, kY2, gui::kBlack, gui::kCyan, gui::kWhite, gui::kBlue,
                   "[2]Bench");
      gui::KillWin(g, "[2]Bench");
    }
    const double ours_s = Seconds(start);

    start = Clock::now();
    for (int i = 0; i < kWindows; ++i) BiosWindow(machine.video());
    const double peer_s = Seconds(start);

    const double ours = kWindows / ours_s;
    const double peer = kWindows / peer_s;
    std::printf("gui MakeWin+KillWin: %.0f windows/s\n", ours);
    std::printf("gui MakeWin+KillWin each: %.2f us\n", ours_s * 1e6 / kWindows);
    std::printf("gui peer (cell by cell through the video BIOS): %.0f windows/s\n", peer);
    std::printf("gui peer each: %.2f us\n", peer_s * 1e6 / kWindows);
    std::printf("gui ratio: %.2f\n", ours / peer);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_gui: %s\n", error.what());
    return 1;
  }
}
