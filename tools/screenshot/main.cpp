// screenshot: runs a program of the suite on the headless front end with a key script and
// writes its screen as PNG pictures (in a console font, in the VGA's colours) and as UTF-8 text.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "boot/linux_options.h"
#include "image/png_file.h"
#include "image/psf_font.h"
#include "platform/host_files.h"
#include "tools/screenshot/key_script.h"
#include "tools/screenshot/screen_picture.h"
#include "tools/screenshot/shot_run.h"

namespace {

namespace fs = std::filesystem;

// The default font is spliced in between two raw strings, so SHOTS_DEFAULT_FONT has to be a string
// literal.
constexpr const char* kUsage = R"(usage: screenshot [OPTION...] PROGRAM [SWITCH...]
Runs PROGRAM (zamprep, zamutil or dwellset, with its own switches such as /M) on the
headless screen with a key script, and writes the screen as a PNG picture and as text.

  -k, --keys SCRIPT    the key script itself (given again, the parts are joined)
  -s, --script FILE    the key script from a file
  -o, --out DIR        the folder for the script's shots: NAME.png and NAME.txt
                       (made when missing; default the current folder)
      --png FILE       the screen at the end of the script as a PNG picture
      --text FILE      the screen at the end of the script as UTF-8 text
      --font FILE      a PC Screen Font (PSF 1 or 2, gzip-compressed or not); default
                       )" SHOTS_DEFAULT_FONT R"(
      --config FILE    the machine file; default a new demo machine in a temporary
                       folder that is removed afterwards
  -h, --help           this text
      --version        the suite's version

)";

// What the command line asks for. script collects the parts from -k and -s in the order given,
// tail holds the program's own switches, each with a blank before it, and an unset png or text
// means that this file is not written.
struct Options {
  std::string program;
  std::string tail;
  std::string script;
  fs::path out = ".";
  std::optional<fs::path> png;
  std::optional<fs::path> text;
  fs::path font = SHOTS_DEFAULT_FONT;
  std::optional<fs::path> config;
};

// Being noreturn, it can stand where a function would otherwise owe a value, as in the lambda of
// ParseOptions.
[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "screenshot: " << message << "\n";
  std::exit(1);
}

std::string ReadScript(const fs::path& path) {
  // One mebibyte. The same limit goes into the message, so that the two agree.
  constexpr size_t kMaxScriptBytes = size_t{1} << 20;
  const pc::SmallFile file = pc::ReadSmallFile(path, kMaxScriptBytes);
  if (file.outcome != pc::HostRead::kRead) {
    Fail(path.string() + ": " + pc::SmallFileProblem(file, kMaxScriptBytes));
  }
  return file.bytes;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  int i = 1;
  // Moves i onto the value, and the loop then steps past it. The value is taken as it is, even
  // when it starts with a dash.
  auto value = [&](const std::string& option) -> std::string {
    if (i + 1 >= argc) Fail(option + " needs a value");
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage << shots::kKeyScriptHelp;
      std::exit(0);
    } else if (arg == "--version") {
      std::cout << "screenshot (ZAM suite) " << boot::SuiteVersion() << "\n";
      std::exit(0);
    } else if (arg == "-k" || arg == "--keys") {
      o.script += value(arg) + "\n";
    } else if (arg == "-s" || arg == "--script") {
      o.script += ReadScript(value(arg)) + "\n";
    } else if (arg == "-o" || arg == "--out") {
      o.out = value(arg);
    } else if (arg == "--png") {
      o.png = value(arg);
    } else if (arg == "--text") {
      o.text = value(arg);
    } else if (arg == "--font") {
      o.font = value(arg);
    } else if (arg == "--config") {
      o.config = value(arg);
    } else if (arg.starts_with("-")) {
      Fail("unknown option " + arg + " (see --help)");
    } else {
      // The first word without a dash is the program, and everything after it belongs to the
      // program: in "zamutil --png x" the tail is " --png x" and no picture is asked for.
      break;
    }
  }
  if (i >= argc) Fail("which program? (see --help)");
  o.program = argv[i++];
  for (; i < argc; ++i) o.tail += std::string(" ") + argv[i];
  return o;
}

void WriteText(const fs::path& path, const shots::ScreenCapture& screen) {
  std::string error;
  if (!pc::WriteFileAtomically(path, screen.Text(), &error)) Fail(error);
}

void WritePicture(const fs::path& path, const shots::ScreenCapture& screen,
                  const image::PsfFont& font) {
  std::string error;
  if (!image::WritePng(path, shots::RenderScreen(screen, font), &error)) Fail(error);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  std::vector<shots::ScriptStep> steps;
  try {
    steps = shots::ParseKeyScript(options.script);
  } catch (const shots::ScriptError& e) {
    Fail(std::string("key script, ") + e.what());
  }
  // Two shots of one name would write to the same files, the later over the earlier, so a repeated
  // name is refused before the program runs.
  std::set<std::string> names;
  for (const shots::ScriptStep& step : steps) {
    if (step.kind == shots::ScriptStep::Kind::kShot && !names.insert(step.text).second) {
      Fail("key script, line " + std::to_string(step.line) + ": a second shot named " + step.text);
    }
  }
  // Checked before the run, whose result would otherwise be thrown away.
  if (names.empty() && !options.png && !options.text) {
    Fail("nothing to write: give --png or --text, or shots in the key script");
  }

  std::optional<image::PsfFont> font;
  // The font serves only the pictures, so with --text alone a missing font does not matter.
  // Loading it before the run reports a bad font early.
  if (!names.empty() || options.png) {
    std::string error;
    font = image::PsfFont::Load(options.font, &error);
    if (!font) Fail(error + " (the font comes with the Debian package console-data)");
  }

  // Declared outside the try block because the captures are written after it.
  shots::ShotRun run;
  try {
    run = shots::RunWithScript(options.program, options.tail, steps, options.config,
                               shots::ExecutableFolder());
  } catch (const std::exception& e) {
    Fail(e.what());
  }

  // The folder is made only after a successful run and only for shots, so a failed run does not
  // leave an empty one. A folder that exists already is no error.
  if (!names.empty()) {
    std::error_code ec;
    fs::create_directories(options.out, ec);
    if (ec) Fail(options.out.string() + ": " + ec.message());
  }
  // Each shot gives a pair of files: a shot named menu becomes menu.png and menu.txt.
  for (const shots::Shot& shot : run.shots) {
    WritePicture(options.out / (shot.name + ".png"), shot.screen, *font);
    WriteText(options.out / (shot.name + ".txt"), shot.screen);
  }
  // The end screen goes to the paths as given, which are not taken relative to the folder of
  // --out.
  if (options.png) WritePicture(*options.png, run.end_screen, *font);
  if (options.text) WriteText(*options.text, run.end_screen);
  return 0;
}
