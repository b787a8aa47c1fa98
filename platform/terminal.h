// The terminal front end (ncursesw): draws the cells the presenter sends with code page 437
// mapped to Unicode and the PC's colours, at most ~60 frames a second; turns terminal keys and
// SGR mouse reports into PC key words and mouse reports; and restores the terminal on every way
// out (normal end, fatal error, Ctrl-C, SIGTERM, SIGHUP, a crash, an exception). SIGTSTP from
// outside gives the terminal back while the program is stopped; it is taken again, redrawn,
// when the program continues.
//
// Needs a UTF-8 locale (when the environment names none, C.UTF-8 is taken) and a terminal of
// at least 80 columns and as many lines as the PC screen shows; a smaller terminal shows a
// message until it is enlarged, and keys and clicks typed meanwhile are dropped with a bell
// (the program cannot be seen, so they would act blind). Ctrl-C ends the program as Ctrl-Break
// does; Ctrl-Z and Ctrl-\ reach the program as keys. Only one terminal front end may be open
// at a time.
#pragma once
#include <memory>
#include <string>

#include "platform/frontend.h"

namespace pc {

struct TerminalOptions {
  bool bell = true;  // ring the terminal bell for speaker tones
  // The terminal's descriptors: the controlling terminal by default, a pseudo-terminal in
  // benchmarks. They stay open and owned by the caller.
  int input_fd = 0;
  int output_fd = 1;
  std::string term_type;  // terminfo name; empty: $TERM
};

class TerminalFrontEnd : public FrontEnd {
 public:
  // Frames are drawn at most this often unless a frame is forced.
  static constexpr uint64_t kFrameIntervalMs = 16;

  // Takes over the terminal; throws std::runtime_error when the descriptors are no terminal,
  // the terminal type is unknown or no UTF-8 locale exists.
  static std::unique_ptr<TerminalFrontEnd> Open(const TerminalOptions& options);
  ~TerminalFrontEnd() override = default;
};

}  // namespace pc
