// The erase's screen: the "[0]ERASING" window in the lower right corner with the unit's totals
// and the figures done, the key test before every command (the space bar stops the writing),
// "confirm abort" after it, and the beep and the key wait at the end.
#pragma once
#include <cstdint>

#include "prep/erase_engine.h"
#include "prep/session.h"

namespace prep {

// The key test before each command: true when the waiting key is the space bar. Any other key
// goes back to the front of the key queue, an extended key whole (0 and its scan code), so
// that "confirm abort" sees it next and Alt-D (scan code 20h) is never taken for a space.
bool EraseKeyTest(gui::Gui& g);

class EraseWindow : public EraseProgress {
 public:
  EraseWindow(Session& s, const EraseTarget& target) : s_(s), t_(target) {}

  void NoBuffer(const EraseJob& job) override;
  void RunStarts(const EraseJob& job) override;
  void PassStarts(const EraseJob& job) override;
  bool SkipRequested() override { return EraseKeyTest(s_.g); }
  void Update(const EraseJob& job) override;
  bool StopRequested() override;
  void RunEnds(const EraseJob& job) override;

 private:
  Session& s_;
  const EraseTarget& t_;
  // The figures on the "done" row as last written, so only changed ones are formatted again.
  int64_t shown_position_ = -1;
  int64_t shown_hundredths_ = -1;
};

}  // namespace prep
