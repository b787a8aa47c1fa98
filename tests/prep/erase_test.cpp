// The erase through the program on the headless front end over emulated disks: what reaches
// the drive (the WRITE(10) commands of the driver log and the image afterwards), the typed
// word, the space bar, ESC, a failing write, extended keys, the buffer's limits, the window;
// and the engine's buffer sizes and the key test on their own.
#include "prep/erase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/input/input.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "prep/erase_engine.h"
#include "prep/erase_window.h"
#include "prep/parameter_sets.h"
#include "prep/prompts.h"
#include "tests/prep/prep_rig.h"

namespace preptest {
namespace {

constexpr uint8_t kOldByte = 0xAA;  // what the image holds before an erase
constexpr uint16_t kSpace = 0x3920;
constexpr uint16_t kF1Key = 0x3B00;
constexpr int kOnePass = '1';
constexpr int kThreePasses = '2';

// One disk of `blocks` 512-byte blocks filled with kOldByte, with the keys given.
std::string EraseDisk(uint32_t blocks, const std::string& keys = "") {
  return "[unit 0.0]\ntype = disk\nimage = e.img\nblocks = " + std::to_string(blocks) + "\n" + keys;
}
void FillImage(Rig& rig, uint32_t blocks, const std::string& image = "e.img") {
  rig.machine().WriteFile(
      image, std::string(static_cast<size_t>(blocks) * 512, static_cast<char>(kOldByte)));
}

// The image as runs of blocks that each hold one byte value (-1: a block of mixed bytes).
struct BlockRun {
  int64_t first = 0, last = 0;
  int byte = 0;
  bool operator==(const BlockRun&) const = default;
};
std::ostream& operator<<(std::ostream& os, const BlockRun& r) {
  return os << "[" << r.first << ".." << r.last << "]=" << r.byte;
}
std::vector<BlockRun> ImageRuns(Rig& rig, const std::string& name = "e.img") {
  rig.machine().PowerOff();
  const std::string image = rig.machine().ReadFile(name);
  std::vector<BlockRun> runs;
  for (size_t at = 0; at + 512 <= image.size(); at += 512) {
    const auto b = static_cast<uint8_t>(image[at]);
    const bool same = std::all_of(image.begin() + static_cast<long>(at),
                                  image.begin() + static_cast<long>(at + 512),
                                  [b](char c) { return static_cast<uint8_t>(c) == b; });
    const int value = same ? b : -1;
    const int64_t block = static_cast<int64_t>(at / 512);
    if (!runs.empty() && runs.back().byte == value) {
      runs.back().last = block;
    } else {
      runs.push_back({block, block, value});
    }
  }
  return runs;
}

// A WRITE(10) of the driver log.
struct LoggedWrite {
  uint32_t block = 0;
  uint16_t blocks = 0;
  size_t length = 0;  // the data length given to the driver
  bool ok = false;
};
std::vector<LoggedWrite> Writes(Rig& rig) {
  std::vector<LoggedWrite> writes;
  for (const std::string& line : rig.LogLines("FFh 0.0.0 cdb 2A ")) {
    std::istringstream in(line.substr(line.find(" cdb ") + 5));
    unsigned b[10] = {};
    for (unsigned& x : b) in >> std::hex >> x;
    std::string word;
    LoggedWrite w;
    in >> word >> std::dec >> w.length;
    w.block = b[2] << 24 | b[3] << 16 | b[4] << 8 | b[5];
    w.blocks = static_cast<uint16_t>(b[7] << 8 | b[8]);
    w.ok = line.find("-> ok") != std::string::npos;
    writes.push_back(w);
  }
  return writes;
}

// Enter at the about box, drive 1, its erase, the passes and what is typed at the warning.
void StartErase(Rig& rig, int passes, const std::string& typed = "erase\r") {
  rig.keys().Keys({kEnter, '1', '3', static_cast<uint16_t>(passes)});
  rig.keys().Text(typed);
}
// Lets about `polls` polls of the program go by before the next key is typed.
void Wait(Rig& rig, int polls) { rig.keys().Mouse(0, 0, 0, polls); }

// Lets about `commands` WRITE commands go by before the next key is typed (the erase polls
// the keyboard about five times a command).
void AfterCommands(Rig& rig, int commands) { Wait(rig, 5 * commands); }
// Empties the driver log: what follows is what the next run sent.
void EmptyDriverLog(Rig& rig) { rig.machine().WriteFile("driver.log", ""); }

// The alarm at the end of an erase that was not stopped (its first tone is the 80 ms one).
bool AlarmSounded(Rig& rig) {
  const auto& tones = rig.pc().speaker().tones();
  return std::any_of(tones.begin(), tones.end(), [](const pc::Tone& t) {
    return t.frequency_hz == 1000 && t.duration_ms == 80;
  });
}

// The number on the Done row of the erase window.
int64_t DoneShown(Rig& rig) {
  const std::string row = pc::ScreenRow(rig.pc(), 20);
  const size_t at = row.find("Done");
  if (at == std::string::npos) return -1;
  std::istringstream in(row.substr(at + 4));
  std::string bar;
  int64_t done = -1;
  in >> bar >> done;
  return done;
}

TEST(Erase, OnePassWritesZerosOverEveryBlockTheLastOneTooAndEndsWithTheAlarm) {
  // 1000 blocks: nine commands of 112 blocks and a last one of the 104 left, each sending the
  // whole buffer's length; function 05h's last block 999 counts as block 1000 on screen.
  Rig rig(EraseDisk(1000));
  FillImage(rig, 1000);
  StartErase(rig, kOnePass);
  ASSERT_FALSE(rig.Run()) << "it waits for a key after the alarm";
  EXPECT_TRUE(AlarmSounded(rig));
  EXPECT_TRUE(zamtest::RowsAre(
      rig.pc(), 16,
      {"▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒┌───────┬───────────┬─────────────┬─────────┐▒▒▒",
       "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│ Count │   Blocks  │    Bytes    │ Percent │▒▒▒",
       "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒├───────┼───────────┼─────────────┼─────────┤▒▒▒",
       "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│ Drive │      1000 │      512000 │ 100.00% │▒▒▒",
       "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│ Done  │      1000 │      512000 │ 100.00% │▒▒▒",
       "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒└───────┴───────────┴─────────────┴─────────┘▒▒▒",
       "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
       "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
       " Erasing drive One - ZAMSIM   VIRTUAL DISK     1.00"}));
  const std::vector<LoggedWrite> writes = Writes(rig);
  ASSERT_EQ(writes.size(), 9u);
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].block, 112 * i) << i;
    EXPECT_EQ(writes[i].blocks, i < 8 ? 112 : 104) << i;
    EXPECT_EQ(writes[i].length, 57344u) << i;
    EXPECT_TRUE(writes[i].ok) << i;
  }
  EXPECT_EQ(ImageRuns(rig), (std::vector<BlockRun>{{0, 999, 0x00}}));
}

