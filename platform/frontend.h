// What shows the machine to a person or a test: draws the video memory and the cursor,
// and brings outside input (keys, mouse) into the machine.
#pragma once
#include <cstdint>

namespace pc {

class Pc;

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Moves waiting outside input into the machine (keyboard buffer, mouse driver). Never blocks.
  virtual void PumpInput(Pc& machine) = 0;
  // Waits at most timeout_ms for outside input. Headless: moves the script on; a program that
  // waits for a key when the script is used up gets ScriptExhausted (it never hangs).
  virtual void WaitForInput(Pc& machine, uint32_t timeout_ms) = 0;
  // Shows the screen if it changed; a front end may skip frames to keep to ~60 a second
  // unless force is set.
  virtual void Present(Pc& machine, bool force) = 0;
  // A tone on the speaker (the terminal rings its bell, when the configuration allows).
  virtual void Bell(uint32_t /*frequency_hz*/, uint32_t /*duration_ms*/) {}
  // Gives the terminal back (idempotent; also called on every way out).
  virtual void Shutdown() {}
};

}  // namespace pc
