/*
 * Carries a program from its main() to its exit status. RunMain parses the command line, finds the
 * program's folder, boots the PC, opens the terminal, connects the two and runs the body. Its
 * release step undoes this on success and on each caught exception, and messages are printed after
 * it, once the terminal is back to normal.
 */
#include <unistd.h>

#include <iostream>

#include "boot/boot.h"
#include "platform/final_screen.h"
#include "platform/headless.h"
#include "platform/process_start.h"
#include "platform/program.h"
#include "platform/term_restore.h"
#include "platform/terminal.h"

namespace boot {
namespace {

std::filesystem::path ExecutableFolder(const std::string& argv0) {
  std::error_code ec;
  // The link names the real binary even when the shell found it through PATH and argv0 holds no
  // folder.
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An empty argv0 becomes ".", whose absolute form ends in "/.", so parent_path gives the current
  // directory.
  if (ec) self = std::filesystem::absolute(argv0.empty() ? "." : argv0, ec);
  return self.parent_path();
}

bool HoldsOneOf(const std::filesystem::path& folder, const std::vector<std::string_view>& files) {
  std::error_code ec;
  for (const std::string_view file : files) {
    // A file that cannot be examined counts as not there; one hit is enough for the folder.
    if (std::filesystem::is_regular_file(folder / file, ec)) return true;
  }
  return false;
}

}  // namespace

std::filesystem::path ProgramFolder(const std::string& argv0, const ProgramSpec& program) {
  return ProgramFolderFor(ExecutableFolder(argv0), program);
}

std::filesystem::path ProgramFolderFor(const std::filesystem::path& binary_folder,
                                       const ProgramSpec& program) {
  // The binary's own folder comes first, so a freshly built program uses the files beside it even
  // when installed ones exist.
  if (program.resource_files.empty() || HoldsOneOf(binary_folder, program.resource_files)) {
    return binary_folder;
  }
  // Where `make install` puts the resource files, relative to where it puts the programs.
  const std::filesystem::path installed = (binary_folder / ZAM_RESOURCES_FROM_BIN).lexically_normal();
  if (HoldsOneOf(installed, program.resource_files)) return installed;
  return binary_folder;
}

int RunMain(int argc, char** argv, const ProgramSpec& program,
            const std::function<void(pc::Pc&)>& body) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv, program.usage);
  // Returns before any machine or terminal is set up, so --help works without either.
  if (parsed.exit_status) return *parsed.exit_status;
  return RunMain(parsed.line, program, body);
}

int RunMain(const CommandLine& line, const ProgramSpec& program,
            const std::function<void(pc::Pc&)>& body) {
  pc::StartProcess();
  const std::string& name = line.program;
  std::unique_ptr<pc::Pc> machine;
  std::unique_ptr<pc::TerminalFrontEnd> terminal;
  // Gives the terminal back and flushes the images on every way out; then shows what the
  // program left on its screen.
  auto release = [&] {
    // Ctrl-C from here on ends the process without a screen: it is shown below.
    pc::KeepScreenOnInterrupt(nullptr);
    // Copied out first, because the video memory goes away with the machine. If the boot or the
    // opening of the terminal failed, there is no screen to show and the text is empty.
    const std::string left_on_screen =
        machine && terminal ? pc::FinalScreen(machine->video_memory()) : "";
    if (machine) machine->Shutdown();
    if (terminal) terminal->Shutdown();
    // Destroyed after both shutdowns, because the machine holds a plain pointer to the terminal.
    machine.reset();
    terminal.reset();
    std::cout << left_on_screen << std::flush;
  };
  try {
    BootOptions options;
    options.program_name = std::string(program.dos_name);
    options.program_folder = ProgramFolder(line.argv0, program);
    options.command_tail = line.DosTail();
    // Boots with no front end, before the terminal is opened, so a configuration error is found
    // while the terminal is untouched. The bell setting below also needs the finished machine.
    machine = Boot(std::move(options));
    pc::TerminalOptions terminal_options;
    terminal_options.bell = machine->config().bell;
    terminal = pc::TerminalFrontEnd::Open(terminal_options);
    machine->set_front_end(terminal.get());
    // The pointer leads into the machine, so release clears it before the machine is destroyed.
    pc::KeepScreenOnInterrupt(&machine->video_memory());
    const pc::ProgramOutcome outcome = pc::RunProgram(*machine, body);
    // Must precede the message below, which would otherwise land on the program's screen.
    release();
    if (outcome.restarted) {
      std::cerr << name << ": the machine was restarted\n";
      return pc::kRestartExitStatus;
    }
    return outcome.exit_code;
  } catch (const pc::ConfigError& e) {
    release();
    std::cerr << name << ": " << e.what() << "\n";
  } catch (const std::exception& e) {
    release();
    std::cerr << name << ": " << e.what() << "\n";
  } catch (...) {
    release();
    std::cerr << name << ": stopped by an unexpected error\n";
  }
  // Reached from the three handlers alone; the normal path has returned above.
  return 1;
}

}  // namespace boot
