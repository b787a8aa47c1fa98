// The headless front end of the test machine, with named points in its key script: Mark(name)
// takes the screen as the program waits for the first step queued after the mark. Every
// distinct screen presented during the run can be kept as text too, for a message that stands
// only until the next key.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "tests/support/snapshot.h"

namespace zamtest {

class ScriptedScreen : public pc::HeadlessFrontEnd {
 public:
  // Names the point after the steps queued so far.
  void Mark(const std::string& name) { marks_[taken_ + StepsLeft()] = name; }
  const Snapshot& Snap(const std::string& name) const { return snaps_.at(name); }
  bool HasSnap(const std::string& name) const { return snaps_.count(name) != 0; }
  // Keeps every distinct screen presented from now on (off by default: it costs a text
  // conversion at each change); Seen answers whether one of them held `text`.
  void KeepScreens() { keep_screens_ = true; }
  bool Seen(const std::string& text) const;
  const std::vector<std::string>& shown() const { return shown_; }

  void PumpInput(pc::Pc& machine) override;
  void WaitForInput(pc::Pc& machine, uint32_t timeout_ms) override;
  void Present(pc::Pc& machine, bool force) override;

 private:
  // Taken at every poll while the program has not yet taken the step after a mark: the last
  // one is the screen as it waits for that step.
  void TakeSnap(pc::Pc& machine);
  void Count(size_t left_before) { taken_ += left_before - StepsLeft(); }

  size_t taken_ = 0;                     // script steps taken so far
  std::map<size_t, std::string> marks_;  // steps taken -> name
  std::map<std::string, Snapshot> snaps_;
  std::vector<std::string> shown_;  // every distinct screen presented, as text
  uint64_t shown_generation_ = ~0ull;
  bool keep_screens_ = false;
};

}  // namespace zamtest
