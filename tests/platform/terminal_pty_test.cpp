// The terminal front end on a pseudo-terminal: what it sends for a frame, what it makes of
// typed bytes, and what it leaves behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/terminal.h"

// The curses library keeps one search-tree node of its colour pairs past the end of a screen
// on which all 64 pairs of an 8-colour terminal are in use; it is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:tsearch\n"; }

namespace pc {
namespace {

class TerminalOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    machine_.reset();
    terminal_.reset();
    close(slave_);
    close(master_);
  }

  // Takes the terminal over and reads away the first frame (unless drain is false: a child
  // process leaves the reading to the test).
  void Open(bool bell = true, const char* term_type = "xterm-256color", bool drain = true) {
    TerminalOptions options;
    options.bell = bell;
    options.input_fd = slave_;
    options.output_fd = slave_;
    options.term_type = term_type;
    machine_.reset();  // the machine holds the front end it was built with
    terminal_.reset();
    terminal_ = TerminalFrontEnd::Open(options);
    ProgramInfo program;
    program.folder = "/tmp";
    program.cwd = "/tmp";
    machine_ =
        std::make_unique<Pc>(MachineConfig{}, std::make_unique<VirtualClock>(DosDate{}, DosTime{}),
                             terminal_.get(), program);
    machine_->Present(true);
    if (drain) Output();
  }

  // Everything the front end sent, until nothing came for quiet_ms.
  std::string Output(int quiet_ms = 50) {
    std::string out;
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, quiet_ms) > 0) {
      char bytes[4096];
      const ssize_t got = read(master_, bytes, sizeof bytes);
      if (got <= 0) break;
      out.append(bytes, static_cast<size_t>(got));
    }
    return out;
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void Resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    std::raise(SIGWINCH);  // the test is not the terminal's foreground process
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  std::unique_ptr<TerminalFrontEnd> terminal_;
  std::unique_ptr<Pc> machine_;
};

TEST_F(TerminalOnPty, SendsOnlyWhatChangedAndNothingWhenNothingDid) {
  Open();
  machine_->video_memory().Set(10, 20, 'Q', 0x1E);
  machine_->Present(true);
  // Unforced frames keep to the frame interval: this change waits for the next frame.
  machine_->video_memory().Set(10, 21, 'R', 0x1E);
  machine_->Present(false);
  const std::string frame = Output();
  EXPECT_NE(frame.find('Q'), std::string::npos);
  EXPECT_EQ(frame.find('R'), std::string::npos);
  EXPECT_LT(frame.size(), 60u) << "one changed cell sent a whole screen";

  // The held-back frame comes with the next poll after the interval, as during a delay.
  std::this_thread::sleep_for(std::chrono::milliseconds(TerminalFrontEnd::kFrameIntervalMs + 5));
  machine_->Poll();
  EXPECT_NE(Output().find('R'), std::string::npos);
  machine_->Present(true);
  EXPECT_EQ(Output(), "");
}

TEST_F(TerminalOnPty, DrawsCodePage437AsUtf8) {
  Open();
  machine_->video_memory().Set(0, 0, 0xC9, 0x07);  // double frame corner
  machine_->video_memory().Set(0, 1, 0xB1, 0x07);  // medium shade
  machine_->Present(true);
  const std::string frame = Output();
  EXPECT_NE(frame.find("\u2554\u2592"), std::string::npos);
}

// Colour escapes as each kind of terminal takes them: 256 colours with brown from the palette,
// and the Linux console's 8 colours (64 pairs) with bright as bold.
TEST_F(TerminalOnPty, ColoursForTheTerminalsColourDepth) {
  Open(true, "xterm-256color");
  machine_->video_memory().Set(5, 5, 'b', 0x06);
  machine_->Present(true);
  const std::string brown = Output();
  EXPECT_NE(brown.find("\x1b[38;5;130m"), std::string::npos) << ::testing::PrintToString(brown);
  terminal_->Shutdown();
  Output();

  Open(true, "linux");
  machine_->video_memory().Set(5, 5, 'w', 0x1F);  // white on blue
  machine_->video_memory().Set(5, 6, 'g', 0x08);  // dark grey on black needs the 64th pair
  machine_->Present(true);
  const std::string frame = Output();
  // The console sets bold through its combined attribute sequence ("0;10;1m").
  EXPECT_NE(frame.find(";1m"), std::string::npos) << ::testing::PrintToString(frame);
  EXPECT_NE(frame.find("\x1b[44mw"), std::string::npos) << ::testing::PrintToString(frame);
  EXPECT_NE(frame.find("\x1b[30m\x1b[40mg"), std::string::npos) << ::testing::PrintToString(frame);
}

