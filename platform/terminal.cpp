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
#include "platform/pc.h"
#include "platform/term_keys.h"
#include "platform/term_restore.h"
#include "platform/term_screen.h"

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
  void PumpInput(Pc& machine) override;
  void WaitForInput(Pc& machine, uint32_t timeout_ms) override;
  void Present(Pc& machine, bool force) override;
  void Bell(uint32_t frequency_hz, uint32_t duration_ms) override;
  void Shutdown() override;

 private:
  // The curses attributes and colour pair of one attribute byte.
  struct CursesLook {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool invisible = false;
  };

  uint64_t NowMs() const;
  void CloseStreams();
  void BuildLooks(ColorDepth depth);
  void ApplyResize();
  void ShowTooSmall(int need_rows);
  void DrawRow(const VideoMemory& memory, const RowChange& change, bool monochrome);
  bool PlaceCursor(Pc& pc);
  void ReadInput(int timeout_ms);
  bool Deliver(Pc& machine);

  TerminalOptions options_;
  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  termios saved_{};
  bool active_ = false;

  std::array<std::array<CursesLook, 256>, 2> looks_{};  // [monochrome][attribute]
  ScreenDiff diff_;
  std::vector<cchar_t> row_cells_ = std::vector<cchar_t>(VideoMemory::kCols);
  int drawn_rows_ = 0;
  bool too_small_ = false;
  int message_lines_ = -1;
  int message_cols_ = -1;
  bool drew_frame_ = false;
  uint64_t last_frame_ms_ = 0;

  CursorLook cursor_look_ = CursorLook::Underline;
  bool cursor_known_ = false;
  bool cursor_reshaped_ = false;
  int cursor_row_ = -1;
  int cursor_col_ = -1;
  std::string cursor_style_cap_;  // Ss: set the cursor style; empty when the terminal has none
  std::string cursor_reset_cap_;  // Se

  TermKeyDecoder decoder_;
  std::vector<TermEvent> events_;
  uint64_t last_input_check_ms_ = 0;
  bool input_closed_ = false;

  bool rang_ = false;
  uint64_t last_bell_ms_ = 0;
};

// The coarse monotonic clock (a few milliseconds' resolution) is plenty for frame pacing and
// the ESC idle time, and costs a fraction of the precise one, which matters at every poll.
uint64_t CursesTerminal::NowMs() const {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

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
  }

  BuildLooks(DetectColorDepth());
  cursor_style_cap_ = Capability("Ss");
  cursor_reset_cap_ = Capability("Se");
  SetTerminalResetBytes(std::string(kMouseOff) + cursor_reset_cap_ + Capability("sgr0") +
                        Capability("cnorm") + Capability("rmcup"));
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
  diff_.Invalidate();
  cursor_known_ = false;
  message_lines_ = -1;
}

