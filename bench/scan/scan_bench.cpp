// ZAMPREP's scans of a 2 GiB unit through the whole program (the terminal front end on an
// 80x25 pseudo-terminal), the image in the page cache, against the tools that read such an
// image: `dd if=IMAGE of=/dev/null bs=57344` and `badblocks -B -b 512 -c 112 IMAGE` (-B: through
// the page cache, as the scan reads); the verify scan again on the headless front end (what the
// screen costs); and the write-and-compare scan of a 256 MiB unit against
// `badblocks -B -w -t 0 -b 512 -c 112`. The sides take turns, in the order ours, theirs, then
// theirs, ours, for several rounds; each ratio is the median of the rounds' ratios (ours over
// theirs in MB/s, higher is better), with its spread (largest - smallest, over the median).
// Usage: bench_scan [rounds, default 5]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/scan/scan_run.h"

namespace {

namespace fs = std::filesystem;
using scanbench::Front;
using scanbench::Kind;

constexpr uint64_t kBigBytes = 2ull << 30;
constexpr uint64_t kCompBytes = 256ull << 20;

// A folder with a machine file whose unit 0.0 is a disk image of `bytes` written in full (zeros).
bool MakeMachine(const fs::path& folder, uint64_t bytes) {
  fs::create_directories(folder);
  std::ofstream image(folder / "disk.img", std::ios::binary);
  const std::vector<char> chunk(1 << 20, 0);
  for (uint64_t done = 0; done < bytes && image; done += chunk.size()) {
    image.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  if (!image) return false;
  std::ofstream ini(folder / "zam.ini");
  ini << "[unit 0.0]\ntype = disk\nimage = disk.img\nblocks = " << bytes / 512 << "\n";
  return static_cast<bool>(ini);
}

double MegabytesPerSecond(uint64_t bytes, double seconds) {
  return seconds > 0 ? bytes / 1048576.0 / seconds : 0;
}

struct Series {
  std::vector<double> ours, theirs, ratio;
  void Add(double our_seconds, double their_seconds, uint64_t bytes) {
    ours.push_back(MegabytesPerSecond(bytes, our_seconds));
    theirs.push_back(MegabytesPerSecond(bytes, their_seconds));
    ratio.push_back(their_seconds / our_seconds);
  }
};

void Print(const char* ours, const char* theirs, const char* ratio, const Series& s) {
  const scanbench::Summary o = scanbench::Summarise(s.ours);
  const scanbench::Summary t = scanbench::Summarise(s.theirs);
  const scanbench::Summary r = scanbench::Summarise(s.ratio);
  std::printf("%s: %.0f MB/s\n", ours, o.median);
  if (theirs != nullptr) std::printf("%s: %.0f MB/s\n", theirs, t.median);
  std::printf("%s: %.2f (spread %.2f)\n", ratio, r.median, r.spread);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path root = fs::temp_directory_path() / ("zam-scan-bench-" + std::to_string(getpid()));
  const fs::path big = root / "big";
  const fs::path comp = root / "comp";
  if (!MakeMachine(big, kBigBytes) || !MakeMachine(comp, kCompBytes)) {
    std::fprintf(stderr, "bench_scan: the images could not be written in %s\n", root.c_str());
    return 1;
  }
  const std::string image = (big / "disk.img").string();
  const std::string comp_image = (comp / "disk.img").string();
  const std::string dd_args = "if='" + image + "' of=/dev/null bs=57344";
  scanbench::DdSeconds(dd_args);  // the page cache takes the image

  Series verify_dd, verify_bb, surface_dd, render, comp_bb;
  bool failed = false;
  for (int round = 0; round < rounds && !failed; ++round) {
    // Ours first in even rounds, theirs first in odd ones.
    const auto pair = [&](const std::function<double()>& a, const std::function<double()>& b,
                          double& first, double& second) {
      if (round % 2 == 0) {
        first = a();
        second = b();
      } else {
        second = b();
        first = a();
      }
      failed = failed || first <= 0 || second <= 0;
    };
    double ours = 0, theirs = 0;
    pair([&] { return scanbench::ProgramScan(big, Kind::kVerify, Front::kTerminal); },
         [&] { return scanbench::DdSeconds(dd_args); }, ours, theirs);
    verify_dd.Add(ours, theirs, kBigBytes);
    pair([&] { return scanbench::ProgramScan(big, Kind::kVerify, Front::kTerminal); },
         [&] { return scanbench::TimeCommand("badblocks -B -b 512 -c 112 '" + image + "'"); }, ours,
         theirs);
    verify_bb.Add(ours, theirs, kBigBytes);
    pair([&] { return scanbench::ProgramScan(big, Kind::kSurface, Front::kTerminal); },
         [&] { return scanbench::DdSeconds(dd_args); }, ours, theirs);
    surface_dd.Add(ours, theirs, kBigBytes);
    pair([&] { return scanbench::ProgramScan(big, Kind::kVerify, Front::kTerminal); },
         [&] { return scanbench::ProgramScan(big, Kind::kVerify, Front::kHeadless); }, ours,
         theirs);
    render.Add(ours, theirs, kBigBytes);
    pair([&] { return scanbench::ProgramScan(comp, Kind::kComp, Front::kTerminal); },
         [&] {
           return scanbench::TimeCommand("badblocks -B -w -t 0 -b 512 -c 112 '" + comp_image + "'");
         },
         ours, theirs);
    comp_bb.Add(ours, theirs, kCompBytes);
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  if (failed) {
    std::fprintf(stderr, "bench_scan: a measurement failed (is badblocks installed?)\n");
    return 1;
  }
  std::printf("(%d rounds; ratios are medians, spread = (max - min) / median)\n", rounds);
  Print("verify scan", "dd read bs=57344", "verify scan ratio", verify_dd);
  Print("verify scan", "badblocks -B -b 512 -c 112", "verify scan vs badblocks ratio", verify_bb);
  Print("surface scan", "dd read bs=57344", "surface scan ratio", surface_dd);
  Print("verify scan, terminal", "verify scan, headless", "scan render ratio", render);
  Print("compscan 256 MiB", "badblocks -B -w -t 0 -b 512 -c 112", "compscan vs badblocks ratio",
        comp_bb);
  return 0;
}
