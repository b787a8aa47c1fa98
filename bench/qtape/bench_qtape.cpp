// Streams a 256 MiB file to a tape image and back through the resident module and tapehost in
// 32 KB requests, and compares each direction with dd copying the same file with bs=32768.
// The two sides alternate within each round (dd first in even rounds, last in odd ones), so a
// change of load on the machine reaches both alike; each round gives a ratio per direction
// (ours over dd's; higher is better), and the medians are printed with their spread.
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
constexpr int kRounds = 7;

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

// Seconds of each side in each round.
struct Round {
  double dd = 0;
  double write = 0;
  double read = 0;
};

std::vector<Round> Measure(const std::string& dd, const std::string& host, const fs::path& file,
                           const fs::path& back) {
  const std::string quiet = " >/dev/null";
  std::vector<Round> rounds;
  for (int i = 0; i < kRounds; ++i) {
    Round r;
    if (i % 2 == 0) r.dd = SecondsOf(dd);
    SecondsOf(host + "rewind" + quiet);
    r.write = SecondsOf(host + "write " + file.string() + quiet);
    SecondsOf(host + "rewind" + quiet);
    r.read = SecondsOf(host + "read " + back.string() + quiet);
    if (i % 2 != 0) r.dd = SecondsOf(dd);
    SecondsOf("cmp -s " + file.string() + " " + back.string());
    rounds.push_back(r);
  }
  return rounds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One figure per round; prints the median and the spread from the lowest to the highest.
double PrintRatio(const char* name, const std::vector<double>& ratios) {
  const double median = Median(ratios);
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("%s: %.2f (median of %zu rounds, spread %.2f-%.2f)\n", name, median, ratios.size(),
              *low, *high);
  return median;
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
  std::vector<Round> rounds;
  bool installed = false;
  try {
    SecondsOf(dd);  // warms the page cache for everyone alike
    SecondsOf(qtape + " 9");
    installed = true;
    SecondsOf(host + "init" + quiet);
    rounds = Measure(dd, host, file, back);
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
  std::vector<double> write_rates, read_rates, dd_rates, write_ratios, read_ratios;
  for (const Round& r : rounds) {
    write_rates.push_back(mb / r.write);
    read_rates.push_back(mb / r.read);
    dd_rates.push_back(mb / r.dd);
    write_ratios.push_back(r.dd / r.write);
    read_ratios.push_back(r.dd / r.read);
  }
  std::printf("qtape write: %.1f MB/s (median)\n", Median(write_rates));
  std::printf("qtape read: %.1f MB/s (median)\n", Median(read_rates));
  std::printf("dd bs=32768: %.1f MB/s (median)\n", Median(dd_rates));
  const double write_ratio = PrintRatio("qtape write ratio", write_ratios);
  const double read_ratio = PrintRatio("qtape read ratio", read_ratios);
  std::printf("qtape ratio: %.2f\n", std::min(write_ratio, read_ratio));
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
