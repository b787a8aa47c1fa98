// The shipped resource files against where the program shows them: every dialog parses within
// the design's limits and fits the screen, ESC answers each dialog's harmless button, the menus'
// items are of one length and their windows and status texts fit, every help page the program
// sets exists and the help viewer shows each of its lines whole on a row of its own, and the device
// kind file names the demo drives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "drive/units.h"
#include "gui/dialogs/dialog_string.h"
#include "gui/panel/panel.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "tests/prep/prep_rig.h"
#include "tests/support/scripted_screen.h"
#include "tests/support/snapshot.h"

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
                                                {"listing not written", 0},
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

// One page of the help file: its number, sub-page and text lines as the viewer writes them, one
// a row ("/C:" lines without the prefix; the colour and footer lines draw nothing of their own).
struct HelpFilePage {
  int page = 0;
  int sub = 0;
  std::vector<std::string> lines;
  std::vector<bool> centred;
};

std::vector<HelpFilePage> HelpFilePages(const std::string& file) {
  std::istringstream in(file);
  std::vector<HelpFilePage> pages;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int page = 0, sub = 0;
    if (std::sscanf(line.c_str(), "/P:%d,%d", &page, &sub) == 2) {
      pages.push_back({page, sub, {}, {}});
      inside = true;
    } else if (line == "<EOP>") {
      inside = false;
    } else if (inside && line.rfind("/F:", 0) != 0 && line.rfind("/B:", 0) != 0 &&
               line.rfind("/M:", 0) != 0) {
      const bool centred = line.rfind("/C:", 0) == 0;
      pages.back().lines.push_back(centred ? line.substr(3) : line);
      pages.back().centred.push_back(centred);
    }
  }
  return pages;
}

std::string HelpRowText(std::string text, bool left) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (left) text.erase(0, text.find_first_not_of(' '));
  return text;
}

TEST(Resources, EveryHelpPageTheProgramSetsIsShownWholeOneLineARow) {
  const std::vector<HelpFilePage> pages = HelpFilePages(Resource("ZAMPREP.HLP"));
  std::set<int> numbers;
  for (const HelpFilePage& p : pages) numbers.insert(p.page);
  for (int n : {0,  1,  2,  3,  4,  6,  7,  8,  9,  11, 12, 13, 14,
                15, 16, 17, 18, 19, 22, 25, 26, 27, 28, 29, 30}) {
    EXPECT_TRUE(numbers.count(n)) << "no help page " << n;
  }

  // Each page through the help viewer, as F1 opens it: the window's interior starts with an
  // empty row, then one row per line. A line as wide as the interior would wrap and push the
  // rest down by a row; the line break after a line on the interior's last row would scroll the
  // page up by one.
  Rig rig("[driver]\npresent = no\n");
  zamtest::ScriptedScreen& screen = rig.machine().screen();
  for (const HelpFilePage& p : pages) {
    screen.Mark(std::to_string(p.page) + "," + std::to_string(p.sub));
    screen.Key(kEsc);
  }
  rig.machine().Run([&](pc::Pc& m) {
    SessionRig sr(rig);
    gui::Gui& g = sr.gui();
    g.help_file = m.dos().BesideProgram("ZAMPREP.HLP");
    for (const HelpFilePage& p : pages) {
      g.help_page = p.page;
      g.help_sub_page = p.sub;
      gui::HelpViewer(g);
    }
  });
  constexpr int kFirstRow = 4;  // below the frame and the empty row (0-based screen rows)
  constexpr int kLastRow = 19;  // the interior's last row but one
  constexpr int kInteriorColumn = 2;
  constexpr int kInteriorWidth = 76;
  for (const HelpFilePage& p : pages) {
    const std::string name = std::to_string(p.page) + "," + std::to_string(p.sub);
    const zamtest::Snapshot& shot = screen.Snap(name);
    EXPECT_LE(kFirstRow + static_cast<int>(p.lines.size()) - 1, kLastRow) << "page " << name;
    for (size_t i = 0; i < p.lines.size(); ++i) {
      const int row = kFirstRow + static_cast<int>(i);
      if (row > kLastRow) break;
      EXPECT_EQ(HelpRowText(shot.At(row, kInteriorColumn, kInteriorWidth), p.centred[i]),
                HelpRowText(p.lines[i], p.centred[i]))
          << "page " << name << ", line " << i + 1 << "\n"
          << shot.Text();
    }
  }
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
