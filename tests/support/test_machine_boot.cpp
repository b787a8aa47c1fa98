// The parts of TestMachine that boot with the emulated driver, apart from the rest so that
// tests of the PC alone need not link the driver.
#include "boot/boot.h"
#include "tests/support/test_machine.h"

namespace zamtest {

pc::Pc& TestMachine::Boot(const std::string& program_name, const std::string& command_tail) {
  if (machine_) return *machine_;
  WriteFile("zam.ini", IniText());
  boot::BootOptions options;
  options.program_name = program_name;
  options.program_folder = DriveC();
  options.command_tail = command_tail;
  options.config = Path("zam.ini");
  options.front_end = &front_end_;
  options.clock = MakeClock();
  options.cwd = DriveC();
  return Made(boot::Boot(std::move(options)));
}

pc::Pc& TestMachine::machine() { return machine_ ? *machine_ : Boot(); }

pc::ProgramOutcome TestMachine::Run(const std::function<void(pc::Pc&)>& body) {
  return pc::RunProgram(machine(), body);
}

}  // namespace zamtest
