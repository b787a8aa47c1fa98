// A program's entry point on a real (pseudo-)terminal, in a child process as a
// user starts it: each way a program ends gives the terminal back before its
// message reaches stderr, and answers the documented status; a fresh home gets
// the demo machine.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "boot/boot.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "tests/support/temp_folder.h"
#include "zambios/driver_request.h"

namespace {

namespace fs = std::filesystem;

using zamtest::TempFolder;

struct ChildRun {
  int status = -1;     // the child's wait status
  std::string output;  // everything it wrote on the terminal, stderr included
  termios before{};    // the terminal's settings before the child started
  termios after{};     // and after it ended
};

// Starts a child on a new 80x25 pseudo-terminal (its stdin, stdout and stderr)
// in folder, with the given environment variable set, and runs RunMain(body)
// there; the child's exit status is what RunMain answers.
ChildRun RunOnPty(const fs::path& folder, const char* env_name, const std::string& env_value,
                  const std::function<void(pc::Pc&)>& body) {
  ChildRun run;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return run;
  if (pid == 0) {
    ::unsetenv("ZAM_CONFIG");
    ::setenv("ZAM_HOME", (folder / "unused-home").c_str(), 1);
    ::setenv(env_name, env_value.c_str(), 1);
    ::setenv("TERM", "xterm-256color", 1);
    if (::chdir(folder.c_str()) != 0) ::_exit(100);
    char name[] = "zamtest";
    char* argv[] = {name, nullptr};
    ::_exit(boot::RunMain(1, argv, {"TEST.EXE"}, body));
  }
  ::tcgetattr(master, &run.before);
  // Read until the child has closed its side (EIO on Linux once no one holds
  // the slave).
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 20000) <= 0) break;
    char bytes[4096];
    const ssize_t got = ::read(master, bytes, sizeof bytes);
    if (got <= 0) break;
    run.output.append(bytes, static_cast<size_t>(got));
  }
  ::waitpid(pid, &run.status, 0);
  ::tcgetattr(master, &run.after);
  ::close(master);
  return run;
}

TEST(RunMainOnATerminal, EachWayOutRestoresTheTerminalBeforeItsMessage) {
  struct Case {
    const char* name;
    std::function<void(pc::Pc&)> body;
    int status;
    const char* message;  // on stderr after the terminal is given back; "" for none
  };
  const Case cases[] = {
      {"normal end", [](pc::Pc& m) { m.video().Teletype('x'); }, 0, ""},
      {"DOS exit deep inside", [](pc::Pc& m) { m.dos().Exit(7); }, 7, ""},
      {"warm restart", [](pc::Pc& m) { m.WarmRestart(); }, pc::kRestartExitStatus,
       "zamtest: the machine was restarted"},
      {"exception", [](pc::Pc&) { throw std::runtime_error("the disk caught fire"); }, 1,
       "zamtest: the disk caught fire"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    fs::create_directories(folder.path() / "c");
    std::ofstream(folder.path() / "zam.ini") << "[machine]\nc = c\n[driver]\npresent = no\n";
    const ChildRun run =
        RunOnPty(folder.path(), "ZAM_CONFIG", (folder.path() / "zam.ini").string(), c.body);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.output;
    // The terminal was taken (mouse reporting on) and given back (off) ...
    const size_t mouse_on = run.output.find("\x1b[?1000h");
    const size_t mouse_off = run.output.rfind("\x1b[?1000l");
    ASSERT_NE(mouse_on, std::string::npos) << run.output;
    ASSERT_NE(mouse_off, std::string::npos) << run.output;
    EXPECT_LT(mouse_on, mouse_off);
    EXPECT_EQ(run.after.c_lflag, run.before.c_lflag);
    EXPECT_EQ(run.after.c_iflag, run.before.c_iflag);
    // ... before the message was written, so it stays readable on the restored
    // terminal.
    if (*c.message != '\0') {
      const size_t message = run.output.find(c.message);
      ASSERT_NE(message, std::string::npos) << run.output;
      EXPECT_GT(message, mouse_off);
    } else {
      EXPECT_EQ(run.output.find("zamtest:"), std::string::npos) << run.output;
    }
  }
}

TEST(RunMainOnATerminal, AFreshHomeGetsTheDemoMachine) {
  TempFolder folder;
  const fs::path home = folder.path() / "home" / "zam";  // not there yet
  const ChildRun run = RunOnPty(folder.path(), "ZAM_HOME", home.string(), [](pc::Pc& m) {
    // The program sees the demo machine: drive C: with the driver file, the driver answering.
    if (!m.dos().Exists("C:\\zambio.sys")) m.dos().Exit(10);
    zambios::DriverRequest r;
    r.si = zambios::kSignature;
    r.set_ah(zambios::fn::kPresent);
    m.Int(zambios::kDriverInterrupt, r);
    if (r.di == 0) m.dos().Exit(11);
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
  EXPECT_TRUE(fs::exists(home / "zam.ini"));
  EXPECT_TRUE(fs::is_directory(home / "drive_c"));
  EXPECT_TRUE(fs::exists(home / "disk0.img"));
  EXPECT_FALSE(fs::exists(folder.path() / "zam.ini"));  // nothing made where it started
}

}  // namespace
