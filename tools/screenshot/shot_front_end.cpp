/*
 * Splits a script into keys, queued in the headless front end, and controls (waits, pauses, shots)
 * that fall due at their place between the keys. Every Read passes through Hold first, which runs
 * the controls that are due and then either holds the keys back, lets the base class deliver
 * input, or throws ScriptFinished. The two halves meet in keys_taken_, which Read counts up and
 * Hold compares with each control's place. Time limits are measured on the machine's clock.
 */
#include "tools/screenshot/shot_front_end.h"

#include <algorithm>

#include "platform/pc.h"

namespace shots {

ShotFrontEnd::ShotFrontEnd(const std::vector<ScriptStep>& steps, pc::Clock& clock) : clock_(clock) {
  size_t keys = 0;
  for (const ScriptStep& step : steps) {
    if (step.kind == ScriptStep::Kind::kKey) {
      Key(step.key);
      ++keys;
    } else {
      // A control stores the number of keys before it: in the script key, key, wait, key the wait
      // gets 2 and falls due before the third key is typed.
      controls_.push_back({keys, step});
    }
  }
}

const ScriptStep* ShotFrontEnd::pending() const {
  // The pointer leads into controls_, which only the constructor fills, so it stays good as long
  // as this object lives.
  return next_control_ < controls_.size() ? &controls_[next_control_].step : nullptr;
}

void ShotFrontEnd::SetScreen(int rows, bool monochrome) {
  // Kept here because ScreenCapture::Shown has to be told the adapter for each capture.
  monochrome_ = monochrome;
  HeadlessFrontEnd::SetScreen(rows, monochrome);
}

bool ShotFrontEnd::ScreenShows(const std::string& text) {
  // The screen is read again only when a frame was presented since.
  if (presents() != checked_presents_) {
    checked_presents_ = presents();
    last_check_ = ShownText().find(text) != std::string::npos;
  }
  return last_check_;
}

std::runtime_error ShotFrontEnd::StillBusy(int line, const std::string& what) const {
  const std::string where = line > 0 ? "line " + std::to_string(line) : "the script's end";
  return std::runtime_error(where + ": the program did not " + what + " within " +
                            std::to_string(kWaitLimitMs / 1000) +
                            " s of machine time (to take a busy screen, put a wait or a pause "
                            "before the shot); the screen:\n" +
                            ShownText());
}

bool ShotFrontEnd::Hold(const pc::InputRequest& request) {
  // A key was taken since the last call, so the program may be redrawing: a wait or pause met
  // before that key no longer vouches for the screen.
  if (keys_taken_ != keys_at_last_hold_) {
    keys_at_last_hold_ = keys_taken_;
    busy_screen_ok_ = false;
  }
  const uint64_t now = clock_.NowMs();
  // The program has not taken the last key yet: it is not the moment after it.
  auto key_not_taken = [&](int line) {
    if (request.keyboard_empty) {
      key_waiting_since_ms_.reset();
      return false;
    }
    if (!key_waiting_since_ms_) key_waiting_since_ms_ = now;
    if (now - *key_waiting_since_ms_ > kWaitLimitMs) throw StillBusy(line, "take its key");
    return true;
  };
  // Controls at the same place can run in one call: a wait that is met sets busy_screen_ok_, and a
  // shot behind it is taken at once, even from a polling program.
  while (next_control_ < controls_.size() && controls_[next_control_].after_keys == keys_taken_) {
    const ScriptStep& step = controls_[next_control_].step;
    if (key_not_taken(step.line)) return true;
    // The time starts at the first call that finds the last key taken, so a pause does not count
    // the time the key lay waiting.
    if (!held_since_ms_) held_since_ms_ = now;
    const uint64_t held = now - *held_since_ms_;
    bool done = false;
    uint64_t left_ms = 0;
    switch (step.kind) {
      case ScriptStep::Kind::kShot:
        // A program polls in the middle of drawing too (the mouse, say); the screen is whole
        // when it waits for input, or right after a wait or pause was met.
        if (!request.wait && !busy_screen_ok_) {
          if (held > kWaitLimitMs) throw StillBusy(step.line, "wait for input");
          return true;
        }
        shots_.push_back({step.text, ScreenCapture::Shown(*this, monochrome_)});
        done = true;
        break;
      case ScriptStep::Kind::kWait:
        done = ScreenShows(step.text);
        if (!done && held > kWaitLimitMs) {
          throw std::runtime_error("line " + std::to_string(step.line) +
                                   ": the screen did not show \"" + step.text + "\" within " +
                                   std::to_string(kWaitLimitMs / 1000) +
                                   " s of machine time; the screen:\n" + ShownText());
        }
        // Nothing tells when the text will appear, so a waiting program sleeps at most one tick
        // before the screen is looked at again.
        left_ms = pc::Pc::kTickMs;
        break;
      case ScriptStep::Kind::kPause:
        done = held >= step.ms;
        // The min keeps the unsigned difference from wrapping: of 500 ms with 200 held 300 are
        // left, with 520 held none.
        left_ms = step.ms - std::min<uint64_t>(held, step.ms);
        break;
      case ScriptStep::Kind::kKey:
        break;
    }
    if (!done) {
      // A program that waits for input lets time pass meanwhile, as it would on a real screen.
      if (request.wait) {
        // The shorter time wins, so the program's own timeout is kept: with 300 ms left and a
        // timeout of 100 it sleeps 100.
        clock_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(request.timeout_ms, left_ms)));
      }
      return true;
    }
    if (step.kind != ScriptStep::Kind::kShot) busy_screen_ok_ = true;
    held_since_ms_.reset();
    ++next_control_;
  }
  // The end of the script follows the rules of a shot: last key taken, then a wait for input or a
  // busy screen allowed.
  if (next_control_ == controls_.size() && StepsLeft() == 0) {
    if (key_not_taken(0)) return true;
    if (!request.wait && !busy_screen_ok_) {
      if (!held_since_ms_) held_since_ms_ = now;
      if (now - *held_since_ms_ > kWaitLimitMs) throw StillBusy(0, "wait for input");
      return true;
    }
    end_screen_ = ScreenCapture::Shown(*this, monochrome_);
    throw ScriptFinished();
  }
  return false;
}

pc::InputStatus ShotFrontEnd::Read(const pc::InputRequest& request,
                                   std::vector<pc::InputEvent>& events) {
  // While the script is held the program gets kReady with no event added, and has to ask again.
  if (Hold(request)) return pc::InputStatus::kReady;
  const size_t before = events.size();
  const pc::InputStatus status = HeadlessFrontEnd::Read(request, events);
  // The caller's vector may already hold events, so only those added by this call are counted, and
  // of these only keys.
  keys_taken_ += static_cast<size_t>(
      std::count_if(events.begin() + static_cast<ptrdiff_t>(before), events.end(),
                    [](const pc::InputEvent& e) { return e.kind == pc::InputEvent::Kind::Key; }));
  return status;
}

}  // namespace shots
