// ZAMPREP's scans of a 2 GiB unit through the whole program (the terminal front end on an
// 80x25 pseudo-terminal), the image in the page cache, against the tools that read such an
// image: `dd if=IMAGE of=/dev/null bs=57344` and `badblocks -B -b 512 -c 112 IMAGE` (-B: through
// the page cache, as the scan reads); the verify scan again on the headless front end (what the
// screen costs); and the write-and-compare scan of a 256 MiB unit against
// `badblocks -B -w -t 0 -b 512 -c 112`.
//
// Each measurement moves the same data on both sides: several passes over the image, enough
// for a couple of seconds (so that a moment's load on the machine weighs little), our passes
// one scan after another in one run of the program, theirs one run of the tool each. A round
// measures every side once, in the order ours, theirs in even rounds and the reverse in odd
// ones; each ratio is the median of the rounds' ratios (ours over theirs in MB/s, higher is
// better), with its spread (largest - smallest, over the median).
//
// Usage: bench_scan [rounds, default 5]
//        bench_scan --ours verify|surface|comp terminal|headless PASSES   (our side alone, for a
//        profiler: prints its MB/s)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// Seconds a measurement of the read scans and of the write-and-compare scan should last.
constexpr double kReadSeconds = 2.0;
constexpr double kCompSeconds = 1.0;
constexpr int kMaxPasses = 40;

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

// Seconds of `passes` runs of a measurement, summed; negative when one failed.
double Repeat(int passes, const std::function<double()>& one) {
  double total = 0;
  for (int n = 0; n < passes; ++n) {
    const double s = one();
    if (s <= 0) return -1;
    total += s;
  }
  return total;
}

// Passes for a measurement of about `seconds`, from the time of one pass.
int PassesFor(double seconds, double one_pass) {
  if (one_pass <= 0) return 1;
  return std::clamp(static_cast<int>(std::ceil(seconds / one_pass)), 1, kMaxPasses);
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
  std::printf("%s: %.0f MB/s\n", theirs, t.median);
  std::printf("%s: %.2f (spread %.2f)\n", ratio, r.median, r.spread);
}

// One side of a round: what it measures and where its seconds go.
struct Side {
  std::function<double()> measure;
  double seconds = 0;
};

double UserSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
}

