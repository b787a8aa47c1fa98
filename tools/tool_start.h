// Start-up shared by the small terminal tools (screentest, vxdemo): the default emulated PC
// without the host-adapter driver, on the terminal front end, with the tool's command line and
// the display variables of the host environment, so that switches and MONO, BW and HIREZ reach
// the program as they would under DOS.
#pragma once
#include <functional>
#include <string>

#include "platform/pc.h"

namespace tools {

// Runs body as the program named program_name (for example "VXDEMO.EXE") and answers the exit
// status. The terminal is given back on every way out before an error is printed on stderr
// (then the status is 1).
int RunTerminalTool(int argc, char** argv, const std::string& program_name,
                    const std::function<void(pc::Pc&)>& body);

}  // namespace tools
