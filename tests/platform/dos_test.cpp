// DOS services: path mapping, file errors, replace-in-one-step, memory blocks, program end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "machine_fixture.h"
#include "platform/program.h"

namespace pc {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::TempFolder;
using testing::TestMachine;
using testing::WriteHostFile;
using namespace dos_error;

// Drive C: with a few files, the program's folder, and a working folder outside both.
class DosTest : public ::testing::Test {
 protected:
  // The host names have mixed or lower case on purpose, so that the upper-case DOS names in the
  // tests exercise the case-insensitive lookup. "prog" and "work" lie outside drive_c, so they can
  // be reached only through drives of their own, P: and Q:.
  DosTest() {
    WriteHostFile(tmp.path() / "drive_c" / "ZamBio.Sys", "driver");
    WriteHostFile(tmp.path() / "drive_c" / "Tools" / "notes.txt", "notes");
    WriteHostFile(tmp.path() / "prog" / "zamprep.mnu", "menu");
    fs::create_directories(tmp.path() / "work");
    MachineConfig config;
    config.drives['C'] = tmp.path() / "drive_c";
    ProgramInfo program;
    program.name = "zamprep.exe";
    program.folder = tmp.path() / "prog";
    program.cwd = tmp.path() / "work";
    program.command_tail = " /HI  /M";
    program.environment["HiRez"] = "TRUE";
    m = std::make_unique<TestMachine>(config, program);
  }
  Dos& dos() { return m->pc().dos(); }
  // A failed open comes back as the text "error N", so a comparison with the expected contents
  // fails and shows the DOS code. One read of up to 256 bytes is enough for the short files used
  // here.
  std::string ReadAll(const std::string& name) {
    const auto h = dos().Open(name, OpenMode::Read);
    if (!h.ok()) return "error " + std::to_string(h.error);
    char buffer[256];
    const auto n = dos().Read(h.value, buffer, sizeof buffer);
    EXPECT_EQ(dos().Close(h.value), kNone);
    return std::string(buffer, n.value);
  }

