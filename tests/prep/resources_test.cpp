// The shipped resource files against where the program shows them: every dialog parses within
// the design's limits and fits the screen, ESC answers each dialog's harmless button, the menus'
// items are of one length and their windows and status texts fit, every help page the menus
// set exists and fits the help window, and the device kind file names the demo drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drive/units.h"
#include "gui/dialogs/dialog_string.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "tests/prep/prep_rig.h"

namespace preptest {
namespace {

// The longest "$drive": a number word of 7 or 8 letters, " - " and 8 vendor characters.
const std::string kLongestDrive = "Thirteen - ABCDEFGH";
constexpr int kScreenCols = 80;

TEST(Resources, DialogsFitAndEscAnswersTheirHarmlessButton) {
  Rig rig("[driver]\npresent = no\n");
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    gui::Gui& g = sr.gui();
    // Key: the button ESC must answer (0: one button, which any key answers).
    const std::map<std::string, int> dialogs = {{"odd num blocks", 0},
                                                {"restore sav w/ MO", 0},
                                                {"insert media", 2},
                                                {"unlock err", 1},
                                                {"unlock msg", 1},
                                                {"confirm abort", 2},
                                                {"format mode", 0},
                                                {"only saved block size", 0},
                                                {"disk save data error", 0},
                                                {"drive formatted exit", 0},
                                                {"drive comp exit", 0},
                                                {"erase abort", 0},
                                                {"mem alloc error, aborted", 0},
                                                {"use scan?", 1},
                                                {"MaxOptix Tahiti", 2},
                                                {"format select error", 2},
                                                {"dev not accept", 2},
                                                {"format error", 0},
                                                {"format success", 0},
                                                {"save new?", 2},
                                                {"confirm restore", 2},
                                                // The scans, the listing, the defect views.
                                                {"get surface remap permission", 3},
                                                {"errs found, remap?", 1},
                                                {"comp success", 0},
                                                {"exceeding remap list", 0},
                                                {"save to file?", 3},
                                                {"file exists", 2},
                                                {"unable to open file", 0},
                                                {"view defects", 0},
                                                {"individual blocks", 2}};
    for (const auto& [key, esc_button] : dialogs) {
      std::string text = gui::GetDialog(g, key);
      EXPECT_LT(text.size(), gui::kMaxText) << key << ": the dialog string is cut";
      text = gui::ReplaceAll(text, "$sk", "Vendor Unique Sense");
      text = gui::ReplaceAll(text, "$ak",
                             "Recovered Read Data with Target Controllers ECC Correction");
      // The longest values the format and the restores put in.
      for (const auto& [name, value] :
           {std::pair{"$error", "a hardware error"}, std::pair{"$errcode", "65535"},
            std::pair{"$errtext", "End of Medium/Data in Buffer"},
            std::pair{"$resttype", "(default)"}, std::pair{"$bs", "65535"},
            std::pair{"$il", "65535"}, std::pair{"$re", "255"}, std::pair{"$ar", "OFF      "},
            std::pair{"$aw", "OFF      "}}) {
        text = gui::ReplaceAll(text, name, value);
      }
      const gui::DialogParse p = gui::ParseDialogString(text);
      ASSERT_EQ(p.error, gui::DialogParseError::kNone) << key;
      EXPECT_LE(p.dialog.lines.size(), gui::ParsedDialog::kMaxLines) << key;
      size_t longest = 0;
      for (const std::string& line : p.dialog.lines) longest = std::max(longest, line.size());
      EXPECT_LE(12 + longest + 4, static_cast<size_t>(kScreenCols) - 2) << key << " is too wide";
      if (esc_button == 0) {
        EXPECT_EQ(p.dialog.buttons.size(), 1u) << key;
      } else {
        ASSERT_GE(p.dialog.hot_keys.size(), static_cast<size_t>(esc_button)) << key;
        EXPECT_EQ(p.dialog.hot_keys[esc_button - 1], '\x1b') << key;
      }
    }
  });
}

TEST(Resources, MenusAndStatusTextsFitWhereTheyAreShown) {
  Rig rig("[driver]\npresent = no\n");
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    gui::Gui& g = sr.gui();
    struct Menu {
      const char* key;
      int x, items;
    };
    for (const Menu& m : {Menu{"Format Options", 8, 4}, Menu{"Configuration Options", 12, 3},
                          Menu{"Scan Options", 12, 4}}) {
      std::vector<std::string> items;
      std::string keys, message;
      int count = 0, rows = 0, cols = 0, fore = 0, back = 0;
      gui::GetMenu(g, m.key, items, keys, count, rows, cols, fore, back, message);
      ASSERT_EQ(count, m.items) << m.key << ": the program acts on these item numbers";
      for (const std::string& item : items) EXPECT_EQ(item.size(), items[0].size()) << m.key;
      EXPECT_LE(m.x + static_cast<int>(items[0].size()) + 6 + 2, kScreenCols) << m.key;
      EXPECT_NE(message.find("$drive"), std::string::npos) << m.key;
      EXPECT_LE(gui::ReplaceAll(message, "$drive", kLongestDrive).size(), 80u) << m.key;
    }
    for (const char* key : {"scanning message", "select drive message", "no drives"}) {
      EXPECT_LE(gui::GetText(g, key).size(), 78u) << key;
    }
    // The title stays left of the clock.
    EXPECT_LE(gui::ReplaceAll(gui::GetText(g, "program title"), "$vers", " 3.36.2").size(), 48u);
  });
}

