// ZAMPREP's erase through the whole program on the headless front end, against the host's tools
// on the same image, in alternating rounds of one run:
//   - one pass (zeros) over a 2 GiB unit against
//     `dd if=/dev/zero of=IMAGE bs=57344 count=BYTES iflag=count_bytes conv=notrunc`;
//   - three passes over a 256 MiB unit against `shred -n 3 IMAGE` (random passes, each synced:
//     reported only, the two do not do the same work).
// The erase is timed from its first WRITE(10) to the alarm at its end: the menus, the typed word
// and the alarm's pauses are not counted, nor the image's flush at the end of the program, so
// dd runs without fdatasync. Prints MB/s, and each ratio (theirs over ours: higher is better for
// us) as the median of the rounds with its spread.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "boot/boot.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/program.h"
#include "prep/prep.h"
#include "scsi/commands.h"
#include "zambios/driver_request.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kOnePassBytes = 2ull << 30;
constexpr uint64_t kThreePassBytes = 256ull << 20;
constexpr int kOnePassRounds = 5;
constexpr int kThreePassRounds = 3;
constexpr uint8_t kDriverVector = 0x11;

// The headless front end, noting the first tone after the erase began: the alarm at its end.
class TimedHeadless : public pc::HeadlessFrontEnd {
 public:
  void Bell(uint32_t, uint32_t) override {
    if (started && !ended) {
      end = Clock::now();
      ended = true;
    }
  }
  bool started = false;
  bool ended = false;
  Clock::time_point start, end;
};

// Seconds of one erase of unit 0.0 of the machine file in folder, or a negative value when it
// did not run to its end.
double ProgramErase(const fs::path& folder, bool three_passes) {
  TimedHeadless front;
  front.idle_poll_limit = UINT64_MAX;  // the erase only polls
  // The about box, drive 1, Erase Drive, the passes, the typed word. The run ends at the key
  // wait after the alarm, with the script used up.
  front.Text(std::string("\r13") + (three_passes ? '2' : '1') + "ERASE\r");
  boot::BootOptions options;
  options.program_name = "ZAMPREP.EXE";
  options.program_folder = ZAM_BIN_DIR;
  options.config = folder / "zam.ini";
  options.front_end = &front;
  options.clock = std::make_unique<pc::VirtualClock>(pc::DosDate{}, pc::DosTime{});
  options.cwd = folder;
  std::unique_ptr<pc::Pc> machine = boot::Boot(std::move(options));
  const pc::InterruptHandler driver = machine->interrupts().Get(kDriverVector);
  machine->interrupts().Set(kDriverVector, [&front, driver](pc::Registers& r) {
    if (!front.started && r.ah() == zambios::fn::kPassThrough && r.ds_di != nullptr &&
        *static_cast<const uint8_t*>(r.ds_di) == scsi::op::kWrite10) {
      front.started = true;
      front.start = Clock::now();
    }
    driver(r);
  });
  try {
    pc::RunProgram(*machine, [](pc::Pc& m) { prep::Run(m); });
  } catch (const pc::ScriptExhausted&) {
  }
  machine->Shutdown();
  if (!front.ended) return -1;
  return std::chrono::duration<double>(front.end - front.start).count();
}

double TimeCommand(const std::string& command) {
  const auto start = Clock::now();
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void WriteMachine(const fs::path& folder, uint64_t bytes) {
  std::ofstream ini(folder / "zam.ini");
  ini << "[unit 0.0]\ntype = disk\nimage = erase.img\nblocks = " << bytes / 512 << "\n";
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintRatio(const char* name, const std::vector<double>& ratios) {
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("%s: %.2f (median of %zu rounds, spread %.2f-%.2f)\n", name, Median(ratios),
              ratios.size(), *low, *high);
}

// Alternating rounds (ours first in even rounds, the peer's first in odd ones); false when a
// side failed.
bool Rounds(const fs::path& folder, bool three_passes, const std::string& peer, int rounds,
            std::vector<double>& ours, std::vector<double>& theirs) {
  for (int i = 0; i < rounds; ++i) {
    double peer_seconds = i % 2 == 1 ? TimeCommand(peer) : 0;
    const double our_seconds = ProgramErase(folder, three_passes);
    if (i % 2 == 0) peer_seconds = TimeCommand(peer);
    if (our_seconds <= 0 || peer_seconds <= 0) return false;
    ours.push_back(our_seconds);
    theirs.push_back(peer_seconds);
  }
  return true;
}

void Report(const char* ours_name, const char* peer_name, const char* ratio_name, uint64_t bytes,
            const std::vector<double>& ours, const std::vector<double>& theirs) {
  const double mb = static_cast<double>(bytes) / 1048576.0;
  std::vector<double> our_rates, peer_rates, ratios;
  for (size_t i = 0; i < ours.size(); ++i) {
    our_rates.push_back(mb / ours[i]);
    peer_rates.push_back(mb / theirs[i]);
    ratios.push_back(theirs[i] / ours[i]);
  }
  std::printf("%s: %.1f MB/s (median)\n", ours_name, Median(our_rates));
  std::printf("%s: %.1f MB/s (median)\n", peer_name, Median(peer_rates));
  PrintRatio(ratio_name, ratios);
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "zam-bench-erase-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path folder = pattern;
  const std::string image = (folder / "erase.img").string();
  int status = 1;
  std::vector<double> ours, dd, ours3, shred;
  // The image written through once, so its pages are real and in the cache for both sides.
  const std::string fill = "dd if=/dev/zero of=" + image +
                           " bs=1M count=" + std::to_string(kOnePassBytes >> 20) + " conv=notrunc";
  const std::string dd_erase = "dd if=/dev/zero of=" + image +
                               " bs=57344 count=" + std::to_string(kOnePassBytes) +
                               " iflag=count_bytes conv=notrunc";
  WriteMachine(folder, kOnePassBytes);
  if (TimeCommand(fill) > 0 && Rounds(folder, false, dd_erase, kOnePassRounds, ours, dd)) {
    fs::resize_file(image, kThreePassBytes);
    WriteMachine(folder, kThreePassBytes);
    if (Rounds(folder, true, "shred -n 3 " + image, kThreePassRounds, ours3, shred)) {
      Report("erase one pass 2 GiB", "dd bs=57344 conv=notrunc", "erase ratio", kOnePassBytes, ours,
             dd);
      // Both write the unit three times: the rates count every pass.
      Report("erase three passes 256 MiB", "shred -n 3", "erase3 vs shred ratio",
             3 * kThreePassBytes, ours3, shred);
      status = 0;
    }
  }
  if (status != 0) std::fprintf(stderr, "bench_erase: a side did not run to its end\n");
  std::error_code ec;
  fs::remove_all(folder, ec);
  return status;
}
