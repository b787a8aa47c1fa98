/*
 * Appends options in the order the words are typed, so "/hi /m" adds "HIREZ,MONO," after the base
 * options; a repeated word is appended again, and with no words the defaults of CommandLine stand.
 */
#include "prep/command_line.h"

#include "gui/resource/text_utils.h"

namespace prep {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine out;
  for (const std::string& argument : arguments) {
    const std::string word = gui::UpStr(argument);
    if (word == "/HI") {
      out.start_options += "HIREZ,";
    } else if (word == "/M") {
      out.start_options += "MONO,";
    } else if (word == "/KEEPSCREEN") {
      out.start_options += "KEEPSCREEN";  // no comma: the library's substring rule
      out.keep_screen = false;
    } else if (word == "/DBUG") {
      out.debug_level = 1;
    }
  }
  return out;
}

}  // namespace prep
