// FORMAT UNIT and REASSIGN BLOCKS, what survives a power cycle, and a kill during a state
// write or a format.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/zambios/unit_rig.h"
#include "zambios/unit_state.h"

namespace zambios::testing {
namespace {

std::vector<uint8_t> BlockList(std::initializer_list<uint32_t> blocks) {
  std::vector<uint8_t> list(4 + 4 * blocks.size(), 0);
  scsi::PutBe16(&list[2], static_cast<uint32_t>(4 * blocks.size()));
  size_t at = 4;
  for (uint32_t b : blocks) {
    scsi::PutBe32(&list[at], b);
    at += 4;
  }
  return list;
}

class Maintenance : public ::testing::Test {
 protected:
  UnitConfig Config() {
    UnitConfig u = DiskConfig(folder_ / "d.img", 1024);
    u.bad.Add(10, 12);
    u.bad.Add(500, 500);
    u.spares = 3;
    return u;
  }
  void Open() {
    unit_ = std::make_unique<DiskUnit>(Config(), NoLog());
    Settle(*unit_);
  }
  void SetUp() override { Open(); }
  std::string Verify(uint32_t lba, uint16_t count) {
    return Outcome(Exec(*unit_, Cdb10(0x2F, lba, count)));
  }
  TempFolder folder_;
  std::unique_ptr<DiskUnit> unit_;
};

TEST_F(Maintenance, ReassignedBlocksStopFailingKeepDataAndPersist) {
  std::vector<uint8_t> data(512, 0xA5);
  ASSERT_TRUE(Exec(*unit_, Cdb10(0x2A, 9, 1), &data).good());
  auto list = BlockList({10, 11, 10});  // 10 twice: one spare
  EXPECT_EQ(Outcome(Exec(*unit_, {0x07, 0, 0, 0, 0, 0}, &list)), "good");
  EXPECT_EQ(Verify(9, 3), "good");
  EXPECT_EQ(Verify(12, 1), "3/11/00");
  std::vector<uint8_t> back(512, 0);
  ASSERT_TRUE(Exec(*unit_, Cdb10(0x28, 9, 1), &back).good());
  EXPECT_EQ(back, data);
  unit_.reset();
  Open();
  EXPECT_EQ(Verify(10, 2), "good");
  // Two spares used of three: two more blocks are one too many, and nothing changes.
  auto two = BlockList({12, 500});
  EXPECT_EQ(Outcome(Exec(*unit_, {0x07, 0, 0, 0, 0, 0}, &two)), "3/32/00");
  EXPECT_EQ(Verify(12, 1), "3/11/00");
  auto one = BlockList({12});
  EXPECT_EQ(Outcome(Exec(*unit_, {0x07, 0, 0, 0, 0, 0}, &one)), "good");
}

TEST_F(Maintenance, ReassignErrors) {
  auto beyond = BlockList({1024});
  EXPECT_EQ(Outcome(Exec(*unit_, {0x07, 0, 0, 0, 0, 0}, &beyond)), "5/21/00");
  std::vector<uint8_t> ragged = {0, 0, 0, 3, 0, 0, 0};
  EXPECT_EQ(Outcome(Exec(*unit_, {0x07, 0, 0, 0, 0, 0}, &ragged)), "5/26/00");
  auto list = BlockList({10, 11});
  list.resize(8);  // the header promises more than the buffer holds
  EXPECT_EQ(Outcome(Exec(*unit_, {0x07, 0, 0, 0, 0, 0}, &list)), "overrun");
}

TEST_F(Maintenance, FormatClearsDataAndTakesTheDefectList) {
  std::vector<uint8_t> data(512, 0x77);
  ASSERT_TRUE(Exec(*unit_, Cdb10(0x2A, 0, 1), &data).good());
  auto list = BlockList({500});
  EXPECT_EQ(Outcome(Exec(*unit_, {0x04, 0x10, 0, 0, 1, 0}, &list)), "good");
  std::vector<uint8_t> back(512, 0xFF);
  ASSERT_TRUE(Exec(*unit_, Cdb10(0x28, 0, 1), &back).good());
  EXPECT_EQ(back, std::vector<uint8_t>(512, 0));
  EXPECT_EQ(Verify(500, 1), "good");
  EXPECT_EQ(Verify(10, 1), "3/11/00");
  // CmpLst: the list sent replaces the grown list.
  auto other = BlockList({10, 11, 12});
  EXPECT_EQ(Outcome(Exec(*unit_, {0x04, 0x18, 0, 0, 1, 0}, &other)), "good");
  EXPECT_EQ(Verify(10, 3), "good");
  EXPECT_EQ(Verify(500, 1), "3/11/00");
}

TEST_F(Maintenance, FormatErrorsChangeNothing) {
  std::vector<uint8_t> data(512, 0x77);
  ASSERT_TRUE(Exec(*unit_, Cdb10(0x2A, 0, 1), &data).good());
  auto beyond = BlockList({2000});
  EXPECT_EQ(Outcome(Exec(*unit_, {0x04, 0x10, 0, 0, 1, 0}, &beyond)), "5/26/00");
  EXPECT_EQ(Outcome(Exec(*unit_, {0x04, 0x11, 0, 0, 1, 0}, &beyond)), "5/24/00");
  std::vector<uint8_t> back(512);
  ASSERT_TRUE(Exec(*unit_, Cdb10(0x28, 0, 1), &back).good());
  EXPECT_EQ(back, data);
}

TEST(StateFile, RoundTripAndDamagedFiles) {
  UnitState s;
  s.block_length = 1024;
  s.blocks = 2048;
  s.spares_used = 2;
  s.grown = {5, 9};
  s.saved_pages[1] = {0x01, 0x06, 0xC0, 3, 0, 0, 0, 0};
  std::string why;
  for (const bool formatting : {false, true}) {
    s.formatting = formatting;
    const auto back = ParseState(SerializeState(s), &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, s);
  }
  s.formatting = false;
  EXPECT_FALSE(ParseState("zam unit state 1\nformatting yes\nend\n", &why));
  const std::string text = SerializeState(s);
  EXPECT_FALSE(ParseState(text.substr(0, text.size() - 4), &why));  // cut short
  EXPECT_FALSE(ParseState("garbage\n", &why));
  EXPECT_FALSE(ParseState("zam unit state 1\npage 0106c0\nend\n", &why));  // wrong length
}

// A state write removes the temporaries that killed writes left beside the state file, and keeps
// those of a process still running; through a link it replaces the file the link leads to.
TEST(StateFile, WritesRemoveTemporariesOfKilledWritesAndFollowLinks) {
  TempFolder folder;
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const std::string gone = ".k.img.state.new" + std::to_string(dead) + "-0";
  const std::string alive = ".k.img.state.new" + std::to_string(::getppid()) + "-0";
  for (const std::string& name : {gone, alive}) std::ofstream(folder / name) << "half";
  UnitState state;
  state.grown = {7};
  std::string why;
  ASSERT_TRUE(SaveState(folder / "k.img", state, &why)) << why;
  EXPECT_FALSE(std::filesystem::exists(folder / gone));
  EXPECT_TRUE(std::filesystem::exists(folder / alive));

  std::filesystem::create_directory(folder / "kept");
  std::filesystem::create_symlink("kept/real.state", folder / "l.img.state");
  ASSERT_TRUE(SaveState(folder / "l.img", state, &why)) << why;
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "l.img.state"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "kept" / "real.state"));
  const auto loaded = LoadState(folder / "l.img", &why);
  ASSERT_TRUE(loaded) << why;
  EXPECT_EQ(loaded->grown, std::vector<uint32_t>{7});
}

