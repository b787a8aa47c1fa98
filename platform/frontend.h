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

// Passes everything on to another front end: the base of wrappers that watch or steer what goes
// through (a benchmark counts frames, notes a tone, types keys).
class ForwardingFrontEnd : public FrontEnd {
 public:
  explicit ForwardingFrontEnd(FrontEnd& inner) : inner_(inner) {}
  uint32_t FrameIntervalMs() const override { return inner_.FrameIntervalMs(); }
  void SetScreen(int rows, bool monochrome) override { inner_.SetScreen(rows, monochrome); }
  bool TakeLost() override { return inner_.TakeLost(); }
  void WriteCells(int row, int col, const uint8_t* cells, int count) override {
    inner_.WriteCells(row, col, cells, count);
  }
  void SetCursor(int row, int col, CursorLook look) override { inner_.SetCursor(row, col, look); }
  void Flush() override { inner_.Flush(); }
  void Bell(uint32_t frequency_hz, uint32_t duration_ms) override {
    inner_.Bell(frequency_hz, duration_ms);
  }
  InputStatus Read(const InputRequest& request, std::vector<InputEvent>& events) override {
    return inner_.Read(request, events);
  }
  void Shutdown() override { inner_.Shutdown(); }

 private:
  FrontEnd& inner_;
};

}  // namespace pc
