// The screenshot tool's runs of the real programs on new demo machines, and `make screenshots`'
// script runner: every picture it makes reads back as a PNG of the whole screen, and the copies
// in docs/images are what the programs draw now.
#include "tools/screenshot/shot_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "image/png_file.h"

namespace {

namespace fs = std::filesystem;

// ZAM_BIN names the folder of the programs; without it they are looked for in the current folder.
fs::path BinFolder() {
  const char* bin = std::getenv("ZAM_BIN");
  return bin ? fs::path(bin) : fs::path(".");
}

// A mistake in the script throws from ParseKeyScript before the program is started.
shots::ShotRun RunScript(const std::string& program, const std::string& script) {
  return shots::RunWithScript(program, "", shots::ParseKeyScript(script), std::nullopt,
                              BinFolder());
}

// The shot is taken before PgUp, the end screen after it, so one run shows block 0 and then block
// 1.
TEST(ShotRun, TakesTheProgramsScreensOnANewDemoMachine) {
  const shots::ShotRun run = RunScript("zamutil", "3 shot viewer PgUp");
  ASSERT_EQ(run.shots.size(), 1u);
  EXPECT_NE(run.shots[0].screen.Text().find("Current Block: 0"), std::string::npos)
      << run.shots[0].screen.Text();
  EXPECT_NE(run.end_screen.Text().find("Current Block: 1"), std::string::npos)
      << run.end_screen.Text();
  // The demo machine's partition table is on block 0 of the first disk.
  EXPECT_NE(run.shots[0].screen.Text().find("0000: 03 00 04 00"), std::string::npos);
}

TEST(ShotRun, SaysWhatWentWrong) {
  const struct {
    const char* program;
    const char* script;
    const char* error;
  } cases[] = {
      {"zamformat", "", "no program is named zamformat (there are zamprep, zamutil, dwellset)"},
      {"zamutil", "7\nshot late",
       "ZAMUTIL.EXE ended with exit code 0 before line 2 of the key script (shot late)"},
  };
  for (const auto& c : cases) {
    try {
      RunScript(c.program, c.script);
      ADD_FAILURE() << "no error for " << c.program << " " << c.script;
    } catch (const std::runtime_error& e) {
      // rfind from position 0 matches only at the start, so the message may go on after the
      // expected part.
      EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
    }
  }
}

// A status of -1 stands for a command whose pipe could not be opened or that did not end by a
// normal exit.
struct Ran {
  int status = -1;
  std::string output;
};

// Runs the screenshot program with the arguments (a shell command line), stdout and stderr
// together.
Ran Screenshot(const std::string& args) {
  // The shell splits args, so a case can quote a script with spaces; 2>&1 comes last and sends the
  // errors into the same pipe.
  const std::string command = (BinFolder() / "screenshot").string() + " " + args + " 2>&1";
  Ran ran;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[4096];
  // fread adds no closing zero, so the count it returns sets how much is appended.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    ran.output.append(buffer, n);
  // pclose gives a wait status, not the exit code, so the code has to be unpacked with
  // WEXITSTATUS.
  const int status = ::pclose(pipe);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

TEST(ScreenshotTool, WritesTheEndOfTheScriptAndRefusesWhatItCannotDo) {
  // The process number keeps test processes that run side by side out of each other's folder.
  const fs::path out = fs::temp_directory_path() / ("zamshot-cli-" + std::to_string(::getpid()));
  fs::remove_all(out);
  fs::create_directories(out);
  const Ran ok = Screenshot("-k 3 --png " + (out / "end.png").string() + " --text " +
                            (out / "end.txt").string() + " zamutil");
  EXPECT_EQ(ok.status, 0) << ok.output;
  std::string error;
  const std::optional<image::RgbImage> png = image::ReadPng(out / "end.png", &error);
  ASSERT_TRUE(png) << error;
  EXPECT_EQ(png->width(), 640);
  std::ifstream txt(out / "end.txt");
  const std::string text((std::istreambuf_iterator<char>(txt)), {});
  EXPECT_NE(text.find("Current Block: 0"), std::string::npos) << text;

  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"", "screenshot: which program? (see --help)\n"},
      {"--bogus zamutil", "screenshot: unknown option --bogus (see --help)\n"},
      {"zamutil",
       "screenshot: nothing to write: give --png or --text, or shots in the key script\n"},
      {"-k 'shot a Enter shot a' zamutil",
       "screenshot: key script, line 1: a second shot named a\n"},
      {"-k Foo --text x zamutil", "screenshot: key script, line 1: no key is named \"Foo\"\n"},
      {"-k 'shot a' --font /no/font zamutil",
       "screenshot: /no/font: does not exist (the font comes with the Debian package "
       "console-data)\n"},
      {"-s /no/script zamutil", "screenshot: /no/script: does not exist\n"},
  };
  // Messages are compared whole, so the tool may print nothing besides them on either stream.
  for (const auto& c : cases) {
    const Ran ran = Screenshot("-o " + out.string() + " " + c.args);
    EXPECT_EQ(ran.status, 1) << c.args;
    EXPECT_EQ(ran.output, c.message) << c.args;
  }
  // Two of the refused scripts have a shot named a; neither may leave a picture behind.
  EXPECT_FALSE(fs::exists(out / "a.png"));
  fs::remove_all(out);
}

