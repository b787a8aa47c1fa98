/*
 * Turns the text of a key script into a flat list of steps, in two passes. Words first cuts the
 * script into quoted and bare words and notes the line of each. ParseKeyScript then makes one key
 * step per byte of a quoted word, joins wait, shot and pause with the word after them, and looks
 * up the rest through KeyByName. The first error ends the parse with a ScriptError that names the
 * line, so a caller gets the complete list or none.
 */
#include "tools/screenshot/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "platform/keys.h"

namespace shots {
namespace {

namespace keys = pc::keys;

// Names of the keys that type no character of their own, in lower case.
const std::map<std::string, uint16_t, std::less<>>& NamedKeys() {
  // Built once, at the first call. KeyByName looks up a name in lower case, so an entry with a
  // capital letter would not be found.
  static const std::map<std::string, uint16_t, std::less<>> kNames = {
      {"enter", keys::kEnter},
      {"esc", keys::kEsc},
      {"tab", keys::kTab},
      {"backspace", keys::kBackspace},
      {"space", keys::ForChar(0x20).value()},
      {"up", keys::kUp},
      {"down", keys::kDown},
      {"left", keys::kLeft},
      {"right", keys::kRight},
      {"home", keys::kHome},
      {"end", keys::kEnd},
      {"pgup", keys::kPgUp},
      {"pgdn", keys::kPgDn},
      {"ins", keys::kIns},
      {"del", keys::kDel},
      {"shift-tab", keys::kShiftTab},
      {"ctrl-up", keys::kCtrlUp},
      {"ctrl-down", keys::kCtrlDown},
      {"ctrl-left", keys::kCtrlLeft},
      {"ctrl-right", keys::kCtrlRight},
      {"ctrl-home", keys::kCtrlHome},
      {"ctrl-end", keys::kCtrlEnd},
      {"ctrl-pgup", keys::kCtrlPgUp},
      {"ctrl-pgdn", keys::kCtrlPgDn},
      {"ctrl-ins", keys::kCtrlIns},
      {"ctrl-del", keys::kCtrlDel},
      {"alt-up", keys::kAltUp},
      {"alt-down", keys::kAltDown},
      {"alt-left", keys::kAltLeft},
      {"alt-right", keys::kAltRight},
      {"alt-home", keys::kAltHome},
      {"alt-end", keys::kAltEnd},
      {"alt-pgup", keys::kAltPgUp},
      {"alt-pgdn", keys::kAltPgDn},
      {"alt-ins", keys::kAltIns},
      {"alt-del", keys::kAltDel},
  };
  return kNames;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is defined only for values of unsigned char and EOF, so a byte above 127 must not
  // arrive as a negative char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<int> Number(std::string_view s, int base = 10) {
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  // The number has to fill the whole text: for "5x" the parse stops before the x and the result is
  // empty. A value too large for an int is refused through ec.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

// F1..F12 with an optional modifier prefix already cut off.
std::optional<uint16_t> FunctionKey(std::string_view name, std::string_view modifier) {
  if (name.size() < 2 || name[0] != 'f') return std::nullopt;
  // The digits are read as a number, so f05 is F5 as well, while f0 and f13 fall outside the
  // range.
  const std::optional<int> n = Number(name.substr(1));
  if (!n || *n < 1 || *n > 12) return std::nullopt;
  if (modifier.empty()) return keys::F(*n);
  if (modifier == "shift-") return keys::ShiftF(*n);
  if (modifier == "ctrl-") return keys::CtrlF(*n);
  // The callers pass an empty modifier or one of three prefixes, so only "alt-" is left here.
  return keys::AltF(*n);
}

// Splits the script into words: a quoted text is one word (kept with its quotes, escapes
// resolved), the rest splits at blanks; comments are dropped.
struct Word {
  std::string text;
  bool quoted = false;
  int line = 0;
};

std::vector<Word> Words(std::string_view script) {
  std::vector<Word> words;
  int line = 1;
  size_t at = 0;
  // Holds line by reference, so a message names the line reached at the time of the error.
  auto error = [&](const std::string& what) {
    return ScriptError("line " + std::to_string(line) + ": " + what);
  };
  while (at < script.size()) {
    const char c = script[at];
    // Tested before the other white space, which would otherwise swallow the line end without
    // counting it.
    if (c == '\n') {
      ++line;
      ++at;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++at;
    } else if (c == '#') {
      while (at < script.size() && script[at] != '\n') ++at;
    } else if (c == '"') {
      Word w{"", true, line};
      ++at;
      // A text must close on the line where it opens, so a forgotten quote is reported there and
      // does not swallow the rest of the script. The index is checked before each read, as the
      // script may end inside a text.
      for (;;) {
        if (at >= script.size() || script[at] == '\n') throw error("a text without its closing \"");
        const char t = script[at++];
        if (t == '"') break;
        if (t == '\\') {
          if (at >= script.size() || (script[at] != '"' && script[at] != '\\')) {
            throw error("in a text, \\ stands only before \" or \\");
          }
          w.text.push_back(script[at++]);
        } else {
          w.text.push_back(t);
        }
      }
      words.push_back(std::move(w));
    } else {
      Word w{"", false, line};
      // A quote or # also ends a bare word: Enter"abc" is two words, and these two characters can
      // be typed only from a quoted text. The first character is already known to be none of the
      // stops, so the word is never empty and the outer loop moves on.
      while (at < script.size() && !std::isspace(static_cast<unsigned char>(script[at])) &&
             script[at] != '"' && script[at] != '#') {
        w.text.push_back(script[at++]);
      }
      words.push_back(std::move(w));
    }
  }
  return words;
}

}  // namespace

std::optional<uint16_t> KeyByName(std::string_view name) {
  // Comes before the change to lower case, so that Y and y stay different keys.
  if (name.size() == 1) return keys::ForChar(static_cast<uint8_t>(name[0]));
  const std::string lower = Lower(name);
  const auto& named = NamedKeys();
  // The table comes before the prefixes: ctrl-left is found here, while the code below would
  // refuse "left" as longer than one character.
  if (const auto it = named.find(lower); it != named.end()) return it->second;
  for (const std::string_view modifier : {"shift-", "ctrl-", "alt-"}) {
    if (!lower.starts_with(modifier)) continue;
    const std::string_view rest = std::string_view(lower).substr(modifier.size());
    if (const auto f = FunctionKey(rest, modifier)) return f;
    // After the function keys only a single character may follow, and only with Ctrl or Alt. Shift
    // with a letter is refused, since the capital itself names that key. Returning at once loses
    // nothing, as a name can start with only one of the prefixes.
    if (rest.size() != 1 || modifier == "shift-") return std::nullopt;
    return modifier == "ctrl-" ? keys::Ctrl(rest[0]) : keys::Alt(rest[0]);
  }
  if (const auto f = FunctionKey(lower, "")) return f;
  // Four digits after 0x reach at most FFFF, which fits the 16 bits of a key word. 0x1C0D has the
  // scan code 1C in its high byte and 0D in its low byte.
  if (lower.starts_with("0x") && lower.size() == 6) {
    if (const auto word = Number(std::string_view(lower).substr(2), 16)) {
      return static_cast<uint16_t>(*word);
    }
  }
  return std::nullopt;
}

std::vector<ScriptStep> ParseKeyScript(std::string_view text) {
  const std::vector<Word> words = Words(text);
  std::vector<ScriptStep> steps;
  auto error = [](const Word& w, const std::string& what) {
    return ScriptError("line " + std::to_string(w.line) + ": " + what);
  };
  // Counts by index because wait, shot and pause also consume the word after them.
  for (size_t i = 0; i < words.size(); ++i) {
    const Word& w = words[i];
    // Quoted words are handled before the commands, so "wait" in quotes types four letters. An
    // empty text adds no step.
    if (w.quoted) {
      for (const char c : w.text) {
        const std::optional<uint16_t> key = keys::ForChar(static_cast<uint8_t>(c));
        if (!key) throw error(w, "no key types the byte " + std::to_string(uint8_t(c)));
        steps.push_back({ScriptStep::Kind::kKey, *key, "", 0, w.line});
      }
      continue;
    }
    const std::string command = Lower(w.text);
    if (command == "wait" || command == "shot" || command == "pause") {
      if (i + 1 >= words.size()) throw error(w, command + " needs what follows it");
      // The argument may stand on a later line; errors and the step still carry the line of the
      // command.
      const Word& arg = words[++i];
      if (command == "wait") {
        if (!arg.quoted || arg.text.empty()) throw error(w, "wait needs a text in quotes");
        steps.push_back({ScriptStep::Kind::kWait, 0, arg.text, 0, w.line});
      } else if (command == "shot") {
        // The name becomes a file name in the output folder, so separators and dots are kept out.
        const bool plain = !arg.quoted && !arg.text.empty() &&
                           std::all_of(arg.text.begin(), arg.text.end(), [](unsigned char c) {
                             return std::isalnum(c) || c == '-' || c == '_';
                           });
        if (!plain) throw error(w, "a shot's name is letters, digits, - and _");
        steps.push_back({ScriptStep::Kind::kShot, 0, arg.text, 0, w.line});
      } else {
        // A number in quotes is a text to type and is refused here.
        const std::optional<int> ms = arg.quoted ? std::nullopt : Number(arg.text);
        if (!ms || *ms < 0) throw error(w, "pause needs milliseconds");
        steps.push_back({ScriptStep::Kind::kPause, 0, "", static_cast<uint32_t>(*ms), w.line});
      }
      continue;
    }
    // KEY or KEY*N.
    std::string_view name = w.text;
    int times = 1;
    // The last star counts, and only behind a name: Down*3 gives Down and 3, **3 types the star
    // three times, and a lone * is the star key itself.
    if (const size_t star = name.rfind('*'); star != std::string_view::npos && star > 0) {
      const std::optional<int> n = Number(name.substr(star + 1));
      if (!n || *n < 1 || *n > 1000) throw error(w, "a key is repeated 1 to 1000 times");
      times = *n;
      name = name.substr(0, star);
    }
    const std::optional<uint16_t> key = KeyByName(name);
    if (!key) throw error(w, "no key is named \"" + std::string(name) + "\"");
    // A repeated key becomes separate steps, so whoever plays the list needs no notion of
    // repetition.
    for (int n = 0; n < times; ++n) steps.push_back({ScriptStep::Kind::kKey, *key, "", 0, w.line});
  }
  return steps;
}

// Describes what ParseKeyScript and KeyByName accept, so a change to either belongs here too. The
// extern declaration in the header gives this constant its external linkage, without which
// main.cpp could not link to it.
const char* const kKeyScriptHelp =
    R"(Key script: steps separated by blanks or line ends; # starts a comment.
  "text"        types the text (\" and \\ stand for " and \ inside)
  Enter Esc Tab Shift-Tab Backspace Space Up Down Left Right Home End PgUp PgDn
  Ins Del F1..F12   keys by name, in any letter case
  Ctrl-X Alt-X      a letter (or for Alt a digit) with Ctrl or Alt; Ctrl-Left,
                    Alt-PgDn, ... the cursor keys; Shift-F5, Ctrl-F5, Alt-F5 too
  y  1  /           a single character is the key that types it
  0x1C0D            a key word in hexadecimal (scan code in the high byte)
  KEY*N             the key N times (Down*3)
  wait "text"       holds the script until the screen shows the text (at most
                    600 s of machine time; the program runs on meanwhile)
  pause MS          lets MS milliseconds of machine time pass before the next step
  shot NAME         takes the screen when the program next asks for input, once it
                    has taken every key before
The machine's clock is virtual: it starts at 1994-06-15 10:00 and moves only as
the program polls and waits, so the same script gives the same screens.
)";

}  // namespace shots
