#include "tools/screenshot/shot_front_end.h"

#include <algorithm>

#include "platform/pc.h"

namespace shots {

ShotFrontEnd::ShotFrontEnd(const std::vector<ScriptStep>& steps) {
  size_t keys = 0;
  for (const ScriptStep& step : steps) {
    if (step.kind == ScriptStep::Kind::kKey) {
      Key(step.key);
      ++keys;
    } else {
      controls_.push_back({keys, step});
    }
  }
}

const ScriptStep* ShotFrontEnd::pending() const {
  return next_control_ < controls_.size() ? &controls_[next_control_].step : nullptr;
}

bool ShotFrontEnd::ScreenShows(const pc::Pc& machine, const std::string& text) {
  // The screen is read again only when something was written to it.
  const uint64_t generation = machine.video_memory().generation();
  if (generation != checked_generation_) {
    checked_generation_ = generation;
    last_check_ = pc::ScreenText(machine).find(text) != std::string::npos;
  }
  return last_check_;
}

bool ShotFrontEnd::Hold(pc::Pc& machine, uint32_t wait_ms, bool idle) {
  if (keys_taken_ != keys_at_last_hold_) {
    keys_at_last_hold_ = keys_taken_;
    busy_screen_ok_ = false;
  }
  while (next_control_ < controls_.size() && controls_[next_control_].after_keys == keys_taken_) {
    // The program has not taken the last key yet: it is not the moment after it.
    if (!machine.keyboard().Empty()) return true;
    const ScriptStep& step = controls_[next_control_].step;
    const uint64_t now = machine.clock().NowMs();
    if (!held_since_ms_) held_since_ms_ = now;
    const uint64_t held = now - *held_since_ms_;
    bool done = false;
    uint64_t left_ms = 0;
    switch (step.kind) {
      case ScriptStep::Kind::kShot:
        // A program polls in the middle of drawing too (the mouse, say); the screen is whole
        // when it waits for input, or right after a wait or pause was met.
        if (!idle && !busy_screen_ok_) return true;
        shots_.push_back({step.text, ScreenCapture::Of(machine)});
        done = true;
        break;
      case ScriptStep::Kind::kWait:
        done = ScreenShows(machine, step.text);
        if (!done && held > kWaitLimitMs) {
          throw std::runtime_error("line " + std::to_string(step.line) +
                                   ": the screen did not show \"" + step.text + "\" within " +
                                   std::to_string(kWaitLimitMs / 1000) +
                                   " s of machine time; the screen:\n" + pc::ScreenText(machine));
        }
        left_ms = pc::Pc::kTickMs;
        break;
      case ScriptStep::Kind::kPause:
        done = held >= step.ms;
        left_ms = step.ms - std::min<uint64_t>(held, step.ms);
        break;
      case ScriptStep::Kind::kKey:
        break;
    }
    if (!done) {
      // A program that waits for input lets time pass meanwhile, as it would on a real screen.
      if (wait_ms > 0) {
        machine.clock().Sleep(static_cast<uint32_t>(std::min<uint64_t>(wait_ms, left_ms)));
      }
      return true;
    }
    if (step.kind != ScriptStep::Kind::kShot) busy_screen_ok_ = true;
    held_since_ms_.reset();
    ++next_control_;
  }
  if (next_control_ == controls_.size() && StepsLeft() == 0 && machine.keyboard().Empty()) {
    if (!idle && !busy_screen_ok_) return true;
    end_screen_ = ScreenCapture::Of(machine);
    throw ScriptFinished();
  }
  return false;
}

void ShotFrontEnd::PumpInput(pc::Pc& machine) {
  if (Hold(machine, 0, false)) return;
  const size_t left = StepsLeft();
  HeadlessFrontEnd::PumpInput(machine);
  keys_taken_ += left - StepsLeft();
}

void ShotFrontEnd::WaitForInput(pc::Pc& machine, uint32_t timeout_ms) {
  if (Hold(machine, timeout_ms, true)) return;
  const size_t left = StepsLeft();
  HeadlessFrontEnd::WaitForInput(machine, timeout_ms);
  keys_taken_ += left - StepsLeft();
}

}  // namespace shots
