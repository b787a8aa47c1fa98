/*
 * Checks the key script parser from three sides: the key codes behind names, the steps a script
 * turns into, and the text of its errors. KeyByName answers one name with a code or nothing, while
 * ParseKeyScript takes a whole script and either returns its steps or throws ScriptError. Tables
 * hold the cases, so a new case is a new row.
 */
#include "tools/screenshot/key_script.h"

#include <gtest/gtest.h>

#include "platform/keys.h"

namespace {

using shots::KeyByName;
using shots::ParseKeyScript;
using shots::ScriptStep;
namespace keys = pc::keys;

// Names match in either case, as ESC, shift-tab and f12 show. A code in hex needs exactly four
// digits: 0x1c0d is Enter, while 0x12 and 0x12345 name no key.
TEST(KeyScript, KeyNames) {
  const struct {
    const char* name;
    std::optional<uint16_t> key;
  } cases[] = {
      {"Enter", keys::kEnter},
      {"ESC", keys::kEsc},
      {"shift-tab", keys::kShiftTab},
      {"PgUp", keys::kPgUp},
      {"Space", 0x3920},
      {"Ctrl-Left", keys::kCtrlLeft},
      {"Alt-PgDn", keys::kAltPgDn},
      {"F1", keys::F(1)},
      {"f12", keys::F(12)},
      {"Shift-F5", keys::ShiftF(5)},
      {"Ctrl-F10", keys::CtrlF(10)},
      {"Alt-F2", keys::AltF(2)},
      {"Ctrl-Y", 0x1519},
      {"Alt-x", 0x2D00},
      {"Alt-3", keys::Alt('3')},
      {"y", keys::ForChar('y')},
      {"1", keys::ForChar('1')},
      {"/", keys::ForChar('/')},
      {"0x1c0d", keys::kEnter},
      {"0x4800", keys::kUp},
      {"F13", std::nullopt},
      {"F0", std::nullopt},
      {"Shift-a", std::nullopt},
      {"Ctrl-", std::nullopt},
      {"Enterr", std::nullopt},
      {"0x12", std::nullopt},
      {"0x12345", std::nullopt},
      {"0xZZZZ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyByName(c.name), c.key) << c.name;
}

TEST(KeyScript, Steps) {
  const std::vector<ScriptStep> steps = ParseKeyScript(
      "# the first line is a comment\n"
      "Enter \"a\\\"b\\\\\"  Down*3 # a comment after steps\n"
      "wait \"Drives\" pause 250\n"
      "shot zamprep-drives_1\n");
  using K = ScriptStep::Kind;
  const std::vector<std::tuple<K, uint16_t, std::string, uint32_t, int>> expected = {
      {K::kKey, keys::kEnter, "", 0, 2},
      {K::kKey, *keys::ForChar('a'), "", 0, 2},
      {K::kKey, *keys::ForChar('"'), "", 0, 2},
      {K::kKey, *keys::ForChar('b'), "", 0, 2},
      {K::kKey, *keys::ForChar('\\'), "", 0, 2},
      {K::kKey, keys::kDown, "", 0, 2},
      {K::kKey, keys::kDown, "", 0, 2},
      {K::kKey, keys::kDown, "", 0, 2},
      {K::kWait, 0, "Drives", 0, 3},
      {K::kPause, 0, "", 250, 3},
      {K::kShot, 0, "zamprep-drives_1", 0, 4},
  };
  // The loop indexes expected by the size of steps, so a longer list must stop the test here.
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    const auto& [kind, key, text, ms, line] = expected[i];
    EXPECT_EQ(steps[i].kind, kind) << i;
    EXPECT_EQ(steps[i].key, key) << i;
    EXPECT_EQ(steps[i].text, text) << i;
    EXPECT_EQ(steps[i].ms, ms) << i;
    EXPECT_EQ(steps[i].line, line) << i;
  }
  EXPECT_TRUE(ParseKeyScript("  \n# nothing\n").empty());
}

TEST(KeyScript, ErrorsNameTheLine) {
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"Enter\nFoo", "line 2: no key is named \"Foo\""},
      {"Down*0", "line 1: a key is repeated 1 to 1000 times"},
      {"Down*x", "line 1: a key is repeated 1 to 1000 times"},
      {"\n\"open", "line 2: a text without its closing \""},
      {"\"a\nb\"", "line 1: a text without its closing \""},
      {"\"\\n\"", "line 1: in a text, \\ stands only before \" or \\"},
      {"\"\xC3\xA9\"", "line 1: no key types the byte 195"},
      {"wait Drives", "line 1: wait needs a text in quotes"},
      {"wait \"\"", "line 1: wait needs a text in quotes"},
      {"pause", "line 1: pause needs what follows it"},
      {"pause -5", "line 1: pause needs milliseconds"},
      {"shot \"name\"", "line 1: a shot's name is letters, digits, - and _"},
      {"shot a/b", "line 1: a shot's name is letters, digits, - and _"},
      {"shot ../up", "line 1: a shot's name is letters, digits, - and _"},
  };
  for (const auto& c : cases) {
    try {
      ParseKeyScript(c.script);
      // Reached only when the parser accepted the script; without it such a case would pass
      // unseen.
      ADD_FAILURE() << "no error for " << c.script;
    } catch (const shots::ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.script;
    }
  }
}

}  // namespace
