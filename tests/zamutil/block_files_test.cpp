// Main-menu item 4: block files saved from the unit and loaded back onto it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "tests/support/file_size_limit.h"
#include "tests/zamutil/rig.h"

namespace zamutil::testing {
namespace {

// Returns the whole file as bytes. A file that cannot be opened gives an empty vector rather than
// an error, so callers check the size with ASSERT before they index into the result.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Block b holds 512 bytes of b + 1.
UnitImage& NumberedUnit(Rig& rig, uint32_t blocks, const std::string& keys = "") {
  // The reference points at the rig's unit, so a test can compare its bytes after the run. The
  // keys are extra configuration lines for the unit, such as "bad = 5\n". Filling with b + 1 makes
  // block 0 differ from zeroed data and lets one byte tell which block was copied.
  UnitImage& u = rig.AddUnit("0.0", blocks, 512, keys);
  u.FillNumbered(1, 0, blocks);
  return u;
}

// Counts the logged 03h calls for the unit. Comparing the image before and after would miss a
// write that put the same bytes back; a count of zero does not.
size_t UnitWrites(const Rig& rig) { return rig.LoggedCalls("03h 0.0.0"); }

// Keys of a save up to the confirmation.
void SaveKeys(Rig& rig, const std::string& first, const std::string& count,
              const std::string& name) {
  rig.Text("4s");
  rig.Type(first);
  rig.Type(count);
  rig.Type(name);
  // This answers the confirmation of the name. If the file exists, the overwrite question follows,
  // and the caller has to add its own answer to that.
  rig.Text("y");
}

TEST(SaveBlocks, WritesHeaderAndBlocks) {
  Rig rig;
  NumberedUnit(rig, 16);
  rig.Text("4");
  rig.Mark("question");
  rig.Text("s");
  rig.Mark("save");
  rig.Type("0");
  rig.Type("1");
  rig.Type("C:\\B0.BLK");
  rig.Text("y");
  // The keys and marks above are queued; Run plays them. Snap then gives the screen as it stood at
  // a mark, and At without a snapshot reads the final screen.
  rig.Run();
  EXPECT_EQ(rig.Snap("question").At(6, 25, 26), "Save or Load blocks (S/L) ");
  EXPECT_EQ(rig.Snap("save").At(5, 25, 25), "-- Save Blocks to File --");
  EXPECT_EQ(rig.Snap("save").Attr(5, 25), 0x5E);
  EXPECT_EQ(rig.At(18, 20, 39), "Write Operation Completed -- No Errors.");
  EXPECT_EQ(rig.LoggedCalls("06h 0.0.0"), 1u) << rig.Log();
  const std::vector<uint8_t> file = ReadFile(rig.File("B0.BLK"));
  ASSERT_EQ(file.size(), 518u);
  // The six header bytes are the signature 6A 6A, the starting block and the block count, both
  // with the low byte last. Here that is block 0 and count 1, so the file is 6 + 512 = 518 bytes.
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 6),
            (std::vector<uint8_t>{0x6A, 0x6A, 0, 0, 0, 1}));
  EXPECT_EQ(file[6], 1);
  EXPECT_EQ(file[517], 1);
}

TEST(SaveBlocks, CountOutsideOneTo127IsAskedAgain) {
  // The two values just outside the accepted range, one on each side.
  for (const char* count : {"0", "128"}) {
    Rig rig;
    NumberedUnit(rig, 16);
    rig.Text("4s");
    rig.Type("2");
    rig.Type(count);
    rig.Mark("again");
    rig.Type("3");
    rig.Type("X.BLK");
    rig.Text("y");
    rig.Run();
    EXPECT_TRUE(rig.Seen("Input number between (1-127) Please..."));
    EXPECT_EQ(rig.Snap("again").At(9, 25, 21), "Input Block Count :  ");
    const std::vector<uint8_t> file = ReadFile(rig.File("X.BLK"));
    ASSERT_EQ(file.size(), 6u + 3 * 512);
    EXPECT_EQ(file[5], 3);
    // Block 2 is filled with 3, so this shows that the block number given before the refused count
    // was kept. The 3 in file[5] is the count from the second try.
    EXPECT_EQ(file[6], 3);
  }
}

