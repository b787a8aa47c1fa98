// A front end: a display and an input source in one object (the terminal, the headless front
// end), handed to the machine, which presents its screen on the display and reads the input.
#pragma once
#include "platform/display.h"
#include "platform/input_source.h"

namespace pc {

class FrontEnd : public Display, public InputSource {
 public:
  // Gives the terminal back (idempotent; also called on every way out).
  virtual void Shutdown() {}
};

}  // namespace pc
