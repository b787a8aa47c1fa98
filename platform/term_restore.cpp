#include "platform/term_restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include "platform/final_screen.h"

namespace pc {
namespace {

// Signals whose usual action ends the process. The programs ignore SIGXFSZ (a write beyond the
// file size limit then fails with EFBIG); where it is not ignored, it ends the process too.
constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                 SIGSEGV, SIGBUS,  SIGFPE, SIGILL,  SIGXFSZ};
constexpr size_t kSignalCount = std::size(kFatalSignals);
constexpr size_t kMaxResetBytes = 512;
// A crash from a stack overflow leaves no stack for its handler: it runs on a stack of its own.
constexpr size_t kSignalStackBytes = 64 * 1024;

struct RestoreState {
  int input_fd = -1;
  int output_fd = -1;
  termios saved{};
  char reset[kMaxResetBytes] = {};
  size_t reset_length = 0;
  struct sigaction previous[kSignalCount] = {};
  bool installed[kSignalCount] = {};
  struct sigaction previous_winch = {};
  bool winch_installed = false;
  struct sigaction previous_tstp = {};
  bool tstp_installed = false;
  struct sigaction previous_cont = {};
  bool cont_installed = false;
  std::terminate_handler previous_terminate = nullptr;
  bool terminate_installed = false;
};

// Process-wide by nature: a signal handler reaches nothing else. Reset by Disarm.
RestoreState g_state;
std::atomic<bool> g_armed{false};
std::atomic<const VideoMemory*> g_kept_screen{nullptr};
char g_kept_screen_text[kFinalScreenBytes];
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
bool g_exit_hook_registered = false;
alignas(16) char g_signal_stack[kSignalStackBytes];

static_assert(std::atomic<bool>::is_always_lock_free, "the handlers need a lock-free flag");

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

int SignalIndex(int signal_number) {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kFatalSignals[i] == signal_number) return static_cast<int>(i);
  }
  return -1;
}

// The terminal as it was found, the armed state kept (a stop gives it back for a while).
void GiveTerminalBack() {
  WriteAll(g_state.output_fd, g_state.reset, g_state.reset_length);
  tcsetattr(g_state.input_fd, TCSANOW, &g_state.saved);
}

void OnFatalSignal(int signal_number) {
  const int saved_errno = errno;
  const bool terminal_taken = g_armed.load();
  RestoreTerminalNow();
  // Ctrl-C ends a program as its own end does: what it left on the screen stays in sight.
  const VideoMemory* screen = g_kept_screen.exchange(nullptr);
  if (signal_number == SIGINT && terminal_taken && screen != nullptr) {
    WriteAll(g_state.output_fd, g_kept_screen_text,
             RenderFinalScreen(*screen, g_kept_screen_text, sizeof g_kept_screen_text));
  }
  // Hand the signal on as if we had never been here: the previous handler, or the default
  // action, which ends the process with this signal as its status.
  const int index = SignalIndex(signal_number);
  if (index >= 0) sigaction(signal_number, &g_state.previous[index], nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
  errno = saved_errno;
}

void OnResize(int) { g_resized = 1; }

void OnContinue(int) { g_continued = 1; }

// A stop from outside (Ctrl-Z reaches the program as a key): the shell gets the terminal as it
// was, the process stops as the signal's usual action has it, and continues here.
void OnStop(int) {
  const int saved_errno = errno;
  if (g_armed.load()) GiveTerminalBack();
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours = {};
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(SIGTSTP);
  // Continued: the front end takes the terminal again when it next draws.
  sigaction(SIGTSTP, &ours, nullptr);
  g_continued = 1;
  errno = saved_errno;
}

void InstallSignalStack() {
  stack_t current = {};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t ours = {};
  ours.ss_sp = g_signal_stack;
  ours.ss_size = sizeof g_signal_stack;
  sigaltstack(&ours, nullptr);
}

void OnTerminate() {
  RestoreTerminalNow();
  if (g_state.previous_terminate != nullptr) g_state.previous_terminate();
  std::abort();
}

void OnExit() { RestoreTerminalNow(); }

}  // namespace