  // Declared before the machine, so it is destroyed after it: the folders outlive the Dos object
  // that works in them.
  TempFolder tmp;
  std::unique_ptr<TestMachine> m;
};

TEST_F(DosTest, ProgramAndCurrentFolderAppearAsDrives) {
  EXPECT_EQ(dos().program_path(), "P:\\ZAMPREP.EXE");
  EXPECT_EQ(ReadAll("P:\\ZAMPREP.MNU"), "menu");
  EXPECT_EQ(dos().paths().current(), "Q:\\");
  ASSERT_EQ(dos().Create("scan.lst").error, kNone);
  // A name without a drive lands in the current folder Q:, and a newly created file gets its
  // upper-case DOS name on the host.
  EXPECT_TRUE(fs::exists(tmp.path() / "work" / "SCAN.LST"));
  // The tail " /HI  /M" has a leading blank and a double one; neither may yield an empty argument.
  EXPECT_EQ(dos().Arguments(), (std::vector<std::string>{"/HI", "/M"}));
  // The variable was set as "HiRez": the lookup ignores case in the name but returns the value as
  // stored.
  EXPECT_EQ(dos().GetEnv("hirez"), "TRUE");
  EXPECT_FALSE(dos().GetEnv("MONO"));
}

TEST_F(DosTest, CurrentFolderInsideAConfiguredDriveUsesThatDrive) {
  MachineConfig config;
  config.drives['C'] = tmp.path() / "drive_c";
  ProgramInfo program;
  program.cwd = tmp.path() / "drive_c" / "Tools";
  TestMachine inside(config, program);
  // The working folder lies below drive_c, so the current path is expressed on C: and not on Q:.
  // The ".." in the second lookup then climbs from C:\TOOLS to the root of C:.
  EXPECT_EQ(inside.pc().dos().paths().current(), "C:\\TOOLS");
  EXPECT_TRUE(inside.pc().dos().Exists("NOTES.TXT"));
  EXPECT_TRUE(inside.pc().dos().Exists("..\\zambio.sys"));
}

TEST_F(DosTest, PathsAreMappedCaseInsensitivelyAndStayInsideTheirDrive) {
  struct Case {
    const char* name;
    std::string absolute;
    bool exists;
  };
  // Absolute works on the name alone, so it also answers for files that do not exist. A ".." at
  // the root is dropped: C:\..\prog\zamprep.mnu becomes C:\PROG\ZAMPREP.MNU, which C: does not
  // hold although the host has prog beside drive_c. An empty result marks a refused name: a
  // wildcard, a digit as drive letter, or a part made of three dots.
  const Case cases[] = {
      {"C:\\ZAMBIO.SYS", "C:\\ZAMBIO.SYS", true},
      {"c:/zambio.sys", "C:\\ZAMBIO.SYS", true},
      {"C:\\tools\\NOTES.TXT", "C:\\TOOLS\\NOTES.TXT", true},
      {"C:\\TOOLS\\..\\ZAMBIO.SYS", "C:\\ZAMBIO.SYS", true},
      {"C:\\..\\..\\..\\ZAMBIO.SYS", "C:\\ZAMBIO.SYS", true},
      {"C:\\.\\TOOLS\\.\\NOTES.TXT", "C:\\TOOLS\\NOTES.TXT", true},
      {"C:\\..\\prog\\zamprep.mnu", "C:\\PROG\\ZAMPREP.MNU", false},
      {"zamprep.mo", "Q:\\ZAMPREP.MO", false},
      {"..\\..\\x", "Q:\\X", false},
      {"C:\\A*B", "", false},
      {"C:\\A?B", "", false},
      {"1:\\X", "", false},
      {"C:\\...", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dos().paths().Absolute(c.name), c.absolute);
    EXPECT_EQ(dos().Exists(c.name), c.exists);
  }
  // Nothing outside the mapped folders is reachable.
  const auto outside = dos().paths().Resolve("C:\\..\\prog\\zamprep.mnu");
  ASSERT_TRUE(outside.has_value());
  // Resolve also gives a host path for a file that does not exist. Two levels above
  // drive_c/PROG/ZAMPREP.MNU must be the folder of C: itself.
  EXPECT_EQ(outside->host.parent_path().parent_path(), dos().paths().Folder('C'));
}

TEST_F(DosTest, ArbitraryNamesNeverLeaveTheMappedFolders) {
  // The NUL is appended as a character, since a string literal converted to std::string would end
  // at it.
  const std::string alphabet = std::string("\\/.:Cc*? a") + '\0' + "\xFF";
  const std::filesystem::path drive = *dos().paths().Folder('C');
  uint32_t seed = 7;
  for (int round = 0; round < 3000; ++round) {
    std::string name;
    const int length = static_cast<int>(seed % 24);
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      name += alphabet[(seed >> 16) % alphabet.size()];
    }
    const auto resolved = dos().paths().Resolve(name);
    // A refused name has no host path, which satisfies the rule being tested.
    if (!resolved) continue;
    // Normalizing folds any ".." still in the path before the comparison; drive_c/../prog would
    // otherwise begin with the drive's folder and pass.
    const std::string host = resolved->host.lexically_normal().string();
    const bool inside = host.rfind(drive.string(), 0) == 0 ||
                        host.rfind(dos().paths().Folder('P')->string(), 0) == 0 ||
                        host.rfind(dos().paths().Folder('Q')->string(), 0) == 0;
    EXPECT_TRUE(inside) << "name \"" << name << "\" reached " << host;
  }
}

