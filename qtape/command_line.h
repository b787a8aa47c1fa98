// The module's command line as DOS hands it over (the tail behind the program name, with its
// leading blank): one decimal digit d, the module serving interrupt 60h + d, then optionally
//   /P      trace every request on the printer (print flag FFh)
//   /P:hh   set the print flag byte to the hexadecimal value hh (FFh on, any other value off)
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qtape {

struct CommandLine {
  uint8_t digit = 0;
  uint8_t print_flag = 0;  // as delivered: trace off
  std::string error;       // empty when the line is good; the module is not installed otherwise
};

// Pre: tail is the command tail, starting with the blank behind the program name (or empty).
CommandLine ParseCommandTail(std::string_view tail);

}  // namespace qtape
