#include <unistd.h>

#include <iostream>

#include "boot/boot.h"
#include "platform/headless.h"
#include "platform/process_start.h"
#include "platform/program.h"
#include "platform/terminal.h"

namespace boot {
namespace {

std::filesystem::path ExecutableFolder(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0 ? argv0 : ".", ec);
  return self.parent_path();
}

// What the program left on the PC screen, rows up to the last one that is not blank, with
// trailing blanks cut. On DOS the screen stays as the program left it; the terminal's own screen
// comes back when the program ends, so this text is written there to keep, for example, the
// message of an error end in sight.
std::string FinalScreen(const pc::Pc& machine) {
  std::string text;
  std::string blank_rows;
  for (int row = 0; row < machine.video_memory().rows(); ++row) {
    std::string line = pc::ScreenRow(machine, row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty()) {
      blank_rows += '\n';
      continue;
    }
    text += blank_rows + line + '\n';
    blank_rows.clear();
  }
  return text;
}

}  // namespace

int RunMain(int argc, char** argv, const std::string& program_name,
            const std::function<void(pc::Pc&)>& body) {
  pc::StartProcess();
  std::string tail;
  for (int i = 1; i < argc; ++i) tail += std::string(" ") + argv[i];
  std::unique_ptr<pc::Pc> machine;
  std::unique_ptr<pc::TerminalFrontEnd> terminal;
  // Gives the terminal back and flushes the images on every way out; then shows what the
  // program left on its screen.
  auto release = [&] {
    const std::string left_on_screen = machine && terminal ? FinalScreen(*machine) : "";
    if (machine) machine->Shutdown();
    if (terminal) terminal->Shutdown();
    machine.reset();
    terminal.reset();
    std::cout << left_on_screen << std::flush;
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

}  // namespace boot
