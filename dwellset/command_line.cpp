#include "dwellset/command_line.h"

#include "gui/resource/text_utils.h"

namespace dwellset {

namespace {

// "/D:" and the up to three characters after it as a decimal number; only its low byte counts. A
// text that is no number leaves the switch unused.
bool ParseOffsetsNumber(const std::string& digits, uint8_t& value) {
  if (digits.empty()) return false;
  unsigned n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  value = static_cast<uint8_t>(n & 0xFF);
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine out;
  for (size_t i = 0; i < arguments.size(); ++i) {
    // "/LS" counts only as the first word and only in capitals, as typed.
    if (i == 0 && arguments[0] == "/LS") {
      if (arguments.size() > 1) out.screen_image = arguments[1];
      continue;
    }
    const std::string word = gui::UpStr(arguments[i]);
    if (word == "/HI") {
      out.start_options += "HIREZ,";
    } else if (word == "/M") {
      out.start_options += "B/W,";
    } else if (word == "/KEEPSCREEN") {
      out.start_options += "KEEPSCREEN";
    } else if (word == "/D") {
      out.show_offsets = 1;
    } else if (word.rfind("/D:", 0) == 0) {
      ParseOffsetsNumber(word.substr(3, 3), out.show_offsets);
    }
  }
  return out;
}

}  // namespace dwellset