void CursesTerminal::ShowTooSmall(int need_rows) {
  if (too_small_ && message_lines_ == LINES && message_cols_ == COLS) return;
  too_small_ = true;
  message_lines_ = LINES;
  message_cols_ = COLS;
  werase(stdscr);
  attrset(A_NORMAL);
  const std::string lines[] = {
      "The screen needs " + std::to_string(VideoMemory::kCols) + " x " + std::to_string(need_rows) +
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

void CursesTerminal::DrawRow(const VideoMemory& memory, const RowChange& change, bool monochrome) {
  const auto& looks = looks_[monochrome ? 1 : 0];
  const int count = change.last_col - change.first_col + 1;
  for (int i = 0; i < count; ++i) {
    const int col = change.first_col + i;
    const CursesLook& look = looks[memory.Attr(change.row, col)];
    wchar_t text[2] = {L' ', L'\0'};
    if (!look.invisible) {
      const char32_t ch = Cp437ToUnicode(memory.Char(change.row, col));
      if (ch >= 0x20) text[0] = static_cast<wchar_t>(ch);
    }
    setcchar(&row_cells_[static_cast<size_t>(i)], text, look.attrs, look.pair, nullptr);
  }
  mvwadd_wchnstr(stdscr, change.row, change.first_col, row_cells_.data(), count);
}

// Moves the terminal cursor to the PC cursor and gives it the PC cursor's shape. Returns
// whether anything changed; cursor_reshaped_ tells whether the shape did.
bool CursesTerminal::PlaceCursor(Pc& pc) {
  const CursorInfo cursor = pc.video().GetCursor();
  CursorLook look =
      pc.video().CursorHidden() ? CursorLook::Hidden : CursorLookForShape(cursor.shape);
  if (cursor.row < 0 || cursor.row >= pc.video_memory().rows() || cursor.col < 0 ||
      cursor.col >= VideoMemory::kCols) {
    look = CursorLook::Hidden;
  }
  const bool moved = cursor.row != cursor_row_ || cursor.col != cursor_col_;
  const bool reshaped = !cursor_known_ || look != cursor_look_;
  cursor_reshaped_ = reshaped;
  cursor_row_ = cursor.row;
  cursor_col_ = cursor.col;
  if (reshaped) {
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
  leaveok(stdscr, look == CursorLook::Hidden ? TRUE : FALSE);
  if (look != CursorLook::Hidden) wmove(stdscr, cursor.row, cursor.col);
  return moved || reshaped;
}

void CursesTerminal::Present(Pc& machine, bool force) {
  if (!active_) return;
  const uint64_t now = NowMs();
  if (!force && drew_frame_ && now - last_frame_ms_ < kFrameIntervalMs) return;
  last_frame_ms_ = now;
  drew_frame_ = true;
  if (TakeTerminalResized()) ApplyResize();

  const VideoMemory& memory = machine.video_memory();
  const int rows = memory.rows();
  if (LINES < rows || COLS < VideoMemory::kCols) {
    ShowTooSmall(rows);
    return;
  }
  if (too_small_ || rows != drawn_rows_) {
    // Back from the message, or fewer rows than before: start from an empty screen.
    too_small_ = false;
    werase(stdscr);
    diff_.Invalidate();
    cursor_known_ = false;
    drawn_rows_ = rows;
  }
  const bool monochrome = memory.adapter() == VideoAdapter::Mono;
  const std::vector<RowChange> changes = diff_.Changes(memory);
  for (const RowChange& change : changes) DrawRow(memory, change, monochrome);
  const bool cursor_changed = PlaceCursor(machine);
  if (changes.empty() && !cursor_changed) return;
  wnoutrefresh(stdscr);
  doupdate();
  if (!cursor_style_cap_.empty() && cursor_reshaped_ && cursor_look_ != CursorLook::Hidden) {
    const int style = cursor_look_ == CursorLook::Block ? kCursorStyleBlock : kCursorStyleUnderline;
    fflush(out_);
    WriteAll(options_.output_fd, tiparm(cursor_style_cap_.c_str(), style));
  }
}

void CursesTerminal::ReadInput(int timeout_ms) {
  if (input_closed_) return;
  pollfd waiting{options_.input_fd, POLLIN, 0};
  if (poll(&waiting, 1, timeout_ms) <= 0) return;  // nothing, or a signal (a resize) came
  char bytes[kReadChunkBytes];
  const ssize_t got = read(options_.input_fd, bytes, sizeof bytes);
  if (got > 0) {
    decoder_.Feed(std::string_view(bytes, static_cast<size_t>(got)), NowMs(), events_);
    return;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // The terminal went away: handled as the hang-up it is. Where SIGHUP is ignored the
  // program goes on without input.
  input_closed_ = true;
  std::raise(SIGHUP);
}

bool CursesTerminal::Deliver(Pc& machine) {
  if (events_.empty()) return false;
  for (const TermEvent& event : events_) {
    if (event.kind == TermEvent::Kind::Key) {
      machine.keyboard().Push(event.key);
    } else if (machine.mouse().present()) {
      machine.mouse().Update(event.mouse.col * 8, event.mouse.row * 8, event.mouse.buttons);
    }
  }
  events_.clear();
  return true;
}

void CursesTerminal::PumpInput(Pc& machine) {
  if (!active_) return;
  const uint64_t now = NowMs();
  if (now - last_input_check_ms_ >= kInputCheckIntervalMs) {
    last_input_check_ms_ = now;
    ReadInput(0);
  }
  decoder_.Idle(now, events_);
  Deliver(machine);
  // Input is also pumped during a program's delays, where nothing else draws: a frame held
  // back by the frame interval is shown there once the interval is over.
  Present(machine, false);
}

void CursesTerminal::WaitForInput(Pc& machine, uint32_t timeout_ms) {
  if (!active_) return;
  const uint64_t deadline = NowMs() + timeout_ms;
  for (bool looked = false;; looked = true) {
    // The program waits for input: whatever it drew must be on the screen now.
    Present(machine, true);
    const uint64_t now = NowMs();
    decoder_.Idle(now, events_);
    if (Deliver(machine)) return;
    if (looked && now >= deadline) return;  // a wait of 0 still looks once
    uint64_t wait_ms = deadline > now ? deadline - now : 0;
    if (const auto idle_at = decoder_.IdleDeadline()) {
      wait_ms = std::min(wait_ms, *idle_at > now ? *idle_at - now : 0);
    }
    wait_ms = std::min<uint64_t>(wait_ms, INT_MAX);
    if (input_closed_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    } else {
      ReadInput(static_cast<int>(wait_ms));
    }
    last_input_check_ms_ = NowMs();
  }
}

void CursesTerminal::Bell(uint32_t /*frequency_hz*/, uint32_t /*duration_ms*/) {
  if (!active_ || !options_.bell) return;
  const uint64_t now = NowMs();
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
