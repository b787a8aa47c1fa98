// The curses side of the terminal front end: taking over and giving back the terminal,
// drawing frames from the video memory, reading input.
#include "platform/terminal.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/presenter.h"
#include "platform/term_keys.h"
#include "platform/term_restore.h"
#include "platform/term_screen.h"
#include "platform/video_memory.h"

namespace pc {
namespace {

// Input is looked for at most this often between frames: a poll of the descriptor costs a
// system call, and a program that polls the keyboard after every command would pay it
// thousands of times a second for keys no one can type that fast.
constexpr uint64_t kInputCheckIntervalMs = 2;
// Speaker tones come in runs (alarms, error beeps); one bell stands for a run.
constexpr uint64_t kBellIntervalMs = 200;
constexpr size_t kReadChunkBytes = 4096;

constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// DECSCUSR styles: blinking block, blinking underline (the PC cursor blinks).
constexpr int kCursorStyleBlock = 1;
constexpr int kCursorStyleUnderline = 3;

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<size_t>(written);
  }
}

bool LocaleIsUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// Curses draws wide characters only in a UTF-8 locale. The environment's is taken when it is
// one; otherwise (mostly plain C, in scripts and containers) C.UTF-8, which glibc always has.
void SelectUtf8Locale() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && LocaleIsUtf8()) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && LocaleIsUtf8()) return;
  throw std::runtime_error("the terminal needs a UTF-8 locale (for example LANG=C.UTF-8)");
}

FILE* OpenStream(int fd, const char* mode) {
  const int copy = dup(fd);
  if (copy < 0) return nullptr;
  FILE* stream = fdopen(copy, mode);
  if (stream == nullptr) close(copy);
  return stream;
}

ColorDepth DetectColorDepth() {
  if (!has_colors() || start_color() == ERR) return ColorDepth::None;
  if (COLORS >= 256) return ColorDepth::Full256;
  if (COLORS >= 16) return ColorDepth::Sixteen;
  if (COLORS >= 8) return ColorDepth::Eight;
  return ColorDepth::None;
}

class CursesTerminal final : public TerminalFrontEnd {
 public:
  explicit CursesTerminal(const TerminalOptions& options) : options_(options) {}
  ~CursesTerminal() override { Shutdown(); }

  void Start();

  uint32_t FrameIntervalMs() const override { return kFrameIntervalMs; }
  void SetScreen(int rows, bool monochrome) override;
  bool TakeLost() override;
  void WriteCells(int row, int col, const uint8_t* cells, int count) override;
  void SetCursor(int row, int col, CursorLook look) override;
  void Flush() override;
  void Bell(uint32_t frequency_hz, uint32_t duration_ms) override;
  InputStatus Read(const InputRequest& request, std::vector<InputEvent>& events) override;
  uint64_t QuietUntilMs() const override;
  void Shutdown() override;

 private:
  // The curses attributes and colour pair of one attribute byte.
  struct CursesLook {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool invisible = false;
  };
  enum class ReadResult { kBytes, kNothing, kInterrupted };

  void CloseStreams();
  void BuildLooks(ColorDepth depth);
  void ApplyResize();
  void Retake();
  // Shows the message while the terminal is too small for the screen; answers true when it
  // has just stopped being too small (every cell must come again then).
  bool CheckSize();
  void ShowTooSmall();
  // Whether the screen cannot be seen now: the terminal is too small, or a resize that has not
  // been drawn yet made it so.
  bool Hidden() const;
  ReadResult ReadBytes(int timeout_ms);
  // Moves the decoded events into events. While the screen cannot be seen they are dropped
  // instead, and a key or a button press rings the bell. Answers whether any event was decoded.
  bool Deliver(std::vector<InputEvent>& events);

  TerminalOptions options_;
  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  termios saved_{};
  termios program_mode_{};
  std::string enter_bytes_;  // takes the terminal again after a stop: screen, mouse reporting
  bool active_ = false;