TEST(Erase, ThreePassesWrite79hFFhAndZerosAndTheKeyAfterTheAlarmClosesTheWindow) {
  Rig rig(EraseDisk(300));
  FillImage(rig, 300);
  StartErase(rig, kThreePasses);
  AfterCommands(rig, 20);
  rig.keys().Key('x');
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Drive One - ZAMSIM  :  choose an option.")) << "back in the menu";
  EXPECT_FALSE(rig.Shows("Done"));
  const std::vector<LoggedWrite> writes = Writes(rig);
  ASSERT_EQ(writes.size(), 9u) << "three commands a pass";
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].block, 112 * (i % 3)) << i;
    EXPECT_EQ(writes[i].blocks, i % 3 < 2 ? 112 : 76) << i;
  }
  EXPECT_EQ(ImageRuns(rig), (std::vector<BlockRun>{{0, 299, 0x00}}));
}

TEST(Erase, AThreePassEraseStoppedInPass2LeavesFFhBeforeThePositionAnd79hAfterIt) {
  // 100 commands a pass; ESC during the second, and ESC again answers "confirm abort" Stop.
  Rig rig(EraseDisk(11200));
  FillImage(rig, 11200);
  StartErase(rig, kThreePasses);
  AfterCommands(rig, 150);
  rig.keys().Key(kEsc);
  ASSERT_FALSE(rig.Run());
  ASSERT_TRUE(rig.Shows("Stop the running operation?"));
  ASSERT_TRUE(rig.Shows("Pass 2"));
  const int64_t position = DoneShown(rig);
  ASSERT_GT(position, 0);
  ASSERT_LT(position, 11200);
  rig.machine().PowerOff();
  EmptyDriverLog(rig);

  FillImage(rig, 11200);
  StartErase(rig, kThreePasses);
  AfterCommands(rig, 150);
  rig.keys().Keys({kEsc, kEsc});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Drive One - ZAMSIM  :  choose an option.")) << "no alert, no key wait";
  EXPECT_FALSE(AlarmSounded(rig));
  EXPECT_EQ(Writes(rig).size(), 100u + static_cast<size_t>(position) / 112);
  EXPECT_EQ(ImageRuns(rig),
            (std::vector<BlockRun>{{0, position - 1, 0xFF}, {position, 11199, 0x79}}));
}

