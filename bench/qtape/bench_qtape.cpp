// Streams a 256 MiB file to a tape image and back through the resident module and tapehost in
// 32 KB requests, and compares each direction with dd copying the same file with bs=32768.
// Prints MB/s each way, dd's MB/s and the ratios (ours over dd's; higher is better), each the
// best of a few rounds.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kFileBytes = 256ull << 20;
constexpr int kRounds = 3;

double SecondsOf(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const auto end = std::chrono::steady_clock::now();
  if (status != 0) {
    throw std::runtime_error("failed: " + command);
  }
  return std::chrono::duration<double>(end - start).count();
}

void MakeFile(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::vector<uint64_t> chunk((1 << 20) / sizeof(uint64_t));
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (uint64_t done = 0; done < kFileBytes; done += 1 << 20) {
    for (auto& word : chunk) {  // splitmix64: data no layer can compress or skip
      uint64_t z = (state += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      word = z ^ (z >> 31);
    }
    out.write(reinterpret_cast<const char*>(chunk.data()), 1 << 20);
  }
}

// The best of a few rounds: the page cache, the disk and other work on the machine make
// single runs noisy.
void Measure(const std::string& dd, const std::string& host, const fs::path& file,
             const fs::path& back, double& dd_seconds, double& write_seconds,
             double& read_seconds) {
  const std::string quiet = " >/dev/null";
  for (int round = 0; round < kRounds; ++round) {
    dd_seconds = std::min(dd_seconds, SecondsOf(dd));
    SecondsOf(host + "rewind" + quiet);
    write_seconds = std::min(write_seconds, SecondsOf(host + "write " + file.string() + quiet));
    SecondsOf(host + "rewind" + quiet);
    read_seconds = std::min(read_seconds, SecondsOf(host + "read " + back.string() + quiet));
    SecondsOf("cmp -s " + file.string() + " " + back.string());
  }
}

fs::path BinFolder(const char* argv0) {
  if (const char* bin = std::getenv("ZAM_BIN")) return bin;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0);
  return self.parent_path().parent_path() / "bin";
}

}  // namespace

int main(int, char** argv) {
  const fs::path bin = BinFolder(argv[0]);
  std::string templ = (fs::temp_directory_path() / "bench-qtape-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) return 1;
  const fs::path dir = templ;
  {
    std::ofstream ini(dir / "zam.ini");
    ini << "[machine]\n"
           "[driver]\npresent = yes\nadapters = 1\n"
           "[unit 0.2]\ntype = tape\nimage = tape.tap\nblock_size = 512\ncapacity = 1048576\n";
  }
  std::ofstream(dir / "tape.tap");  // an empty cartridge (a missing image is none)
  setenv("ZAM_CONFIG", (dir / "zam.ini").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  const fs::path file = dir / "data.bin";
  const fs::path back = dir / "back.bin";
  MakeFile(file);

  const std::string qtape = (bin / "qtape").string();
  const std::string host = (bin / "tapehost").string() + " 9 ";
  const std::string quiet = " >/dev/null";
  const std::string dd =
      "dd if=" + file.string() + " of=" + (dir / "copy.bin").string() + " bs=32768 status=none";
  double dd_seconds = 1e9, write_seconds = 1e9, read_seconds = 1e9;
  bool installed = false;
  try {
    SecondsOf(dd);  // warms the page cache for everyone alike
    SecondsOf(qtape + " 9");
    installed = true;
    SecondsOf(host + "init" + quiet);
    Measure(dd, host, file, back, dd_seconds, write_seconds, read_seconds);
    installed = false;
    SecondsOf(host + "unload" + quiet);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_qtape: %s\n", e.what());
    if (installed) std::system((host + "unload >/dev/null 2>&1").c_str());
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 1;
  }
  const double mb = static_cast<double>(kFileBytes) / 1e6;
  const double write_rate = mb / write_seconds;
  const double read_rate = mb / read_seconds;
  const double dd_rate = mb / dd_seconds;
  std::printf("qtape write: %.1f MB/s\n", write_rate);
  std::printf("qtape read: %.1f MB/s\n", read_rate);
  std::printf("dd bs=32768: %.1f MB/s\n", dd_rate);
  std::printf("qtape write ratio: %.2f\n", write_rate / dd_rate);
  std::printf("qtape read ratio: %.2f\n", read_rate / dd_rate);
  std::printf("qtape ratio: %.2f\n", std::min(write_rate, read_rate) / dd_rate);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