  std::array<std::array<CursesLook, 256>, 2> looks_{};  // [monochrome][attribute]
  std::vector<cchar_t> row_cells_ = std::vector<cchar_t>(VideoMemory::kCols);
  int rows_ = 0;  // of the PC screen
  bool monochrome_ = false;
  bool too_small_ = false;
  int message_lines_ = -1;
  int message_cols_ = -1;

  CursorLook cursor_look_ = CursorLook::Underline;
  bool cursor_known_ = false;
  bool cursor_reshaped_ = false;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  std::string cursor_style_cap_;  // Ss: set the cursor style; empty when the terminal has none
  std::string cursor_reset_cap_;  // Se

  TermKeyDecoder decoder_;
  std::vector<InputEvent> decoded_;
  uint16_t mouse_buttons_ = 0;  // held after the last mouse report, delivered or dropped
  uint64_t last_input_check_ms_ = 0;
  bool input_closed_ = false;

  bool rang_ = false;
  uint64_t last_bell_ms_ = 0;
};

void CursesTerminal::Start() {
  if (!isatty(options_.input_fd) || !isatty(options_.output_fd)) {
    throw std::runtime_error("the terminal front end needs a terminal on its input and output");
  }
  SelectUtf8Locale();
  if (tcgetattr(options_.input_fd, &saved_) != 0) {
    throw std::runtime_error(std::string("cannot read the terminal settings: ") +
                             std::strerror(errno));
  }
  // Armed before curses starts, so curses installs no signal handlers of its own and a signal
  // during start-up already finds the terminal restorable.
  ArmTerminalRestore(options_.input_fd, options_.output_fd, saved_, kMouseOff);

  // Curses gets streams of its own on copies of the descriptors, which stay the caller's.
  out_ = OpenStream(options_.output_fd, "w");
  in_ = OpenStream(options_.input_fd, "r");
  if (out_ == nullptr || in_ == nullptr) {
    CloseStreams();
    DisarmTerminalRestore();
    throw std::runtime_error("cannot open the terminal's streams");
  }
  const char* type = options_.term_type.empty() ? nullptr : options_.term_type.c_str();
  screen_ = newterm(type, out_, in_);
  if (screen_ == nullptr) {
    CloseStreams();
    DisarmTerminalRestore();
    throw std::runtime_error("unknown terminal type; set TERM (for example TERM=xterm-256color)");
  }
  set_term(screen_);
  active_ = true;
  if (Capability("cup").empty()) {
    // A terminal that cannot place the cursor (TERM=dumb) cannot show a full screen.
    Shutdown();
    throw std::runtime_error(
        "the terminal cannot place the cursor; set TERM to a full-screen type");
  }
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // keys are decoded from the raw bytes
  typeahead(-1);          // never cut a frame short because a key is waiting

  // Ctrl-C stays a signal (it ends the program, as Ctrl-Break does); every other byte,
  // Ctrl-S, Ctrl-Q, Ctrl-V, Ctrl-Z and Ctrl-\ included, reaches the program as a key.
  program_mode_ = saved_;
  termios mode{};
  if (tcgetattr(options_.input_fd, &mode) == 0) {
    mode.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    mode.c_lflag |= ISIG;
    mode.c_cc[VSUSP] = _POSIX_VDISABLE;
    mode.c_cc[VQUIT] = _POSIX_VDISABLE;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(options_.input_fd, TCSANOW, &mode);
    def_prog_mode();
    program_mode_ = mode;
  }

  BuildLooks(DetectColorDepth());
  cursor_style_cap_ = Capability("Ss");
  cursor_reset_cap_ = Capability("Se");
  SetTerminalResetBytes(std::string(kMouseOff) + cursor_reset_cap_ + Capability("sgr0") +
                        Capability("cnorm") + Capability("rmcup"));
  enter_bytes_ = Capability("smcup") + kMouseOn;
  werase(stdscr);
  wrefresh(stdscr);
  WriteAll(options_.output_fd, kMouseOn);
}