TEST_F(DosTest, ErrorCodesOfTheFileCalls) {
  WriteHostFile(tmp.path() / "drive_c" / "locked.dat", "keep");
  ::chmod((tmp.path() / "drive_c" / "locked.dat").c_str(), 0444);
  struct Case {
    const char* what;
    uint16_t got;
    uint16_t expected;
  };
  // The calls run while the table is being built, from top to bottom, and the loop below only
  // compares the stored codes. The order matters: the renames of LOCKED.DAT rely on the delete
  // before them having failed.
  const Case cases[] = {
      {"open a missing file", dos().Open("C:\\NONE.DAT", OpenMode::Read).error, kFileNotFound},
      {"open in a missing folder", dos().Open("C:\\NODIR\\A.DAT", OpenMode::Read).error,
       kPathNotFound},
      {"open on an unmapped drive", dos().Open("X:\\A.DAT", OpenMode::Read).error, kPathNotFound},
      {"open a folder", dos().Open("C:\\TOOLS", OpenMode::Read).error, kAccessDenied},
      {"open with a bad access code", dos().Open("C:\\ZAMBIO.SYS", OpenMode{7}).error,
       kInvalidAccessCode},
      {"create in a missing folder", dos().Create("C:\\NODIR\\A.DAT").error, kPathNotFound},
      {"open a read-only file for writing", dos().Open("C:\\LOCKED.DAT", OpenMode::Write).error,
       kAccessDenied},
      {"open a read-only file for both", dos().Open("C:\\LOCKED.DAT", OpenMode::ReadWrite).error,
       kAccessDenied},
      {"create over a read-only file", dos().Create("C:\\LOCKED.DAT").error, kAccessDenied},
      {"replace a read-only file",
       dos().ReplaceFile("C:\\LOCKED.DAT", std::vector<uint8_t>(4, 'x')), kAccessDenied},
      {"create-new over an existing file", dos().CreateNew("c:\\zambio.sys").error, kFileExists},
      {"delete a missing file", dos().Delete("C:\\NONE.DAT"), kFileNotFound},
      {"delete in a missing folder", dos().Delete("C:\\NODIR\\A.DAT"), kPathNotFound},
      {"delete a read-only file", dos().Delete("C:\\LOCKED.DAT"), kAccessDenied},
      {"rename a missing file", dos().Rename("C:\\NONE.DAT", "C:\\B.DAT"), kFileNotFound},
      {"rename onto an existing file", dos().Rename("C:\\LOCKED.DAT", "C:\\ZAMBIO.SYS"),
       kAccessDenied},
      {"rename across drives", dos().Rename("C:\\LOCKED.DAT", "Q:\\LOCKED.DAT"), kNotSameDevice},
      {"close a handle never opened", dos().Close(12), kInvalidHandle},
      {"read a handle never opened", dos().Read(19, nullptr, 0).error, kInvalidHandle},
      {"handle out of range", dos().Close(300), kInvalidHandle},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // The refused create, replace and delete must leave the contents as they were, not merely return
  // the right code.
  EXPECT_EQ(ReadHostFile(tmp.path() / "drive_c" / "locked.dat"), "keep");
}

TEST_F(DosTest, ReadWriteSeekTruncateAndHandleDirections) {
  const auto h = dos().Create("C:\\DATA.BIN");
  ASSERT_TRUE(h.ok());
  // DOS reserves handles 0 to 4 for the standard devices, so a program's first file gets 5 or
  // above.
  EXPECT_GE(h.value, 5);
  EXPECT_EQ(dos().Write(h.value, "hello world", 11).value, 11);
  EXPECT_EQ(dos().Seek(h.value, SeekOrigin::Start, 5).value, 5u);
  EXPECT_EQ(dos().Write(h.value, "", 0).error, kNone);  // cut at the position
  EXPECT_EQ(dos().FileSize(h.value).value, 5u);
  // From position 5, moving back 10 would land at -5, before the start of the file. Two back from
  // the end of the 5 bytes is valid and gives 3.
  EXPECT_EQ(dos().Seek(h.value, SeekOrigin::Current, -10).error, kSeekError);
  EXPECT_EQ(dos().Seek(h.value, SeekOrigin::End, -2).value, 3u);
  EXPECT_EQ(dos().Close(h.value), kNone);
  // A closed handle is invalid at once; a second close must report that.
  EXPECT_EQ(dos().Close(h.value), kInvalidHandle);
  EXPECT_EQ(ReadAll("c:\\data.bin"), "hello");

  const auto reading = dos().Open("C:\\DATA.BIN", OpenMode::Read);
  // The open mode is enforced for each handle, although the file itself could be both read and
  // written.
  EXPECT_EQ(dos().Write(reading.value, "x", 1).error, kAccessDenied);
  char buffer[16];
  // Asking for 16 bytes of a 5-byte file is no error: the count is 5, and the next read returns 0,
  // which is how DOS signals the end.
  EXPECT_EQ(dos().Read(reading.value, buffer, 16).value, 5);  // short count at the end
  EXPECT_EQ(dos().Read(reading.value, buffer, 16).value, 0);
  const auto writing = dos().Open("C:\\DATA.BIN", OpenMode::Write);
  EXPECT_EQ(dos().Read(writing.value, buffer, 1).error, kAccessDenied);
}

TEST_F(DosTest, HandlesRunOutWithErrorFour) {
  std::vector<uint16_t> open;
  for (;;) {
    const auto h = dos().Open("C:\\ZAMBIO.SYS", OpenMode::Read);
    if (!h.ok()) {
      EXPECT_EQ(h.error, kTooManyOpenFiles);
      break;
    }
    open.push_back(h.value);
  }
  // Five of the kMaxHandles entries belong to the standard devices, so that many fewer files can
  // be open at once.
  EXPECT_EQ(open.size(), static_cast<size_t>(Dos::kMaxHandles - 5));
  // Freeing an entry in the middle of a full table leaves exactly one number for the next open to
  // return.
  EXPECT_EQ(dos().Close(open[3]), kNone);
  EXPECT_EQ(dos().Open("C:\\ZAMBIO.SYS", OpenMode::Read).value, open[3]);  // the lowest free one
}

TEST_F(DosTest, RenameKeepsOrChangesCase) {
  // The source is found as ZamBio.Sys whatever case the caller used, while the new host name is
  // the upper-case DOS form.
  EXPECT_EQ(dos().Rename("C:\\zambio.sys", "C:\\ZAMBIO.OLD"), kNone);
  EXPECT_TRUE(fs::exists(tmp.path() / "drive_c" / "ZAMBIO.OLD"));
  // A rename may also move a file to another folder of the same drive. "tools" has to match the
  // existing host folder Tools.
  EXPECT_EQ(dos().Rename("C:\\ZAMBIO.OLD", "C:\\tools\\moved.sys"), kNone);
  EXPECT_EQ(ReadAll("C:\\TOOLS\\MOVED.SYS"), "driver");
}

// Sorted, because the order of directory_iterator is unspecified. Names beginning with a dot are
// listed too, so a leftover temporary shows up in the comparison.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DosTest, ReplaceFileRewritesTheEntryTheLookupFound) {
  const std::string text = "new driver contents";
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  ASSERT_EQ(dos().ReplaceFile("C:\\ZAMBIO.SYS", bytes), kNone);
  EXPECT_EQ(ReadHostFile(tmp.path() / "drive_c" / "ZamBio.Sys"), text);
  // No second entry under the upper-case name, no temporary left behind.
  EXPECT_EQ(FolderEntries(tmp.path() / "drive_c"),
            (std::vector<std::string>{"Tools", "ZamBio.Sys"}));
  // Where no entry matches, the replacement creates the file under its upper-case name.
  ASSERT_EQ(dos().ReplaceFile("C:\\FRESH.DAT", bytes), kNone);
  EXPECT_EQ(ReadHostFile(tmp.path() / "drive_c" / "FRESH.DAT"), text);
  EXPECT_EQ(dos().ReplaceFile("C:\\NODIR\\X.DAT", bytes), kPathNotFound);
  EXPECT_EQ(dos().ReplaceFile("C:\\TOOLS", bytes), kAccessDenied);
}

