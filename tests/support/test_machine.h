// A machine for a program's tests: a temporary machine folder made from ini text (a drive C:
// folder is added when the text gives none), images created inside it, a headless front end
// with its key script, and a boot with a virtual clock. Run() runs a program body the way
// RunMain does and answers how it ended.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/program.h"

namespace zamtest {

class TestMachine {
 public:
  // ini_text: the machine file. Relative image names are inside the folder.
  explicit TestMachine(const std::string& ini_text);
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path Path(const std::string& name) const { return folder_ / name; }
  // A sparse image of the given size, and a file with the given bytes.
  void CreateImage(const std::string& name, uint64_t bytes);
  void WriteFile(const std::string& name, const std::string& contents);
  std::string ReadFile(const std::string& name) const;

  pc::HeadlessFrontEnd& screen() { return front_end_; }
  pc::VirtualClock& clock() { return *clock_; }

  // Boots once (later calls answer the same machine); throws pc::ConfigError.
  pc::Pc& Boot(const std::string& program_name = "PROGRAM.EXE",
               const std::string& command_tail = "");
  pc::Pc& machine();
  // Runs body on the booted machine (booting it first when needed).
  pc::ProgramOutcome Run(const std::function<void(pc::Pc&)>& body);
  // Shuts the machine down (flushing its images); the next Boot makes a new one.
  void PowerOff();

 private:
  std::filesystem::path folder_;
  std::filesystem::path config_;
  pc::HeadlessFrontEnd front_end_;
  pc::VirtualClock* clock_ = nullptr;  // owned by the machine once booted
  std::unique_ptr<pc::VirtualClock> spare_clock_;
  std::unique_ptr<pc::Pc> machine_;
};

// Passes when `text` stands in screen row `row` from column `col`; on failure prints the whole
// screen.
::testing::AssertionResult ScreenShows(const pc::Pc& machine, int row, int col,
                                       const std::string& text);
// Passes when the screen holds `text` anywhere; on failure prints the whole screen.
::testing::AssertionResult ScreenContains(const pc::Pc& machine, const std::string& text);

}  // namespace zamtest