void CursesTerminal::BuildLooks(ColorDepth depth) {
  for (;;) {
    // Colour pairs are numbered in order of first use; a terminal with too few pairs for
    // the bright foregrounds gets 8 colours and bold, one with too few for that none. Pair 0
    // is made light grey on black, so an 8-colour terminal's 64 pairs hold all 64 combinations.
    const auto grey_on_black = std::make_pair(TerminalColor(7, depth), TerminalColor(0, depth));
    std::map<std::pair<int, int>, short> pairs = {{grey_on_black, 0}};
    for (int mono = 0; mono < 2; ++mono) {
      for (int attribute = 0; attribute < 256; ++attribute) {
        const CellLook look = LookForAttribute(static_cast<uint8_t>(attribute), mono != 0, depth);
        CursesLook& out = looks_[mono][attribute];
        out.attrs = A_NORMAL;
        if (look.bold) out.attrs |= A_BOLD;
        if (look.blink) out.attrs |= A_BLINK;
        if (look.underline) out.attrs |= A_UNDERLINE;
        if (look.reverse) out.attrs |= A_REVERSE;
        out.invisible = look.invisible;
        out.pair = 0;
        if (depth == ColorDepth::None) continue;
        // A blank cell needs only its background: it shares the pair of a visible colour.
        int fg = look.fg;
        if (look.invisible && !look.reverse) {
          fg = look.bg == TerminalColor(7, depth) ? TerminalColor(0, depth)
                                                  : TerminalColor(7, depth);
        }
        const auto key = std::make_pair(fg, look.bg);
        const auto it = pairs.find(key);
        out.pair = it != pairs.end()
                       ? it->second
                       : pairs.emplace(key, static_cast<short>(pairs.size())).first->second;
      }
    }
    if (depth == ColorDepth::None) return;
    if (static_cast<int>(pairs.size()) <= COLOR_PAIRS) {
      assume_default_colors(grey_on_black.first, grey_on_black.second);
      for (const auto& [colors, number] : pairs) {
        if (number == 0) continue;
        init_pair(number, static_cast<short>(colors.first), static_cast<short>(colors.second));
      }
      return;
    }
    depth = depth == ColorDepth::Eight ? ColorDepth::None : ColorDepth::Eight;
  }
}

void CursesTerminal::Shutdown() {
  if (!active_) return;
  active_ = false;
  fflush(out_);
  WriteAll(options_.output_fd, std::string(kMouseOff) + cursor_reset_cap_);
  endwin();
  tcsetattr(options_.input_fd, TCSANOW, &saved_);
  DisarmTerminalRestore();
  delscreen(screen_);
  screen_ = nullptr;
  CloseStreams();
}

void CursesTerminal::CloseStreams() {
  if (out_ != nullptr) fclose(out_);
  if (in_ != nullptr) fclose(in_);
  out_ = in_ = nullptr;
}