TEST_F(DosTest, AbandonedReplacementLeavesTheOldFile) {
  {
    auto replacement = dos().BeginReplace("c:\\zambio.sys");
    ASSERT_TRUE(replacement.ok());
    // Bytes written through this handle go to the replacement, and the old file keeps its contents
    // until Commit. Leaving the block destroys the object, which must also remove the temporary.
    ASSERT_TRUE(dos().Write(replacement.value->handle(), "half", 4).ok());
  }  // dropped without Commit
  EXPECT_EQ(ReadHostFile(tmp.path() / "drive_c" / "ZamBio.Sys"), "driver");
  EXPECT_EQ(FolderEntries(tmp.path() / "drive_c"),
            (std::vector<std::string>{"Tools", "ZamBio.Sys"}));
}

TEST_F(DosTest, ReplacementCommitsEvenWhenTheProgramClosedItsHandle) {
  auto replacement = dos().BeginReplace("C:\\ZAMBIO.SYS");
  ASSERT_TRUE(replacement.ok());
  ASSERT_TRUE(dos().Write(replacement.value->handle(), "whole", 5).ok());
  EXPECT_EQ(dos().Close(replacement.value->handle()), kNone);
  // The freed number now belongs to NOTES.TXT. Commit therefore must not close the handle by its
  // number alone, or it would close this unrelated file.
  const auto other = dos().Open("C:\\TOOLS\\NOTES.TXT", OpenMode::Read);  // reuses the number
  EXPECT_EQ(other.value, replacement.value->handle());
  EXPECT_EQ(replacement.value->Commit(), kNone);
  EXPECT_EQ(ReadHostFile(tmp.path() / "drive_c" / "ZamBio.Sys"), "whole");
  char c = 0;
  EXPECT_EQ(dos().Read(other.value, &c, 1).value, 1);  // the other file stayed open
  // The first letter of "notes" shows that the handle still refers to the second file and that its
  // position was not disturbed.
  EXPECT_EQ(c, 'n');
}