TEST(Erase, TheSpaceBarStopsTheWritesWhileTheFiguresRunOnAndTheEraseEndsNormally) {
  // Typed at any moment of a command (each offset lands at another of its keyboard polls):
  // the writes stop after the command that runs, not at the end.
  for (int offset = 0; offset < 10; ++offset) {
    Rig rig(EraseDisk(11200));
    FillImage(rig, 11200);
    StartErase(rig, kThreePasses);
    Wait(rig, 250 + offset);
    rig.keys().Key(kSpace);
    ASSERT_FALSE(rig.Run()) << offset;
    EXPECT_TRUE(AlarmSounded(rig)) << offset;
    EXPECT_TRUE(rig.Shows("Pass 3")) << offset;
    EXPECT_EQ(DoneShown(rig), 11200) << offset;
    EXPECT_TRUE(rig.Shows("100.00% \u2502\u2592\u2592\u2592")) << offset;
    const size_t written = Writes(rig).size();
    ASSERT_GT(written, 0u) << offset;
    ASSERT_LT(written, 100u) << offset;
    const int64_t reached = static_cast<int64_t>(written) * 112;
    EXPECT_EQ(ImageRuns(rig),
              (std::vector<BlockRun>{{0, reached - 1, 0x79}, {reached, 11199, kOldByte}}))
        << offset;
  }
}

TEST(Erase, AltDAndOtherKeysDoNotStopTheWritesAndF1IsOffMeanwhile) {
  // Alt-D is 0 and scan code 20h, which must not be read as a space. F1 opens no help during
  // the erase (the key reader takes it and waits for the next key), and does again after it.
  Rig rig(EraseDisk(11200));
  FillImage(rig, 11200);
  StartErase(rig, kOnePass);
  AfterCommands(rig, 20);
  rig.keys().Keys({kAltD, 'x'});
  AfterCommands(rig, 20);
  rig.keys().Keys({kF1Key, kAltD});
  AfterCommands(rig, 100);
  rig.keys().Keys({'x', kF1Key});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(AlarmSounded(rig));
  EXPECT_TRUE(rig.Shows("Help!")) << "F1 is on again in the menu";
  EXPECT_EQ(Writes(rig).size(), 100u);
  EXPECT_EQ(ImageRuns(rig), (std::vector<BlockRun>{{0, 11199, 0x00}}));
}

TEST(Erase, AFailingWriteStopsTheEraseAndSaysSo) {
  // Block 40000 cannot be written: the command holding it (39984..40095) writes up to it and
  // fails; nothing is sent after it.
  Rig rig(Example("erase-write-fault.ini"));
  FillImage(rig, 65536, "erase-write-fault.img");
  StartErase(rig, kOnePass);
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("The drive failed a write: the erase stopped there."));
  EXPECT_FALSE(rig.Shows("Done")) << "the window is closed first";
  EXPECT_FALSE(AlarmSounded(rig));
  const std::vector<LoggedWrite> writes = Writes(rig);
  ASSERT_EQ(writes.size(), 358u);
  EXPECT_FALSE(writes.back().ok);
  EXPECT_EQ(writes.back().block, 39984u);
  EXPECT_EQ(rig.LogLines("FFh 0.0.0 cdb 03 ").size(), 1u) << "the sense is fetched";
  EXPECT_EQ(ImageRuns(rig, "erase-write-fault.img"),
            (std::vector<BlockRun>{{0, 39999, 0x00}, {40000, 65535, kOldByte}}));
}

