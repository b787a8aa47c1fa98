// The block utility as a user runs it: build/bin/zamutil in a tmux window of 80 × 25 on a small
// machine of its own (ZAM_CONFIG), through the partition display and out again, with the terminal
// given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Only the standard output comes back. A command that cannot be started gives an empty string,
// just like one that prints nothing.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> chunk{};
  size_t n = 0;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), n);
  // Waits for the command to end, so no process is left behind by a capture.
  pclose(pipe);
  return out;
}

// Owns one tmux session by name. The destructor ends it, so a test that returns early from a
// failed ASSERT leaves no session running; its error output is dropped because the session may
// never have started.
class TmuxSession {
 public:
  explicit TmuxSession(std::string name) : name_(std::move(name)) {}
  ~TmuxSession() { std::system(("tmux kill-session -t " + name_ + " 2>/dev/null").c_str()); }

  // The command stands in double quotes and passes through the shell of std::system first, so a $
  // meant for the shell inside the window has to be escaped by the caller. True means that tmux
  // made the session, not that the program in it works.
  bool Start(const std::string& command) {
    return std::system(
               ("tmux new-session -d -s " + name_ + " -x 80 -y 25 \"" + command + "\"").c_str()) ==
           0;
  }
  // The keys go unquoted, so tmux sees its own key names, such as Escape, and a blank separates
  // two keys.
  void Keys(const std::string& keys) {
    std::system(("tmux send-keys -t " + name_ + " " + keys).c_str());
  }
  std::string Screen() { return Capture("tmux capture-pane -p -t " + name_); }
  // The single quotes keep the shell away from the # and the braces of a format. The answer ends
  // with a line end, which is why the tests compare with "0\n".
  std::string Format(const std::string& format) {
    return Capture("tmux display-message -p -t " + name_ + " '" + format + "'");
  }
  // Waits up to ten seconds for a text on the screen.
  bool WaitFor(const std::string& text) {
    // 200 rounds of 50 ms make the ten seconds; the time that the captures take comes on top.
    for (int i = 0; i < 200; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string name_;
};

// A unit of 2048 blocks with one partition from group 4 to group 8.
void WriteImage(const std::filesystem::path& path) {
  std::vector<char> image(2048 * 512, 0);
  // One table entry as in the first block of a unit: the groups are numbers with the low byte
  // first, and their upper bytes stay zero. At 16 blocks to a group, groups 4 to 8 are blocks 64
  // to 127.
  image[0] = 1;
  image[2] = 4;
  image[6] = 8;
  image[510] = static_cast<char>(0x5C);
  image[511] = static_cast<char>(0xAE);
  const std::string description = " DOS           TERMINAL 1MB";
  // The description goes to the start of block 1, byte 512, right behind the table.
  std::copy(description.begin(), description.end(), image.begin() + 512);
  // The stream is a temporary and closes at the end of this statement, so the image is complete on
  // disk before the utility opens it.
  std::ofstream(path, std::ios::binary)
      .write(image.data(), static_cast<std::streamsize>(image.size()));
}

TEST(TerminalRun, PartitionDisplayAndBackOutWithTheTerminalRestored) {
  const char* bin = std::getenv("ZAM_BIN");
  // Without a built program there is nothing to run, so the test is skipped and does not count as
  // failed. The same holds for a missing tmux below.
  if (bin == nullptr || !std::filesystem::exists(std::filesystem::path(bin) / "zamutil")) {
    GTEST_SKIP() << "zamutil not built";
  }
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";

  // The process number keeps the folder and the session apart from those of another test process
  // running at the same time.
  const std::string tag = std::to_string(getpid());
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zamutil-tmux-" + tag);
  // The subfolder c is the one that the machine file names as drive C:.
  std::filesystem::create_directories(dir / "c");
  WriteImage(dir / "disk0.img");
  std::ofstream(dir / "zam.ini") << "[machine]\nc = c\n[driver]\nadapters = 1\n"
                                    "[unit 0.0]\ntype = disk\nimage = disk0.img\n";

  TmuxSession tmux("zamutil-test-" + tag);
  // The escaped $? reaches the shell in the window and gives the exit code of the utility;
  // unescaped, the outer shell would fill in its own. The sleep keeps the window open after the
  // end, so that its screen can still be captured.
  ASSERT_TRUE(tmux.Start("cd " + dir.string() + " && ZAM_CONFIG=" + (dir / "zam.ini").string() +
                         " " + bin + "/zamutil; echo EXIT=\\$?; sleep 60"));
  ASSERT_TRUE(tmux.WaitFor("7. Quit out to DOS")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("ZAM Utility Version 3.36.2"), std::string::npos);

  tmux.Keys("2");
  ASSERT_TRUE(tmux.WaitFor("Partition Table Information")) << tmux.Screen();
  // Both checks look at one capture, so they judge the same moment.
  const std::string listing = tmux.Screen();
  EXPECT_NE(listing.find(" 1     DOS           TERMINAL 1MB"), std::string::npos) << listing;
  EXPECT_NE(listing.find("0 MB Free on this Drive"), std::string::npos) << listing;

  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("1. Change Target ID")) << tmux.Screen();
  tmux.Keys("7");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  const std::string after = tmux.Screen();
  EXPECT_EQ(after.find("Quit out to DOS"), std::string::npos) << after;
  // The window is back on the terminal's normal screen, and the cursor is visible again.
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "0\n");
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1\n");

  // With an error code the removal does not throw, so a folder that cannot be deleted does not
  // fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// An error end does not clear the PC screen, and its message stays in the terminal afterwards.
TEST(TerminalRun, TheMessageOfAnErrorEndStaysInTheTerminal) {
  const char* bin = std::getenv("ZAM_BIN");
  if (bin == nullptr || !std::filesystem::exists(std::filesystem::path(bin) / "zamutil")) {
    GTEST_SKIP() << "zamutil not built";
  }
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";

  const std::string tag = std::to_string(getpid());
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zamutil-nodriver-" + tag);
  std::filesystem::create_directories(dir);
  // A machine without the driver makes the utility end by itself, so this test sends no keys.
  std::ofstream(dir / "zam.ini") << "[driver]\npresent = no\n";

  TmuxSession tmux("zamutil-nodriver-" + tag);
  ASSERT_TRUE(tmux.Start("cd " + dir.string() + " && ZAM_CONFIG=" + (dir / "zam.ini").string() +
                         " " + bin + "/zamutil; echo EXIT=\\$?; sleep 60"));
  ASSERT_TRUE(tmux.WaitFor("EXIT=1")) << tmux.Screen();
  const std::string after = tmux.Screen();
  EXPECT_NE(after.find("ERROR: THERE IS NO ZAM BIOS VERSION 3.36 INSTALLED ......"),
            std::string::npos)
      << after;
  // Together with the check above this shows that the message stands on the normal screen and not
  // on the alternate one, which goes away with the program.
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "0\n");

  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