// The program's own drive holds its executable and resource files: a program writes only its keys
// file there, whatever drive letter or link the name takes.
TEST_F(DosTest, TheProgramsOwnFolderIsReadOnly) {
  WriteHostFile(tmp.path() / "prog" / "ZAMPREP.EXE", "program");
  // The link sits on C:, which is writable, but leads into the program's folder. Protection must
  // follow the location of the real file, not the drive letter in the name.
  fs::create_symlink(tmp.path() / "prog" / "ZAMPREP.EXE", tmp.path() / "drive_c" / "LINK.EXE");
  const std::vector<uint8_t> bytes(4, 'x');
  struct Case {
    const char* what;
    uint16_t got;
  };
  // Every attempt has to give access denied, including those on the link. The calls run while the
  // table is built, and the checks below then show that no file was changed or added.
  const Case cases[] = {
      {"create", dos().Create("P:\\ZAMPREP.EXE").error},
      {"create a new file", dos().CreateNew("P:\\NEW.DAT").error},
      {"open for writing", dos().Open("P:\\ZAMPREP.EXE", OpenMode::Write).error},
      {"open for both", dos().Open("P:\\zamprep.mnu", OpenMode::ReadWrite).error},
      {"replace", dos().ReplaceFile("P:\\ZAMPREP.EXE", bytes)},
      {"delete", dos().Delete("P:\\ZAMPREP.MNU")},
      {"rename", dos().Rename("P:\\ZAMPREP.MNU", "P:\\OLD.MNU")},
      {"create through a link", dos().Create("C:\\LINK.EXE").error},
      {"open a link for writing", dos().Open("C:\\LINK.EXE", OpenMode::Write).error},
      {"replace through a link", dos().ReplaceFile("C:\\LINK.EXE", bytes)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, kAccessDenied) << c.what;
  EXPECT_EQ(ReadHostFile(tmp.path() / "prog" / "ZAMPREP.EXE"), "program");
  EXPECT_EQ(ReadHostFile(tmp.path() / "prog" / "zamprep.mnu"), "menu");
  EXPECT_FALSE(fs::exists(tmp.path() / "prog" / "NEW.DAT"));
  EXPECT_EQ(ReadAll("P:\\ZAMPREP.MNU"), "menu");
  // Key recordings are the files a program writes beside itself.
  const auto keys = dos().Create("P:\\ZAMPREP.KYS");
  ASSERT_TRUE(keys.ok());
  EXPECT_EQ(dos().Write(keys.value, "ab", 2).value, 2);
  EXPECT_EQ(dos().Close(keys.value), kNone);
  EXPECT_EQ(ReadHostFile(tmp.path() / "prog" / "ZAMPREP.KYS"), "ab");
}

// A link stays a link: the file it leads to gets the new contents, replaced in its own folder.
TEST_F(DosTest, ReplacingThroughALinkReplacesItsTarget) {
  // The link's target is relative, so it must be resolved from the folder that holds the link,
  // drive_c, and not from the current folder.
  fs::create_symlink("Tools/notes.txt", tmp.path() / "drive_c" / "NOTES.LNK");
  const std::string text = "new notes";
  ASSERT_EQ(dos().ReplaceFile("C:\\NOTES.LNK", std::vector<uint8_t>(text.begin(), text.end())),
            kNone);
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "drive_c" / "NOTES.LNK"));
  EXPECT_EQ(ReadHostFile(tmp.path() / "drive_c" / "Tools" / "notes.txt"), text);
  // The temporary belongs in the target's folder, so this is where a leftover would appear.
  EXPECT_EQ(FolderEntries(tmp.path() / "drive_c" / "Tools"), std::vector<std::string>{"notes.txt"});
  // A link that leads to itself has no final target; the call must give up with an error and not
  // follow it without end.
  fs::create_symlink("LOOP.LNK", tmp.path() / "drive_c" / "LOOP.LNK");
  EXPECT_EQ(dos().ReplaceFile("C:\\LOOP.LNK", std::vector<uint8_t>{1}), kAccessDenied);
}

