// One run of a program of the suite for the screenshot tool: a machine (a new demo machine in a
// temporary folder, or a machine file given), a virtual clock at a fixed date, the program's
// body on the script-driven front end, and the screens it took.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/screenshot/key_script.h"
#include "tools/screenshot/screen_capture.h"
#include "tools/screenshot/shot_front_end.h"

namespace shots {

struct ShotRun {
  std::vector<Shot> shots;
  ScreenCapture end_screen;  // as the script ended, or as the program left it
};

// The programs a run can start, by the names their binaries have.
std::vector<std::string> ProgramNames();

// Runs the program ("zamprep", with its switches in tail as " /M") with the script. Its
// resource files are looked for in program_folder. Throws std::runtime_error with the message
// for an unknown program, a machine that cannot start, a wait that is never met, and a program
// that ends before the script's next wait, pause or shot.
ShotRun RunWithScript(const std::string& program, const std::string& tail,
                      const std::vector<ScriptStep>& steps,
                      const std::optional<std::filesystem::path>& config,
                      const std::filesystem::path& program_folder);

// The folder of the running binary, where the programs' resource files lie in a build.
std::filesystem::path ExecutableFolder();

}  // namespace shots