void ArmTerminalRestore(int input_fd, int output_fd, const termios& saved,
                        const std::string& reset_bytes) {
  DisarmTerminalRestore();
  g_state.input_fd = input_fd;
  g_state.output_fd = output_fd;
  g_state.saved = saved;
  g_state.reset_length = std::min(reset_bytes.size(), kMaxResetBytes);
  std::memcpy(g_state.reset, reset_bytes.data(), g_state.reset_length);
  g_armed.store(true);

  InstallSignalStack();
  struct sigaction action = {};
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction previous = {};
    if (sigaction(kFatalSignals[i], nullptr, &previous) != 0) continue;
    if (previous.sa_handler == SIG_IGN) continue;
    g_state.previous[i] = previous;
    g_state.installed[i] = sigaction(kFatalSignals[i], &action, nullptr) == 0;
  }
  struct sigaction winch = {};
  winch.sa_handler = OnResize;
  winch.sa_flags = SA_RESTART;
  sigemptyset(&winch.sa_mask);
  g_state.winch_installed = sigaction(SIGWINCH, &winch, &g_state.previous_winch) == 0;
  // A stop is handled only where it would stop the process (not under a shell that ignores it).
  struct sigaction previous_tstp = {};
  if (sigaction(SIGTSTP, nullptr, &previous_tstp) == 0 && previous_tstp.sa_handler != SIG_IGN) {
    struct sigaction stop = {};
    stop.sa_handler = OnStop;
    sigemptyset(&stop.sa_mask);
    g_state.previous_tstp = previous_tstp;
    g_state.tstp_installed = sigaction(SIGTSTP, &stop, nullptr) == 0;
  }
  struct sigaction cont = {};
  cont.sa_handler = OnContinue;
  cont.sa_flags = SA_RESTART;
  sigemptyset(&cont.sa_mask);
  g_state.cont_installed = sigaction(SIGCONT, &cont, &g_state.previous_cont) == 0;
  g_state.previous_terminate = std::set_terminate(OnTerminate);
  g_state.terminate_installed = true;
  if (!g_exit_hook_registered) g_exit_hook_registered = std::atexit(OnExit) == 0;
}

void SetTerminalResetBytes(const std::string& reset_bytes) {
  // Held back while the buffer changes, so a signal never writes half of it.
  const bool armed = g_armed.exchange(false);
  g_state.reset_length = std::min(reset_bytes.size(), kMaxResetBytes);
  std::memcpy(g_state.reset, reset_bytes.data(), g_state.reset_length);
  g_armed.store(armed);
}

void RestoreTerminalNow() {
  if (!g_armed.exchange(false)) return;
  GiveTerminalBack();
}

void KeepScreenOnInterrupt(const VideoMemory* screen) { g_kept_screen.store(screen); }

void DisarmTerminalRestore() {
  g_armed.store(false);
  g_kept_screen.store(nullptr);
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (g_state.installed[i]) sigaction(kFatalSignals[i], &g_state.previous[i], nullptr);
    g_state.installed[i] = false;
  }
  if (g_state.winch_installed) sigaction(SIGWINCH, &g_state.previous_winch, nullptr);
  g_state.winch_installed = false;
  if (g_state.tstp_installed) sigaction(SIGTSTP, &g_state.previous_tstp, nullptr);
  g_state.tstp_installed = false;
  if (g_state.cont_installed) sigaction(SIGCONT, &g_state.previous_cont, nullptr);
  g_state.cont_installed = false;
  if (g_state.terminate_installed) std::set_terminate(g_state.previous_terminate);
  g_state.terminate_installed = false;
  g_state.previous_terminate = nullptr;
  g_resized = 0;
  g_continued = 0;
}

bool TakeTerminalResized() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

bool TerminalResizePending() { return g_resized != 0; }

bool TakeTerminalContinued() {
  if (g_continued == 0) return false;
  g_continued = 0;
  return true;
}

}  // namespace pc