TEST_F(TerminalOnPty, TypedBytesBecomeKeysAndMouseState) {
  Open();
  Type("a\x1b[A\x1b[1;5D\x1b[<0;11;6M");
  machine_->WaitForInput(200);
  machine_->WaitForInput(20);
  KeyboardBios& keyboard = machine_->keyboard();
  ASSERT_FALSE(keyboard.Empty());
  EXPECT_EQ(keyboard.ReadKey(), 0x1E61);
  EXPECT_EQ(keyboard.ReadKey(), 0x4800);
  EXPECT_EQ(keyboard.ReadKey(), 0x7300);
  const MouseStatus mouse = machine_->mouse().State();
  EXPECT_EQ(mouse.x, 80);
  EXPECT_EQ(mouse.y, 40);
  EXPECT_EQ(mouse.buttons, 1);

  // A lone ESC is the ESC key once the idle time has passed.
  Type("\x1b");
  machine_->WaitForInput(500);
  ASSERT_FALSE(keyboard.Empty());
  EXPECT_EQ(keyboard.ReadKey(), 0x011B);
}

// A busy program only polls: its polls between two looks at the input ask the terminal for
// nothing, yet a key typed meanwhile, and a lone ESC once its idle time has passed, arrive.
TEST_F(TerminalOnPty, PollsAloneDeliverTypedKeysAndALoneEsc) {
  Open();
  KeyboardBios& keyboard = machine_->keyboard();
  auto poll_until_key = [&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (keyboard.Empty() && std::chrono::steady_clock::now() < until) machine_->Poll();
  };
  for (int n = 0; n < 1000; ++n) machine_->Poll();
  Type("b");
  poll_until_key();
  ASSERT_FALSE(keyboard.Empty());
  EXPECT_EQ(keyboard.ReadKey(), 0x3062);
  Type("\x1b");
  poll_until_key();
  ASSERT_FALSE(keyboard.Empty());
  EXPECT_EQ(keyboard.ReadKey(), 0x011B);
}

TEST_F(TerminalOnPty, CursorShapeAndBell) {
  Open();
  machine_->video().SetCursorShape(0x0007);
  machine_->Present(true);
  EXPECT_NE(Output().find("\x1b[1 q"), std::string::npos);  // block
  machine_->video().SetCursorShape(0x2000);
  machine_->Present(true);
  EXPECT_NE(Output().find("\x1b[?25l"), std::string::npos);  // hidden
  terminal_->Bell(880, 100);
  EXPECT_NE(Output().find('\a'), std::string::npos);
}

TEST_F(TerminalOnPty, NoBellWhenTheOptionsSayNo) {
  Open(/*bell=*/false);
  terminal_->Bell(880, 100);
  EXPECT_EQ(Output().find('\a'), std::string::npos);
}

// While the picture cannot be seen, keys and clicks would act blind: they are dropped with a
// bell, not held (they would replay later), and input flows again once the picture is back.
TEST_F(TerminalOnPty, SmallTerminalShowsAMessageAndDropsInputUntilEnlarged) {
  Open();
  machine_->video_memory().Set(3, 3, 'Z', 0x07);
  Resize(20, 60);
  Type("7\x1b[<0;11;6M\x1b[<0;11;6m");  // typed before the message was drawn
  machine_->WaitForInput(200);
  const std::string small = Output();
  EXPECT_NE(small.find("Please enlarge it."), std::string::npos);
  EXPECT_NE(small.find("60 x 20"), std::string::npos);
  EXPECT_NE(small.find('\a'), std::string::npos) << "no bell for the dropped input";
  machine_->WaitForInput(20);
  EXPECT_TRUE(machine_->keyboard().Empty());
  EXPECT_EQ(machine_->mouse().State().x, 0) << "a click reached the program";

  Resize(25, 80);
  Type("8");  // before the next frame: the enlarged terminal already counts
  machine_->WaitForInput(200);
  ASSERT_FALSE(machine_->keyboard().Empty());
  EXPECT_EQ(machine_->keyboard().ReadKey(), 0x0938);
  machine_->Present(true);
  EXPECT_NE(Output().find('Z'), std::string::npos) << "the picture did not come back";
}

TEST_F(TerminalOnPty, ShutdownGivesTheTerminalBack) {
  Open();
  machine_->Shutdown();
  terminal_->Shutdown();
  const std::string tail = Output();
  EXPECT_NE(tail.find("\x1b[?1000l"), std::string::npos) << "mouse reporting left on";
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
  terminal_->Shutdown();  // twice is harmless
}