void CursesTerminal::ApplyResize() {
  winsize size{};
  if (ioctl(options_.output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  werase(stdscr);
  clearok(curscr, TRUE);
  cursor_known_ = false;
  message_lines_ = -1;
}

void CursesTerminal::Retake() {
  // The stop gave the terminal back (term_restore.cpp): the settings and modes of Start again,
  // and a screen that curses must draw from nothing.
  tcsetattr(options_.input_fd, TCSANOW, &program_mode_);
  fflush(out_);
  WriteAll(options_.output_fd, enter_bytes_);
  curs_set(1);  // the given-back terminal shows its cursor; curses must know
  werase(stdscr);
  clearok(curscr, TRUE);
  cursor_known_ = false;
  message_lines_ = -1;
}

bool CursesTerminal::CheckSize() {
  if (LINES < rows_ || COLS < VideoMemory::kCols) {
    ShowTooSmall();
    return false;
  }
  if (!too_small_) return false;
  too_small_ = false;
  werase(stdscr);
  cursor_known_ = false;
  return true;
}

void CursesTerminal::ShowTooSmall() {
  if (too_small_ && message_lines_ == LINES && message_cols_ == COLS) return;
  too_small_ = true;
  message_lines_ = LINES;
  message_cols_ = COLS;
  werase(stdscr);
  attrset(A_NORMAL);
  const std::string lines[] = {
      "The screen needs " + std::to_string(VideoMemory::kCols) + " x " + std::to_string(rows_) +
          " characters;",
      "this terminal has " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".",
      "Please enlarge it.",
  };
  const int top = std::max(0, LINES / 2 - 1);
  for (int i = 0; i < 3 && top + i < LINES; ++i) {
    const std::string text = lines[i].substr(0, static_cast<size_t>(COLS));
    const int left = std::max(0, (COLS - static_cast<int>(text.size())) / 2);
    mvwaddnstr(stdscr, top + i, left, text.c_str(), static_cast<int>(text.size()));
  }
  curs_set(0);
  cursor_known_ = false;
  wnoutrefresh(stdscr);
  doupdate();
}

bool CursesTerminal::Hidden() const {
  if (!TerminalResizePending()) return too_small_;
  winsize size{};
  if (ioctl(options_.output_fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return too_small_;
  return size.ws_row < rows_ || size.ws_col < VideoMemory::kCols;
}

void CursesTerminal::SetScreen(int rows, bool monochrome) {
  if (!active_) return;
  rows_ = rows;
  monochrome_ = monochrome;
  // Fewer rows than before leave nothing of the old ones; every cell comes next.
  werase(stdscr);
  CheckSize();
}

bool CursesTerminal::TakeLost() {
  if (!active_) return false;
  bool lost = false;
  if (TakeTerminalContinued()) {
    Retake();
    lost = true;
  }
  if (TakeTerminalResized()) {
    ApplyResize();
    lost = true;
  }
  return CheckSize() || lost;
}

void CursesTerminal::WriteCells(int row, int col, const uint8_t* cells, int count) {
  if (!active_ || too_small_) return;
  const auto& looks = looks_[monochrome_ ? 1 : 0];
  for (int i = 0; i < count; ++i) {
    const uint8_t ch = cells[i * 2];
    const CursesLook& look = looks[cells[i * 2 + 1]];
    wchar_t text[2] = {L' ', L'\0'};
    if (!look.invisible) {
      const char32_t unicode = Cp437ToUnicode(ch);
      if (unicode >= 0x20) text[0] = static_cast<wchar_t>(unicode);
    }
    setcchar(&row_cells_[static_cast<size_t>(i)], text, look.attrs, look.pair, nullptr);
  }
  mvwadd_wchnstr(stdscr, row, col, row_cells_.data(), count);
}

void CursesTerminal::SetCursor(int row, int col, CursorLook look) {
  if (!active_ || too_small_) return;
  cursor_row_ = row;
  cursor_col_ = col;
  cursor_reshaped_ = !cursor_known_ || look != cursor_look_;
  if (!cursor_reshaped_) return;
  if (look == CursorLook::Hidden) {
    curs_set(0);
  } else if (!cursor_style_cap_.empty()) {
    curs_set(1);
  } else {
    curs_set(look == CursorLook::Block ? 2 : 1);  // "very visible" is the nearest to a block
  }
  cursor_look_ = look;
  cursor_known_ = true;
}

void CursesTerminal::Flush() {
  if (!active_ || too_small_) return;
  // Writing cells moved the window's cursor; the update leaves the terminal's at the PC's.
  const bool hidden = cursor_look_ == CursorLook::Hidden;
  leaveok(stdscr, hidden ? TRUE : FALSE);
  if (!hidden) wmove(stdscr, cursor_row_, cursor_col_);
  wnoutrefresh(stdscr);
  doupdate();
  if (!cursor_style_cap_.empty() && cursor_reshaped_ && !hidden) {
    const int style = cursor_look_ == CursorLook::Block ? kCursorStyleBlock : kCursorStyleUnderline;
    fflush(out_);
    WriteAll(options_.output_fd, tiparm(cursor_style_cap_.c_str(), style));
  }
  cursor_reshaped_ = false;
}

CursesTerminal::ReadResult CursesTerminal::ReadBytes(int timeout_ms) {
  if (input_closed_) return ReadResult::kNothing;
  pollfd waiting{options_.input_fd, POLLIN, 0};
  const int ready = poll(&waiting, 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? ReadResult::kInterrupted : ReadResult::kNothing;
  if (ready == 0) return ReadResult::kNothing;
  char bytes[kReadChunkBytes];
  const ssize_t got = read(options_.input_fd, bytes, sizeof bytes);
  if (got > 0) {
    decoder_.Feed(std::string_view(bytes, static_cast<size_t>(got)), SteadyMs(), decoded_);
    return ReadResult::kBytes;
  }
  if (got < 0 && errno == EINTR) return ReadResult::kInterrupted;
  if (got < 0 && errno == EAGAIN) return ReadResult::kNothing;
  // The terminal went away: handled as the hang-up it is. Where SIGHUP is ignored the
  // program goes on without input.
  input_closed_ = true;
  std::raise(SIGHUP);
  return ReadResult::kNothing;
}

bool CursesTerminal::Deliver(std::vector<InputEvent>& events) {
  if (decoded_.empty()) return false;
  const bool hidden = Hidden();
  bool blind = false;
  for (const InputEvent& event : decoded_) {
    if (event.kind == InputEvent::Kind::Key) {
      blind = blind || hidden;
    } else {
      blind = blind || (hidden && (event.mouse.buttons & ~mouse_buttons_) != 0);
      mouse_buttons_ = event.mouse.buttons;
    }
    if (!hidden) events.push_back(event);
  }
  if (blind) Bell(0, 0);
  decoded_.clear();
  return true;
}

InputStatus CursesTerminal::Read(const InputRequest& request, std::vector<InputEvent>& events) {
  if (!active_) return InputStatus::kReady;
  if (!request.wait) {
    const uint64_t now = SteadyMs();
    if (now - last_input_check_ms_ >= kInputCheckIntervalMs) {
      last_input_check_ms_ = now;
      ReadBytes(0);
    }
    decoder_.Idle(now, decoded_);
    Deliver(events);
    return InputStatus::kReady;
  }
  const uint64_t deadline = SteadyMs() + request.timeout_ms;
  for (bool looked = false;; looked = true) {
    const uint64_t now = SteadyMs();
    decoder_.Idle(now, decoded_);
    // Dropped input ends the wait too: the machine shows the screen again before it waits on.
    if (Deliver(events)) return InputStatus::kReady;
    if (looked && now >= deadline) return InputStatus::kReady;  // a wait of 0 still looks once
    uint64_t wait_ms = deadline > now ? deadline - now : 0;
    if (const auto idle_at = decoder_.IdleDeadline()) {
      wait_ms = std::min(wait_ms, *idle_at > now ? *idle_at - now : 0);
    }
    wait_ms = std::min<uint64_t>(wait_ms, INT_MAX);
    if (input_closed_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    } else if (ReadBytes(static_cast<int>(wait_ms)) == ReadResult::kInterrupted) {
      // A signal (a resize, a continue after a stop): the screen is to be shown again first.
      last_input_check_ms_ = SteadyMs();
      return InputStatus::kReady;
    }
    last_input_check_ms_ = SteadyMs();
  }
}

uint64_t CursesTerminal::QuietUntilMs() const {
  // Until the next look at the input, or the end of an escape sequence's wait, a poll's Read
  // does nothing; decoded events still to deliver are delivered at once.
  if (!active_ || !decoded_.empty()) return 0;
  uint64_t until = last_input_check_ms_ + kInputCheckIntervalMs;
  if (const auto idle_at = decoder_.IdleDeadline()) until = std::min(until, *idle_at);
  return until;
}

void CursesTerminal::Bell(uint32_t /*frequency_hz*/, uint32_t /*duration_ms*/) {
  if (!active_ || !options_.bell) return;
  const uint64_t now = SteadyMs();
  if (rang_ && now - last_bell_ms_ < kBellIntervalMs) return;
  rang_ = true;
  last_bell_ms_ = now;
  beep();
}

}  // namespace

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::Open(const TerminalOptions& options) {
  auto terminal = std::make_unique<CursesTerminal>(options);
  terminal->Start();
  return terminal;
}

}  // namespace pc
