// Damaged outside data: tape images and state files of random bytes are read without a crash
// or a write past a buffer (the sanitizer build checks the second), and answer only the
// outcomes a drive has for them.
#include <fstream>
#include <random>
#include <set>

#include "tests/zambios/unit_rig.h"
#include "zambios/unit_state.h"

namespace zambios::testing {
namespace {

// The fixed seed gives the same 200 images on every run, so a failing round can be reproduced.
// Each round writes a new image over the last one, builds a new drive on it and reads it with
// eight commands. Damage may end a read early, but only with an outcome from the allowed set.
TEST(DamagedInput, RandomTapeImagesReadSafely) {
  TempFolder folder;
  std::mt19937 random(1234);
  const std::set<std::string> allowed = {"good", "0/00/01", "8/00/05", "3/11/00", "0/00/00"};
  for (int round = 0; round < 200; ++round) {
    // Mostly well-formed records, some bytes flipped, and a random tail.
    std::vector<uint8_t> bytes;
    const int records = static_cast<int>(random() % 6);
    for (int i = 0; i < records; ++i) {
      // A length of 0 stands alone as a tape mark; other records hold the length, the data padded
      // to an even size, and the length again. Length 5 takes 4 + 6 + 4 bytes.
      const uint32_t length = random() % 4 == 0 ? 0 : (random() % 8 == 0 ? random() % 600 : 512);
      auto put = [&](uint32_t v) {
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));
      };
      put(length);
      if (length == 0) continue;
      for (uint32_t b = 0; b < length + (length & 1); ++b) bytes.push_back(static_cast<uint8_t>(b));
      put(length);
    }
    // With no records there is no byte to flip, and the modulo below would divide by zero.
    for (int flips = static_cast<int>(random() % 3); flips > 0 && !bytes.empty(); --flips) {
      bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    }
    for (int tail = static_cast<int>(random() % 10); tail > 0; --tail) {
      bytes.push_back(static_cast<uint8_t>(random()));
    }
    {
      // The inner block closes and flushes the stream before the drive opens the image.
      std::ofstream out(folder / "r.tap", std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    TapeUnit tape(TapeConfig(folder / "r.tap"), NoLog());
    // The allowed set has no unit attention, so the drive must be settled before the reads are
    // judged.
    Settle(tape);
    for (int read = 0; read < 8; ++read) {
      const uint32_t count = 1 + random() % 4;
      std::vector<uint8_t> data(count * 512);
      // The fixed bit in byte 1 makes the count a number of blocks, so the buffer is count * 512
      // bytes.
      const ScsiResult r = Exec(tape, {0x08, 0x01, 0, 0, static_cast<uint8_t>(count), 0}, &data);
      ASSERT_TRUE(allowed.count(Outcome(r))) << Outcome(r);
      ASSERT_LE(r.transferred, data.size());
    }
  }
}

TEST(DamagedInput, RandomStateTextIsRefusedOrWhole) {
  std::mt19937 random(99);
  const std::string good =
      "zam unit state 1\nblock_length 512\nblocks 64\nspares_used 1\n"
      "grown 7\npage 0106c00800000000\nend\n";
  for (int round = 0; round < 2000; ++round) {
    std::string text = good;
    // One to three edits overwrite, delete or insert bytes, each working on the result of the one
    // before.
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      const size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          text[at] = static_cast<char>(random());
          break;
        case 1:
          text.erase(at, 1 + random() % 5);
          break;
        default:
          text.insert(at, 1, static_cast<char>(random()));
          break;
      }
      // Keeps the modulo of the next edit from dividing by zero.
      if (text.empty()) text = "x";
    }
    std::string why;
    const auto state = ParseState(text, &why);
    if (state) {
      // Byte 1 of a page counts the bytes after the two-byte header: the good page 01 06 ... has 6
      // + 2 = 8 bytes. A state that is accepted must keep this rule for each saved page.
      for (const auto& [code, page] : state->saved_pages) ASSERT_EQ(page.size(), page[1] + 2u);
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
}

}  // namespace
}  // namespace zambios::testing
