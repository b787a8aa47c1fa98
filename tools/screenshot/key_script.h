// The screenshot tool's key scripts: keys to type, text to wait for, pauses, and the moments to
// take the screen. The notation is the one `screenshot --help` shows (kKeyScriptHelp).
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace shots {

struct ScriptStep {
  enum class Kind { kKey, kWait, kPause, kShot };
  Kind kind = Kind::kKey;
  uint16_t key = 0;  // kKey: the key word
  std::string text;  // kWait: the text to wait for (UTF-8); kShot: the shot's name
  uint32_t ms = 0;   // kPause
  int line = 0;      // where the step stands in the script, for messages
};

// A script that cannot be read; what() names the line.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Pre: text is the whole script. Throws ScriptError.
std::vector<ScriptStep> ParseKeyScript(std::string_view text);

// The key word of a key name ("Enter", "Ctrl-Left", "Alt-X", "F10", "y"), any letter case;
// nullopt for a name no key has.
std::optional<uint16_t> KeyByName(std::string_view name);

// The notation, for --help.
extern const char* const kKeyScriptHelp;

}  // namespace shots
