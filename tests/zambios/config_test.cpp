// Bad unit configurations: a clear message naming the problem, and no file made or changed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "platform/machine_config.h"
#include "tests/support/test_machine.h"
#include "zambios/driver_request.h"
#include "zambios/unit_config.h"
#include "zambios/unit_state.h"

namespace zambios::testing {
namespace {

struct BadConfig {
  const char* what;
  std::string ini;
  std::string message;  // part of the error text
};

// Passes when the machine does not boot but stops with a configuration error that names a line
// and holds the message.
::testing::AssertionResult RefusedWith(zamtest::TestMachine& rig, const std::string& message) {
  // Other exceptions pass through and fail the test by themselves. A line of 0 or below counts as
  // a failure too, since the error must point into the file.
  try {
    rig.Boot();
    return ::testing::AssertionFailure() << "booted";
  } catch (const pc::ConfigError& e) {
    if (std::string(e.what()).find(message) == std::string::npos || e.line() <= 0) {
      return ::testing::AssertionFailure() << e.what();
    }
    return ::testing::AssertionSuccess();
  }
}

TEST(UnitConfiguration, BadConfigurationsAreRefusedWithAClearMessage) {
  // A good unit with blocks 0 to 63. Keys appended to it fall into its own section, which is why
  // the [driver] and [machine] cases put their section before it.
  const std::string disk = "[unit 0.0]\ntype = disk\nimage = a.img\nblocks = 64\n";
  // Some rows sit right at an edge: a bad range of 60-70 starts inside the disk and ends past
  // block 63, and an early warning equal to the capacity is already refused. The first row spells
  // one file as a.img and ./a.img, so comparing the names as written would not find the clash.
  const BadConfig cases[] = {
      {"two units on one image", disk + "[unit 0.1]\ntype = disk\nimage = ./a.img\nblocks = 64\n",
       "both use the image"},
      {"two sections for one unit", disk + disk, "appears twice"},
      {"no type", "[unit 0.0]\nimage = a.img\nblocks = 64\n", "type is missing"},
      {"unknown type", "[unit 0.0]\ntype = floppy\nimage = a.img\n", "not disk, removable"},
      {"no image", "[unit 0.0]\ntype = disk\nblocks = 64\n", "image is missing"},
      {"no blocks for a new disk", "[unit 0.0]\ntype = disk\nimage = a.img\n",
       "blocks is not given"},
      {"zero blocks", "[unit 0.0]\ntype = disk\nimage = a.img\nblocks = 0\n", "blocks"},
      {"odd block size", disk + "block_size = 500\n", "multiple of 128"},
      {"bad block beyond the end", disk + "bad = 10, 60-70\n", "beyond the last block"},
      {"bad block list", disk + "bad = 10-x\n", "not a block"},
      {"unknown key", disk + "colour = red\n", "colour: unknown key"},
      // An unknown key near known ones names them.
      {"a key cut short", disk + "block = 512\n",
       "block: unknown key; did you mean blocks, block_size or block_descriptor?"},
      {"a misspelt key", disk + "bad_wirte = 5\n",
       "bad_wirte: unknown key; did you mean bad_write?"},
      {"a misspelt driver key", "[driver]\nadaptors = 1\n" + disk,
       "adaptors: unknown key; did you mean adapters?"},
      {"a misspelt machine key", "[machine]\nvidoe = vga\n" + disk,
       "unknown key \"vidoe\" in [machine]; did you mean video?"},
      {"a misspelt key of a real unit",
       "[unit 0.5]\ntype = iscsi\nurl = iscsi://127.0.0.1/iqn.2000-01.x:y/0\ntimout = 5\n",
       "timout: unknown key for a real unit; did you mean timeout?"},
      {"mo kind on a disk", disk + "mo_kind = S\n", "only for type mo"},
      {"vendor too long", disk + "vendor = \"TOOLONGVENDOR\"\n", "at most 8"},
      {"unknown refusal", disk + "refuse = DANCE\n", "not a command"},
      {"tape key on a disk", disk + "capacity = 10\n", "only for tape"},
      {"early warning beyond capacity",
       "[unit 0.0]\ntype = tape\nimage = t.tap\ncapacity = 10\nearly_warning = 10\n",
       "early_warning"},
      {"fail without a sense", disk + "fail = FORMAT UNIT\n", "KEY/ASC/ASCQ"},
      {"fail with sense key 0", disk + "fail = FORMAT UNIT 00/00/00\n", "KEY/ASC/ASCQ"},
      {"fail of an unknown command", disk + "fail = DANCE 03/00/00\n", "not a command"},
      {"fail with a page of another command", disk + "fail = FORMAT UNIT page 3 03/31/00\n",
       "MODE SENSE and MODE SELECT only"},
      {"fail of MODE SELECT defaults", disk + "fail = MODE SELECT default 05/26/00\n",
       "current or saved"},
      {"fail of page 40h", disk + "fail = MODE SENSE page 40h 05/24/00\n", "not a mode page"},
      {"fixed byte of a page the drive lacks", disk + "fixed = 7:2\n", "no page 07h"},
      {"fixed byte beyond its page", disk + "fixed = 1:8\n", "bytes 2-7"},
      {"fixed page code byte", disk + "fixed = 1:0-3\n", "bytes 2-7"},
      {"fixed nonsense", disk + "fixed = retries\n", "not PAGE:BYTE"},
      {"medium format of 0 bytes", disk + "medium_format = 0\n", "medium_format"},
      {"blank checking on a disk", disk + "blank_checking = yes\n", "only for type mo"},
      {"log in a folder that is not there", "[driver]\nlog = nowhere/driver.log\n" + disk,
       "no such folder"},
      {"unit beyond the adapters",
       "[driver]\nadapters = 1\n[unit 1.0]\ntype = disk\nimage = "
       "a.img\nblocks = 64\n",
       "beyond the 1 adapters"},
  };
  for (const BadConfig& c : cases) {
    SCOPED_TRACE(c.what);
    zamtest::TestMachine rig(c.ini);
    EXPECT_TRUE(RefusedWith(rig, c.message));
    // The refusal has to come before the image is made, or a corrected configuration would then
    // meet a leftover file.
    EXPECT_FALSE(std::filesystem::exists(rig.Path("a.img")));
  }
}

// The first two fail lines are good, which shows that the key may repeat; only the third, with its
// stray word, may be blamed.
TEST(UnitConfiguration, AFailRuleIsRefusedAtItsOwnLineAndMayRepeat) {
  zamtest::TestMachine rig(
      "[unit 0.0]\ntype = disk\nimage = a.img\nblocks = 64\nfail = FORMAT UNIT 03/31/00\n"
      "fail = MODE SENSE saved 05/39/00\nfail = MODE SENSE page 1 sometimes 05/39/00\n");
  try {
    rig.Boot();
    ADD_FAILURE() << "booted";
  } catch (const pc::ConfigError& e) {
    const std::string text = rig.ReadFile("zam.ini");  // the rig puts a [machine] section first
    const auto bad = text.find("sometimes");
    // The line number is 1 plus the line breaks before the bad word. In the text as given here
    // that is 6 + 1 = 7, and the section the rig puts first moves it further down.
    EXPECT_EQ(e.line(), 1 + std::count(text.begin(), text.begin() + bad, '\n'));
    EXPECT_EQ(e.problem().rfind("fail: ", 0), 0u) << e.what();
  }
}

TEST(UnitConfiguration, ExistingImagesAreCheckedAndLeftAlone) {
  {
    zamtest::TestMachine rig("[unit 0.0]\ntype = disk\nimage = a.img\nblocks = 64\n");
    // The file has 32 blocks against 64 in the configuration; the size check afterwards shows that
    // it was neither grown nor cut.
    rig.CreateImage("a.img", 32 * 512);
    EXPECT_THROW(rig.Boot(), pc::ConfigError);
    EXPECT_EQ(std::filesystem::file_size(rig.Path("a.img")), 32u * 512);
  }
  {
    zamtest::TestMachine rig("[unit 0.0]\ntype = disk\nimage = a.img\nblocks = 64\n");
    // The image has the right size here, so the state file alone can cause the refusal.
    rig.CreateImage("a.img", 64 * 512);
    rig.WriteFile("a.img.state", "zam unit state 1\nblocks 12\n");  // cut short
    EXPECT_THROW(rig.Boot(), pc::ConfigError);
    // The damaged state file must stay as it was, not be replaced by a new one.
    EXPECT_EQ(rig.ReadFile("a.img.state"), "zam unit state 1\nblocks 12\n");
  }
  if (::geteuid() != 0) {  // root reads every file
    zamtest::TestMachine rig("[unit 0.0]\ntype = disk\nimage = a.img\nblocks = 64\n");
    rig.CreateImage("a.img", 64 * 512);
    ::chmod(rig.Path("a.img").c_str(), 0);
    EXPECT_THROW(rig.Boot(), pc::ConfigError);
  }
  {
    // Blocks taken from the image's size when not given.
    zamtest::TestMachine rig("[unit 0.0]\ntype = disk\nimage = a.img\n");
    rig.CreateImage("a.img", 100 * 512);
    DriverRequest r;
    r.si = kSignature;
    r.ax = fn::kUnitInfo << 8;
    // machine() boots the rig on this first use, so a refusal would throw here.
    CallDriver(rig.machine(), r);
    EXPECT_FALSE(r.carry);
    // DX holds the number of the last block, counted from 0: 100 blocks of 512 bytes end at 99.
    EXPECT_EQ(r.dx, 99);
  }
}

// A disk image that would be made at the first use but cannot be: refused at start with the
// reason, nothing made.
TEST(UnitConfiguration, DiskImagesThatCannotBeMadeAreRefused) {
  struct Case {
    const char* what;
    const char* image;
    // Called with the image's path just before the boot, to set up what stands in the way.
    std::function<void(const std::filesystem::path&)> make;
    const char* message;
  };
  const auto nothing = [](const std::filesystem::path&) {};
  const Case cases[] = {
      {"a folder that is not there", "nodir/a.img", nothing, "no such folder"},
      {"a link loop", "a.img", [](const auto& p) { std::filesystem::create_symlink("a.img", p); },
       "link loop"},
      {"a link to nothing", "a.img",
       [](const auto& p) { std::filesystem::create_symlink("gone/b.img", p); }, "leads to no file"},
      {"beyond the file size limit", "a.img",
       [](const auto&) {
         // The disk needs 4096 blocks of 512 bytes, 2 MiB, against a limit of 1 MiB. Only the soft
         // limit is lowered: a hard limit, once lowered, could not be raised again by an ordinary
         // process.
         const rlimit small{1 << 20, RLIM_INFINITY};
         ::setrlimit(RLIMIT_FSIZE, &small);
       },
       "file size limit"},
  };
  // The limit holds for the whole process, so it is put back after each case; otherwise files
  // written by later tests could hit it.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zamtest::TestMachine rig(std::string("[unit 0.0]\ntype = disk\nimage = ") + c.image +
                             "\nblocks = 4096\n");
    c.make(rig.Path(c.image));
    EXPECT_TRUE(RefusedWith(rig, c.message));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // With the error code, a link loop gives false; the form without it would throw. A link to
    // nothing gives false as well, since exists follows links.
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(rig.Path(c.image), ec));
  }
}

