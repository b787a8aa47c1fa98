#include "boot/boot.h"

#include <cstdlib>

#include "boot/demo_machine.h"
#include "zambios/driver.h"
#include "zambios/unit_config.h"

namespace boot {
namespace {

// The host environment variables a program of the suite reads, plus what DOS always has.
std::map<std::string, std::string> DosEnvironment() {
  std::map<std::string, std::string> env = {{"COMSPEC", "C:\\COMMAND.COM"}, {"PATH", "C:\\"}};
  for (const char* name : {"MONO", "BW", "HIREZ"}) {
    if (const char* v = std::getenv(name)) env[name] = v;
  }
  return env;
}

}  // namespace

std::unique_ptr<pc::Pc> Boot(BootOptions options) {
  pc::ConfigLocation location;
  if (options.config.empty()) {
    location = pc::LocateConfig();
  } else {
    location.path = options.config;
  }
  std::error_code ec;
  if (location.demo && !std::filesystem::exists(location.path, ec)) {
    CreateDemoMachine(location.path.parent_path());
  }
  // The whole configuration is read and checked before the machine exists: a bad file
  // changes nothing.
  const pc::IniFile ini = pc::IniFile::Parse(location.path);
  const pc::MachineConfig machine_config = pc::MachineConfig::FromIni(ini);
  const zambios::DriverConfig driver_config = zambios::ReadDriverConfig(machine_config);

  pc::ProgramInfo info;
  info.name = options.program_name;
  info.folder = options.program_folder;
  info.command_tail = options.command_tail;
  info.cwd = options.cwd.empty() ? std::filesystem::current_path(ec) : options.cwd;
  info.environment = DosEnvironment();
  std::unique_ptr<pc::Clock> clock = options.clock ? std::move(options.clock) : pc::MakeRealClock();
  auto machine =
      std::make_unique<pc::Pc>(machine_config, std::move(clock), options.front_end, info);
  zambios::HostAdapterDriver::Install(*machine, driver_config);
  return machine;
}

}  // namespace boot
