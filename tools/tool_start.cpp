/*
 * Runs a tool's body on an emulated PC shown in the terminal and turns the outcome into an exit
 * status. The terminal is opened first, because the machine is built on a raw pointer to it. The
 * program description is filled from argv and the host environment before the machine's
 * constructor receives it.
 */
#include "tools/tool_start.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/clock.h"
#include "platform/program.h"
#include "platform/terminal.h"

namespace tools {
namespace {

// The host variables that the window library reads at start-up.
std::map<std::string, std::string> DisplayEnvironment() {
  std::map<std::string, std::string> env;
  for (const char* name : {"MONO", "BW", "HIREZ"}) {
    // An unset variable gets no entry; one set to an empty string is kept as empty.
    if (const char* value = std::getenv(name)) env[name] = value;
  }
  return env;
}

}  // namespace

int RunTerminalTool(int argc, char** argv, const std::string& program_name,
                    const std::function<void(pc::Pc&)>& body) {
  std::unique_ptr<pc::TerminalFrontEnd> terminal;
  std::unique_ptr<pc::Pc> machine;
  // Gives the terminal back on every way out, the machine first (it flushes to the screen).
  auto release = [&] {
    // Either pointer can still be null here, since an exception may come before the terminal or
    // the machine exists.
    if (machine) machine->Shutdown();
    if (terminal) terminal->Shutdown();
    machine.reset();
    terminal.reset();
  };
  try {
    pc::MachineConfig config;
    pc::TerminalOptions options;
    options.bell = config.bell;
    terminal = pc::TerminalFrontEnd::Open(options);
    pc::ProgramInfo program;
    program.name = program_name;
    program.folder = std::filesystem::absolute(argc > 0 ? argv[0] : ".").parent_path();
    program.cwd = std::filesystem::current_path();
    // Each argument gets a leading space, the first too: "/K /D:100" becomes " /K /D:100".
    for (int i = 1; i < argc; ++i) program.command_tail += std::string(" ") + argv[i];
    program.environment = DisplayEnvironment();
    machine = std::make_unique<pc::Pc>(config, pc::MakeRealClock(), terminal.get(), program);
    const pc::ProgramOutcome outcome = pc::RunProgram(*machine, body);
    release();
    return outcome.exit_code;
  } catch (const std::exception& error) {
    release();
    const std::string tool =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : program_name;
    std::fprintf(stderr, "%s: %s\n", tool.c_str(), error.what());
    return 1;
  }
}

}  // namespace tools
