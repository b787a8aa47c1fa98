// Throughput of the emulated driver against dd on one image: a loop of VERIFY(10) commands of
// 112 blocks (57344 bytes) through INT 11h over a 2 GiB image whose pages are in the cache,
// against `dd if=IMAGE of=/dev/null bs=57344`; then a WRITE(10) loop against
// `dd if=/dev/zero of=IMAGE bs=57344 conv=notrunc`. Prints both and the ratios (ours over dd's,
// higher is better).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/pc.h"
#include "boot/boot.h"
#include "scsi/commands.h"
#include "zambios/driver_request.h"

namespace {

constexpr uint64_t kImageBytes = 2ull << 30;
constexpr uint32_t kBlocksPerCommand = 112;
constexpr uint32_t kBlockBytes = 512;
constexpr uint32_t kCommandBytes = kBlocksPerCommand * kBlockBytes;  // 57344

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double MegabytesPerSecond(double seconds) { return kImageBytes / 1048576.0 / seconds; }

// Runs a shell command and answers its wall time, or a negative value when it failed.
double TimeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  if (status != 0) return -1;
  return Seconds(start);
}

// One pass of 10-byte commands over the whole image through the pass-through.
double DriverPass(pc::Pc& machine, uint8_t opcode, std::vector<uint8_t>& buffer) {
  const uint32_t total_blocks = static_cast<uint32_t>(kImageBytes / kBlockBytes);
  const bool write = opcode == scsi::op::kWrite10;
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t lba = 0; lba < total_blocks; lba += kBlocksPerCommand) {
    const uint32_t n = std::min(kBlocksPerCommand, total_blocks - lba);
    const scsi::Cdb10 cdb = scsi::Transfer10(opcode, lba, static_cast<uint16_t>(n));
    zambios::DriverRequest r;
    r.si = zambios::kSignature;
    r.ax = static_cast<uint16_t>(zambios::fn::kPassThrough << 8 | (write ? 0x80 : 0x00));
    r.ds_di = cdb.data();
    r.dx = 10;
    r.es_bx = buffer.data();
    r.cx = write ? static_cast<uint16_t>(kCommandBytes) : kBlocksPerCommand;
    zambios::CallDriver(machine, r);
    if (r.carry) {
      std::fprintf(stderr, "driver: command at block %u failed with %02X\n", lba, r.al());
      return -1;
    }
  }
  return Seconds(start);
}

void Report(const char* name, double ours, const char* peer_name, double peer) {
  std::printf("%s: %.1f MB/s\n", name, MegabytesPerSecond(ours));
  std::printf("%s: %.1f MB/s\n", peer_name, MegabytesPerSecond(peer));
  std::printf("%s ratio: %.2f\n", name, peer / ours);
}

}  // namespace

int main() {
  char pattern[] = "/tmp/zam-bench-driver-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path folder = pattern;
  const auto image = folder / "bench.img";
  std::filesystem::create_directories(folder / "drive_c");
  {
    std::ofstream ini(folder / "zam.ini");
    ini << "[machine]\nc = drive_c\n[unit 0.0]\ntype = disk\nimage = bench.img\nblocks = "
        << kImageBytes / kBlockBytes << "\n";
  }
  int status = 1;
  {
    // Sparse, then written through once, so the pages are real and in the cache.
    const std::string fill =
        "dd if=/dev/zero of=" + image.string() + " bs=1M count=2048 conv=notrunc status=none";
    if (TimeCommand(fill) < 0) {
      std::fprintf(stderr, "driver: cannot make the image\n");
    } else {
      boot::BootOptions options;
      options.config = folder / "zam.ini";
      options.clock = std::make_unique<pc::VirtualClock>(pc::DosDate{}, pc::DosTime{});
      auto machine = boot::Boot(std::move(options));
      std::vector<uint8_t> buffer(kCommandBytes, 0);

      const std::string dd_read = "dd if=" + image.string() + " of=/dev/null bs=57344 status=none";
      const std::string dd_write =
          "dd if=/dev/zero of=" + image.string() + " bs=57344 count=37449 conv=notrunc status=none";
      TimeCommand(dd_read);  // warm the cache
      DriverPass(*machine, scsi::op::kVerify10, buffer);
      const double peer_read = TimeCommand(dd_read);
      const double verify = DriverPass(*machine, scsi::op::kVerify10, buffer);
      const double peer_write = TimeCommand(dd_write);
      const double write = DriverPass(*machine, scsi::op::kWrite10, buffer);
      if (peer_read > 0 && verify > 0 && peer_write > 0 && write > 0) {
        Report("driver verify10 112 blocks", verify, "dd read bs=57344", peer_read);
        Report("driver write10 112 blocks", write, "dd write bs=57344 conv=notrunc", peer_write);
        status = 0;
      }
      machine->Shutdown();
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return status;
}
