/*
 * Runs a program body on a booted machine with a terminal attached, and turns the outcome into an
 * exit status. RunMain joins the arguments into a command tail, boots, opens the terminal with the
 * machine's bell setting and runs the body. Normal ends and exceptions alike pass through one
 * release step before any message is printed.
 */
#include "zambios/boot.h"

#include <unistd.h>

#include <iostream>

#include "platform/program.h"
#include "platform/terminal.h"

namespace zambios {
namespace {

std::filesystem::path ExecutableFolder(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without a readable /proc link, argv[0] is taken relative to the current directory.
  if (ec) self = std::filesystem::absolute(argv0 ? argv0 : ".", ec);
  return self.parent_path();
}

}  // namespace

int RunMain(int argc, char** argv, const std::string& program_name,
            const std::function<void(pc::Pc&)>& body) {
  std::string tail;
  for (int i = 1; i < argc; ++i) tail += std::string(" ") + argv[i];
  std::unique_ptr<pc::Pc> machine;
  std::unique_ptr<pc::TerminalFrontEnd> terminal;
  // Gives the terminal back and flushes the images on every way out.
  auto release = [&] {
    // Either pointer is still null when booting or opening the terminal threw.
    if (machine) machine->Shutdown();
    if (terminal) terminal->Shutdown();
    // The machine holds a bare pointer to the terminal, so it is destroyed first.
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
