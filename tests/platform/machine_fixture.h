// The emulated PC's tests on the test machine: a machine of a configuration and program given in
// code (virtual clock at Tuesday 15 March 1994, 10:00; the headless front end), a temporary
// folder, and host files.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_machine.h"

namespace pc::testing {

using zamtest::TempFolder;

inline void WriteHostFile(const std::filesystem::path& p, const std::string& contents) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << contents;
}

inline std::string ReadHostFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct TestMachine {
  explicit TestMachine(MachineConfig config = {}, ProgramInfo program = {})
      : machine(Start(rig, config, program)) {}
  Pc& pc() { return machine; }

  zamtest::TestMachine rig;
  Pc& machine;
  HeadlessFrontEnd& screen = rig.screen();
  VirtualClock* virtual_clock = &rig.clock();

 private:
  static Pc& Start(zamtest::TestMachine& rig, const MachineConfig& config,
                   const ProgramInfo& program) {
    rig.SetClock(DosDate{1994, 3, 15, 2}, DosTime{10, 0, 0, 0});
    return rig.PowerOn(config, program);
  }
};

}  // namespace pc::testing
