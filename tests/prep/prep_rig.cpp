/*
 * Builds the machine that the formatter's tests run on and offers two ways to use it. Rig::Run
 * boots and runs the whole program against the queued keys, while SessionRig boots the same
 * machine but starts only the session, for direct calls into the program's parts. Both need the
 * files that the Rig constructor writes.
 */
#include "tests/prep/prep_rig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gui/resource/text_utils.h"
#include "prep/command_line.h"
#include "prep/prep.h"
#include "prep/program.h"

namespace preptest {
namespace {

// Text with its own [driver] section passes unchanged, so such a test has a log only if it names
// one.
std::string WithLog(const std::string& ini) {
  return ini.find("[driver]") == std::string::npos ? "[driver]\nlog = driver.log\n" + ini : ini;
}

}  // namespace

std::string Resource(const std::string& name) {
  const char* bin = std::getenv("ZAM_BIN");
  // With ZAM_BIN unset the first candidate is the bare name in the working directory. An empty
  // file counts as missing and the search goes on.
  for (const std::filesystem::path& path :
       {std::filesystem::path(bin != nullptr ? bin : "") / name,
        std::filesystem::path(ZAM_SOURCE_DIR) / "resources" / name}) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    if (!s.str().empty()) return s.str();
  }
  ADD_FAILURE() << name << " not found beside the program";
  return {};
}

std::string Example(const std::string& name) {
  std::ifstream in(std::filesystem::path(ZAM_SOURCE_DIR) / "examples" / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  if (text.empty()) ADD_FAILURE() << "examples/" << name << " not found";
  const std::string off = "; log = driver.log";
  const size_t at = text.find(off);
  if (at != std::string::npos) text.replace(at, off.size(), "log = driver.log");
  return text;
}

Rig::Rig(const std::string& ini, bool mo_file) : rig_(WithLog(ini)) {
  rig_.WriteFile("drive_c/ZAMPREP.MNU", Resource("ZAMPREP.MNU"));
  rig_.WriteFile("drive_c/ZAMPREP.HLP", Resource("ZAMPREP.HLP"));
  if (mo_file) rig_.WriteFile("drive_c/ZAMPREP.MO", Resource("ZAMPREP.MO"));
}

// After false, outcome_ still holds the result of an earlier run, so read it only after true.
bool Rig::Run(const std::string& tail) {
  rig_.Boot("ZAMPREP.EXE", tail);
  try {
    outcome_ = rig_.Run([](pc::Pc& m) { prep::Run(m); });
    return true;
  } catch (const pc::ScriptExhausted&) {
    return false;
  }
}

std::vector<std::string> Rig::LogLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream log(rig_.ReadFile("driver.log"));
  std::string line;
  while (std::getline(log, line)) {
    if (line.find(text) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// g_ is declared before s_ in the class because s_ is built on it.
SessionRig::SessionRig(Rig& rig, int current) : g_(rig.machine().Boot("ZAMPREP.EXE")), s_(g_) {
  prep::CommandLine command;
  command.start_options = "KHITS=1,NOEXPLODE,";
  prep::StartUp(s_, command);
  s_.mo_file = "ZAMPREP.MO";
  s_.mo_file_exists = gui::FileExists(rig.pc().dos(), s_.mo_file);
  // A number past the last drive leaves the choice as StartUp made it.
  if (current <= s_.drives.count()) s_.current = current;
}

}  // namespace preptest
