/*
 * Runs a surface scan from the command line, without menus or dialogs. The --scan options are read
 * into a ScanCommandLine and checked before a drive is touched; one unit is then scanned in this
 * process, while several are handed to ScanUnitsInParallel. For a single unit the machine file and
 * the outputs are checked, the machine is booted with that unit alone, and RunBatchScan fills a
 * report while CliObserver shows progress and notes the times. After shutdown, the report and
 * those times give the output files, the summary line on stdout and the exit status.
 */
#include "prep/scan_cli.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <set>
#include <utility>

#include "image/png_file.h"
#include "image/psf_font.h"
#include "platform/host_files.h"
#include "platform/process_start.h"
#include "platform/program.h"
#include "prep/batch_scan.h"
#include "prep/scan_progress_bar.h"
#include "prep/scan_report.h"
#include "prep/stop_signals.h"
#include "prep/surface_map.h"

namespace prep {
namespace {

// The VGA console font of the Debian package console-data; without it the map has no text.
constexpr char kMapFont[] = "/usr/share/consolefonts/default8x16.psf.gz";
// The least time between two progress records on stdout; calls to Progress that come sooner write
// none.
constexpr auto kChildProgressEvery = std::chrono::milliseconds(200);

// ScanOptionWithoutScan walks this table too, so an option added here is at once refused without
// --scan. Its value still has to be read in ReadScanCommandLine.
constexpr std::array<boot::LongOption, 8> kScanOptions = {{
    {"scan", "KIND", "scan without the screen: verify, surface or comp (see zamprep(1))"},
    {"unit", "C.T", "the unit to scan, channel.target; repeated: each in a process of its own"},
    {"partition", "N", "scan partition N only (default: the whole unit)"},
    {"listing", "FILE", "write the scan listing to FILE"},
    {"json", "FILE", "write a JSON report to FILE"},
    {"map", "FILE.png", "draw a surface map of the unit into FILE.png"},
    {"remap", "", "reassign the bad blocks found to the drive's spares (needs --yes)"},
    {"yes", "", "allow what changes the drive: comp and --remap"},
}};

// Compares with ScanKindName, which also names the kind in the summary line, so both use one
// spelling. The match is exact, letter case included.
std::optional<ScanKind> KindNamed(std::string_view name) {
  for (const ScanKind kind : {ScanKind::kVerify, ScanKind::kSurface, ScanKind::kComp}) {
    if (name == ScanKindName(kind)) return kind;
  }
  return std::nullopt;
}

// A decimal number that must fill the whole text and lie in low..high, both included. from_chars
// skips no blanks and takes no plus sign, so "", " 3", "+3" and "3x" are refused, as is a number
// too large for an int; "03" passes as 3.
std::optional<int> SmallNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// "C.T": channel 0-3, target 0-6 (target 7 is the host adapter's own ID and is never probed).
std::optional<drive::UnitAddress> UnitNamed(std::string_view text) {
  // Splits at the first dot: "1.2.3" leaves "2.3" as the target, which SmallNumber refuses.
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto channel = SmallNumber(text.substr(0, dot), 0, 3);
  const auto target = SmallNumber(text.substr(dot + 1), 0, drive::kHighestProbedTarget);
  if (!channel || !target) return std::nullopt;
  return drive::MakeUnitAddress(static_cast<uint8_t>(*channel), static_cast<uint8_t>(*target), 0);
}

// The file an output name reaches: through "./", "..", and links (also a link to a file not
// made yet); empty when the links cannot be followed.
std::filesystem::path RealOutput(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path target = pc::ReplacementTarget(name, ec);
  if (ec) return {};
  // weakly_canonical resolves the part of the path that exists and only tidies the rest, so an
  // output that is not made yet still gets a path that can be compared.
  const std::filesystem::path real =
      std::filesystem::weakly_canonical(std::filesystem::absolute(target), ec);
  return ec ? std::filesystem::path() : real;
}

// Whether two output names reach one file.
bool SameOutput(const std::string& a, const std::string& b) {
  // An empty name is an output not asked for, so two outputs left out do not clash.
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  const std::filesystem::path real_a = RealOutput(a);
  // The test for empty keeps two names whose links cannot be followed from counting as the same
  // file merely because both gave an empty path.
  return !real_a.empty() && real_a == RealOutput(b);
}

// Whether every output asked for can be written: checked before the scan, so that an output in
// a missing folder or a read-only file is said before hours of scanning (or a comp scan that
// destroys the data) rather than after. The program's own folder (its resource files, P: on
// the PC) and its executable are never written, as on the PC's drives.
bool OutputsWritable(const ScanCommandLine& o, const std::filesystem::path& program_folder,
                     std::string* why) {
  std::error_code ec;
  const std::filesystem::path own_folder = std::filesystem::weakly_canonical(program_folder, ec);
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  for (const std::string* name : {&o.listing, &o.json, &o.map}) {
    if (name->empty()) continue;
    const std::filesystem::path real = RealOutput(*name);
    // A name without a real path cannot be compared with the program's folder; it goes on to
    // CheckCanReplace below.
    if (!real.empty() && (real == executable || real.parent_path() == own_folder)) {
      *why = *name + ": is in the program's own folder, which the programs never write";
      return false;
    }
    if (!pc::CheckCanReplace(*name, why)) return false;
  }
  return true;
}

// Only a count of exactly 1 keeps the word as it is: "0 bad blocks", "1 bad block", "2 bad
// blocks".
std::string Plural(int64_t n, const std::string& word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string AreaText(const BatchScanReport& r) {
  return (r.partition == 0 ? std::string("the whole unit")
                           : "partition " + std::to_string(r.partition)) +
         " (blocks " + std::to_string(r.first_block) + "-" + std::to_string(r.last_block) + ")";
}

// What the command line shows of the scan: the bar on a terminal, progress records for a
// parent process, warnings on stderr; and when the runs started and ended.
class CliObserver : public BatchObserver {
 public:
  // The bar and the records are chosen independently: the bar is drawn on stderr when that is a
  // terminal, the records go to stdout when the environment marks this process as a child.
  CliObserver(const std::string& program, drive::UnitAddress address)
      : prefix_(program + ": unit " + UnitName(address) + ": "),
        bar_(::isatty(STDERR_FILENO) == 1),
        child_(std::getenv(kScanChildVariable) != nullptr),
        line_(stderr) {}

  // A scan can have more than one run: the start is kept from the first, so the times span them
  // all. The end gets a value here already, so that it is never before the start, even if RunEnds
  // is not reached.
  void RunStarts(const ScanJob&, uint16_t block_size) override {
    block_size_ = block_size;
    const auto now = std::chrono::system_clock::now();
    if (!started_) times.start = now;
    started_ = true;
    times.end = now;
    restart_rate_ = true;
  }
  void Progress(const ScanJob&, int64_t done, int64_t total) override {
    const auto now = std::chrono::steady_clock::now();
    // The first call of a run gives the rate its base, the blocks already counted as done and the
    // time. A run that begins partway through the area is thus not credited with the blocks before
    // it.
    if (restart_rate_) {
      rate_.Start(done, now);
      restart_rate_ = false;
    }
    // Called after every command of the scan: the line and the terminal's width are worked
    // out only when the line is due to be drawn again.
    if (bar_ && line_.Due(now)) {
      line_.Show(ProgressLine("", rate_.Figures(done, total, block_size_, now), line_.Columns()));
    }
    // The last figure of a run is held back like the others when it comes too soon, so a reader
    // must not wait for a record in which done equals total.
    if (child_ && now - last_record_ >= kChildProgressEvery) {
      last_record_ = now;
      std::printf("progress %lld %lld %u\n", static_cast<long long>(done),
                  static_cast<long long>(total), static_cast<unsigned>(block_size_));
      // stdout is block-buffered when it is a pipe, so without the flush the parent would get the
      // records late and in bunches.
      std::fflush(stdout);
    }
  }
  void RunEnds(const ScanJob&) override { times.end = std::chrono::system_clock::now(); }
  bool StopRequested() override { return StopSignalled(); }
  void Warning(const std::string& text) override { Say(text); }

  void Say(const std::string& text) {
    // The bar is cleared first so that the text does not run into it; a later Progress call draws
    // it again.
    line_.Clear();
    std::fprintf(stderr, "%s%s\n", prefix_.c_str(), text.c_str());
  }
  void Finish() { line_.Clear(); }

  // Read by WriteOutputs for the JSON report and by ScanOneUnit for the speed; ScanOneUnit also
  // sets both times when no run took place.
  ScanTimes times;

 private:
  std::string prefix_;
  bool bar_;
  bool child_;
  TerminalLine line_;
  ProgressRate rate_;
  bool restart_rate_ = true;
  bool started_ = false;
  uint16_t block_size_ = 512;
  std::chrono::steady_clock::time_point last_record_{};
};

// Writes the outputs asked for; false when one could not be written (said on stderr).
bool WriteOutputs(const ScanCommandLine& o, const BatchScanReport& report, CliObserver& observer) {
  // Goes down to false and never back up: a failed output is reported and the others are still
  // tried, so one bad path does not lose the rest of the results.
  bool ok = true;
  std::string why;
  const auto write = [&](const std::string& path, const std::string& bytes) {
    if (path.empty()) return;
    if (!pc::WriteFileAtomically(path, bytes, &why)) {
      observer.Say(why);
      ok = false;
    }
  };
  write(o.listing, report.listing);
  if (!o.json.empty()) write(o.json, ScanReportJson(report, observer.times));
  if (!o.map.empty()) {
    std::string font_problem;
    // A missing font costs the map its text but not its place among the outputs: ok stays true and
    // the drawing gets a null font.
    const std::optional<image::PsfFont> font = image::PsfFont::Load(kMapFont, &font_problem);
    if (!font) {
      observer.Say("no console font (" + font_problem +
                   "): the map has its colours and colour keys, but no text");
    }
    if (!image::WritePng(o.map, DrawSurfaceMap(report, font ? &*font : nullptr), &why)) {
      observer.Say(why);
      ok = false;
    }
  }
  return ok;
}

}  // namespace

std::span<const boot::LongOption> ScanLongOptions() { return kScanOptions; }

// Looks at the raw arguments, before they are parsed. The search ends at "--", after which words
// are no longer options, and the name must be whole: "--scan" and "--scan=comp" match, "--scanner"
// does not.
bool AsksForScan(int argc, const char* const* argv) {
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--scan" || arg.starts_with("--scan=")) return true;
  }
  return false;
}

// Names the first such option in table order, not in the order typed. With --scan present there is
// nothing to complain about.
std::optional<std::string> ScanOptionWithoutScan(const boot::CommandLine& line) {
  if (line.Has("scan")) return std::nullopt;
  for (const boot::LongOption& option : kScanOptions) {
    if (line.Has(option.name)) return "--" + std::string(option.name) + " belongs to --scan";
  }
  return std::nullopt;
}

// Checks in a fixed order and stops at the first problem, which goes into *error with an empty
// result; on success *error is left alone. A result therefore has a known kind, at least one unit,
// no unit twice, and --yes wherever the drive would be changed.
std::optional<ScanCommandLine> ReadScanCommandLine(const boot::CommandLine& line,
                                                   std::string* error) {
  ScanCommandLine o;
  const auto refuse = [&](const std::string& problem) -> std::optional<ScanCommandLine> {
    *error = problem;
    return std::nullopt;
  };
  if (!line.arguments.empty()) {
    return refuse("--scan takes no DOS switches or other words (" + line.arguments.front() + ")");
  }
  const std::string kind = line.Value("scan").value_or("");
  const auto named = KindNamed(kind);
  if (!named) return refuse("--scan " + kind + ": the scan is verify, surface or comp");
  o.kind = *named;
  for (const std::string& text : line.Values("unit")) {
    const auto address = UnitNamed(text);
    if (!address) {
      return refuse("--unit " + text +
                    ": a unit is CHANNEL.TARGET, channel 0-3 and target 0-6 (7 is the host "
                    "adapter's own)");
    }
    // Compares the parsed addresses, not the texts, so "0.3" and "0.03" are caught as one unit.
    if (std::find(o.units.begin(), o.units.end(), *address) != o.units.end()) {
      return refuse("--unit " + text + " is given twice");
    }
    o.units.push_back(*address);
  }
  if (o.units.empty()) return refuse("--scan needs --unit C.T (the unit to scan)");
  if (const auto partition = line.Value("partition")) {
    const auto n = SmallNumber(*partition, 1, 31);
    if (!n) return refuse("--partition " + *partition + ": a partition number, 1 to 31");
    o.partition = *n;
  }
  // The pairs hold pointers into o, so the loop fills its fields directly. An option left out
  // gives an empty name, which later means "not asked for"; one that is present but empty is
  // refused, since it would otherwise be dropped without a word.
  for (const auto& [option, file] :
       {std::pair{"listing", &o.listing}, std::pair{"json", &o.json}, std::pair{"map", &o.map}}) {
    *file = line.Value(option).value_or("");
    if (line.Has(option) && file->empty()) {
      return refuse("--" + std::string(option) + " needs a file name");
    }
  }
  if (SameOutput(o.listing, o.json) || SameOutput(o.listing, o.map) || SameOutput(o.json, o.map)) {
    return refuse("two outputs are given the same file");
  }
  o.remap = line.Has("remap");
  o.yes = line.Has("yes");
  // --yes is a single permission for both checks here: a comp scan with --remap needs it once.
  // Without either of them it is accepted and changes nothing.
  if (o.kind == ScanKind::kComp && !o.yes) {
    return refuse(
        "a comp scan writes zeros over every block of its area, destroying the data there: "
        "add --yes to run it");
  }
  if (o.remap && !o.yes) {
    return refuse(
        "--remap makes the drive replace its bad blocks by spare blocks for good: add --yes to "
        "allow it");
  }
  return o;
}

// Puts the unit's name between stem and extension and keeps the folder: for a unit named U,
// "out/map.png" becomes "out/map-U.png". Only the last extension counts as one, so "a.tar.gz"
// becomes "a.tar-U.gz".
std::string NameForUnit(const std::string& name, drive::UnitAddress address) {
  const std::filesystem::path path(name);
  std::filesystem::path unit = path.stem();
  unit += "-" + UnitName(address);
  unit += path.extension();
  return (path.parent_path() / unit).string();
}

// Scans one unit in this process and answers the exit status. The cheap checks come before the
// boot, so a wrong unit or an unwritable output ends the command before anything is scanned. Both
// ways out print one closing line for the unit on stdout: the summary, or the error from fail.
int ScanOneUnit(const ScanCommandLine& o, drive::UnitAddress address, const boot::CommandLine& line,
                const boot::ProgramSpec& program) {
  CliObserver observer(line.program, address);
  const std::string unit = UnitName(address);
  // The reason goes to stderr for the user and to stdout in the place of the summary, so that
  // stdout has a result line for a failed unit as well.
  const auto fail = [&](const std::string& why) {
    observer.Say(why);
    std::printf("%s: error: %s\n", unit.c_str(), why.c_str());
    std::fflush(stdout);
    return kScanFailed;
  };

  std::filesystem::path config;
  try {
    config = boot::MachineFile();
    const boot::MachineDescription machine_file = boot::ReadMachineFile(config);
    const auto& units = machine_file.driver.units;
    if (std::none_of(units.begin(), units.end(),
                     [&](const zambios::UnitConfig& u) { return u.address() == address; })) {
      return fail("the machine file " + config.string() + " has no [unit " + unit + "]");
    }
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  const std::filesystem::path program_folder = boot::ProgramFolder(line.argv0, program);
  if (std::string why; !OutputsWritable(o, program_folder, &why)) {
    return fail(why + "; nothing was scanned");
  }

  // Set up before the boot and the scan, since StopRequested answers from the signal state. The
  // role depends on the same environment variable that turns on the observer's progress records.
  CatchStopSignals(std::getenv(kScanChildVariable) != nullptr ? StopRole::kChild
                                                              : StopRole::kAlone);
  BatchScanRequest request;
  request.kind = o.kind;
  request.address = address;
  request.partition = o.partition;
  request.remap = o.remap;
  request.listing = !o.listing.empty();

  boot::BootOptions boot_options;
  boot_options.program_name = std::string(program.dos_name);
  boot_options.program_folder = program_folder;
  boot_options.config = config;
  boot_options.only_units = std::set<uint8_t>{address};
  // Declared outside the try block so that the machine can still be shut down when the scan
  // throws; it stays null when the boot itself threw. In both cases the error is reported below
  // and no output is written.
  std::unique_ptr<pc::Pc> machine;
  BatchScanReport report;
  std::string error;
  try {
    machine = boot::Boot(std::move(boot_options));
    pc::RunProgram(*machine, [&](pc::Pc& m) { report = RunBatchScan(m, request, observer); });
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (machine) machine->Shutdown();
  observer.Finish();
  if (!error.empty()) return fail(error);
  // Without a run RunStarts was not called and the times were not set. Making both the present
  // moment gives the JSON report a real time and a duration of 0.
  if (report.runs.empty()) {
    observer.times.start = observer.times.end = std::chrono::system_clock::now();
  }

  // Also reached when the scan was stopped or the unit was lost, so the outputs then hold the part
  // that was scanned.
  const bool written = WriteOutputs(o, report, observer);
  // Sets of block numbers, so a block entered by two runs counts once in the summary.
  const DistinctBlocks distinct = DistinctBadBlocks(report);
  const std::set<int64_t>& bad = distinct.bad;
  const std::set<int64_t>& reassigned = distinct.reassigned;
  const double seconds =
      std::chrono::duration<double>(observer.times.end - observer.times.start).count();
  std::string found =
      bad.empty() ? "no bad blocks" : Plural(static_cast<int64_t>(bad.size()), "bad block");
  // Said only when reassignment was asked for and there was something to reassign: "3 bad blocks,
  // 2 reassigned", or "3 bad blocks, none reassigned".
  if (o.remap && !bad.empty()) {
    found += ", " + (reassigned.empty() ? std::string("none") : std::to_string(reassigned.size())) +
             " reassigned";
  }
  std::string summary =
      unit + ": " + std::string(ScanKindName(o.kind)) + " scan of " + AreaText(report) + ": ";
  // The status to return if the scan went to its end; the three cases below replace it with
  // kScanFailed, even when bad blocks were found. The missing buffer and the lost unit are tested
  // before completed, so that a scan they cut short is not put down to a signal.
  int status = bad.empty() ? kScanClean : kScanFoundBadBlocks;
  if (report.no_buffer) {
    observer.Say("the machine's heap has no room for a scan buffer of 16 KB: nothing was scanned");
    summary += "error: no memory for the scan buffer";
    status = kScanFailed;
  } else if (!report.unit_lost.empty()) {
    observer.Say("the unit stopped answering: " + report.unit_lost +
                 "; the outputs cover the blocks scanned so far, and nothing was reassigned "
                 "after it");
    summary += "error: the unit stopped answering (" + report.unit_lost + ") with " + found;
    status = kScanFailed;
  } else if (!report.completed) {
    observer.Say("stopped by signal " + std::to_string(StopSignal()) +
                 " before the end of the area; the outputs cover the blocks scanned so far");
    summary += "stopped with " + found;
    status = kScanFailed;
  } else {
    summary += found;
  }
  char speed[96];
  const double mb_per_s = ScanMegabytesPerSecond(report, seconds);
  // Short scans show hundredths of a second, as in "in 4.25 s"; from 60 seconds on Duration words
  // the time.
  if (seconds < 60) {
    std::snprintf(speed, sizeof(speed), "; %.1f MB/s in %.2f s", mb_per_s, seconds);
  } else {
    std::snprintf(speed, sizeof(speed), "; %.1f MB/s in %s", mb_per_s, Duration(seconds).c_str());
  }
  summary += speed;
  std::printf("%s\n", summary.c_str());
  std::fflush(stdout);
  // Comes last so that an output that could not be written overrides even a clean scan. The
  // summary still tells what the scan found; the reason for the failure is already on stderr.
  if (!written) status = kScanFailed;
  return status;
}

int RunScanCommand(const boot::CommandLine& line, const boot::ProgramSpec& program) {
  pc::StartProcess();
  std::string problem;
  const std::optional<ScanCommandLine> options = ReadScanCommandLine(line, &problem);
  if (!options) {
    std::fprintf(stderr, "%s: %s; see %s --help\n", line.program.c_str(), problem.c_str(),
                 line.program.c_str());
    return kScanFailed;
  }
  // ReadScanCommandLine refuses an empty unit list, so units[0] exists here and the call at the
  // end gets at least two units.
  if (options->units.size() == 1) return ScanOneUnit(*options, options->units[0], line, program);
  std::filesystem::path machine_file;
  try {
    // The file is read here only to find out whether it can be: a problem is said once, before the
    // units are started. What was read is dropped and the path alone is passed on.
    machine_file = boot::MachineFile();
    (void)boot::ReadMachineFile(machine_file);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", line.program.c_str(), e.what());
    return kScanFailed;
  }
  return ScanUnitsInParallel(*options, line, machine_file);
}

}  // namespace prep
