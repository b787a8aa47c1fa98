// ZAMPREP's read scan of the iSCSI tests' target disk (64 MiB on a target daemon of the
// benchmark's own, on loopback) through the whole program on the terminal front end, against
// `iscsi-perf -b 112 -m 1 -t 10` on the same target: sequential reads of 112 blocks, one
// request at a time (READ(16); its MB/s taken from its average IOPS x 112 x 512). Our side
// scans the disk several times in one run of the program, for a few seconds, so that a
// moment's load weighs little on either side. The sides take turns (ours first in even rounds,
// the peer's in odd ones); the ratio is the median of the rounds' ratios (ours over the peer's
// MB/s) with its spread. The verify scan, which moves no data over the link, is reported
// beside it.
// Usage: bench_scan_iscsi [rounds, default 5]
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/scan/scan_run.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDiskBytes = 64ull << 20;
constexpr double kOurSeconds = 4.0;  // of a measurement of ours
constexpr int kMaxPasses = 100;
constexpr int kPortal = ZAM_ISCSI_PORTAL;
constexpr int kControl = ZAM_ISCSI_CONTROL;

bool Script(const std::string& arguments) {
  return std::system(
             (std::string("'") + ZAM_ISCSI_SCRIPT + "' " + arguments + " >/dev/null").c_str()) == 0;
}

// The daemon's portal as the start script wrote it (it takes other ports when these are busy).
std::string Portal(const fs::path& state) {
  std::ifstream env(state / "env");
  for (std::string line; std::getline(env, line);) {
    if (line.starts_with("portal=")) return line.substr(7);
  }
  return "127.0.0.1:" + std::to_string(kPortal);
}

// iscsi-perf's MB/s (MiB) from its closing average IOPS of 112-block reads, or a negative value.
double PeerRate(const std::string& url) {
  std::string out;
  if (!scanbench::CommandOutput("iscsi-perf -b 112 -m 1 -t 10 " + url, out)) return -1;
  const size_t at = out.rfind("iops average ");
  if (at == std::string::npos) return -1;
  return std::atof(out.c_str() + at + 13) * 112 * 512 / 1048576.0;
}

// MB/s of `passes` scans of the disk, or a negative value.
double OurRate(const fs::path& dir, scanbench::Kind kind, int passes) {
  const double s = scanbench::ProgramScans(dir, kind, scanbench::Front::kTerminal, passes);
  return s > 0 ? kDiskBytes / 1048576.0 * passes / s : -1;
}

int Passes(double one_pass_rate) {
  if (one_pass_rate <= 0) return 1;
  const double one_pass = kDiskBytes / 1048576.0 / one_pass_rate;
  return std::clamp(static_cast<int>(std::ceil(kOurSeconds / one_pass)), 1, kMaxPasses);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path state = ZAM_ISCSI_STATE;
  const fs::path dir = fs::temp_directory_path() / ("zam-scan-iscsi-" + std::to_string(getpid()));
  fs::create_directories(dir);
  if (!Script("start '" + state.string() + "' " + std::to_string(kPortal) + " " +
              std::to_string(kControl))) {
    std::fprintf(stderr, "bench_scan_iscsi: the target daemon did not start\n");
    return 1;
  }
  const std::string url = "iscsi://" + Portal(state) + "/iqn.2026-12.zam.test:disk/1";
  std::ofstream(dir / "zam.ini") << "[unit 0.0]\ntype = iscsi\nurl = " << url << "\n";

  // One pass of each scan sets the passes of the measurements.
  const int passes = Passes(OurRate(dir, scanbench::Kind::kSurface, 1));
  const int verify_passes = Passes(OurRate(dir, scanbench::Kind::kVerify, 1));
  std::vector<double> ours, peer, ratio, verify;
  bool failed = false;
  for (int round = 0; round < rounds && !failed; ++round) {
    double scan = 0, theirs = 0;
    if (round % 2 == 0) {
      scan = OurRate(dir, scanbench::Kind::kSurface, passes);
      theirs = PeerRate(url);
    } else {
      theirs = PeerRate(url);
      scan = OurRate(dir, scanbench::Kind::kSurface, passes);
    }
    const double verify_rate = OurRate(dir, scanbench::Kind::kVerify, verify_passes);
    failed = scan <= 0 || theirs <= 0 || verify_rate <= 0;
    if (failed) break;
    ours.push_back(scan);
    peer.push_back(theirs);
    ratio.push_back(scan / theirs);
    verify.push_back(verify_rate);
  }
  Script("stop '" + state.string() + "' " + std::to_string(kControl));
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (failed) {
    std::fprintf(stderr, "bench_scan_iscsi: a measurement failed\n");
    return 1;
  }
  const scanbench::Summary r = scanbench::Summarise(ratio);
  std::printf(
      "(%d rounds; ours %d passes over 64 MiB, iscsi-perf 10 s; the ratio is the median, spread "
      "= (max - min) / median)\n",
      rounds, passes);
  std::printf("iscsi surface scan: %.0f MB/s\n", scanbench::Summarise(ours).median);
  std::printf("iscsi-perf -b 112 -m 1: %.0f MB/s\n", scanbench::Summarise(peer).median);
  std::printf("iscsi surface scan ratio: %.2f (spread %.2f)\n", r.median, r.spread);
  std::printf("iscsi verify scan (no data on the link): %.0f MB/s\n",
              scanbench::Summarise(verify).median);
  return 0;
}
