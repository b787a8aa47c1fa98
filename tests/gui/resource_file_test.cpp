// Loading the resource file through DOS and the alert that ends the program on its errors.
#include <gtest/gtest.h>

#include "gui/input/input.h"
#include "gui/resource/resource.h"
#include "platform/keys.h"
#include "tests/gui/gui_test_machine.h"

namespace gui_test {
namespace {

using namespace gui;

// Every line ends in CR LF, the last one too, so the result holds exactly n lines; n of 0 gives an
// empty string.
std::string Lines(int n, const std::string& line) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line + "\r\n";
  return out;
}

TEST(ResourceFile, SixHundredLinesLoadAndBlankLinesDoNotCount) {
  Machine m;
  Start(m);
  // Five non-blank lines here plus 595 comment lines make exactly 600, the largest table that
  // loads. The 30 blank lines follow them, so counting those would break the limit. "One" ends in
  // a bare LF and the other lines in CR LF: both endings must split lines.
  m.WriteFile("APP.MNU", "MENU_BEGIN \"m\"\r\n  \"One\"\n\t\"Two\"\r\nFORE=YELLOW\r\nMENU_END\r\n" +
                             Lines(595, "comment") + Lines(30, "   \t"));
  LoadMenuFile(m.gui(), "APP.MNU");
  EXPECT_EQ(m.gui().resources.size(), 600u);
  std::vector<std::string> items;
  std::string keys, mesg;
  int count = 0, rows = 0, cols = 0, fore = kWhite, back = kRed;
  GetMenu(m.gui(), "m", items, keys, count, rows, cols, fore, back, mesg);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(items[1], "Two");
  EXPECT_EQ(fore, kYellow);
  EXPECT_EQ(back, kRed);  // no BACK= line: the caller's value stays
}

TEST(ResourceFile, FailuresShowTheAlertAndEndWithCode2) {
  struct Case {
    std::string file;  // contents of APP.MNU; empty: no file
    std::function<void(Gui&)> call;
    std::string message;
  };
  const Case cases[] = {
      {"", [](Gui& g) { LoadMenuFile(g, "APP.MNU"); }, "APP.MNU Not Found!"},
      {Lines(601, "x"), [](Gui& g) { LoadMenuFile(g, "APP.MNU"); },
       "Exceeded Maximum Menu File Size."},
      {"TEXT_BEGIN \"t\"\r\n\"a\"\r\n",
       [](Gui& g) {
         LoadMenuFile(g, "APP.MNU");
         GetText(g, "t");
       },
       "Could Not Find End of Text \"t\""},
      {"x\r\n",
       [](Gui& g) {
         LoadMenuFile(g, "APP.MNU");
         GetDialog(g, "d");
       },
       "Could Not Find Dialog \"d\""},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    if (!c.file.empty()) m.WriteFile("APP.MNU", c.file);
    std::string alert;
    SetHotKey(
        m.gui(), 2, [&] { alert = m.Screen(); }, "");
    // The keys are queued before the call because it ends the program instead of returning. While
    // the alert waits, F2 copies the screen into alert and Enter then closes it. The picture has
    // to be taken at that moment, since the checks below read the alert's text from it.
    m.front_end().Keys({pc::keys::F(2), pc::keys::kEnter});
    const auto outcome = m.Run([&] { c.call(m.gui()); });
    EXPECT_EQ(outcome.exit_code, 2) << c.message;
    EXPECT_NE(alert.find("FileText Error:"), std::string::npos) << c.message;
    EXPECT_NE(alert.find(c.message), std::string::npos) << c.message;
    EXPECT_NE(alert.find("Program Killed."), std::string::npos) << c.message;
    EXPECT_NE(alert.find("UT-OH"), std::string::npos) << c.message;
  }
}

}  // namespace
}  // namespace gui_test