TEST(SaveBlocks, ExistingFileAnsweredNoIsUntouchedAndYesIsReplaced) {
  Rig rig;
  NumberedUnit(rig, 16);
  WriteFile(rig.File("OLD.BLK"), {1, 2, 3});
  // The name is typed in small letters and must still find OLD.BLK.
  SaveKeys(rig, "4", "2", "old.blk");
  rig.Mark("exists");
  rig.Text("n");
  rig.Mark("name again");
  rig.Type("OLD.BLK");
  rig.Text("y");
  rig.Mark("exists 2");
  rig.Text("y");
  rig.Run();
  EXPECT_EQ(rig.Snap("exists").At(15, 21, 38), "File Already Exists - Overwrite (Y/N) ");
  EXPECT_EQ(rig.Snap("name again").At(11, 25, 17), "Input Filename : ");
  // Blanks here mean the overwrite question was wiped when the name was asked again.
  EXPECT_EQ(rig.Snap("name again").At(15, 21, 4), "    ");
  EXPECT_EQ(rig.At(18, 20, 39), "Write Operation Completed -- No Errors.");
  const std::vector<uint8_t> file = ReadFile(rig.File("OLD.BLK"));
  ASSERT_EQ(file.size(), 6u + 2 * 512);
  EXPECT_EQ(file[6], 5);
}

TEST(SaveBlocks, FailedReadLeavesNoNewFileAndTheOldFileWhole) {
  struct Case {
    bool existing;
    const char* first;
    const char* count;
  };
  const Case cases[] = {
      {false, "10", "20"},
      {true, "10", "20"},  // blocks 10-29 of a unit of 16
      {false, "3", "4"},
      {true, "3", "4"},  // over the bad block 5
  };
  for (const auto [existing, first, count] : cases) {
    Rig rig;
    // Block 5 lies outside blocks 10-29, so the first two cases fail at the end of the unit alone,
    // and the last two (blocks 3-6) at the bad block alone. Both kinds of failure show the same
    // message.
    NumberedUnit(rig, 16, "bad = 5\n");
    if (existing) WriteFile(rig.File("R.BLK"), {9, 9});
    SaveKeys(rig, first, count, "R.BLK");
    // The overwrite question comes up just for an existing file; without one, this key would be
    // left over for a later prompt.
    if (existing) rig.Text("y");
    rig.Run();
    EXPECT_EQ(rig.At(22, 18, 45), "ERROR - Reached Last Block, File not written.");
    if (existing) {
      EXPECT_EQ(ReadFile(rig.File("R.BLK")), (std::vector<uint8_t>{9, 9}));
    } else {
      EXPECT_FALSE(std::filesystem::exists(rig.File("R.BLK")));
    }
  }
}

TEST(SaveBlocks, FailedFileWriteIsReportedAndLeavesNoPartialFile) {
  for (bool existing : {false, true}) {
    Rig rig;
    NumberedUnit(rig, 200);
    if (existing) WriteFile(rig.File("BIG.BLK"), {7, 7, 7});
    SaveKeys(rig, "0", "127", "BIG.BLK");
    if (existing) rig.Text("y");
    {
      // A full save takes 6 + 127 * 512 = 65030 bytes, so a limit of 20000 makes the write fail
      // partway. The scope holds the run alone, which keeps the limit off the setup above and the
      // checks below.
      zamtest::FileSizeLimit limit(20000);
      rig.Run();
    }
    EXPECT_EQ(rig.At(22, 18, 46), "ERROR - Writing File Failed, File not written.") << existing;
    if (existing) {
      EXPECT_EQ(ReadFile(rig.File("BIG.BLK")), (std::vector<uint8_t>{7, 7, 7}));
    } else {
      EXPECT_FALSE(std::filesystem::exists(rig.File("BIG.BLK")));
    }
    // Counting the regular files in the folder also catches a temporary file left behind under
    // another name, which the checks on BIG.BLK would miss.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(rig.File(""))) {
      files += entry.is_regular_file();
    }
    EXPECT_EQ(files, existing ? 1u : 0u);
  }
}

TEST(SaveBlocks, DosCreateErrors) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"C:\\NODIR\\X.BLK", "Path Not Found...."},
      {"P:\\ZAMUTIL", "Access Denied....."},  // the program's own folder
  };
  for (const Case& c : cases) {
    Rig rig;
    NumberedUnit(rig, 16);
    SaveKeys(rig, "1", "1", c.name);
    rig.Mark("error");
    // Esc dismisses the error and leads back to the filename question, with the error row cleared.
    rig.Esc();
    rig.Mark("name again");
    rig.Run();
    EXPECT_EQ(rig.Snap("error").At(22, 25, 18), c.text) << c.name;
    EXPECT_EQ(rig.Snap("name again").At(11, 25, 17), "Input Filename : ");
    EXPECT_EQ(rig.Snap("name again").At(22, 25, 4), "    ");
    EXPECT_FALSE(std::filesystem::exists(rig.File("ZAMUTIL")));
  }
}

