// The scan engine run headless over emulated units: which commands reach the drive for an area,
// how a failing group is retested, what is counted, what is entered for reassignment (only
// medium failures), the second run's carried entries, the full list, the buffer sizes.
#include "prep/scan_engine.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "prep/remap_ops.h"
#include "scsi/commands.h"
#include "tests/prep/scan_fixtures.h"
#include "tests/support/recording_driver.h"
#include "tests/support/test_machine.h"

namespace preptest {
namespace {

using prep::ScanJob;
using prep::ScanKind;
namespace op = scsi::op;

// The text of keys is pasted unchanged onto the end of the unit's section, so each setting in it
// has to bring its own newline.
std::string Unit(uint32_t blocks, const std::string& keys = "") {
  return "[unit 0.0]\ntype = disk\nimage = d.img\nblocks = " + std::to_string(blocks) + "\n" + keys;
}

// Both block limits are inclusive, so a unit of 1000 blocks is scanned from 0 to 999. The job is
// marked as run 1; a test that goes on to a second run sets run and resume_block itself on the
// same job.
ScanJob WholeUnit(prep::ScanTarget t, ScanKind kind, bool remap) {
  ScanJob job;
  job.kind = kind;
  job.first_block = 0;
  job.last_block = t.block_count - 1;
  job.remap_allowed = remap;
  job.run = 1;
  return job;
}

// The group commands and the single-block retests, apart.
struct Split {
  std::vector<LoggedCommand> groups, singles;
};
// The only mark of a retest is its length of one block. A scan whose last group happened to be a
// single block, such as 113 blocks in groups of 112, would have that group sorted among the
// singles, so the tests that use this choose other sizes.
Split SplitCommands(Rig& rig, uint8_t opcode) {
  Split s;
  for (const LoggedCommand& c : PassThroughs(rig, opcode)) {
    (c.blocks() == 1 ? s.singles : s.groups).push_back(c);
  }
  return s;
}

// Groups are 112 blocks because the 57344-byte buffer holds 112 blocks of 512 bytes. 1000 is 8 *
// 112 + 104, and block 170 falls in the group from 112 to 223, which has index 1 in the loop
// below.
TEST(ScanEngine, ABadBlockInAGroupIsFoundByRetestingThatGroupBlockByBlock) {
  // 1000 blocks: nine groups of 112, the last one of 104; block 170 lies inside group 2.
  Rig rig(Unit(1000, "bad = 170\n"));
  rig.machine().Run([&](pc::Pc&) {
    ScanSession ss(rig);
    ScanJob job = WholeUnit(ss.target(), ScanKind::kVerify, false);
    RecordingProgress progress;
    const prep::RunOutcome out = ss.Run(job, progress);
    EXPECT_TRUE(out.ran);
    EXPECT_TRUE(out.area_done);
    const Split cmds = SplitCommands(rig, op::kVerify10);
    ASSERT_EQ(cmds.groups.size(), 9u);
    for (size_t i = 0; i < cmds.groups.size(); ++i) {
      EXPECT_EQ(cmds.groups[i].block(), 112 * i);
      EXPECT_EQ(cmds.groups[i].blocks(), i < 8 ? 112 : 104) << "the last block, 999, is scanned";
      EXPECT_EQ(cmds.groups[i].ok, i != 1);
      EXPECT_EQ(cmds.groups[i].length, cmds.groups[i].blocks()) << "a verify moves no data";
    }
    // The retest does not stop at the first failure: block 170 is the 59th of its group, yet all
    // 112 blocks are tried, so a second bad block in the same group would be found too.
    ASSERT_EQ(cmds.singles.size(), 112u);
    for (size_t i = 0; i < 112; ++i) EXPECT_EQ(cmds.singles[i].block(), 112 + i);
    EXPECT_EQ(progress.found_blocks, std::vector<int64_t>{170});
    EXPECT_EQ(job.error_count, 1);
    EXPECT_EQ(job.total_bad_blocks, 1);
    // A found block is counted and listed even though remap_allowed is false. The second run
    // depends on this, because it takes its starting point from the list once permission is given.
    EXPECT_EQ(job.remap_count, 1);
    prep::Session& s = ss.session();
    ASSERT_EQ(s.remap.count(), 1);
    // Entries of the list are numbered from 1, not from 0.
    EXPECT_EQ(s.remap.entry(1), 170u);
    EXPECT_EQ(s.partition_errors.at(0), 1);
    EXPECT_TRUE(PassThroughs(rig, op::kReassignBlocks).empty()) << "no permission, no reassign";
  });
}

// Partition limits are in groups of 16 blocks and the end is exclusive: the case 4 to 11 covers
// blocks 64 to 175, which is 7 * 16 = 112 blocks. A small first partition comes before the tested
// one, which is therefore number 2.
TEST(ScanEngine, APartitionScanCoversExactlyItsBlocks) {
  struct Case {
    uint32_t start, end;  // groups of 16 blocks
  };
  // 112 blocks (one whole group), 224 (two), 240 (a partial last group), 16 (less than one).
  for (const Case c : {Case{4, 11}, Case{4, 18}, Case{8, 23}, Case{30, 31}}) {
    Rig rig(Unit(1024));
    rig.machine().WriteFile("d.img",
                            PartitionedImage(1024, {{2, 4, "first"}, {c.start, c.end, "p"}}));
    rig.machine().Run([&](pc::Pc&) {
      ScanSession ss(rig);
      ScanJob job;
      job.kind = ScanKind::kSurface;
      job.partition = 2;
      job.first_block = c.start * 16;
      job.last_block = c.end * 16 - 1;
      RecordingProgress progress;
      ss.Run(job, progress);
      // Each command must start exactly where the one before it ended, so a gap, an overlap or a
      // wrong order fails here. No block of this unit is bad, so no single-block retests break the
      // sequence.
      uint32_t next = c.start * 16;
      for (const LoggedCommand& cmd : PassThroughs(rig, op::kRead10)) {
        EXPECT_EQ(cmd.block(), next) << "from group " << c.start;
        next += cmd.blocks();
      }
      EXPECT_EQ(next, c.end * 16) << "the last command ends on the partition's last block";
    });
  }
}

TEST(ScanEngine, ABlockFailingBothPassesCountsOnceOnScreenAndTwiceInTheList) {
  Rig rig(Unit(300, "bad = 150\nbad_write = 150\n"));
  rig.machine().Run([&](pc::Pc&) {
    ScanSession ss(rig);
    ScanJob job = WholeUnit(ss.target(), ScanKind::kComp, false);
    RecordingProgress progress;
    EXPECT_TRUE(ss.Run(job, progress).area_done);
    EXPECT_EQ(progress.passes, (std::vector<int>{1, 2}));
    // Each pass has its own counter, while error_count takes a block once however many passes it
    // fails. total_bad_blocks adds up the passes, 1 + 1 = 2, and agrees with the two list entries
    // for block 150.
    EXPECT_EQ(job.defective_writes, 1);
    EXPECT_EQ(job.defective_reads, 1);
    EXPECT_EQ(job.error_count, 1);
    EXPECT_EQ(job.total_bad_blocks, 2);
    prep::Session& s = ss.session();
    ASSERT_EQ(s.remap.count(), 2);
    EXPECT_EQ(s.remap.entry(1), 150u);
    EXPECT_EQ(s.remap.entry(2), 150u);
    // Pass 1 wrote zeros over the whole unit, pass 2 read them back.
    EXPECT_EQ(SplitCommands(rig, op::kWrite10).groups.size(), 3u);
    // 300 blocks make groups of 112, 112 and 76. The group with block 150 is sent once per pass
    // like the others; its retests are single-block commands and do not show in this number.
    EXPECT_EQ(SplitCommands(rig, op::kRead10).groups.size(), 3u);
  });
}

// Every failing block is counted, but a block is entered only if the failure lies in the medium.
// When a command is refused, each single-block retest is refused as well, so all 200 blocks count
// as errors and none may use up a spare.
TEST(ScanEngine, OnlyMediumFailuresAreEnteredForReassignment) {
  struct Case {
    const char* what;
    std::string keys;
    ScanKind kind;
    int counted, entered;
  };
  const Case cases[] = {
      {"medium errors", "bad = 10-12\n", ScanKind::kSurface, 3, 3},
      {"a refused READ(10)", "refuse = READ(10)\n", ScanKind::kSurface, 200, 0},
      {"a write-protected unit: writes refused, the old bytes read back", "write_protect = yes\n",
       ScanKind::kComp, 200, 0},
  };
  for (const Case& c : cases) {
    Rig rig(Unit(200, c.keys));
    std::string image(200 * 512, '\0');
    // Byte 7 of block 40 is the only one that is not zero, so the read pass finds wrong bytes
    // there after the refused write. The block must still not be entered, and as it already failed
    // the write pass the count stays at 200.
    image[40 * 512 + 7] = 'x';  // data the write pass cannot overwrite when it is refused
    rig.machine().WriteFile("d.img", image);
    rig.machine().Run([&](pc::Pc&) {
      ScanSession ss(rig);
      ScanJob job = WholeUnit(ss.target(), c.kind, true);
      RecordingProgress progress;
      ss.Run(job, progress);
      EXPECT_EQ(job.error_count, c.counted) << c.what;
      int entered = 0;
      // The entered marks in the results are added up and must agree with the length of the list,
      // which is checked separately below.
      for (const prep::BadBlock& b : ss.results.bad_blocks) entered += b.entered;
      EXPECT_EQ(entered, c.entered) << c.what;
      EXPECT_EQ(ss.session().remap.count(), c.entered) << c.what;
      // All entries go to the drive in one command: three bad blocks still make a single REASSIGN
      // BLOCKS, and an empty list sends none.
      EXPECT_EQ(PassThroughs(rig, op::kReassignBlocks).size(), c.entered > 0 ? 1u : 0u) << c.what;
    });
  }
}

// With groups of 112, block 5000 lies in group 44, which starts at 44 * 112 = 4928. Entry 100 is
// below that and is kept; entry 5000 is dropped and has to be found again, so it does not end up
// in the list twice.
TEST(ScanEngine, TheSecondRunKeepsTheFirstRunsEntriesBelowItsStart) {
  for (ScanKind kind : {ScanKind::kVerify, ScanKind::kComp}) {
    Rig rig(Unit(6000, "bad = 100, 5000\nspares = 10\n"));
    rig.machine().Run([&](pc::Pc&) {
      ScanSession ss(rig);
      prep::Session& s = ss.session();
      ScanJob job = WholeUnit(ss.target(), kind, false);
      RecordingProgress first;
      ss.Run(job, first);
      ASSERT_EQ(job.remap_count, 2);
      // Without this the first command looked at below would be the first run's, which starts at
      // block 0.
      ClearLog(rig);
      // "errs found, remap?" answered with reassign: the run starts at the group of block 5000.
      job.remap_allowed = true;
      job.resume_block = prep::LastListedBlock(s.remap);
      job.run = 2;
      RecordingProgress second;
      ss.Run(job, second);
      // A write and compare scan is judged by its writes, since only the write pass resumes at the
      // group of block 5000; its read pass begins at block 0.
      const std::vector<LoggedCommand> second_run =
          PassThroughs(rig, kind == ScanKind::kComp ? op::kWrite10 : op::kVerify10);
      ASSERT_FALSE(second_run.empty());
      EXPECT_EQ(second_run[0].block(), 4928u) << "the group boundary at or below block 5000";
      EXPECT_EQ(GrownList(rig, "d.img"), "100 5000") << "block 100 kept from the first run";
      EXPECT_EQ(job.remap_count, 0);
      if (kind == ScanKind::kComp) {
        // Pass 2 starts at block 0 again: 100 is found again, counted and listed, not entered.
        EXPECT_EQ(second.found_blocks, (std::vector<int64_t>{100, 5000}));
        EXPECT_EQ(s.remap.count(), 2);
      } else {
        EXPECT_EQ(second.found_blocks, std::vector<int64_t>{5000});
      }
      // The first run finds two blocks. A second verify adds only 5000, giving 3; a second write
      // and compare scan reads from block 0 and adds both again, giving 4.
      EXPECT_EQ(job.total_bad_blocks, kind == ScanKind::kComp ? 4 : 3) << "both runs";
    });
  }
}

TEST(ScanEngine, TheSecondRunReassignsTheKeptEntriesAlsoWhenItFindsNothingNew) {
  // Block 5000 fails the first run only (its group's command and its retest): the second run,
  // which starts at its group, finds nothing, and must still reassign block 100 from the first.
  zamtest::TestMachine rig;
  zamtest::RecordingDriver driver;
  rig.Use(driver);
  pc::Pc& machine = rig.PowerOn();
  zamtest::DriverUnit& unit = driver.AddUnit(0, 6000);
  unit.FailBlock(100);
  // The limit of 2 is used up by the first run's group command and the single retest, so the
  // second run reads block 5000 without an error. Block 100 has no such limit, but the second run
  // starts at 4928 and does not touch it.
  unit.FailBlock(5000, zamtest::sense::kUnrecoveredRead, 2);
  prep::ScanTarget t;
  t.block_size = t.unit_block_size = 512;
  t.block_count = 6000;
  ScanJob job = WholeUnit(t, ScanKind::kVerify, false);
  // The list, the counts and the results are handed to both runs. The second run can reassign
  // block 100 only because it receives the same list and job that the first one filled.
  prep::RemapList list;
  prep::PartitionErrorCounts counts;
  prep::ScanResults results;
  RecordingProgress first, second;
  prep::ScanRun(machine, t, job, list, counts, results, first);
  ASSERT_EQ(job.remap_count, 2);
  job.remap_allowed = true;
  job.resume_block = prep::LastListedBlock(list);
  job.run = 2;
  prep::ScanRun(machine, t, job, list, counts, results, second);
  EXPECT_TRUE(second.found_blocks.empty());
  // Only block 100 is sent: the old entry for 5000 was not below the second run's start, and the
  // block was not found bad again.
  EXPECT_EQ(unit.reassigned, std::vector<uint32_t>{100});
  EXPECT_EQ(job.remap_count, 0);
}

// The list holds 2046 entries, so blocks 0 to 2045 fill it and the remaining 54 bad blocks, 2046
// to 2099, are counted and reported but not stored. As the drive refuses, the list cannot be
// emptied, and the alert must not come back for each of those 54.
TEST(ScanEngine, TheFullListOnAUnitThatRefusesReassignmentAlertsOnce) {
  Rig rig(Unit(2400, "bad = 0-2099\nrefuse = REASSIGN BLOCKS\n"));
  rig.machine().Run([&](pc::Pc&) {
    ScanSession ss(rig);
    ScanJob job = WholeUnit(ss.target(), ScanKind::kVerify, true);
    RecordingProgress progress;
    ss.Run(job, progress);
    EXPECT_EQ(progress.full_alerts, 1);
    EXPECT_EQ(job.error_count, 2100);
    EXPECT_EQ(job.remap_count, 2100) << "every block counted, none reassigned";
    EXPECT_EQ(ss.session().remap.count(), prep::kRemapEntries);
    EXPECT_EQ(ss.session().remap.entry(prep::kRemapEntries), 2045u);
    EXPECT_EQ(PassThroughs(rig, op::kReassignBlocks).size(), 2u) << "at 2046 and at the end";
    EXPECT_EQ(progress.found_blocks.size(), 2100u) << "every block still listed";
  });
}

TEST(ScanEngine, AStopEndsTheRunButTheFoundBlocksAreStillReassigned) {
  Rig rig(Unit(2000, "bad_write = 5\n"));
  rig.machine().Run([&](pc::Pc&) {
    ScanSession ss(rig);
    ScanJob job = WholeUnit(ss.target(), ScanKind::kComp, true);
    RecordingProgress progress;
    progress.stop_at = 115;  // 112 retests of group 1 and the question after it, two groups on
    const prep::RunOutcome out = ss.Run(job, progress);
    // A stopped run still counts as having run; only area_done tells the caller that the area was
    // not finished.
    EXPECT_TRUE(out.ran);
    EXPECT_FALSE(out.area_done);
    EXPECT_TRUE(job.stopped);
    EXPECT_EQ(progress.passes, std::vector<int>{1}) << "no read pass after a stop";
    EXPECT_EQ(PassThroughs(rig, op::kRead10).size(), 0u);
    EXPECT_EQ(PassThroughs(rig, op::kReassignBlocks).size(), 1u);
    EXPECT_EQ(GrownList(rig, "d.img"), "5");
  });
}

// All 100 blocks fit in one group. Its read succeeds and the compare finds the mismatch, so the
// drive has no error to report and asking for sense would tell nothing about it. Had the old bytes
// been zero, the unwritten block would have passed the compare.
TEST(ScanEngine, TheCompareFetchesSenseOnlyAfterAFailedRead) {
  // Block 20 cannot be written (its old bytes stay: the second byte is not zero, a compare
  // position whose low byte is 2).
  Rig rig(Unit(100, "bad_write = 20\n"));
  std::string image(100 * 512, '\0');
  image[20 * 512 + 1] = 'x';
  rig.machine().WriteFile("d.img", image);
  rig.machine().Run([&](pc::Pc&) {
    ScanSession ss(rig);
    ScanJob job = WholeUnit(ss.target(), ScanKind::kComp, false);
    RecordingProgress progress;
    ss.Run(job, progress);
    EXPECT_EQ(progress.found_blocks, (std::vector<int64_t>{20, 20}));
    EXPECT_EQ(PassThroughs(rig, op::kRequestSense).size(), 2u)
        << "after the failed group WRITE and the failed single WRITE only";
    EXPECT_EQ(ss.session().remap.count(), 2) << "a write fault and the wrong bytes after it";
  });
}

// A driver that answers every call with success and moves no data, and one run over it.
struct SilentDriver {
  SilentDriver() {
    rig.Use(driver);
    machine = &rig.PowerOn();
    driver.reply = pc::Registers{};
  }
  // List, counts, results and progress belong to the struct, so a second call on the same object
  // would carry on from the first one's state.
  prep::RunOutcome Run(const prep::ScanTarget& t, ScanJob& job) {
    return prep::ScanRun(*machine, t, job, list, counts, results, progress);
  }
  zamtest::TestMachine rig;
  zamtest::RecordingDriver driver;
  pc::Pc* machine = nullptr;
  prep::RemapList list;
  prep::PartitionErrorCounts counts;
  prep::ScanResults results;
  RecordingProgress progress;
};

TEST(ScanEngine, AReadThatDeliversNoDataFailsTheCompare) {
  // The write pass leaves the buffer zero, so only the read pass's FFh fill tells that nothing
  // came back.
  SilentDriver d;
  prep::ScanTarget t;
  t.block_size = t.unit_block_size = 512;
  t.block_count = 200;
  ScanJob job = WholeUnit(t, ScanKind::kComp, false);
  EXPECT_TRUE(d.Run(t, job).area_done);
  EXPECT_EQ(job.defective_writes, 0);
  EXPECT_EQ(job.defective_reads, 200);
  // This is the opposite of the write-protected unit above: there the write was refused and the
  // mismatch is not entered, here the write reported success and so every mismatch is.
  EXPECT_EQ(d.list.count(), 200) << "wrong bytes read back after a good write: the medium's";
}

TEST(ScanEngine, AVerifyOfAUnitWithoutABlockSizeGroupsBy512Bytes) {
  SilentDriver d;
  prep::ScanTarget t;  // no block size, in the settings or the unit's own
  t.block_count = 300;
  ScanJob job = WholeUnit(t, ScanKind::kVerify, false);
  EXPECT_TRUE(d.Run(t, job).area_done);
  std::vector<int> blocks, lengths;
  for (const zamtest::DriverCall& c : d.driver.Commands(op::kVerify10)) {
    // VERIFY(10) carries its block count in bytes 7 and 8 of the command, high byte first. The 300
    // blocks split into 112, 112 and 76, with 112 coming from 57344 / 512.
    blocks.push_back(c.cdb[7] << 8 | c.cdb[8]);
    lengths.push_back(c.in.cx);
  }
  EXPECT_EQ(blocks, (std::vector<int>{112, 112, 76}));
  EXPECT_EQ(lengths, blocks) << "a verify's data length is its block count";
}

TEST(ScanEngine, BufferAndGroupSizes) {
  // The buffer is capped at 57344 bytes however much is free. The free block must be strictly
  // larger than the buffer: 16385 bytes yield one of 16384, while exactly 16384 yield 0, which
  // means there is no buffer.
  EXPECT_EQ(prep::ScanBufferSize(400000), 57344u);
  EXPECT_EQ(prep::ScanBufferSize(57344), 49152u) << "the free block must be larger";
  EXPECT_EQ(prep::ScanBufferSize(16385), 16384u);
  EXPECT_EQ(prep::ScanBufferSize(16384), 0u);
  struct Case {
    uint16_t block_size, unit_block_size;
    ScanKind kind;
    int32_t groups;
  };
  // The result is the buffer divided by the block size, rounded down: 57344 / 2048 = 28, and 57344
  // / 32768 = 1. A verify on a unit whose own size is 0 uses 512 instead, so 1024 with 0 gives 112
  // and not 56. If only block_size is 0, the result is 0, without a division by zero.
  for (const Case c :
       {Case{512, 512, ScanKind::kVerify, 112}, Case{2048, 2048, ScanKind::kSurface, 28},
        Case{1024, 0, ScanKind::kVerify, 112}, Case{0, 0, ScanKind::kSurface, 0},
        Case{0, 512, ScanKind::kVerify, 0}, Case{32768, 32768, ScanKind::kComp, 1}}) {
    prep::ScanTarget t;
    t.block_size = c.block_size;
    t.unit_block_size = c.unit_block_size;
    EXPECT_EQ(prep::GroupBlocksFor(t, c.kind, 57344), c.groups) << c.block_size;
  }
  prep::ScanTarget big;
  big.block_size = 32768;
  EXPECT_EQ(prep::GroupBlocksFor(big, ScanKind::kSurface, 16384), 0) << "a block above the buffer";
}

TEST(ScanEngine, WithoutABufferNothingIsScanned) {
  Rig rig(Unit(500));
  rig.machine().Run([&](pc::Pc&) {
    ScanSession ss(rig);
    // This leaves about 16000 bytes of the largest free block, less than the 16385 that the
    // smallest buffer needs. It comes after the session is set up, so that only the scan runs
    // short.
    ss.session().pc.heap().Alloc(ss.session().pc.heap().MaxAvail() - 16000);
    ScanJob job = WholeUnit(ss.target(), ScanKind::kVerify, false);
    RecordingProgress progress;
    EXPECT_FALSE(ss.Run(job, progress).ran);
    EXPECT_EQ(progress.no_buffer, 1);
    EXPECT_TRUE(PassThroughs(rig, op::kVerify10).empty());
  });
}

// A 16-bit counter that wrapped would show 70000 - 65536 = 4464 here. Reading index 0 afterwards
// also shows that the count for -1 did not land in a neighbouring slot.
TEST(PartitionErrorCounts, CountsStopAt65535AndOthersAreIgnored) {
  prep::PartitionErrorCounts counts;
  counts.Allocate(2);
  for (int i = 0; i < 70000; ++i) counts.Count(1);
  counts.Count(3);
  counts.Count(-1);
  EXPECT_EQ(counts.at(1), 65535);
  EXPECT_EQ(counts.at(0), 0);
  EXPECT_EQ(counts.at(3), 0) << "no such partition";
}

// The last listed block is the one added last, not the highest: here it is 20, the smallest of the
// three. An empty list gives 0.
TEST(RemapOps, EntriesCountingAndTheKeptPart) {
  prep::RemapList list;
  int32_t count = 0;
  EXPECT_EQ(prep::LastListedBlock(list), 0u);
  for (uint32_t b : {0x01000010u, 300u, 20u}) {
    EXPECT_TRUE(prep::AddRemapEntry(list, count, b, drive::MoKind::kNone));
  }
  // Each entry takes four bytes, so three entries make 12.
  EXPECT_EQ(list.length_field(), 12);
  EXPECT_EQ(prep::LastListedBlock(list), 20u);
  // The limit itself is not kept, so 300 goes along with the higher block. The entry that stays
  // moves from place 3 to place 1, and the return value is the number kept.
  EXPECT_EQ(prep::KeepEntriesBelow(list, 300), 1) << "20 stays; 300 and above go";
  EXPECT_EQ(list.entry(1), 20u);
  // Kinds R, S, H store 24-bit block numbers.
  for (drive::MoKind k : {drive::MoKind::kR, drive::MoKind::kS, drive::MoKind::kH}) {
    // Only the low 24 bits remain, so 01000010h becomes 10h; for kind M the number stays whole.
    EXPECT_EQ(prep::StoredBlock(0x01000010u, k), 0x10u);
  }
  EXPECT_EQ(prep::StoredBlock(0x01000010u, drive::MoKind::kM), 0x01000010u);
  // Past 2046 entries the count grows, nothing more is stored.
  count = 2046;
  // The list holds just one entry at this point, so it is the count passed in, not the list's own
  // length, that decides whether it is full.
  EXPECT_FALSE(prep::AddRemapEntry(list, count, 7, drive::MoKind::kNone));
  EXPECT_EQ(count, 2047);
}

}  // namespace
}  // namespace preptest