// Two names of one file, by a link of either kind, are one image.
TEST(UnitConfiguration, OneImageUnderTwoNamesIsRefused) {
  for (bool hard : {true, false}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    // No blocks are given, so each unit would take its size from its file and a wrong size cannot
    // be the reason for the refusal.
    zamtest::TestMachine rig(
        "[unit 0.0]\ntype = disk\nimage = a.img\n[unit 0.1]\ntype = disk\nimage = b.img\n");
    rig.CreateImage("a.img", 64 * 512);
    if (hard) {
      std::filesystem::create_hard_link(rig.Path("a.img"), rig.Path("b.img"));
    } else {
      std::filesystem::create_symlink("a.img", rig.Path("b.img"));
    }
    EXPECT_TRUE(RefusedWith(rig, "units 0.0 and 0.1 both use the image"));
  }
}

// An image, or the state file beside it, that is no file the driver can use as one: a clear
// message at start, at once (never a wait in open() for a writer that does not come).
TEST(UnitConfiguration, ImagesAndStateFilesThatAreNoFilesAreRefused) {
  struct Case {
    const char* what;
    const char* file;  // the image, or its state file beside a good image
    std::function<void(const std::filesystem::path&)> make;
    const char* message;
  };
  // Opening a named pipe to read normally waits until a writer opens it; nobody does here, so a
  // driver that opened first and asked later would hang the test.
  const auto pipe = [](const auto& p) { ::mkfifo(p.c_str(), 0644); };
  // /dev/zero has no end, so reading it to the end would never finish.
  const auto device = [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); };
  const auto folder = [](const auto& p) { std::filesystem::create_directory(p); };
  const Case cases[] = {
      {"an image that is a named pipe", "a.img", pipe, "a.img is not a regular file"},
      {"an image that is a link to a device", "a.img", device, "a.img is not a regular file"},
      {"an image that is a folder", "a.img", folder, "a.img is a folder"},
      {"a named pipe", "a.img.state", pipe, "a.img.state: is not a regular file"},
      {"a link to an endless device", "a.img.state", device, "a.img.state: is not a regular file"},
      {"a folder", "a.img.state", folder, "a.img.state: is a folder"},
      {"a huge file", "a.img.state",
       [](const auto& p) {
         // resize_file needs an existing file, so an empty one is made first. Growing it to 4 GiB
         // usually takes no disk space, and the uint64_t keeps the shift by 32 within range.
         std::ofstream{p};
         std::filesystem::resize_file(p, uint64_t{1} << 32);
       },
       "a.img.state: is longer than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zamtest::TestMachine rig("[unit 0.0]\ntype = disk\nimage = a.img\nblocks = 64\n");
    // Cases about the state file get an image of the right size beside it, so that only the state
    // file is at fault.
    if (std::string(c.file) != "a.img") rig.CreateImage("a.img", 64 * 512);
    c.make(rig.Path(c.file));
    EXPECT_TRUE(RefusedWith(rig, c.message));
  }
}