TEST(SaveBlocks, BlockNumberAboveTheLastBlock) {
  Rig rig;
  NumberedUnit(rig, 16);
  rig.Text("4s");
  // A unit of 16 blocks ends at block 15, so 16 is the lowest number to be refused.
  rig.Type("16");
  rig.Mark("again");
  rig.Run();
  EXPECT_TRUE(rig.Seen("   VALUE OUT OF RANGE."));
  EXPECT_EQ(rig.Snap("again").At(7, 25, 21), "Input Block Number : ");
}

TEST(LoadBlocks, WritesTheFileOntoTheUnitAtItsBlock) {
  Rig rig;
  UnitImage& u = NumberedUnit(rig, 16);
  // Signature, starting block 5, count 2; the resize then adds two blocks of CD.
  std::vector<uint8_t> file = {0x6A, 0x6A, 0, 5, 0, 2};
  file.resize(6 + 1024, 0xCD);
  WriteFile(rig.File("IN.BLK"), file);
  rig.Text("4l");
  rig.Type("IN.BLK");
  rig.Text("y");
  rig.Mark("continue");
  rig.Text("y");
  rig.Esc();
  rig.Text("3");  // the viewer shows the loaded block
  rig.Run();
  EXPECT_EQ(rig.Snap("continue").At(11, 5, 51),
            "IN.BLK  will restore 2 block(s) starting at block 5");
  EXPECT_EQ(rig.Snap("continue").At(23, 26, 23), "Continue to Load (Y/N) ");
  // The last byte of block 4 and the first byte of block 7 keep their numbered fill, so the load
  // stayed within blocks 5 and 6.
  EXPECT_EQ(u.Bytes(4 * 512 + 511, 1), std::vector<uint8_t>{5});
  EXPECT_EQ(u.Bytes(5 * 512, 1024), std::vector<uint8_t>(1024, 0xCD));
  EXPECT_EQ(u.Bytes(7 * 512, 1), std::vector<uint8_t>{8});
  EXPECT_EQ(rig.At(4, 29, 16), "Current Block: 5");
}

TEST(LoadBlocks, RefusedFilesWriteNothing) {
  struct Case {
    std::vector<uint8_t> header;
    size_t data_bytes;
    int row;
    int col;
    const char* text;
  };
  // In order: a wrong signature byte, a file too short for the signature, a count of zero, a count
  // of 200, a header cut off inside the count, and a start one past the last block. The cut header
  // has a whole signature, so it is reported as a bad count and not as a foreign file.
  const Case cases[] = {
      {{0x6B, 0x6A, 0, 0, 0, 1}, 512, 11, 19, "This File Was Not Saved by ZAM Utility."},
      {{0x6A}, 0, 11, 19, "This File Was Not Saved by ZAM Utility."},
      {{0x6A, 0x6A, 0, 0, 0, 0}, 512, 13, 14, "Bad Block Count in File - Nothing Written"},
      {{0x6A, 0x6A, 0, 0, 0, 200}, 65000, 13, 14, "Bad Block Count in File - Nothing Written"},
      {{0x6A, 0x6A, 0, 1, 0}, 0, 13, 14, "Bad Block Count in File - Nothing Written"},
      {{0x6A, 0x6A, 0, 16, 0, 1}, 512, 13, 20, "Starting Block Number to Big for This Unit."},
  };
  for (const Case& c : cases) {
    Rig rig;
    UnitImage& u = NumberedUnit(rig, 16);
    const std::vector<uint8_t> before = u.All();
    std::vector<uint8_t> file = c.header;
    file.resize(c.header.size() + c.data_bytes, 0xEE);
    WriteFile(rig.File("F.BLK"), file);
    rig.Text("4l");
    rig.Type("F.BLK");
    // One "y" confirms the name. These files are refused before the "Continue to Load" question,
    // so no second answer is queued.
    rig.Text("y");
    rig.Run();
    EXPECT_EQ(rig.At(c.row, c.col, static_cast<int>(std::string(c.text).size())), c.text) << c.text;
    EXPECT_EQ(u.All(), before);
    EXPECT_EQ(UnitWrites(rig), 0u);
  }
}