// A child reassigns blocks one by one, each a state write, and is killed at some moment;
// the state beside the image is whole, and the unit opens with it.
TEST(StateFile, KillDuringStateWritesLeavesAConsistentState) {
  for (int round = 0; round < 4; ++round) {
    TempFolder folder;
    UnitConfig u = DiskConfig(folder / "k.img", 100000);
    u.spares = 100000;
    for (uint64_t b = 0; b < 1000; ++b) u.bad.Add(b * 10, b * 10);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      DiskUnit unit(u, NoLog());
      Settle(unit);
      for (uint32_t b = 0; b < 10000; b += 10) {
        auto list = BlockList({b});
        static_cast<void>(Exec(unit, {0x07, 0, 0, 0, 0, 0}, &list));  // killed at any moment
      }
      ::_exit(0);
    }
    ::usleep(20000 + round * 15000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string why;
    const auto state = LoadState(folder / "k.img", &why);
    ASSERT_TRUE(state) << why;
    // Every grown block costs one spare: the two figures were written together.
    EXPECT_EQ(state->grown.size(), state->spares_used);
    DiskUnit unit(u, NoLog());
    Settle(unit);
    for (uint32_t b : state->grown) {
      EXPECT_EQ(Outcome(Exec(unit, Cdb10(0x2F, b, 1))), "good");
    }
  }
}

// A state that says a format began and never ended: the medium needs a format (reads and
// READ CAPACITY as on a blank medium), and a format makes it whole again.
TEST(StateFile, AFormatThatNeverEndedLeavesAMediumThatNeedsAFormat) {
  TempFolder folder;
  UnitConfig u = DiskConfig(folder / "f.img", 256);
  UnitState state;
  state.block_length = 512;
  state.blocks = 256;
  state.formatting = true;
  std::string why;
  ASSERT_TRUE(SaveState(u.image, state, &why)) << why;
  DiskUnit unit(u, NoLog());
  Settle(unit);
  std::vector<uint8_t> block(512);
  EXPECT_EQ(Outcome(Exec(unit, Cdb10(0x28, 0, 1), &block)), "3/31/00");
  std::vector<uint8_t> capacity(8, 0xFF);
  ASSERT_TRUE(Exec(unit, Cdb10(0x25, 0, 0), &capacity).good());
  EXPECT_EQ(capacity, std::vector<uint8_t>(8, 0));
  EXPECT_EQ(Outcome(Exec(unit, {0x04, 0, 0, 0, 0, 0})), "good");
  EXPECT_EQ(Outcome(Exec(unit, Cdb10(0x28, 255, 1), &block)), "good");
  const auto after = LoadState(u.image, &why);
  ASSERT_TRUE(after) << why;
  EXPECT_FALSE(after->formatting);
  EXPECT_EQ(after->block_length, 512u);
}

