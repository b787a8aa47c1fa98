// A program's main(): failures end with a message on stderr and status 1, after the machine
// (and the terminal, had it been taken) is given back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "boot/boot.h"
#include "tests/zambios/unit_rig.h"

namespace boot::testing {
namespace {

using zambios::testing::TempFolder;

int RunWithConfig(const std::filesystem::path& config, bool* body_ran) {
  ::setenv("ZAM_CONFIG", config.c_str(), 1);
  char name[] = "zamtest";
  char* argv[] = {name, nullptr};
  const int status = RunMain(1, argv, {"TEST.EXE"}, [&](pc::Pc&) { *body_ran = true; });
  ::unsetenv("ZAM_CONFIG");
  return status;
}

TEST(RunMain, BadMachineFileGivesItsMessageAndStatusOne) {
  TempFolder folder;
  std::ofstream(folder / "zam.ini") << "[unit 0.0]\ntype = disk\nimage = x.img\nblocks = 0\n";
  bool ran = false;
  ::testing::internal::CaptureStderr();
  const int status = RunWithConfig(folder / "zam.ini", &ran);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(ran);
  EXPECT_EQ(err.rfind("zamtest: ", 0), 0u) << err;
  EXPECT_NE(err.find("zam.ini:4"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(folder / "x.img"));
}

TEST(RunMain, WithoutATerminalItStopsWithAMessage) {
  if (::isatty(0) && ::isatty(1)) GTEST_SKIP() << "runs only without a terminal";
  TempFolder folder;
  std::filesystem::create_directories(folder / "c");
  std::ofstream(folder / "zam.ini") << "[machine]\nc = c\n";
  bool ran = false;
  ::testing::internal::CaptureStderr();
  const int status = RunWithConfig(folder / "zam.ini", &ran);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(ran);
  EXPECT_EQ(err.rfind("zamtest: ", 0), 0u) << err;
}

// The program's own folder on the PC: the resource files beside the binary first (a build),
// then those of an installed tree (bin and share/zam side by side).
TEST(ProgramFolder, BesideTheBinaryFirstThenTheInstalledShareFolder) {
  TempFolder root;
  namespace fs = std::filesystem;
  fs::create_directories(root / "build" / "bin");
  fs::create_directories(root / "usr" / "bin");
  fs::create_directories(root / "usr" / "share" / "zam");
  fs::create_directories(root / "lonely" / "bin");
  std::ofstream(root / "build" / "bin" / "DEMO.MNU") << "x";
  std::ofstream(root / "usr" / "share" / "zam" / "DEMO.HLP") << "x";
  const ProgramSpec program{"DEMO.EXE", {}, {"DEMO.MNU", "DEMO.HLP"}};
  EXPECT_EQ(ProgramFolderFor(root / "build" / "bin", program), root / "build" / "bin");
  EXPECT_EQ(ProgramFolderFor(root / "usr" / "bin", program), root / "usr" / "share" / "zam");
  // Found nowhere: beside the binary, where the message about the missing file points.
  EXPECT_EQ(ProgramFolderFor(root / "lonely" / "bin", program), root / "lonely" / "bin");
  // A program without resource files stays beside its binary.
  EXPECT_EQ(ProgramFolderFor(root / "usr" / "bin", ProgramSpec{"ZAMUTIL.EXE", {}, {}}),
            root / "usr" / "bin");
}

}  // namespace
}  // namespace boot::testing
