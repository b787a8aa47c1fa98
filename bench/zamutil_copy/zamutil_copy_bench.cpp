// Copies a 1 GiB unit onto another with the block utility's drive copy (driven by keys on the
// headless machine, image files in the page cache) and then with dd over the same files, and prints
// both rates and their ratio (ours over dd's).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/program.h"
#include "boot/boot.h"
#include "zamutil/zamutil.h"

namespace {

// Has to stay a whole multiple of kChunk (now 1024 chunks), as WriteImage writes whole chunks only
// and would otherwise overshoot the size.
constexpr uint64_t kUnitBytes = uint64_t{1} << 30;
constexpr size_t kChunk = 1 << 20;

// With `pattern`, the first byte of each 512-byte block holds the low byte of the block's number:
// block 300, at offset 153600, gets 300 - 256 = 44. The other bytes stay zero, as does the whole
// image without it, so an untouched target differs from the source.
void WriteImage(const std::filesystem::path& path, bool pattern) {
  std::vector<char> chunk(kChunk);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (uint64_t done = 0; done < kUnitBytes; done += kChunk) {
    if (pattern) {
      for (size_t i = 0; i < kChunk; i += 512) chunk[i] = static_cast<char>((done + i) >> 9);
    }
    out.write(chunk.data(), static_cast<std::streamsize>(kChunk));
  }
}

// Reads the file once so both copies start with it in the page cache.
void Warm(const std::filesystem::path& path) {
  std::vector<char> chunk(kChunk);
  std::ifstream in(path, std::ios::binary);
  // Ends on the first read that can't fill the chunk, which for a full image is the one after its
  // last MiB.
  while (in.read(chunk.data(), static_cast<std::streamsize>(kChunk))) {
  }
}

// Compares the last MiB of the two files, from offset 1023 MiB on. A file too short to fill its
// buffer fails its stream, and the result is false.
bool SameStart(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::vector<char> x(kChunk), y(kChunk);
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  fa.seekg(static_cast<std::streamoff>(kUnitBytes - kChunk));
  fb.seekg(static_cast<std::streamoff>(kUnitBytes - kChunk));
  fa.read(x.data(), static_cast<std::streamsize>(kChunk));
  fb.read(y.data(), static_cast<std::streamsize>(kChunk));
  return fa && fb && x == y;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zamutil-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "c");
  const std::filesystem::path src = dir / "src.img";
  const std::filesystem::path dst = dir / "dst.img";
  WriteImage(src, true);
  WriteImage(dst, false);
  {
    std::ofstream ini(dir / "zam.ini");
    ini << "[machine]\nc = c\n[driver]\nadapters = 1\n[unit 0.0]\ntype = disk\nimage = src.img\n"
           "[unit 0.1]\ntype = disk\nimage = dst.img\n";
  }
  Warm(src);
  Warm(dst);

  pc::HeadlessFrontEnd front;
  // The whole run is scripted here, before the boot; nothing adds keys later.
  front.Text("5d1");
  front.Key(pc::keys::kEnter);
  front.Text("y");
  front.Key(pc::keys::kEsc);
  front.Text("7");
  boot::BootOptions options;
  options.program_name = "ZAMUTIL.EXE";
  options.program_folder = dir / "c";
  options.config = dir / "zam.ini";
  options.front_end = &front;
  // The program sees virtual time, while the rate comes from the host's steady_clock.
  options.clock = std::make_unique<pc::VirtualClock>(pc::DosDate{}, pc::DosTime{});
  options.cwd = dir / "c";

  double ours = 0;
  int status = 0;
  {
    std::unique_ptr<pc::Pc> machine = boot::Boot(std::move(options));
    // Started after Boot, so the time covers the program's run with its key handling, but not the
    // machine's start.
    const auto start = std::chrono::steady_clock::now();
    const pc::ProgramOutcome outcome = pc::RunProgram(*machine, [](pc::Pc& m) { zamutil::Run(m); });
    ours = Seconds(start);
    machine->Shutdown();
    // A failed copy only sets the exit status; dd still runs and the rates are still printed.
    if (outcome.exit_code != 0 || !SameStart(src, dst)) {
      std::fprintf(stderr, "zamutil drive copy did not copy the unit\n");
      status = 1;
    }
  }

  const std::string dd =
      "dd if='" + src.string() + "' of='" + dst.string() + "' bs=65536 conv=notrunc status=none";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(dd.c_str()) != 0) status = 1;
  const double peer = Seconds(start);

  const double mib = static_cast<double>(kUnitBytes) / (1 << 20);
  std::printf("zamutil_copy: %.1f MB/s\n", mib / ours);
  std::printf("dd_copy: %.1f MB/s\n", mib / peer);
  // Both sides move the same bytes, so the ratio of rates is the inverse ratio of times: 2 s
  // against dd's 1 s gives 0.50.
  std::printf("zamutil_copy ratio: %.2f\n", peer / ours);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return status;
}
