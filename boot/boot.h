// Starting a program of the suite on the emulated PC: find and check the machine
// configuration (creating the demo machine on first use), build the PC with its front end,
// install the host-adapter driver on INT 11h, run the program, and give the terminal back on
// every way out.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/frontend.h"
#include "platform/pc.h"

namespace boot {

struct BootOptions {
  std::string program_name = "PROGRAM.EXE";  // the name the program sees as its own
  std::filesystem::path program_folder;      // host folder of the binary and its resource files
  std::string command_tail;                  // " /HI /M", as in the PSP
  std::filesystem::path config;              // empty: pc::LocateConfig()
  pc::FrontEnd* front_end = nullptr;         // not owned; null: no screen
  std::unique_ptr<pc::Clock> clock;          // null: a real clock
  std::filesystem::path cwd;                 // empty: the process's current directory
};

// Throws pc::ConfigError for a bad configuration (nothing is created or overwritten then).
std::unique_ptr<pc::Pc> Boot(BootOptions options);

// A program's main(): boots with the terminal front end, runs body through pc::RunProgram and
// answers the process's exit status (the program's code; pc::kRestartExitStatus after a
// restart, with a line on stderr). Configuration errors and failures print a message on stderr
// after the terminal is restored, and answer 1.
int RunMain(int argc, char** argv, const std::string& program_name,
            const std::function<void(pc::Pc&)>& body);

}  // namespace boot
