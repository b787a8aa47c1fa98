// Block files, loaded by the block utility onto a unit: the program runs on a booted machine with
// one 64-block disk and loads the input as its block file. Whatever the file holds, only the blocks
// its header names may change, and only to the file's own data.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/program.h"
#include "tests/support/test_machine.h"
#include "zamutil/zamutil.h"

namespace {

constexpr uint32_t kBlocks = 64;
constexpr size_t kBlockBytes = 512;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "block_file: %s\n", what);
  std::abort();
}

// Block b of the unit before the load: 512 bytes of b + 1.
std::string NumberedImage() {
  std::string image;
  for (uint32_t b = 0; b < kBlocks; ++b) image.append(kBlockBytes, static_cast<char>(b + 1));
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  zamtest::TestMachine rig("[driver]\n[unit 0.0]\ntype = disk\nimage = disk.img\n");
  rig.SetClock(pc::DosDate{}, pc::DosTime{});
  const std::string before = NumberedImage();
  rig.WriteFile("disk.img", before);
  rig.WriteFile("drive_c/F.BLK", std::string(file));

  pc::HeadlessFrontEnd& front = rig.screen();
  front.idle_poll_limit = 2000;
  front.Text("4l");
  front.Text("F.BLK");
  front.Keys({pc::keys::kEnter});
  front.Text("yy");
  front.Keys({pc::keys::kEsc, pc::keys::kEsc, pc::keys::kEsc});
  rig.Boot("ZAMUTIL.EXE");
  try {
    rig.Run([](pc::Pc& m) { zamutil::Run(m); });
  } catch (const pc::ScriptExhausted&) {
  }
  rig.PowerOff();

  const std::string after = rig.ReadFile("disk.img");
  Check(after.size() == before.size(), "the image changed its size");
  // The header as the file gives it: mark 6Ah 6Ah, block bits 16-23, 0-7, 8-15, count.
  uint32_t first = 0, count = 0;
  if (size >= 6 && data[0] == 0x6A && data[1] == 0x6A) {
    first = uint32_t{data[2]} << 16 | data[3] | uint32_t{data[4]} << 8;
    count = data[5];
  }
  for (uint32_t b = 0; b < kBlocks; ++b) {
    const std::string_view now = std::string_view(after).substr(b * kBlockBytes, kBlockBytes);
    if (now == std::string_view(before).substr(b * kBlockBytes, kBlockBytes)) continue;
    Check(b >= first && b < first + count, "a block outside the file's range changed");
    const size_t at = 6 + (b - first) * kBlockBytes;
    Check(at + kBlockBytes <= size && now == file.substr(at, kBlockBytes),
          "a block was written with data that is not the file's");
  }
  return 0;
}