// The driver file, named or the default one on drive C:, read at start: a named pipe or a folder
// there is refused with a message, never waited on. A missing file leaves the default times.
TEST(DriverConfiguration, DriverFileThatIsNoFileIsRefused) {
  struct Case {
    const char* driver_keys;
    const char* file;
    bool pipe;
    const char* message;
  };
  const Case cases[] = {
      {"file = pipe.sys\n", "pipe.sys", true, "pipe.sys is not a regular file"},
      {"", "drive_c/ZAMBIO.SYS", true, "ZAMBIO.SYS is not a regular file"},
      {"", "drive_c/ZAMBIO.SYS", false, "ZAMBIO.SYS is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    zamtest::TestMachine rig(std::string("[driver]\n") + c.driver_keys);
    if (c.pipe) {
      // If the pipe could not be made, the driver would just find no file and boot, so the test
      // stops here with the true reason.
      ASSERT_EQ(::mkfifo(rig.Path(c.file).c_str(), 0644), 0);
    } else {
      std::filesystem::create_directory(rig.Path(c.file));
    }
    EXPECT_TRUE(RefusedWith(rig, c.message));
  }
  // A named file that is absent is allowed, unlike a name that leads to something other than a
  // file.
  zamtest::TestMachine missing("[driver]\nfile = none.sys\n");
  EXPECT_NO_THROW(missing.Boot());
}

TEST(UnitConfiguration, RefusalNamesAndBlockLists) {
  // Names match in either case and with extra spaces between words; READ is given with its (10),
  // while VERIFY is understood without one.
  EXPECT_EQ(OpcodeForName("format  unit"), 0x04);
  EXPECT_EQ(OpcodeForName("Read (10)"), 0x28);
  EXPECT_EQ(OpcodeForName("VERIFY"), 0x2F);
  EXPECT_FALSE(OpcodeForName("MORV"));
  // The list of bad blocks mixes three ways to write numbers: 1 in decimal, 0x10 for 16, and
  // 20h-22h for 32 to 34.
  zamtest::TestMachine rig(
      "[unit 0.0]\ntype = disk\nimage = a.img\nblocks = 100\nbad = 1, 0x10, 20h-22h\n"
      "refuse = MODE SELECT 01h, REASSIGN BLOCKS\nrefuse_page = 5, 06h\n");
  // Boots the rig, then parses its configuration here to look at the units directly.
  const DriverConfig config = ReadDriverConfig(rig.machine().config());
  ASSERT_EQ(config.units.size(), 1u);
  const UnitConfig& u = config.units[0];
  EXPECT_TRUE(u.bad.Contains(1));
  EXPECT_TRUE(u.bad.Contains(16));
  EXPECT_TRUE(u.bad.Contains(0x21));
  EXPECT_FALSE(u.bad.Contains(2));
  // MODE SELECT with a page is kept as that page in select_pages, while a bare command is kept in
  // opcodes: REASSIGN BLOCKS is 07h.
  EXPECT_EQ(u.refuse.select_pages.count(1), 1u);
  EXPECT_EQ(u.refuse.opcodes.count(0x07), 1u);
  EXPECT_EQ(u.missing_pages, (std::set<uint8_t>{5, 6}));
}

}  // namespace
}  // namespace zambios::testing