// Two PNG files with the same pixels (their bytes may differ with the library's version).
bool SamePicture(const fs::path& a, const fs::path& b) {
  // ReadPng needs a place for its error, but it is not passed on: an unreadable file just counts
  // as different.
  std::string why;
  const std::optional<image::RgbImage> one = image::ReadPng(a, &why);
  const std::optional<image::RgbImage> two = image::ReadPng(b, &why);
  // Sizes are compared first, since std::equal reads as many bytes from two as one has: 640 by 400
  // pixels at 3 bytes make 768000.
  return one && two && one->width() == two->width() && one->height() == two->height() &&
         std::equal(one->data(), one->data() + size_t{3} * one->width() * one->height(),
                    two->data());
}

TEST(MakeScreenshots, EveryScriptGivesWholeScreensAsPngAndTheReadmesCopies) {
  const fs::path out = fs::temp_directory_path() / ("zamshots-" + std::to_string(::getpid()));
  fs::remove_all(out);
  const std::string command = std::string(ZAM_SOURCE_DIR) + "/tools/make-screenshots.sh " +
                              BinFolder().string() + " " + out.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  int pictures = 0;
  for (const auto& script : fs::directory_iterator(fs::path(ZAM_SOURCE_DIR) / "tools/shots")) {
    std::ifstream in(script.path());
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // A script whose "# needs: FILE" names a source file not there yet makes no pictures.
    bool passed_over = false;
    // The leading line break in the search means the needs line counts only from the script's
    // second line on.
    const size_t needs = text.find("\n# needs: ");
    if (needs != std::string::npos) {
      // The marker is 10 characters long with its line break. If no line break follows, the name
      // runs to the end of the text.
      const size_t from = needs + 10;
      const fs::path needed = text.substr(from, text.find('\n', from) - from);
      passed_over = !fs::exists(fs::path(ZAM_SOURCE_DIR) / needed);
    }
    for (const shots::ScriptStep& step : shots::ParseKeyScript(text)) {
      if (step.kind != shots::ScriptStep::Kind::kShot) continue;
      const fs::path picture = out / (step.text + ".png");
      if (passed_over) {
        EXPECT_FALSE(fs::exists(picture)) << picture;
        continue;
      }
      std::string error;
      const std::optional<image::RgbImage> png = image::ReadPng(picture, &error);
      ASSERT_TRUE(png) << error;
      EXPECT_EQ(png->width(), 640) << step.text;
      EXPECT_EQ(png->height(), 400) << step.text;
      std::ifstream txt(out / (step.text + ".txt"));
      const std::string screen((std::istreambuf_iterator<char>(txt)), {});
      // A screen has 25 rows and each ends in a line break; a text file that is absent gives 0 and
      // fails too.
      EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25) << step.text;
      // The README's copies are the screens as the programs draw them now.
      const fs::path kept = fs::path(ZAM_SOURCE_DIR) / "docs/images" / step.text;
      // A copy missing from docs/images reads as an empty text and so fails the comparison.
      std::ifstream kept_txt(kept.string() + ".txt");
      const std::string kept_screen((std::istreambuf_iterator<char>(kept_txt)), {});
      EXPECT_EQ(kept_screen, screen) << kept << ".txt is not the screen now: make screenshots";
      EXPECT_TRUE(SamePicture(picture, kept.string() + ".png"))
          << kept << ".png is not the screen now: make screenshots";
      ++pictures;
    }
  }
  // Without a lower bound the loop's checks would pass with no script found or with every one
  // passed over.
  EXPECT_GE(pictures, 5);
  // Checked by its own name, so it has to exist whatever shots the scripts name.
  EXPECT_TRUE(
      SamePicture(out / "scan-map.png", fs::path(ZAM_SOURCE_DIR) / "docs/images/scan-map.png"))
      << "docs/images/scan-map.png is not the map now: make screenshots";
  fs::remove_all(out);
}

}  // namespace