// Temporaries of a replacement whose process was killed are removed the next time that file is
// replaced; those of a running process, and those of other files, stay.
TEST_F(DosTest, ReplacementRemovesTheTemporariesOfDeadProcesses) {
  const pid_t dead = ::fork();
  // _exit ends the child without running the exit handlers or flushing the buffers it inherited
  // from the test program. Once the parent has waited for it, the number no longer belongs to a
  // process.
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const fs::path c = tmp.path() / "drive_c";
  const std::string gone = ".ZamBio.Sys.new" + std::to_string(dead) + "-0";
  // The parent of the test process serves as a second process that is still running. The
  // temporaries are named by file, process number and a counter, and the cleanup must check both
  // the file name and the process.
  const std::string alive = ".ZamBio.Sys.new" + std::to_string(::getppid()) + "-0";
  const std::string other = ".OTHER.SYS.new" + std::to_string(dead) + "-0";
  for (const std::string& name : {gone, alive, other}) WriteHostFile(c / name, "half");
  ASSERT_EQ(dos().ReplaceFile("C:\\ZAMBIO.SYS", std::vector<uint8_t>{'n'}), kNone);
  EXPECT_FALSE(fs::exists(c / gone));
  EXPECT_TRUE(fs::exists(c / alive));
  EXPECT_TRUE(fs::exists(c / other));
  EXPECT_EQ(ReadHostFile(c / "ZamBio.Sys"), "n");
}

// A named pipe or a device in a drive's folder is no DOS file: refused at once, never waited on.
TEST_F(DosTest, FilesThatAreNotRegularFilesAreRefusedWithoutWaiting) {
  const fs::path c = tmp.path() / "drive_c";
  // Opening a pipe normally blocks until the other end is opened. No one opens it here, so a
  // missing check would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((c / "PIPE.DAT").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", c / "ZERO.DAT");
  for (const char* name : {"C:\\PIPE.DAT", "C:\\ZERO.DAT"}) {
    EXPECT_EQ(dos().Open(name, OpenMode::Read).error, kAccessDenied) << name;
    EXPECT_EQ(dos().Open(name, OpenMode::Write).error, kAccessDenied) << name;
    EXPECT_EQ(dos().Create(name).error, kAccessDenied) << name;
    EXPECT_EQ(dos().ReplaceFile(name, std::vector<uint8_t>{1}), kAccessDenied) << name;
  }
  // Neither Create nor ReplaceFile may have put a regular file in the pipe's place.
  EXPECT_TRUE(fs::is_fifo(c / "PIPE.DAT"));
}

