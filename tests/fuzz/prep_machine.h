// The formatter's session for the targets that feed it drive answers: the PC with a recording
// driver on INT 11h whose unit 0 answers what the input says, the shipped resource file beside
// the program, the library started and the drive list built as the program builds it, drive 1
// chosen. Keys are scripted; a key wait with none left ends the run.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "gui/gui.h"
#include "platform/program.h"
#include "prep/program.h"
#include "prep/session.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/recording_driver.h"
#include "tests/support/test_machine.h"

namespace fuzz {

inline const std::string& PrepResourceFile() {
  static const std::string text = [] {
    std::ifstream in(std::string(ZAM_SOURCE_DIR) + "/resources/ZAMPREP.MNU", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return text;
}

class PrepMachine {
 public:
  // `unit` is set up by the caller before the start (its answers, its image).
  explicit PrepMachine(const std::function<void(zamtest::DriverUnit&)>& unit, uint32_t blocks,
                       uint16_t block_size) {
    rig_.WriteFile("drive_c/ZAMPREP.MNU", PrepResourceFile());
    rig_.screen().idle_poll_limit = 2000;
    unit(driver_.AddUnit(0, blocks, block_size));
    rig_.Use(driver_);
    gui_ = std::make_unique<gui::Gui>(rig_.PowerOn("ZAMPREP.EXE"));
    session_ = std::make_unique<prep::Session>(*gui_);
    Run([&] {
      prep::CommandLine command;
      command.start_options = "KHITS=1,NOEXPLODE,";
      prep::StartUp(*session_, command);
      started_ = session_->drives.count() >= 1;
      if (started_) session_->current = 1;
    });
  }
  ~PrepMachine() {
    session_.reset();
    gui_.reset();
    rig_.PowerOff();
  }

  bool started() const { return started_; }
  prep::Session& session() { return *session_; }
  pc::HeadlessFrontEnd& keys() { return rig_.screen(); }
  zamtest::RecordingDriver& driver() { return driver_; }
  zamtest::DriverUnit& unit() { return driver_.unit(0); }

  // Runs body as the program; the ways a program ends (exit, used-up key script) are normal
  // outcomes on bad input. Answers whether body ran to its end.
  bool Run(const std::function<void()>& body) {
    bool ended = false;
    try {
      pc::RunProgram(rig_.pc(), [&](pc::Pc&) {
        body();
        ended = true;
      });
    } catch (const pc::ScriptExhausted&) {
    }
    return ended;
  }

 private:
  zamtest::TestMachine rig_;
  zamtest::RecordingDriver driver_;
  std::unique_ptr<gui::Gui> gui_;
  std::unique_ptr<prep::Session> session_;
  bool started_ = false;
};

// Key words from the input: two bytes each, low first.
inline void ScriptKeys(pc::HeadlessFrontEnd& keys, Bytes& in, int count) {
  for (int i = 0; i < count && in.left() >= 2; ++i) keys.Keys({in.Word()});
}

}  // namespace fuzz