TEST(Resources, TheFormatAndSettingsTextsFitTheirPlaces) {
  Rig rig("[driver]\npresent = no\n");
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    gui::Gui& g = sr.gui();
    auto filled = [&](const char* key) {
      std::string text = gui::GetText(g, key);
      for (const auto& [name, value] :
           {std::pair{"$drive", "Thirteen"}, std::pair{"$vendorID", "ABCDEFGH"},
            std::pair{"$prodname", "ABCDEFGHIJKLMNOP"}, std::pair{"$revlevel", "ABCD"},
            std::pair{"$drv", "ABCDEFGH"}, std::pair{"$prod", "ABCDEFGHIJKLMNOP"}}) {
        text = gui::ReplaceAll(text, name, value);
      }
      return text.size();
    };
    struct Limit {
      const char* key;
      size_t width;  // where it stands: a window's interior, a column, a screen line
    };
    const Limit limits[] = {
        {"format warn 1", 49},
        {"format warn 2", 49},
        {"format warn 3", 49},
        {"format warn 4", 39},  // left of the input field in column 41
        {"being formatted", 49},
        {"stand by", 49},
        {"setting", 16},
        {"new", 9},
        {"current", 9},
        {"saved", 9},
        {"default", 9},
        {"changeable", 13},
        {"block size", 15},
        {"interleave", 15},
        {"arre", 15},
        {"awre", 15},
        {"retry", 15},
        {"format", 78},
        {"format configs", 78},
        {"selected drive", 78},
        {"restore message", 78},
        {"new block size", 78},
        {"new interleave", 78},
        {"new retry", 78},
        {"new arre", 78},
        {"new awre", 78},
    };
    for (const Limit& l : limits) EXPECT_LE(filled(l.key), l.width) << l.key;
  });
}

TEST(Resources, EveryHelpPageTheMenusSetExistsAndFitsTheHelpWindow) {
  std::istringstream in(Resource("ZAMPREP.HLP"));
  std::map<std::string, int> pages;  // "/P:n,s" -> its lines
  std::string line, page;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("/P:", 0) == 0) {
      page = line;
      pages[page] = 0;
    } else if (line == "<EOP>") {
      page.clear();
    } else if (!page.empty()) {
      if (line.rfind("/F:", 0) == 0 || line.rfind("/B:", 0) == 0 || line.rfind("/M:", 0) == 0)
        continue;
      ++pages[page];
      EXPECT_LE(line.size(), 76u) << page << ": " << line;
    }
  }
  for (int n : {0, 1, 2, 3, 4, 6, 7, 13, 16, 18, 19, 22, 25, 26, 27, 29, 30}) {
    const std::string key = "/P:" + std::to_string(n) + ",1";
    ASSERT_TRUE(pages.count(key)) << key;
  }
  // The window's interior has 18 rows, one of them the empty line above the page.
  for (const auto& [key, lines] : pages) EXPECT_LE(lines, 17) << key;
}

TEST(Resources, TheDeviceKindFileNamesTheDemoOpticalDrives) {
  const std::string file = Resource("ZAMPREP.MO");
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  EXPECT_EQ(drive::LookupMoKind(bytes, "ZAMSIM  DEMO MO 650 S   "), drive::MoKind::kS);
  EXPECT_EQ(drive::LookupMoKind(bytes, "ZAMSIM  DEMO MO 230 M   "), drive::MoKind::kM);
  EXPECT_EQ(drive::LookupMoKind(bytes, "ZAMSIM  DEMO DISK 64MB  "), drive::MoKind::kNone);
}

}  // namespace
}  // namespace preptest

namespace preptest {
namespace {

TEST(Examples, EveryExampleMachineStartsAndListsItsDrives) {
  int machines = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(ZAM_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".ini") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++machines;
    Rig rig(Example(entry.path().filename().string()));
    rig.keys().Key(kEnter);
    ASSERT_FALSE(rig.Run()) << rig.Screen();
    EXPECT_TRUE(rig.Shows("Choose a drive"));
    EXPECT_TRUE(rig.Shows("\u2502  1 \u2502 ")) << "its first drive is listed";
  }
  EXPECT_GT(machines, 0);
}

}  // namespace
}  // namespace preptest