TEST(LoadBlocks, ShortFileWritesNothingAndSaysSo) {
  Rig rig;
  UnitImage& u = NumberedUnit(rig, 16);
  const std::vector<uint8_t> before = u.All();
  std::vector<uint8_t> file = {0x6A, 0x6A, 0, 2, 0, 3};
  // The two whole blocks that are present must not reach the unit either, so the length has to be
  // checked before the first write.
  file.resize(6 + 2 * 512 + 100, 0xEE);  // 3 blocks announced, 2.2 present
  WriteFile(rig.File("S.BLK"), file);
  rig.Text("4l");
  rig.Type("S.BLK");
  // The second "y" accepts "Continue to Load": the header itself is valid, and the missing data is
  // reported after that answer.
  rig.Text("yy");
  rig.Run();
  EXPECT_EQ(rig.At(13, 14, 59), "File Shorter Than Its Header - Nothing Written to the Unit.");
  EXPECT_EQ(u.All(), before);
  EXPECT_EQ(UnitWrites(rig), 0u);
}

// A missing file, and one that is no regular file (a named pipe is refused, never waited on).
TEST(LoadBlocks, FileErrorsAreShownAndTheNameAskedAgain) {
  struct Case {
    const char* name;
    const char* text;
  };
  for (const Case& c :
       {Case{"NONE.BLK", "File Not Found...."}, Case{"PIPE.BLK", "Access Denied....."}}) {
    Rig rig;
    NumberedUnit(rig, 16);
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo(rig.File("PIPE.BLK").c_str(), 0644), 0);
    rig.Text("4l");
    rig.Type(c.name);
    rig.Text("y");
    rig.Mark("error");
    rig.Esc();
    rig.Mark("name again");
    rig.Run();
    EXPECT_EQ(rig.Snap("error").At(11, 25, 18), c.text) << c.name;
    EXPECT_EQ(rig.Snap("name again").At(7, 25, 17), "Input Filename : ") << c.name;
    EXPECT_EQ(UnitWrites(rig), 0u);
  }
}

TEST(LoadBlocks, DriverWriteErrorsAreShown) {
  struct Case {
    const char* keys;
    const char* text;
  };
  const Case cases[] = {
      {"write_protect = yes\n", "  ERROR - WRITE PROTECT VIOLATION"},
      {"bad_write = 3\n", "  ERROR - GENERAL FAILURE"},
  };
  for (const Case& c : cases) {
    Rig rig;
    UnitImage& u = NumberedUnit(rig, 16, c.keys);
    // The load covers blocks 2 and 3, so in the second case the bad block is the last one written.
    std::vector<uint8_t> file = {0x6A, 0x6A, 0, 2, 0, 2};
    file.resize(6 + 1024, 0xEE);
    WriteFile(rig.File("W.BLK"), file);
    rig.Text("4l");
    rig.Type("W.BLK");
    rig.Text("yy");
    rig.Run();
    EXPECT_EQ(rig.At(13, 0, static_cast<int>(std::string(c.text).size())), c.text) << rig.Screen();
    // Block 3 still holds its fill of 3 + 1 = 4 in both cases.
    EXPECT_EQ(u.Bytes(3 * 512, 1), std::vector<uint8_t>{4}) << c.keys;
    EXPECT_EQ(rig.At(23, 26, 27), "Press - ESC Key to Continue");
  }
}

TEST(BlockFiles, OldDosAndOtherBlockSizesAreRefused) {
  {
    Rig rig;
    // Set before Run, so that the program finds the old DOS version when item 4 is chosen.
    rig.machine_keys = "dos = 2.1\n";
    NumberedUnit(rig, 16);
    rig.Text("4");
    rig.Run();
    EXPECT_EQ(rig.At(6, 15, 51), "Incorrect DOS version - need version 3.0 or greater");
  }
  for (uint32_t size : {1024u, 2048u}) {
    Rig rig;
    rig.AddUnit("0.0", 16, size);
    rig.Text("4");
    rig.Run();
    EXPECT_EQ(rig.At(6, 15, 45), "Block Files Need a Unit with 512 Byte Blocks.");
    // The block size is refused as soon as item 4 is chosen, before the Save or Load question, so
    // no block read is logged.
    EXPECT_EQ(rig.LoggedCalls("06h 0.0.0"), 0u);
  }
}

}  // namespace
}  // namespace zamutil::testing
