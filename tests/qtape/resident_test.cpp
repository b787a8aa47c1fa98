// The qtape program as a user runs it: installed from the shell on an emulated PC whose driver
// serves a tape image, reached with tapehost, ended by function 10 or SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "qtape/endpoint.h"
#include "tests/qtape/run_program.h"

extern char** environ;

namespace qtape {
namespace {

namespace fs = std::filesystem;

using testing::RunProgram;
using testing::RunResult;

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ResidentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "qtape-resident-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
    std::ofstream(dir / "zam.ini") << "[machine]\n"
                                      "lpt1 = printer.txt\n"
                                      "[driver]\n"
                                      "present = yes\n"
                                      "adapters = 1\n"
                                      "[unit 0.0]\n"
                                      "type = disk\n"
                                      "image = disk.img\n"
                                      "blocks = 2048\n"
                                      "block_size = 512\n"
                                      "[unit 0.2]\n"
                                      "type = tape\n"
                                      "image = tape.tap\n"
                                      "block_size = 1024\n"
                                      "capacity = 100000\n";
    std::ofstream(dir / "tape.tap");  // an empty cartridge (a missing image is none)
    setenv("ZAM_CONFIG", (dir / "zam.ini").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }

  void TearDown() override {
    for (uint8_t vector = 0x60; vector <= 0x69; ++vector) {
      if (const int pid = LiveModulePid(vector); pid > 0) kill(pid, SIGTERM);
      WaitGone(vector);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // The module removes its socket and gives up its lock as the last thing it does.
  static bool WaitGone(uint8_t vector) {
    const auto paths = PathsFor(vector);
    for (int i = 0; i < 500; ++i) {
      if (LiveModulePid(vector) == 0 && !fs::exists(paths.value.socket)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  fs::path dir;
};

TEST_F(ResidentTest, ABadArgumentInstallsNothing) {
  for (const char* args : {"", "x", "34", "3 /Q"}) {
    SCOPED_TRACE(args);
    const RunResult r = RunProgram("qtape", args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output.rfind("qtape: ", 0), 0u) << r.output;
  }
  for (uint8_t vector = 0x60; vector <= 0x69; ++vector) EXPECT_EQ(LiveModulePid(vector), 0);
}

TEST_F(ResidentTest, InstalledOnceServesUntilFunction10) {
  const RunResult first = RunProgram("qtape", "4");
  ASSERT_EQ(first.exit_code, 0) << first.output;
  EXPECT_GT(LiveModulePid(0x64), 0);
  // One line says where the module listens.
  EXPECT_EQ(first.output, "qtape: installed on interrupt 64h; socket " +
                              PathsFor(0x64).value.socket.string() + "; pid " +
                              std::to_string(LiveModulePid(0x64)) + "\n");

  const RunResult second = RunProgram("qtape", "4");
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.output,
            "qtape: a resident module already serves interrupt 64h; not installed\n");

  EXPECT_EQ(RunProgram("tapehost", "4 init").output, "status 8000h: done\n");
  EXPECT_EQ(RunProgram("tapehost", "4 units").output, "status 8000h: done; units 1\n");
  EXPECT_EQ(RunProgram("tapehost", "4 unload").output, "status 8000h: done\n");
  // Answered only once the endpoint is gone and the tape let go: a new module takes it at once.
  EXPECT_EQ(LiveModulePid(0x64), 0);
  EXPECT_EQ(RunProgram("tapehost", "4 status").exit_code, 1);
  ASSERT_EQ(RunProgram("qtape", "4").exit_code, 0);
  EXPECT_EQ(RunProgram("tapehost", "4 init").output, "status 8000h: done\n");
}

TEST_F(ResidentTest, ATapeImageServedByOneModuleIsNotFoundByAnother) {
  ASSERT_EQ(RunProgram("qtape", "1").exit_code, 0);
  ASSERT_EQ(RunProgram("qtape", "2").exit_code, 0);
  EXPECT_EQ(RunProgram("tapehost", "1 init").output, "status 8000h: done\n");
  // The first module keeps the image open, and the driver's lock on it keeps the second off.
  const RunResult second = RunProgram("tapehost", "2 init");
  EXPECT_EQ(second.exit_code, 2);
  EXPECT_NE(second.output.find("status A000h: done, not supported, no driver or no tape unit"), std::string::npos) << second.output;
  EXPECT_EQ(RunProgram("tapehost", "2 rewind").output, "status A000h: done, not supported, no driver or no tape unit\n");
  EXPECT_EQ(RunProgram("tapehost", "1 rewind").output, "status 8400h: done, at the beginning of the medium\n");
}

TEST_F(ResidentTest, SigtermEndsTheModuleAndAStaleSocketIsReplaced) {
  const auto paths = PathsFor(0x65);
  ASSERT_TRUE(paths.ok());
  std::ofstream(paths.value.socket) << "left by a module that died";
  ASSERT_EQ(RunProgram("qtape", "5").exit_code, 0);
  EXPECT_EQ(RunProgram("tapehost", "5 status").output, "status 8000h: done\n");
  const int pid = LiveModulePid(0x65);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_TRUE(WaitGone(0x65));
}

// The driver's early warning answers the write of the last blocks: the file is whole on the
// tape, which is at its end, and tapehost says so rather than that the write stopped short.
TEST_F(ResidentTest, AWriteWholeOnTapeAtTheEarlyWarningSaysSo) {
  std::ofstream(dir / "zam.ini") << "[unit 0.2]\ntype = tape\nimage = tape.tap\n"
                                    "capacity = 30\nearly_warning = 20\n";
  std::ofstream(dir / "small.bin", std::ios::binary) << std::string(10000, 's');
  ASSERT_EQ(RunProgram("qtape", "7").exit_code, 0);
  ASSERT_EQ(RunProgram("tapehost", "7 init").exit_code, 0);
  const RunResult r = RunProgram("tapehost", "7 write " + (dir / "small.bin").string());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.output, "status 8002h: done, end of medium reached; bytes 10240\n"
                      "tapehost: all of " + (dir / "small.bin").string() +
                          " (10240 bytes with the padding) reached the tape, but the tape is at "
                          "its end; no filemark was written\n");
}

TEST_F(ResidentTest, FilesRoundTripThroughTheDriversTapeImage) {
  ASSERT_EQ(RunProgram("qtape", "6 /P").exit_code, 0);
  ASSERT_EQ(RunProgram("tapehost", "6 init").output, "status 8000h: done\n");
  std::mt19937 random(11);
  for (size_t bytes : {size_t{1} << 20, (size_t{1} << 20) + 100}) {
    SCOPED_TRACE(bytes);
    std::vector<uint8_t> original(bytes);
    for (auto& b : original) b = static_cast<uint8_t>(random());
    std::ofstream(dir / "in.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(original.data()), original.size());
    EXPECT_EQ(RunProgram("tapehost", "6 rewind").output, "status 8400h: done, at the beginning of the medium\n");
    const RunResult w = RunProgram("tapehost", "6 write " + (dir / "in.bin").string());
    EXPECT_EQ(w.exit_code, 0) << w.output;
    EXPECT_EQ(RunProgram("tapehost", "6 rewind").exit_code, 0);
    const RunResult r = RunProgram("tapehost", "6 read " + (dir / "out.bin").string());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::vector<uint8_t> back = ReadFile(dir / "out.bin");
    ASSERT_EQ(back.size(), (bytes + 511) / 512 * 512);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), back.begin()));
  }
  // With /P every request but 17 and 18 leaves its line on the printer.
  EXPECT_EQ(RunProgram("tapehost", "6 unload").exit_code, 0);
  ASSERT_TRUE(WaitGone(0x66));
  std::ifstream printer(dir / "printer.txt", std::ios::binary);
  std::string first_line;
  std::getline(printer, first_line);
  EXPECT_EQ(first_line, "09 00000000 0000:0000 8000  \r");
}

TEST_F(ResidentTest, AHostKilledInTheMiddleOfAWriteLeavesWholeBlocksAndTheModuleServing) {
  ASSERT_EQ(RunProgram("qtape", "5").exit_code, 0);
  ASSERT_EQ(RunProgram("tapehost", "5 init").exit_code, 0);
  ASSERT_EQ(RunProgram("tapehost", "5 rewind").exit_code, 0);
  std::vector<uint8_t> original(size_t{64} << 20);
  std::mt19937_64 random(3);
  for (size_t i = 0; i < original.size(); i += 8) {
    const uint64_t word = random();
    std::memcpy(&original[i], &word, 8);
  }
  std::ofstream(dir / "in.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(original.data()), original.size());

  // The host dies with transfers in flight and its shared buffer mapped.
  const char* bin = std::getenv("ZAM_BIN");
  const std::string program = std::string(bin ? bin : ".") + "/tapehost";
  const std::string in = (dir / "in.bin").string();
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("5"),
                  const_cast<char*>("write"), const_cast<char*>(in.c_str()), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t host = 0;
  ASSERT_EQ(posix_spawn(&host, program.c_str(), &quiet, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&quiet);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(host, SIGKILL);
  ASSERT_EQ(waitpid(host, nullptr, 0), host);

  // The module serves the next host; a mark behind what arrived makes it readable: a prefix
  // of the file in whole 32 KB requests (each one carried out whole or not at all).
  EXPECT_EQ(RunProgram("tapehost", "5 mark").output, "status 8000h: done\n");
  EXPECT_EQ(RunProgram("tapehost", "5 rewind").exit_code, 0);
  const RunResult r = RunProgram("tapehost", "5 read " + (dir / "out.bin").string());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::vector<uint8_t> back = ReadFile(dir / "out.bin");
  EXPECT_EQ(back.size() % 32768, 0u);
  ASSERT_LE(back.size(), original.size());
  EXPECT_TRUE(std::equal(back.begin(), back.end(), original.begin()));
}

}  // namespace
}  // namespace qtape
