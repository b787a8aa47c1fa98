// The terminal front end (ncursesw): draws the video memory with code page 437 mapped to
// Unicode and the PC's colours, sends only changed cells at most ~60 frames a second, turns
// terminal keys and SGR mouse reports into PC key words and mouse state, and restores the
// terminal on every way out (normal end, fatal error, Ctrl-C, SIGTERM, SIGHUP, an exception).
#pragma once
#include <memory>

#include "platform/frontend.h"

namespace pc {

struct TerminalOptions {
  bool bell = true;  // ring the terminal bell for speaker tones
};

class TerminalFrontEnd : public FrontEnd {
 public:
  // Takes over the controlling terminal; throws std::runtime_error when stdin/stdout is not one.
  static std::unique_ptr<TerminalFrontEnd> Open(const TerminalOptions& options);
  ~TerminalFrontEnd() override = default;
};

}  // namespace pc