// A crash ends the process with its signal; under the address sanitizer, whose handler comes
// after ours, with the sanitizer's report and status instead.
std::function<bool(int)> Crashed(int signal_number) {
  return [signal_number](int status) {
#if defined(__SANITIZE_ADDRESS__)
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return true;
#endif
    return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
  };
}

// Every way out of the process gives the terminal back: the child takes the terminal over and
// leaves; the settings it leaves behind must be the ones it found.
TEST_F(TerminalOnPty, EveryWayOutGivesTheTerminalBack) {
  // The child must share this test's pseudo-terminal: forked, not started afresh.
  GTEST_FLAG_SET(death_test_style, "fast");
  struct WayOut {
    const char* name;
    std::function<void()> leave;
    std::function<bool(int)> status;
  };
  const WayOut ways[] = {
      {"uncaught exception", [] { std::terminate(); }, ::testing::KilledBySignal(SIGABRT)},
      {"exit deep inside", [] { std::exit(7); }, ::testing::ExitedWithCode(7)},
      {"SIGTERM", [] { std::raise(SIGTERM); }, ::testing::KilledBySignal(SIGTERM)},
      {"SIGHUP", [] { std::raise(SIGHUP); }, ::testing::KilledBySignal(SIGHUP)},
      {"Ctrl-C", [] { std::raise(SIGINT); }, ::testing::KilledBySignal(SIGINT)},
      {"SIGSEGV", [] { std::raise(SIGSEGV); }, Crashed(SIGSEGV)},
      {"SIGBUS", [] { std::raise(SIGBUS); }, Crashed(SIGBUS)},
      {"SIGFPE", [] { std::raise(SIGFPE); }, Crashed(SIGFPE)},
      {"SIGILL", [] { std::raise(SIGILL); }, Crashed(SIGILL)},
      {"SIGXFSZ", [] { std::raise(SIGXFSZ); }, ::testing::KilledBySignal(SIGXFSZ)},
  };
  for (const WayOut& way : ways) {
    EXPECT_EXIT(
        {
          Open();
          way.leave();
        },
        way.status, "")
        << way.name;
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, before_.c_lflag) << way.name;
    EXPECT_EQ(after.c_iflag, before_.c_iflag) << way.name;
    EXPECT_NE(Output().find("\x1b[?1000l"), std::string::npos) << way.name << ": mouse left on";
  }
}

// A stop from outside gives the terminal back while the program is stopped; when it continues,
// it takes the terminal again and draws the whole screen.
TEST_F(TerminalOnPty, AStopGivesTheTerminalBackAndContinuingTakesItAgain) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // a process group of its own, which the stop signal may stop
    Open(true, "xterm-256color", /*drain=*/false);
    machine_->video_memory().Set(10, 10, 'Q', 0x1E);
    for (;;) machine_->WaitForInput(50);
  }
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reaper{child};
  // Everything sent until `what` came, waiting up to ten seconds.
  const auto wait_for = [&](const char* what) {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out.find(what) == std::string::npos && std::chrono::steady_clock::now() < until) {
      out += Output(20);
    }
    return out;
  };
  ASSERT_NE(wait_for("Q").find('Q'), std::string::npos);

  ASSERT_EQ(kill(child, SIGTSTP), 0);
  int status = 0;
  for (int i = 0; i < 1000 && waitpid(child, &status, WUNTRACED | WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(WIFSTOPPED(status)) << "the program did not stop";
  const std::string given_back = Output();
  EXPECT_NE(given_back.find("\x1b[?1000l"), std::string::npos) << "mouse reporting left on";
  EXPECT_NE(given_back.find("\x1b[?1049l"), std::string::npos) << "alternate screen left on";
  termios stopped{};
  ASSERT_EQ(tcgetattr(slave_, &stopped), 0);
  EXPECT_EQ(stopped.c_lflag, before_.c_lflag);
  EXPECT_EQ(stopped.c_iflag, before_.c_iflag);

  ASSERT_EQ(kill(child, SIGCONT), 0);
  const std::string taken = wait_for("Q");
  EXPECT_NE(taken.find("\x1b[?1049h"), std::string::npos) << "not on the alternate screen";
  EXPECT_NE(taken.find("\x1b[?1000h"), std::string::npos) << "mouse reporting not on";
  EXPECT_NE(taken.find('Q'), std::string::npos) << "the screen was not drawn again";
  termios continued{};
  ASSERT_EQ(tcgetattr(slave_, &continued), 0);
  EXPECT_EQ(continued.c_lflag & (ICANON | ECHO), 0u);
}

}  // namespace
}  // namespace pc
