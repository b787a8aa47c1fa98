// The machine for tests: a temporary machine folder with its machine file (ini text, to which
// sections and units can be added; a drive C: folder is added when the text names none), images
// and files inside it, the headless front end with its key script and marks, and a virtual
// clock. The machine is made once, in one of two ways:
//   Boot()     as a program of the suite starts: the emulated driver serves the configured units
//              (Boot, machine() and Run() are not in zam_testsupport_core);
//   PowerOn()  the PC alone, with nothing on INT 11h (for the emulated PC, the window library, and
//              tests that put a RecordingDriver there with Use()).
// Run() runs a program body the way a program's main does and answers how it ended. See
// tests/support/README.md for examples.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/machine_config.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "tests/support/recording_driver.h"
#include "tests/support/screen.h"
#include "tests/support/scripted_screen.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_image.h"

namespace zamtest {

class TestMachine {
 public:
  // ini_text: the machine file. Relative image names are inside the folder.
  explicit TestMachine(const std::string& ini_text = "");
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  const std::filesystem::path& folder() const { return folder_.path(); }
  std::filesystem::path Path(const std::string& name) const { return folder() / name; }
  // The folder of drive C:, which is the program's folder and the current directory.
  std::filesystem::path DriveC() const { return folder() / "drive_c"; }
  // A sparse image of the given size, and a file with the given bytes.
  void CreateImage(const std::string& name, uint64_t bytes);
  void WriteFile(const std::string& name, const std::string& contents);
  std::string ReadFile(const std::string& name) const;

  // Before the machine is made: keys for a section of the machine file ("machine", "driver",
  // "unit 0.1"), added behind its header or in a new section at the end.
  void AddKeys(const std::string& section, const std::string& keys);
  // A [unit C.T] section ("0.1") with a sparse image of blocks × block_size zero bytes and the
  // keys given ("bad = 5\n"); type disk unless the keys name one.
  UnitImage& AddUnit(const std::string& address, uint64_t blocks, uint32_t block_size = 512,
                     const std::string& keys = "");
  // The program's date and time at start (default: Wednesday 15 June 1994, 10:00).
  void SetClock(pc::DosDate date, pc::DosTime time);
  // A variable of the program's environment (a booted machine has COMSPEC, PATH and the host's
  // MONO, BW and HIREZ besides).
  void SetEnvironment(const std::string& name, const std::string& value);
  // Puts the driver on INT 11h of the machine once it is made (at once when it is), in place of
  // whatever is there.
  void Use(RecordingDriver& driver);

  ScriptedScreen& screen() { return front_end_; }
  const ScriptedScreen& screen() const { return front_end_; }
  pc::VirtualClock& clock() { return *clock_; }

  // Each makes the machine once (later calls answer the same machine); both throw
  // pc::ConfigError for a bad machine file.
  pc::Pc& Boot(const std::string& program_name = "PROGRAM.EXE",
               const std::string& command_tail = "");
  pc::Pc& PowerOn(const std::string& program_name = "PROGRAM.EXE",
                  const std::string& command_tail = "");
  // The PC of a configuration and a program given in code (the emulated PC's own tests); the
  // machine file, the environment set here and drive C: play no part then.
  pc::Pc& PowerOn(const pc::MachineConfig& config, const pc::ProgramInfo& program);
  bool made() const { return machine_ != nullptr; }
  // The machine made; throws std::logic_error when none is.
  pc::Pc& pc();
  const pc::Pc& pc() const;
  // The machine made, booting it when none is.
  pc::Pc& machine();
  // Runs body on the machine (booting it first when none is made).
  pc::ProgramOutcome Run(const std::function<void(pc::Pc&)>& body);
  // Shuts the machine down (flushing its images); the next Boot or PowerOn makes a new one.
  void PowerOff();

  // The machine file as it is written: the text given, with the added keys and units.
  std::string IniText() const;

 private:
  std::unique_ptr<pc::VirtualClock> MakeClock();
  pc::ProgramInfo Program(const std::string& program_name, const std::string& command_tail) const;
  pc::Pc& Made(std::unique_ptr<pc::Pc> machine);

  TempFolder folder_;
  std::string ini_text_;
  std::vector<std::pair<std::string, std::string>> added_;  // section, keys
  std::map<std::string, std::unique_ptr<UnitImage>> images_;
  pc::DosDate date_{1994, 6, 15, 3};
  pc::DosTime time_{10, 0, 0, 0};
  std::map<std::string, std::string> environment_;
  RecordingDriver* driver_ = nullptr;
  ScriptedScreen front_end_;
  pc::VirtualClock* clock_ = nullptr;  // owned by the machine once made
  std::unique_ptr<pc::Pc> machine_;
};

}  // namespace zamtest