std::string ImageBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A child formats a unit again and again, each time to the other block length (MODE SELECT,
// FORMAT UNIT, then every block written with a mark of that length), telling its parent through
// a pipe when each format begins and ends; it is killed at some moment. When the driver starts
// again, a format the kill cut short left a medium that needs a format, the finished new one
// (cleared), or the old one whole; never the old geometry over cleared data.
TEST(StateFile, KillDuringAFormatNeverLeavesTheOldGeometry) {
  constexpr uint32_t kBytes = 256 * 1024;
  int rounds = 12;
  if (const char* more = std::getenv("ZAM_KILL_ROUNDS")) rounds = std::max(rounds, std::atoi(more));
  int needs_format = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempFolder folder;
    UnitConfig u = DiskConfig(folder / "f.img", kBytes / 512);
    int markers[2];
    ASSERT_EQ(::pipe(markers), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(markers[0]);
      DiskUnit unit(u, NoLog());
      Settle(unit);
      for (uint32_t length = 1024;; length = 1536 - length) {
        std::vector<uint8_t> list = {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0};
        scsi::PutBe24(&list[9], length);
        static_cast<void>(Exec(unit, {0x15, 0x10, 0, 0, 12, 0}, &list));
        const char begins = length == 1024 ? 'K' : 'H';
        if (::write(markers[1], &begins, 1) != 1) ::_exit(1);
        if (!Exec(unit, {0x04, 0, 0, 0, 0, 0}).good()) ::_exit(2);
        if (::write(markers[1], "D", 1) != 1) ::_exit(1);
        std::vector<uint8_t> data(kBytes, length == 1024 ? 0xB1 : 0x51);
        if (!Exec(unit, Cdb10(0x2A, 0, static_cast<uint16_t>(kBytes / length)), &data).good()) {
          ::_exit(3);
        }
      }
    }
    ::close(markers[1]);
    // The kill's moment is counted from the first format's start, so a slow start (a loaded
    // machine, a sanitizer build) never kills the child before it has formatted anything.
    std::string told;
    char byte = 0;
    if (::read(markers[0], &byte, 1) == 1) told += byte;
    ::usleep(round * 7919 % 40000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
    while (::read(markers[0], &byte, 1) == 1) told += byte;
    ::close(markers[0]);
    ASSERT_FALSE(told.empty()) << "killed before the first format";

    std::string why;
    const auto state = LoadState(u.image, &why);
    ASSERT_TRUE(state) << why;
    const std::string image = ImageBytes(u.image);
    ASSERT_EQ(image.size(), kBytes);
    auto mark_of = [](uint32_t length) { return length == 1024 ? '\xB1' : '\x51'; };
    // The format last begun, and the one before it (0: none, the image as created).
    const size_t begun = told.find_last_of("KH");
    const uint32_t target = told[begun] == 'K' ? 1024 : 512;
    const uint32_t previous = begun == 0 ? 0 : 1536 - target;
    const bool ended = begun + 1 < told.size();
    DiskUnit unit(u, NoLog());
    Settle(unit);
    std::vector<uint8_t> block(1024);
    if (state->formatting) {
      EXPECT_FALSE(ended);
      EXPECT_EQ(Outcome(Exec(unit, Cdb10(0x28, 0, 1), &block)), "3/31/00");
      ++needs_format;
    } else if (state->block_length == target) {
      // Finished: cleared, then marked from the start by the write after it.
      const size_t marked = image.find_first_not_of(mark_of(target));
      EXPECT_TRUE(marked == std::string::npos ||
                  image.find_first_not_of('\0', marked) == std::string::npos)
          << "neither marked nor cleared from byte " << marked;
      EXPECT_EQ(unit.block_length(), target);
    } else {
      // Not begun on the medium: the old format, whole.
      EXPECT_FALSE(ended);
      EXPECT_EQ(state->block_length, previous) << "a format cut short left another geometry";
      const char old = previous == 0 ? '\0' : mark_of(previous);
      EXPECT_EQ(image.find_first_not_of(old), std::string::npos)
          << "the old geometry over cleared data";
    }
  }
  std::printf("[ kills    ] %d rounds, %d left a medium that needs a format\n", rounds,
              needs_format);
}

}  // namespace
}  // namespace zambios::testing