TEST(Erase, OnlyTheTypedWordInAnyCaseStartsIt) {
  struct Case {
    const char* typed;
    bool erases;
  };
  for (const Case& c : {Case{"erase\r", true}, Case{"ErAsE\r", true}, Case{"ERAS\r", false},
                        Case{"ERASER\r", false}, Case{"\x1b", false}}) {
    Rig rig(EraseDisk(200));
    FillImage(rig, 200);
    StartErase(rig, kOnePass, c.typed);
    AfterCommands(rig, 10);
    rig.keys().Key('x');
    ASSERT_FALSE(rig.Run()) << c.typed;
    EXPECT_TRUE(rig.Shows("Drive One - ZAMSIM  :  choose an option.")) << c.typed;
    EXPECT_EQ(Writes(rig).size(), c.erases ? 2u : 0u) << c.typed;
    EXPECT_EQ(ImageRuns(rig)[0].byte, c.erases ? 0x00 : kOldByte) << c.typed;
  }
}

TEST(Erase, EscInTheOptionsMenuEndsTheCommand) {
  Rig rig(EraseDisk(200));
  rig.keys().Keys({kEnter, '1', '3', kEsc});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Drive One - ZAMSIM  :  choose an option."));
  EXPECT_FALSE(rig.Shows("ERASE WARNING"));
}

TEST(Erase, WithoutABufferThatLeaves16KbOrHoldsABlockNothingIsWritten) {
  struct Case {
    const char* what;
    int64_t largest_free;  // the heap's largest block when the buffer is taken
    uint16_t block_size;   // of the settings in force
  };
  const Case cases[] = {
      {"8 KB with 16 KB over is not there", 16384 + 8192, 512},
      {"less than 16 KB free (the reserve taken off signed)", 10000, 512},
      {"no block size", 400000, 0},
      {"a block larger than the largest buffer", 400000, 60000},
  };
  for (const Case& c : cases) {
    Rig rig(EraseDisk(200));
    FillImage(rig, 200);
    rig.keys().Key(kOnePass);
    rig.keys().Text("ERASE");
    rig.keys().Key(kEnter);
    rig.machine().Run([&](pc::Pc& m) {
      SessionRig sr(rig);
      prep::Session& s = sr.session();
      prep::LoadDriveSettings(s);
      s.sets.fc_new.block_size = c.block_size;
      void* hold = nullptr;
      const auto largest = static_cast<int64_t>(m.heap().MaxAvail());
      if (c.largest_free < largest) {
        hold = m.heap().Alloc(static_cast<size_t>(largest - c.largest_free));
      }
      EXPECT_THROW(prep::EraseUnit(s), pc::ScriptExhausted) << c.what << ": no alert";
      EXPECT_TRUE(rig.Shows("There is not enough memory for a transfer buffer")) << c.what;
      EXPECT_FALSE(rig.Shows("Done")) << c.what << ": no erase window";
      m.heap().Free(hold);
    });
    EXPECT_TRUE(Writes(rig).empty()) << c.what;
  }
  // After the alert F1 is on again.
  Rig rig(EraseDisk(200));
  rig.keys().Key(kOnePass);
  rig.keys().Text("ERASE");
  rig.keys().Keys({kEnter, kEnter});
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    prep::Session& s = sr.session();
    prep::LoadDriveSettings(s);
    s.sets.fc_new.block_size = 0;
    prep::EraseUnit(s);
    EXPECT_TRUE(static_cast<bool>(sr.gui().state.help_procedure));
    EXPECT_FALSE(sr.gui().state.options.no_active);
  });
}

TEST(Erase, TheShippedTextsFitWhereTheEraseShowsThem) {
  Rig rig("[driver]\npresent = no\n");
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    gui::Gui& g = sr.gui();
    // The status lines with the longest drive text: "Thirteen - " and 8 vendor characters, and
    // for "erasing drive" the product (16) and revision (4) after it.
    const std::string drive = "Thirteen - ABCDEFGH";
    EXPECT_LE(gui::ReplaceAll(gui::GetText(g, "erase level"), "$drive", drive).size(), 80u);
    EXPECT_LE(gui::ReplaceAll(gui::GetText(g, "erasing drive"), "$drive",
                              drive + " " + std::string(16, 'P') + " " + "REVS")
                  .size(),
              80u);
    // ERASE WARNING's interior is 44 columns and each line starts with a blank. A line of 43
    // would end its row, so the line break after it would leave an empty row: 42 at most.
    EXPECT_LE(gui::GetText(g, "erase 1").size(), 42u);
    EXPECT_LE(gui::ReplaceAll(gui::GetText(g, "erase 2"), "$drv", "Thirteen").size(), 42u);
    EXPECT_LE(gui::GetText(g, "erase 3").size(), 38u) << "the 5-column field follows it";
    // The erase window's labels, between its dividers.
    struct Label {
      const char* key;
      size_t width;
    };
    for (const Label& l : {Label{"title", 5}, Label{"blocks", 10}, Label{"bytes", 12},
                           Label{"percent", 7}, Label{"total", 6}, Label{"done", 6}}) {
      EXPECT_LE(gui::GetText(g, l.key).size(), l.width) << l.key;
    }
    EXPECT_LE(gui::GetText(g, "pass").size() + 2, 43u);
    std::vector<std::string> items;
    std::string keys, message;
    int count = 0, rows = 0, cols = 0, fore = 0, back = 0;
    gui::GetMenu(g, "Erase Options", items, keys, count, rows, cols, fore, back, message);
    ASSERT_EQ(count, 2) << "item 2 is the three-pass erase";
    EXPECT_EQ(items[0].size(), items[1].size());
    EXPECT_LE(12 + static_cast<int>(items[0].size()) + 5 + 3, 80);
  });
}

