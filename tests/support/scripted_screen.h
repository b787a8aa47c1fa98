// The headless front end of the test machine, with named points in its key script: Mark(name)
// takes the screen as the program waits for the first step queued after the mark. Every
// distinct screen the display was sent during the run can be kept as text too, for a message
// that stands only until the next key.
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

  // The machine whose screen the marks take (the test machine attaches the one it makes).
  void Attach(const pc::Pc* machine) { machine_ = machine; }

  pc::InputStatus Read(const pc::InputRequest& request,
                       std::vector<pc::InputEvent>& events) override;
  void Flush() override;

 private:
  // Taken at every poll while the program has not yet taken the step after a mark: the last
  // one is the screen as it waits for that step.
  void TakeSnap(bool keyboard_empty);

  size_t taken_ = 0;                     // script steps taken so far
  std::map<size_t, std::string> marks_;  // steps taken -> name
  std::map<std::string, Snapshot> snaps_;
  std::vector<std::string> shown_;  // every distinct screen presented, as text
  bool keep_screens_ = false;
  const pc::Pc* machine_ = nullptr;
};

}  // namespace zamtest
