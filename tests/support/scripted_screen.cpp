#include "tests/support/scripted_screen.h"

#include "platform/pc.h"

namespace zamtest {

bool ScriptedScreen::Seen(const std::string& text) const {
  for (const std::string& screen : shown_) {
    if (screen.find(text) != std::string::npos) return true;
  }
  return false;
}

void ScriptedScreen::TakeSnap(pc::Pc& machine) {
  const auto it = marks_.find(taken_);
  if (it == marks_.end() || !machine.keyboard().Empty()) return;
  snaps_[it->second] = Snapshot::Of(machine);
}

void ScriptedScreen::PumpInput(pc::Pc& machine) {
  TakeSnap(machine);
  const size_t left = StepsLeft();
  HeadlessFrontEnd::PumpInput(machine);
  Count(left);
}

void ScriptedScreen::WaitForInput(pc::Pc& machine, uint32_t timeout_ms) {
  TakeSnap(machine);
  const size_t left = StepsLeft();
  HeadlessFrontEnd::WaitForInput(machine, timeout_ms);
  Count(left);
}

void ScriptedScreen::Present(pc::Pc& machine, bool force) {
  const uint64_t generation = machine.video_memory().generation();
  if (keep_screens_ && generation != shown_generation_) {
    shown_generation_ = generation;
    shown_.push_back(pc::ScreenText(machine));
  }
  HeadlessFrontEnd::Present(machine, force);
}

}  // namespace zamtest
