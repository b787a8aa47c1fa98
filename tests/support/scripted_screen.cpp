/*
 * Counts the script steps the program consumes and takes a Snapshot whenever that count matches a
 * mark. Each Read looks at the screen first and then lets the base class deliver input; Flush can
 * separately keep the presented text for Seen.
 */
#include "tests/support/scripted_screen.h"

#include "platform/pc.h"

namespace zamtest {

bool ScriptedScreen::Seen(const std::string& text) const {
  for (const std::string& screen : shown_) {
    if (screen.find(text) != std::string::npos) return true;
  }
  return false;
}

void ScriptedScreen::TakeSnap(bool keyboard_empty) {
  const auto it = marks_.find(taken_);
  if (it == marks_.end() || !keyboard_empty || machine_ == nullptr) return;
  // From video memory, not from the cells shown: a poll reads its input before it presents.
  snaps_[it->second] = Snapshot::Of(*machine_);
}

pc::InputStatus ScriptedScreen::Read(const pc::InputRequest& request,
                                     std::vector<pc::InputEvent>& events) {
  TakeSnap(request.keyboard_empty);
  const size_t left = StepsLeft();
  const pc::InputStatus status = HeadlessFrontEnd::Read(request, events);
  // The base class does not report how many steps it used, so the drop in StepsLeft is added.
  taken_ += left - StepsLeft();
  return status;
}

void ScriptedScreen::Flush() {
  HeadlessFrontEnd::Flush();
  if (!keep_screens_) return;
  std::string text = ShownText();
  // Compared with the last entry only: screens A, B, A keep three entries.
  if (shown_.empty() || shown_.back() != text) shown_.push_back(std::move(text));
}

}  // namespace zamtest
