#include "zambios/boot.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "platform/program.h"
#include "platform/terminal.h"
#include "zambios/demo_machine.h"
#include "zambios/driver.h"
#include "zambios/unit_config.h"

namespace zambios {
namespace {

// The host environment variables a program of the suite reads, plus what DOS always has.
std::map<std::string, std::string> DosEnvironment() {
  std::map<std::string, std::string> env = {{"COMSPEC", "C:\\COMMAND.COM"}, {"PATH", "C:\\"}};
  for (const char* name : {"MONO", "BW", "HIREZ"}) {
    if (const char* v = std::getenv(name)) env[name] = v;
  }
  return env;
}

std::filesystem::path ExecutableFolder(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0 ? argv0 : ".", ec);
  return self.parent_path();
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
  const DriverConfig driver_config = ReadDriverConfig(machine_config);

  pc::ProgramInfo info;
  info.name = options.program_name;
  info.folder = options.program_folder;
  info.command_tail = options.command_tail;
  info.cwd = options.cwd.empty() ? std::filesystem::current_path(ec) : options.cwd;
  info.environment = DosEnvironment();
  std::unique_ptr<pc::Clock> clock = options.clock ? std::move(options.clock) : pc::MakeRealClock();
  auto machine =
      std::make_unique<pc::Pc>(machine_config, std::move(clock), options.front_end, info);
  HostAdapterDriver::Install(*machine, driver_config);
  return machine;
}

int RunMain(int argc, char** argv, const std::string& program_name,
            const std::function<void(pc::Pc&)>& body) {
  std::string tail;
  for (int i = 1; i < argc; ++i) tail += std::string(" ") + argv[i];
  std::unique_ptr<pc::Pc> machine;
  std::unique_ptr<pc::TerminalFrontEnd> terminal;
  // Gives the terminal back and flushes the images on every way out.
  auto release = [&] {
    if (machine) machine->Shutdown();
    if (terminal) terminal->Shutdown();
    machine.reset();
    terminal.reset();
  };
  try {
    BootOptions options;
    options.program_name = program_name;
    options.program_folder = ExecutableFolder(argc > 0 ? argv[0] : nullptr);
    options.command_tail = tail;
    machine = Boot(std::move(options));
    pc::TerminalOptions terminal_options;
    terminal_options.bell = machine->config().bell;
    terminal = pc::TerminalFrontEnd::Open(terminal_options);
    machine->set_front_end(terminal.get());
    const pc::ProgramOutcome outcome = pc::RunProgram(*machine, body);
    release();
    if (outcome.restarted) {
      std::cerr << program_name << ": the machine was restarted\n";
      return pc::kRestartExitStatus;
    }
    return outcome.exit_code;
  } catch (const pc::ConfigError& e) {
    release();
    std::cerr << program_name << ": " << e.what() << "\n";
  } catch (const std::exception& e) {
    release();
    std::cerr << program_name << ": " << e.what() << "\n";
  } catch (...) {
    release();
    std::cerr << program_name << ": stopped by an unexpected error\n";
  }
  return 1;
}

}  // namespace zambios
