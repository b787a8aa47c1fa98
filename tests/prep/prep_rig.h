// The formatter's tests: a machine of configured units with the shipped resource files beside
// the program, driven by keys on the headless front end; and a session on such a machine for
// the pieces tested one by one.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui.h"
#include "platform/headless.h"
#include "prep/session.h"
#include "tests/support/test_machine.h"

namespace preptest {

constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEsc = 0x011B;
constexpr uint16_t kF1 = 0x3B00;
constexpr uint16_t kDown = 0x5000;
constexpr uint16_t kAltD = 0x2000;

// A shipped resource file: as the build put it beside the program ($ZAM_BIN), or the source copy.
std::string Resource(const std::string& name);
// The text of a machine file in examples/ with its command log switched on (its "; log =" line);
// its images are made in the rig's folder.
std::string Example(const std::string& name);

class Rig {
 public:
  // The machine file's text (a [driver] section with its log is added when it has none); the
  // shipped ZAMPREP.MNU and ZAMPREP.HLP, and ZAMPREP.MO when `mo_file`, beside the program.
  explicit Rig(const std::string& ini, bool mo_file = true);

  zamtest::TestMachine& machine() { return rig_; }
  pc::Pc& pc() { return rig_.machine(); }
  pc::HeadlessFrontEnd& keys() { return rig_.screen(); }
  // Runs ZAMPREP until it ends (true) or the key script is used up (false: the screen then
  // shows where it waits).
  bool Run(const std::string& tail = "");
  const pc::ProgramOutcome& outcome() const { return outcome_; }
  ::testing::AssertionResult Shows(const std::string& text) {
    return zamtest::ScreenContains(rig_.machine(), text);
  }
  std::string Screen() { return pc::ScreenText(rig_.machine()); }
  // The driver log's lines that hold `text`.
  std::vector<std::string> LogLines(const std::string& text);

 private:
  zamtest::TestMachine rig_;
  pc::ProgramOutcome outcome_;
};

// A session over the rig's booted machine: the library started as the program starts it, the
// units found and drive `current` chosen.
class SessionRig {
 public:
  explicit SessionRig(Rig& rig, int current = 1);
  prep::Session& session() { return s_; }
  gui::Gui& gui() { return g_; }

 private:
  gui::Gui g_;
  prep::Session s_;
};

}  // namespace preptest
