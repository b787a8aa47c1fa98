/*
 * Runs one program of the table on an emulated machine under a key script and collects the
 * screens. RunWithScript prepares the boot options from the given machine file or a new demo
 * machine, boots with the script's front end and a virtual clock, and runs the program until it
 * returns or ScriptFinished comes out of it. The last screen is taken before the machine is shut
 * down, and a control the program never reached turns the run into an error.
 */
#include "tools/screenshot/shot_run.h"

#include <stdlib.h>

#include <functional>
#include <stdexcept>

#include "boot/boot.h"
#include "boot/demo_machine.h"
#include "dwellset/dwellset.h"
#include "platform/clock.h"
#include "platform/program.h"
#include "prep/prep.h"
#include "zamutil/zamutil.h"

namespace shots {
namespace {

namespace fs = std::filesystem;

struct ProgramEntry {
  const char* name;
  const char* dos_name;
  void (*run)(pc::Pc&);
};

// The first name is the one a caller asks for; the second is what the booted machine and the error
// messages use.
constexpr ProgramEntry kPrograms[] = {
    {"zamprep", "ZAMPREP.EXE", prep::Run},
    {"zamutil", "ZAMUTIL.EXE", zamutil::Run},
    {"dwellset", "DWELLSET.EXE", dwellset::Run},
};

// A temporary folder, removed with everything in it when the run is over.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "zamshot-XXXXXX").string();
    // mkdtemp writes the real name over the six X's in place, so it needs a writable buffer, and
    // pattern holds the folder's path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary folder in " +
                               fs::temp_directory_path().string());
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code form does not throw for a file that cannot be removed, since an exception
    // must not leave a destructor.
    fs::remove_all(path_, ec);
  }
  // A copy would remove the same folder a second time, while the other object may still be using
  // it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string StepText(const ScriptStep& step) {
  switch (step.kind) {
    case ScriptStep::Kind::kWait:
      return "wait \"" + step.text + "\"";
    case ScriptStep::Kind::kPause:
      return "pause " + std::to_string(step.ms);
    case ScriptStep::Kind::kShot:
      return "shot " + step.text;
    case ScriptStep::Kind::kKey:
      break;
  }
  return "a key";
}

}  // namespace

std::vector<std::string> ProgramNames() {
  std::vector<std::string> names;
  for (const ProgramEntry& p : kPrograms) names.push_back(p.name);
  return names;
}

fs::path ExecutableFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, the current folder stands in for the binary's.
  return ec ? fs::current_path(ec) : self.parent_path();
}

ShotRun RunWithScript(const std::string& program, const std::string& tail,
                      const std::vector<ScriptStep>& steps, const std::optional<fs::path>& config,
                      const fs::path& program_folder) {
  const ProgramEntry* entry = nullptr;
  for (const ProgramEntry& p : kPrograms) {
    if (program == p.name) entry = &p;
  }
  if (entry == nullptr) {
    std::string known;
    for (const std::string& name : ProgramNames()) known += (known.empty() ? "" : ", ") + name;
    throw std::runtime_error("no program is named " + program + " (there are " + known + ")");
  }

  // Without a machine file of the user's, a new demo machine each time, so that the same script
  // always meets the same drives; its folder holds whatever the program writes.
  std::optional<TempFolder> demo;
  boot::BootOptions options;
  options.program_name = entry->dos_name;
  options.program_folder = program_folder;
  options.command_tail = tail;
  if (config) {
    options.config = *config;
  } else {
    // demo is declared ahead of the machine, so it is destroyed after it, and the folder outlives
    // the machine that uses it.
    demo.emplace();
    boot::CreateDemoMachine(demo->path());
    options.config = demo->path() / "zam.ini";
    options.cwd = demo->path() / "drive_c";
  }
  auto clock =
      std::make_unique<pc::VirtualClock>(pc::DosDate{1994, 6, 15, 3}, pc::DosTime{10, 0, 0, 0});
  // The front end takes its reference before the pointer is moved into the options; the move
  // leaves the clock object where it is, but clock itself is null from then on.
  ShotFrontEnd screen(steps, *clock);
  options.front_end = &screen;
  options.clock = std::move(clock);
  std::unique_ptr<pc::Pc> machine = boot::Boot(std::move(options));

  ShotRun run;
  bool script_done = false;
  pc::ProgramOutcome outcome;
  try {
    outcome = pc::RunProgram(*machine, entry->run);
  } catch (const ScriptFinished&) {
    // This is the normal end of a script. outcome keeps its initial value then, and is read only
    // when script_done is false.
    script_done = true;
  } catch (...) {
    machine->Shutdown();
    throw;
  }
  run.shots = screen.shots();
  // Hold sets end_screen_ right before it throws ScriptFinished, so the optional has a value here.
  // A program that returned by itself is read from video memory instead.
  run.end_screen = script_done ? *screen.end_screen() : ScreenCapture::Of(*machine);
  machine->Shutdown();
  // Only waits, pauses and shots count as missed; a program that ends with nothing but keys left
  // over is accepted.
  if (!script_done && screen.pending() != nullptr) {
    const ScriptStep& step = *screen.pending();
    const std::string how = outcome.restarted ? "restarted the machine"
                            : outcome.resident
                                ? "stayed resident"
                                : "ended with exit code " + std::to_string(outcome.exit_code);
    throw std::runtime_error(std::string(entry->dos_name) + " " + how + " before line " +
                             std::to_string(step.line) + " of the key script (" + StepText(step) +
                             "); its screen:\n" + run.end_screen.Text());
  }
  return run;
}

}  // namespace shots
