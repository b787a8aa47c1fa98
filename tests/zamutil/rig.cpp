/*
 * Sets up the test machine, runs the block utility on it and searches the driver's log. Run hands
 * over the keys that a test has put in machine_keys and driver_keys, so they must be set before
 * it.
 */
#include "tests/zamutil/rig.h"

#include <sstream>

#include "zamutil/zamutil.h"

namespace zamutil::testing {

Rig::Rig() {
  machine_.SetClock(pc::DosDate{}, pc::DosTime{});
  machine_.screen().KeepScreens();
}

size_t Rig::LoggedCalls(const std::string& part) const {
  std::istringstream in(Log());
  size_t n = 0;
  // A line counts once, however often it holds the part.
  for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
  return n;
}

RunResult Rig::Run() {
  machine_.AddKeys("machine", machine_keys);
  // LoggedCalls and Log read driver.log, so each run asks for it.
  machine_.AddKeys("driver", "log = driver.log\n" + driver_keys);
  machine_.Boot("ZAMUTIL.EXE");
  try {
    const pc::ProgramOutcome outcome = machine_.Run([](pc::Pc& m) { zamutil::Run(m); });
    return RunResult{true, outcome.exit_code};
  } catch (const pc::ScriptExhausted&) {
    return RunResult{false, -1};
  }
}

}  // namespace zamutil::testing
