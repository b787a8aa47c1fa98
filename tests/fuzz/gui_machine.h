// A headless machine with the window library, for the targets whose parsers feed its screens.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/gui.h"
#include "gui/release/release.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

// How a machine for the window library starts: the release, the start options, the command line and
// files put beside the program (FUZZ.EXE) before the library starts.
struct GuiSetup {
  gui::Release release = gui::Release::kCurrent;
  std::string options = "NOEXPLODE";
  std::string command_tail;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
};

// A machine with a headless front end and the window library started, its program folder (also the
// current directory, drive C:) being a fresh folder under the scratch folder. The start runs as a
// program: files it reads may end it, and started() then answers false.
class GuiMachine {
 public:
  explicit GuiMachine(const GuiSetup& setup = {}) {
    folder_ = ScratchFolder() / "gui";
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    std::filesystem::create_directories(folder_);
    for (const auto& [name, bytes] : setup.files) WriteHostFile(folder_ / name, bytes);
    pc::MachineConfig config;
    pc::ProgramInfo program;
    program.name = "FUZZ.EXE";
    program.folder = folder_;
    program.cwd = folder_;
    program.command_tail = setup.command_tail;
    pc_ = std::make_unique<pc::Pc>(
        config, std::make_unique<pc::VirtualClock>(pc::DosDate{2026, 12, 22, 2}, pc::DosTime{}),
        &front_end_, program);
    // A key wait with no key left ends the run at once rather than after many idle polls.
    front_end_.idle_poll_limit = 2000;
    gui_ = std::make_unique<gui::Gui>(*pc_);
    gui::SelectRelease(*gui_, setup.release);
    Run([&] {
      gui::InitGui(*gui_, ".", gui::kLightGray, gui::kBlue, setup.options);
      started_ = true;
    });
  }
  ~GuiMachine() {
    gui_.reset();
    pc_->Shutdown();
    pc_.reset();
  }

  bool started() const { return started_; }
  pc::Pc& pc() { return *pc_; }
  gui::Gui& gui() { return *gui_; }
  pc::HeadlessFrontEnd& front_end() { return front_end_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Runs body as the program; the ways a program ends (exit, used-up key script) are normal
  // outcomes of a run on bad input. Every other exception escapes and is a fault.
  void Run(const std::function<void()>& body) {
    try {
      pc::RunProgram(*pc_, [&](pc::Pc&) { body(); });
    } catch (const pc::ScriptExhausted&) {
    }
  }

 private:
  std::filesystem::path folder_;
  pc::HeadlessFrontEnd front_end_;
  std::unique_ptr<pc::Pc> pc_;
  std::unique_ptr<gui::Gui> gui_;
  bool started_ = false;
};

}  // namespace fuzz
