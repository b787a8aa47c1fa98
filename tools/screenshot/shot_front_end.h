// The headless front end driven by a key script: it types the script's keys as the headless
// front end does (one at a time, each when the program has taken the last), holds the script
// at its waits and pauses, and takes the screen at its shots: when the program next waits for
// input, or at once when a wait or pause was met since the last key (a busy program, a scan
// say, polls but never waits). When the whole script is done, the screen is taken at the same
// moment and the run ends with ScriptFinished.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/headless.h"
#include "tools/screenshot/key_script.h"
#include "tools/screenshot/screen_capture.h"

namespace shots {

// Thrown into the program when its script is done; the tool catches it where the program runs.
class ScriptFinished : public std::runtime_error {
 public:
  ScriptFinished() : std::runtime_error("the key script is done") {}
};

struct Shot {
  std::string name;
  ScreenCapture screen;
};

class ShotFrontEnd : public pc::HeadlessFrontEnd {
 public:
  // The longest a wait holds, or a shot waits for a busy program to wait for input, in machine
  // time, before the run fails.
  static constexpr uint64_t kWaitLimitMs = 600000;

  // clock: the machine's, for the pauses and the waits' limit; a wait lets it run on.
  ShotFrontEnd(const std::vector<ScriptStep>& steps, pc::Clock& clock);

  void SetScreen(int rows, bool monochrome) override;
  pc::InputStatus Read(const pc::InputRequest& request,
                       std::vector<pc::InputEvent>& events) override;

  const std::vector<Shot>& shots() const { return shots_; }
  // The screen when the script was done and the program asked for input again.
  const std::optional<ScreenCapture>& end_screen() const { return end_screen_; }
  // The first wait, pause or shot not reached yet (for the message when the program ends
  // before its script does); nullptr when every one was.
  const ScriptStep* pending() const;

 private:
  struct Control {
    size_t after_keys = 0;  // taken once this many keys were taken
    ScriptStep step;
  };
  // Runs the controls that are due; answers whether the script is held (no key may be typed).
  bool Hold(const pc::InputRequest& request);
  bool ScreenShows(const std::string& text);
  // The error for a program that keeps polling where the script waits for it to take its key
  // or to wait for input (what).
  std::runtime_error StillBusy(int line, const std::string& what) const;

  pc::Clock& clock_;
  std::vector<Control> controls_;
  size_t next_control_ = 0;
  size_t keys_taken_ = 0;
  size_t keys_at_last_hold_ = 0;
  // A wait or pause was met since the last key: a shot may show the screen of a busy program.
  bool busy_screen_ok_ = false;
  std::optional<uint64_t> held_since_ms_;         // when the current wait, pause or shot began
  std::optional<uint64_t> key_waiting_since_ms_;  // since when the typed key lies untaken
  int checked_presents_ = -1;
  bool last_check_ = false;
  bool monochrome_ = false;
  std::vector<Shot> shots_;
  std::optional<ScreenCapture> end_screen_;
};

}  // namespace shots