int OursAlone(const fs::path& big, const fs::path& comp, const char* kind_name,
              const char* front_name, int passes) {
  const Kind kind = !std::strcmp(kind_name, "surface") ? Kind::kSurface
                    : !std::strcmp(kind_name, "comp")  ? Kind::kComp
                                                       : Kind::kVerify;
  const Front front = !std::strcmp(front_name, "headless") ? Front::kHeadless : Front::kTerminal;
  const fs::path& folder = kind == Kind::kComp ? comp : big;
  const uint64_t bytes = kind == Kind::kComp ? kCompBytes : kBigBytes;
  scanbench::DdSeconds("if='" + (folder / "disk.img").string() + "' of=/dev/null bs=1M");
  const auto start = std::chrono::steady_clock::now();
  const double user_before = UserSeconds();
  const double s = scanbench::ProgramScans(folder, kind, front, passes);
  if (s <= 0) return 1;
  const double user = UserSeconds() - user_before;
  const std::chrono::duration<double> run = std::chrono::steady_clock::now() - start;
  // The program's own work: its processor time outside the kernel, per command of 56 KiB.
  const double groups = static_cast<double>(bytes) * passes / 57344;
  std::printf(
      "%s scan, %s, %d passes: %.0f MB/s (%.2f s of scans in a run of %.2f s; user time %.2f s, "
      "%.0f ns a group)\n",
      kind_name, front_name, passes, MegabytesPerSecond(bytes * static_cast<uint64_t>(passes), s),
      s, run.count(), user, user / groups * 1e9);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool alone = argc == 5 && !std::strcmp(argv[1], "--ours");
  const int rounds = !alone && argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path root = fs::temp_directory_path() / ("zam-scan-bench-" + std::to_string(getpid()));
  const fs::path big = root / "big";
  const fs::path comp = root / "comp";
  struct Cleanup {
    fs::path root;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(root, ignored);
    }
  } cleanup{root};
  if (!MakeMachine(big, kBigBytes) || !MakeMachine(comp, kCompBytes)) {
    std::fprintf(stderr, "bench_scan: the images could not be written in %s\n", root.c_str());
    return 1;
  }
  if (alone) return OursAlone(big, comp, argv[2], argv[3], std::max(1, std::atoi(argv[4])));

  const std::string image = (big / "disk.img").string();
  const std::string comp_image = (comp / "disk.img").string();
  const std::string dd_args = "if='" + image + "' of=/dev/null bs=57344";
  // The page cache takes the images; the peers' times of one pass set the passes.
  scanbench::DdSeconds(dd_args);
  scanbench::DdSeconds("if='" + comp_image + "' of=/dev/null bs=57344");
  std::vector<double> one_pass;
  for (int n = 0; n < 3; ++n) one_pass.push_back(scanbench::DdSeconds(dd_args));
  const int passes = PassesFor(kReadSeconds, scanbench::Summarise(one_pass).median);
  const std::vector<std::string> bb_write = {"badblocks", "-B",  "-w", "-t",  "0",
                                             "-b",        "512", "-c", "112", comp_image};
  const int comp_passes = PassesFor(kCompSeconds, scanbench::TimeProgram(bb_write));

  Side verify{
      [&] { return scanbench::ProgramScans(big, Kind::kVerify, Front::kTerminal, passes); }};
  Side dd{[&] { return Repeat(passes, [&] { return scanbench::DdSeconds(dd_args); }); }};
  Side bb{[&] {
    return Repeat(passes, [&] {
      return scanbench::TimeProgram({"badblocks", "-B", "-b", "512", "-c", "112", image});
    });
  }};
  Side surface{
      [&] { return scanbench::ProgramScans(big, Kind::kSurface, Front::kTerminal, passes); }};
  Side headless{
      [&] { return scanbench::ProgramScans(big, Kind::kVerify, Front::kHeadless, passes); }};
  Side comp_scan{
      [&] { return scanbench::ProgramScans(comp, Kind::kComp, Front::kTerminal, comp_passes); }};
  Side bbw{[&] { return Repeat(comp_passes, [&] { return scanbench::TimeProgram(bb_write); }); }};
  std::vector<Side*> order = {&verify, &dd, &bb, &surface, &headless, &comp_scan, &bbw};

  const uint64_t bytes = kBigBytes * static_cast<uint64_t>(passes);
  const uint64_t comp_bytes = kCompBytes * static_cast<uint64_t>(comp_passes);
  Series verify_dd, verify_bb, surface_dd, render, comp_bb;
  for (int round = 0; round < rounds; ++round) {
    for (Side* side : order) {
      side->seconds = side->measure();
      if (side->seconds <= 0) {
        std::fprintf(stderr, "bench_scan: a measurement failed (is badblocks installed?)\n");
        return 1;
      }
    }
    std::reverse(order.begin(), order.end());
    verify_dd.Add(verify.seconds, dd.seconds, bytes);
    verify_bb.Add(verify.seconds, bb.seconds, bytes);
    surface_dd.Add(surface.seconds, dd.seconds, bytes);
    render.Add(verify.seconds, headless.seconds, bytes);
    comp_bb.Add(comp_scan.seconds, bbw.seconds, comp_bytes);
  }
  std::printf(
      "(%d rounds of %d passes over 2 GiB and %d over 256 MiB on each side; ratios are medians, "
      "spread = (max - min) / median)\n",
      rounds, passes, comp_passes);
  Print("verify scan", "dd read bs=57344", "verify scan ratio", verify_dd);
  Print("verify scan", "badblocks -B -b 512 -c 112", "verify scan vs badblocks ratio", verify_bb);
  Print("surface scan", "dd read bs=57344", "surface scan ratio", surface_dd);
  Print("verify scan, terminal", "verify scan, headless", "scan render ratio", render);
  Print("compscan 256 MiB", "badblocks -B -w -t 0 -b 512 -c 112", "compscan vs badblocks ratio",
        comp_bb);
  return 0;
}
