/*
 * Turns a machine file and a program's boot options into a PC ready to run. MachineFile picks the
 * file and has the demo machine made if needed, ReadMachineFile parses it into machine and driver
 * settings, and Boot trims the units, builds the PC and installs the driver on it. The caller owns
 * the PC that Boot returns.
 */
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
    // A variable that is unset on the host stays out of the map; one set to an empty text is kept.
    if (const char* v = std::getenv(name)) env[name] = v;
  }
  return env;
}

}  // namespace

std::filesystem::path MachineFile() {
  const pc::ConfigLocation location = pc::LocateConfig();
  std::error_code ec;
  // Only a missing demo file is created here, so a mistyped path of the user's own does not bring
  // up the demo machine.
  if (location.demo && !std::filesystem::exists(location.path, ec)) {
    CreateDemoMachine(location.path.parent_path());
  }
  return location.path;
}

MachineDescription ReadMachineFile(const std::filesystem::path& config) {
  const pc::IniFile ini = pc::IniFile::Parse(config);
  MachineDescription d{pc::MachineConfig::FromIni(ini), {}};
  d.driver = zambios::ReadDriverConfig(d.machine);
  return d;
}

std::unique_ptr<pc::Pc> Boot(BootOptions options) {
  const std::filesystem::path config = options.config.empty() ? MachineFile() : options.config;
  // The whole configuration is read and checked before the machine exists: a bad file
  // changes nothing.
  MachineDescription description = ReadMachineFile(config);
  const pc::MachineConfig& machine_config = description.machine;
  zambios::DriverConfig& driver_config = description.driver;
  if (options.only_units) {
    // Must come before Install, which gets the list as it stands then. An empty set drops every
    // unit, while an absent one keeps them all.
    std::erase_if(driver_config.units, [&](const zambios::UnitConfig& unit) {
      return !options.only_units->contains(unit.address());
    });
  }

  pc::ProgramInfo info;
  info.name = options.program_name;
  info.folder = options.program_folder;
  info.command_tail = options.command_tail;
  std::error_code ec;
  info.cwd = options.cwd.empty() ? std::filesystem::current_path(ec) : options.cwd;
  info.environment = DosEnvironment();
  std::unique_ptr<pc::Clock> clock = options.clock ? std::move(options.clock) : pc::MakeRealClock();
  auto machine =
      std::make_unique<pc::Pc>(machine_config, std::move(clock), options.front_end, info);
  zambios::HostAdapterDriver::Install(*machine, driver_config);
  return machine;
}

}  // namespace boot
