// The test machine with the window library started, for the targets whose parsers feed its
// screens.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/gui.h"
#include "gui/release/release.h"
#include "platform/program.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/test_machine.h"

namespace fuzz {

// How a machine for the window library starts: the release, the start options, the command line and
// files put beside the program (FUZZ.EXE) before the library starts.
struct GuiSetup {
  gui::Release release = gui::Release::kCurrent;
  std::string options = "NOEXPLODE";
  std::string command_tail;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
};

// The PC alone with the window library started; its program folder is drive C:, the current
// directory. The start runs as a program: files it reads may end it, and started() then answers
// false.
class GuiMachine {
 public:
  explicit GuiMachine(const GuiSetup& setup = {}) {
    rig_.SetClock(pc::DosDate{2026, 12, 22, 2}, pc::DosTime{});
    for (const auto& [name, bytes] : setup.files) WriteHostFile(folder() / name, bytes);
    // A key wait with no key left ends the run at once rather than after many idle polls.
    rig_.screen().idle_poll_limit = 2000;
    gui_ = std::make_unique<gui::Gui>(rig_.PowerOn("FUZZ.EXE", setup.command_tail));
    gui::SelectRelease(*gui_, setup.release);
    Run([&] {
      gui::InitGui(*gui_, ".", gui::kLightGray, gui::kBlue, setup.options);
      started_ = true;
    });
  }
  ~GuiMachine() {
    gui_.reset();
    rig_.PowerOff();
  }

  bool started() const { return started_; }
  pc::Pc& pc() { return rig_.pc(); }
  gui::Gui& gui() { return *gui_; }
  pc::HeadlessFrontEnd& front_end() { return rig_.screen(); }
  std::filesystem::path folder() const { return rig_.DriveC(); }

  // Runs body as the program; the ways a program ends (exit, used-up key script) are normal
  // outcomes of a run on bad input. Every other exception escapes and is a fault.
  void Run(const std::function<void()>& body) {
    try {
      pc::RunProgram(rig_.pc(), [&](pc::Pc&) { body(); });
    } catch (const pc::ScriptExhausted&) {
    }
  }

 private:
  zamtest::TestMachine rig_;
  std::unique_ptr<gui::Gui> gui_;
  bool started_ = false;
};

}  // namespace fuzz
