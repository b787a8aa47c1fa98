// Starting a program of the suite on the emulated PC: find and check the machine
// configuration (creating the demo machine on first use), build the PC with its front end,
// install the host-adapter driver on INT 11h, run the program, and give the terminal back on
// every way out.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "boot/linux_options.h"
#include "platform/clock.h"
#include "platform/frontend.h"
#include "platform/machine_config.h"
#include "platform/pc.h"
#include "zambios/unit_config.h"

namespace boot {

struct BootOptions {
  std::string program_name = "PROGRAM.EXE";  // the name the program sees as its own
  std::filesystem::path program_folder;      // host folder of the binary and its resource files
  std::string command_tail;                  // " /HI /M", as in the PSP
  std::filesystem::path config;              // empty: pc::LocateConfig()
  pc::FrontEnd* front_end = nullptr;         // not owned; null: no screen
  std::unique_ptr<pc::Clock> clock;          // null: a real clock
  std::filesystem::path cwd;                 // empty: the process's current directory
  // The units the driver puts on its channels (addresses channel x 64 + target x 8); absent:
  // every unit of the machine file. The other units are left out as if unconfigured, so their
  // images stay unopened and unlocked for another process to use.
  std::optional<std::set<uint8_t>> only_units;
};

// The machine file a program boots with: $ZAM_CONFIG, ./zam.ini or the demo machine's file,
// the demo machine made first when it does not exist yet.
std::filesystem::path MachineFile();

// A machine file read and checked as a whole, as Boot reads it before the machine exists.
// Throws pc::ConfigError naming the file and line.
struct MachineDescription {
  pc::MachineConfig machine;
  zambios::DriverConfig driver;
};
MachineDescription ReadMachineFile(const std::filesystem::path& config);

// Throws pc::ConfigError for a bad configuration (nothing is created or overwritten then).
std::unique_ptr<pc::Pc> Boot(BootOptions options);

// What a program's main() tells RunMain about it.
struct ProgramSpec {
  std::string_view dos_name = "PROGRAM.EXE";  // the name the program sees as its own
  ProgramUsage usage = {};                    // its command line, for --help
  // The files it reads beside itself (resource and help files): they are looked for beside
  // the binary first, then in the folder `make install` puts them in (ProgramFolder).
  std::vector<std::string_view> resource_files = {};
};

// The host folder that is the program's own folder on the PC: the binary's folder when it
// holds one of the program's resource files (or the program has none), else the installed
// resource folder (share/zam beside the binary's bin folder) when that holds one, else the
// binary's folder, so that a missing file is reported where a build puts it.
std::filesystem::path ProgramFolderFor(const std::filesystem::path& binary_folder,
                                       const ProgramSpec& program);
// The same for the running binary (argv0 only where /proc/self/exe cannot be read).
std::filesystem::path ProgramFolder(const std::string& argv0, const ProgramSpec& program);

// A program's main(): answers --help and --version (and a wrong `--` option) at once; else
// boots with the terminal front end, runs body through pc::RunProgram and answers the
// process's exit status (the program's code; pc::kRestartExitStatus after a restart, with a
// line on stderr). Configuration errors and failures print a message on stderr after the
// terminal is restored, and answer 1. Messages begin with the program's name as typed.
int RunMain(int argc, char** argv, const ProgramSpec& program,
            const std::function<void(pc::Pc&)>& body);
// The same for a command line the program has already read (for `--` options of its own).
int RunMain(const CommandLine& line, const ProgramSpec& program,
            const std::function<void(pc::Pc&)>& body);

}  // namespace boot
