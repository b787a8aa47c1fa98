// The program's command line: the library's start options, the offsets debug switch and the screen
// image shown at start.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dwellset {

constexpr char kBaseStartOptions[] = "KHITS=1,NOEXPLODE,MOUSE,MOVEABLE,NOHELP,CLOCK,";

struct CommandLine {
  std::string start_options = kBaseStartOptions;
  uint8_t show_offsets = 0;  // the "/D" switch: a dialog with the positions and the length
  std::string screen_image;  // "/LS name": shown by the library's screen image loader
};

// Pre: arguments are the words of the command tail, as typed.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace dwellset
