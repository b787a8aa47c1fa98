// Starts a target daemon on loopback (tests/iscsi/tgtd.sh), then measures on its 64 MiB disk:
//   iscsi-perf -b 128 -m 1 -t 10: sequential 128-block reads, one request at a time (the peer);
//   the driver's function 02h, 128 blocks per call, for the same ten seconds;
//   the block utility's drive copy of an emulated 64 MiB disk onto the target's disk.
// Prints each rate and the ratios over iscsi-perf's (higher is better); stops the daemon.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/program.h"
#include "boot/boot.h"
#include "zambios/driver_request.h"
#include "zamutil/zamutil.h"

namespace {

constexpr int kSeconds = 10;
constexpr uint32_t kBlocks = 64 * 2048;
constexpr uint8_t kPerCall = 128;
constexpr int kPortal = ZAM_ISCSI_PORTAL;
constexpr int kControl = ZAM_ISCSI_CONTROL;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Script(const std::string& arguments) {
  return std::system((std::string("'") + ZAM_ISCSI_SCRIPT + "' " + arguments).c_str()) == 0;
}

// The daemon's portal as the start script wrote it (it takes other ports when these are busy).
std::string Portal(const std::filesystem::path& state) {
  std::ifstream env(state / "env");
  for (std::string line; std::getline(env, line);) {
    if (line.starts_with("portal=")) return line.substr(7);
  }
  return "127.0.0.1:" + std::to_string(kPortal);
}

// iscsi-perf's closing average in whole MB/s (MiB), or a negative value.
double PeerRate(const std::string& url) {
  const std::string command =
      "iscsi-perf -b 128 -m 1 -t " + std::to_string(kSeconds) + " " + url + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof(buf), p)) > 0;) out.append(buf, n);
  if (::pclose(p) != 0) {
    std::fprintf(stderr, "iscsi-perf failed:\n%s\n", out.c_str());
    return -1;
  }
  const auto end = out.rfind(" MB/s)");
  if (end == std::string::npos) return -1;
  const auto open = out.rfind('(', end);
  return open == std::string::npos ? -1 : std::atof(out.substr(open + 1, end - open - 1).c_str());
}

std::unique_ptr<pc::Pc> BootMachine(const std::filesystem::path& dir, pc::HeadlessFrontEnd* front,
                                    const std::string& program) {
  boot::BootOptions options;
  options.program_name = program;
  options.program_folder = dir / "c";
  options.config = dir / "zam.ini";
  options.front_end = front;
  options.clock = std::make_unique<pc::VirtualClock>(pc::DosDate{}, pc::DosTime{});
  options.cwd = dir / "c";
  return boot::Boot(std::move(options));
}

// MiB/s of the driver's 128-block reads, sequential over the disk, for kSeconds.
double DriverReadRate(const std::filesystem::path& dir) {
  pc::HeadlessFrontEnd front;
  std::unique_ptr<pc::Pc> machine = BootMachine(dir, &front, "BENCH.EXE");
  std::vector<uint8_t> buffer(kPerCall * 512);
  uint64_t bytes = 0;
  uint32_t block = 0;
  const auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  while ((elapsed = Seconds(start)) < kSeconds) {
    zambios::DriverRequest r;
    r.si = zambios::kSignature;
    r.ax = static_cast<uint16_t>(zambios::fn::kRead << 8 | 0x08);
    r.cx = static_cast<uint16_t>((block >> 16) << 8 | kPerCall);
    r.dx = static_cast<uint16_t>(block);
    r.es_bx = buffer.data();
    zambios::CallDriver(*machine, r);
    if (r.carry) {
      std::fprintf(stderr, "driver read at %u failed: %02Xh\n", block, r.al());
      return -1;
    }
    bytes += buffer.size();
    block = (block + kPerCall) % kBlocks;
  }
  machine->Shutdown();
  return static_cast<double>(bytes) / (1 << 20) / elapsed;
}

// MiB/s of the block utility's drive copy from the emulated disk onto the target's disk.
double CopyRate(const std::filesystem::path& dir) {
  pc::HeadlessFrontEnd front;
  front.Text("5d1");
  front.Key(pc::keys::kEnter);
  front.Text("y");
  front.Key(pc::keys::kEsc);
  front.Text("7");
  std::unique_ptr<pc::Pc> machine = BootMachine(dir, &front, "ZAMUTIL.EXE");
  const auto start = std::chrono::steady_clock::now();
  const pc::ProgramOutcome outcome = pc::RunProgram(*machine, [](pc::Pc& m) { zamutil::Run(m); });
  const double elapsed = Seconds(start);
  machine->Shutdown();
  if (outcome.exit_code != 0) return -1;
  return kBlocks * 512.0 / (1 << 20) / elapsed;
}

}  // namespace

int main() {
  const std::filesystem::path state = ZAM_ISCSI_STATE;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("iscsi-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "c");
  if (!Script("start '" + state.string() + "' " + std::to_string(kPortal) + " " +
              std::to_string(kControl))) {
    std::fprintf(stderr, "the target daemon did not start\n");
    return 1;
  }
  const std::string url = "iscsi://" + Portal(state) + "/iqn.2026-12.zam.test:disk/1";
  {
    std::ofstream(dir / "src.img", std::ios::binary).close();
    std::filesystem::resize_file(dir / "src.img", uint64_t{kBlocks} * 512);
    std::ofstream ini(dir / "zam.ini");
    ini << "[machine]\nc = c\n[unit 0.0]\ntype = disk\nimage = src.img\n"
           "[unit 0.1]\ntype = iscsi\nurl = "
        << url << "\n";
  }
  const double peer = PeerRate(url);
  const double reads = DriverReadRate(dir);
  const double copy = CopyRate(dir);
  Script("stop '" + state.string() + "' " + std::to_string(kControl));
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  if (peer <= 0 || reads <= 0 || copy <= 0) {
    std::fprintf(stderr, "a measurement failed\n");
    return 1;
  }
  std::printf("iscsi_driver_read: %.0f MB/s\n", reads);
  std::printf("iscsi_zamutil_copy: %.0f MB/s\n", copy);
  std::printf("iscsi_perf_read: %.0f MB/s\n", peer);
  std::printf("iscsi_driver_read ratio: %.2f\n", reads / peer);
  std::printf("iscsi_zamutil_copy ratio: %.2f\n", copy / peer);
  return 0;
}
