// ZAMPREP's command line: the library's start options, the screen switch and the debug level.
#pragma once
#include <string>
#include <vector>

namespace prep {

constexpr char kBaseStartOptions[] = "KHITS=1,NOEXPLODE,MOUSE,MOVEABLE,CLOCK,";

struct CommandLine {
  std::string start_options = kBaseStartOptions;
  bool keep_screen = true;  // false with /KEEPSCREEN: ESC in the about box still opens the menus
  int debug_level = 0;      // 1 with /DBUG
};

// Pre: arguments are the words of the command tail, as typed. /HI, /M, /KEEPSCREEN and /DBUG
// count in any letter case; every other word is ignored.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace prep