TEST_F(DosTest, MemoryBlocksOverConventionalMemory) {
  const uint16_t psp = dos().psp_segment();
  // The program's block holds all memory: nothing is left to allocate.
  auto none = dos().Allocate(1);
  EXPECT_EQ(none.error, kInsufficientMemory);
  // When memory is short, the value holds the largest size that could be had, in paragraphs of 16
  // bytes; here that is 0.
  EXPECT_EQ(none.value, 0);
  ASSERT_EQ(dos().Resize(psp, 0x1000).error, kNone);
  // Conventional memory ends at segment A000h, the 640 KB mark. The program now takes 1000h
  // paragraphs from its own segment, and the header of the free block takes one more.
  const uint32_t free_paragraphs = 0xA000 - (psp + 0x1000) - 1;  // one header paragraph
  auto too_big = dos().Allocate(0xFFFF);
  EXPECT_EQ(too_big.error, kInsufficientMemory);
  EXPECT_EQ(too_big.value, free_paragraphs);

  const auto a = dos().Allocate(0x100);
  const auto b = dos().Allocate(0x100);
  ASSERT_TRUE(a.ok() && b.ok());
  // The blocks lie next to each other: 100h paragraphs of data, then one paragraph for the header
  // of the second block.
  EXPECT_EQ(b.value, a.value + 0x101);
  ASSERT_NE(dos().BlockMemory(a.value), nullptr);
  // 100h paragraphs are 4096 bytes, so the last offset is 4095. The header of the next block
  // starts right after it, and the calls below depend on that header being intact.
  dos().BlockMemory(a.value)[0x100 * 16 - 1] = 0xAA;  // the last byte is the block's
  // A block cannot grow into its neighbour; the answer is what it could reach.
  const auto grow = dos().Resize(a.value, 0x200);
  EXPECT_EQ(grow.error, kInsufficientMemory);
  // The neighbour starts directly behind, so the block can reach no more than the 100h paragraphs
  // it already has.
  EXPECT_EQ(grow.value, 0x100);
  EXPECT_EQ(dos().FreeBlock(a.value), kNone);
  // Freeing makes the segment invalid for every later call: a second free, a resize and a request
  // for its memory must all be refused.
  EXPECT_EQ(dos().FreeBlock(a.value), kInvalidBlock);
  EXPECT_EQ(dos().Resize(a.value, 1).error, kInvalidBlock);
  EXPECT_EQ(dos().BlockMemory(a.value), nullptr);
  // The freed hole is found first.
  EXPECT_EQ(dos().Allocate(0x80).value, a.value);
}

// One machine runs several programs in turn, so ending one must leave it fit for the next. A
// program that simply returns has exit code 0, as the second call shows.
TEST(ProgramEndTest, ExitResidentAndRestartReachTheEntryPoint) {
  TestMachine m;
  EXPECT_EQ(RunProgram(m.pc(), [](Pc& pc) { pc.dos().Exit(7); }).exit_code, 7);
  EXPECT_EQ(RunProgram(m.pc(), [](Pc&) {}).exit_code, 0);
  const ProgramOutcome resident =
      RunProgram(m.pc(), [](Pc& pc) { pc.dos().StayResident(0, 0x200); });
  EXPECT_TRUE(resident.resident);
  const ProgramOutcome restart = RunProgram(m.pc(), [](Pc& pc) { pc.WarmRestart(); });
  EXPECT_TRUE(restart.restarted);
  // A restart has an exit status of its own, by which the caller can tell it from an ordinary end.
  EXPECT_EQ(restart.exit_code, kRestartExitStatus);
  // With no key scripted, ReadKey throws, and RunProgram must let that exception through and not
  // turn it into an outcome.
  EXPECT_THROW(RunProgram(m.pc(), [](Pc& pc) { pc.keyboard().ReadKey(); }), ScriptExhausted);
}

}  // namespace
}  // namespace pc