TEST(Erase, TheWindowsFiguresOfA2GiBUnitNeed64Bits) {
  // The last block address 4194303 counts as 4194304 blocks, 2^31 bytes.
  Rig rig(EraseDisk(64));
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    prep::EraseTarget target;
    target.block_size = 512;
    target.block_count = 4194304;
    prep::EraseWindow window(sr.session(), target);
    prep::EraseJob job;
    window.RunStarts(job);
    job.position = 4194304 - 112;
    window.Update(job);
    EXPECT_TRUE(zamtest::RowsAre(
        rig.pc(), 19,
        {"▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│ Drive │   4194304 │  2147483648 │ 100.00% │▒▒▒",
         "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│ Done  │   4194192 │  2147426304 │ 100.00% │▒▒▒"}));
    job.position = 1048576;
    window.Update(job);
    EXPECT_TRUE(rig.Shows("│ Done  │   1048576 │   536870912 │  25.00% │"));
  });
}

TEST(EraseEngine, BufferSizesAndBlocksPerCommand) {
  struct Size {
    int64_t largest;
    size_t buffer;
  };
  for (const Size& c :
       {Size{400000, 57344}, Size{57344 + 16384 + 1, 57344}, Size{57344 + 16384, 49152},
        Size{8192 + 16384 + 1, 8192}, Size{8192 + 16384, 0}, Size{10000, 0}, Size{0, 0}}) {
    EXPECT_EQ(prep::EraseBufferSize(c.largest), c.buffer) << c.largest;
  }
  struct Chunk {
    size_t buffer;
    uint16_t block_size;
    int32_t blocks;
  };
  for (const Chunk& c : {Chunk{57344, 512, 112}, Chunk{57344, 520, 110}, Chunk{8192, 8192, 1},
                         Chunk{57344, 0, 0}, Chunk{57344, 60000, 0}, Chunk{0, 512, 0}}) {
    EXPECT_EQ(prep::EraseChunkBlocks(c.buffer, c.block_size), c.blocks)
        << c.buffer << " / " << c.block_size;
  }
}

TEST(EraseKeyTest, OnlyTheSpaceBarSkipsAndEveryOtherKeyWaitsWholeForConfirmAbort) {
  Rig rig(EraseDisk(64));
  rig.keys().Keys({kSpace, 'x', kEsc, kAltD});
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    gui::Gui& g = sr.gui();
    EXPECT_TRUE(prep::EraseKeyTest(g)) << "the space bar";
    EXPECT_FALSE(prep::EraseKeyTest(g));
    EXPECT_EQ(gui::GetKey(g), 'x') << "another key is there for the next read";
    EXPECT_FALSE(prep::EraseKeyTest(g));
    EXPECT_EQ(gui::GetKey(g), 27) << "ESC waits for confirm abort";
    EXPECT_FALSE(prep::EraseKeyTest(g)) << "Alt-D";
    EXPECT_EQ(g.state.key_queue, std::string_view("\0\x20", 2)) << "in front of the queue, whole";
    EXPECT_FALSE(prep::ConfirmAbort(sr.session())) << "which takes it whole";
    EXPECT_FALSE(gui::WKeyPressed(g)) << "no scan code left to be read as a space";
  });
}

}  // namespace
}  // namespace preptest
