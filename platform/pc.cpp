#include "platform/pc.h"

#include <algorithm>

#include "platform/headless.h"
#include "platform/program.h"

namespace pc {

Pc::Pc(const MachineConfig& config, std::unique_ptr<Clock> clock, FrontEnd* front_end,
       const ProgramInfo& program)
    : config_(config),
      clock_(clock ? std::move(clock) : MakeRealClock()),
      virtual_clock_(clock_->is_virtual()),
      front_end_(front_end),
      video_memory_(config.video),
      video_(video_memory_, this),
      keyboard_(*this),
      mouse_(config.mouse),
      speaker_(*this),
      printer_(config.lpt1),
      dos_(*this, config.dos_major, config.dos_minor, config.conventional_bytes),
      heap_(config.heap_bytes) {
  for (const auto& [letter, folder] : config_.drives) dos_.paths().Map(letter, folder);
  dos_.SetProgram(program);
  last_tick_ms_ = clock_->NowMs();
  // The BIOS services sit in their vectors, so a program can hook and chain them.
  interrupts_.Set(0x10, [this](Registers& r) { video_.Int10(r); });
  interrupts_.Set(0x16, [this](Registers& r) { keyboard_.Int16(r); });
  interrupts_.Set(0x17, [this](Registers& r) { printer_.Int17(r); });
  if (config_.mouse) interrupts_.Set(0x33, [this](Registers& r) { mouse_.Int33(r); });
}

Pc::~Pc() { Shutdown(); }

void Pc::RunDueTicks() {
  if (in_tick_ || !clock_->Reached(last_tick_ms_ + kTickMs)) return;
  in_tick_ = true;
  const uint64_t now = clock_->NowMs();
  while (now - last_tick_ms_ >= kTickMs) {
    last_tick_ms_ += kTickMs;
    Registers r;
    try {
      interrupts_.Call(0x08, r);
    } catch (...) {
      in_tick_ = false;
      throw;
    }
  }
  in_tick_ = false;
}

void Pc::set_front_end(FrontEnd* f) {
  front_end_ = f;
  presenter_.Reset();
  input_quiet_until_ms_ = 0;
}

void Pc::ReadInput(bool wait, uint32_t timeout_ms) {
  input_.clear();
  const InputStatus status =
      front_end_->Read(InputRequest{wait, timeout_ms, keyboard_.Empty()}, input_);
  input_quiet_until_ms_ = front_end_->QuietUntilMs();
  for (const InputEvent& event : input_) {
    if (event.kind == InputEvent::Kind::Key) {
      keyboard_.Push(event.key);
    } else {
      mouse_.Update(event.mouse.col * 8, event.mouse.row * 8, event.mouse.buttons);
    }
  }
  if (status == InputStatus::kExhausted) {
    throw ScriptExhausted("the key script is used up and the program waits for input; screen:\n" +
                          ScreenText(*this));
  }
}

void Pc::Present(bool force) { PresentAt(force, 0); }

void Pc::PresentAt(bool force, uint64_t now_ms) {
  if (front_end_ == nullptr) return;
  const uint32_t interval = front_end_->FrameIntervalMs();
  const uint64_t now = interval == 0 ? 0 : now_ms != 0 ? now_ms : SteadyMs();
  // Most polls fall within the frame interval: they end here, before the cursor is looked at.
  if (!force && presenter_.HoldsFrame(interval, now)) return;
  presenter_.Present(*front_end_, video_memory_,
                     CursorStateFor(video_.GetCursor(), video_memory_.rows()), now, force);
}

void Pc::Poll() {
  if (virtual_clock_) clock_->Sleep(1);
  RunDueTicks();
  if (front_end_ == nullptr) return;
  // Most polls find no input and fall within the frame interval: one clock read tells both.
  const uint64_t now = input_quiet_until_ms_ != 0 ? SteadyMs() : 0;
  if (now < input_quiet_until_ms_) {
    PresentAt(false, now);
    return;
  }
  ReadInput(false, 0);
  Present(false);
}

void Pc::WaitForInput(uint32_t timeout_ms) {
  if (front_end_ == nullptr) {
    throw ScriptExhausted("a key was awaited with no input source; screen:\n" + ScreenText(*this));
  }
  // The program waits for input: whatever it drew must be on the screen now.
  Present(true);
  const uint64_t before = clock_->NowMs();
  ReadInput(true, timeout_ms);
  // A virtual clock moves on at least a little at every wait, so timed tasks still come due.
  if (clock_->is_virtual() && clock_->NowMs() == before) clock_->Sleep(1);
  RunDueTicks();
}

void Pc::DelayMs(uint32_t ms) {
  if (clock_->is_virtual()) {
    clock_->Sleep(ms);
    RunDueTicks();
  } else {
    // Show what was drawn before the pause (unless the frame interval holds it back; then a
    // slice below shows it), and sleep in tick-sized slices so the tick handler, the input and
    // the screen keep up during long pauses.
    Present(false);
    uint32_t left = ms;
    while (left > 0) {
      const uint32_t slice = std::min<uint32_t>(left, kTickMs);
      clock_->Sleep(slice);
      left -= slice;
      RunDueTicks();
      if (front_end_ != nullptr) {
        ReadInput(false, 0);
        Present(false);
      }
    }
  }
  Present(false);
}

void Pc::WarmRestart() { throw MachineRestart{}; }

void Pc::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  while (!residents_.empty()) {
    residents_.back()->Shutdown();
    residents_.pop_back();
  }
  printer_.Flush();
  if (front_end_ != nullptr) front_end_->Shutdown();
}

}  // namespace pc
