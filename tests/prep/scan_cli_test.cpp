// zamprep --scan as a script runs it: the built program on machine files of its own, its exit
// status, stdout and stderr, the files it writes, and the driver's command log; the listing
// compared byte for byte with the full-screen scan's on the same machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "image/png_file.h"
#include "prep/surface_map.h"
#include "tests/prep/scan_fixtures.h"
#include "tests/support/temp_folder.h"

namespace preptest {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The program in the folder `cwd` on the machine file `config`, stdin closed; `before` is a
// shell command run first in the same shell (a `ulimit`); `folder` holds the program (default:
// $ZAM_BIN).
Ran Zamprep(const fs::path& cwd, const fs::path& config, const std::string& args,
            const std::string& before = "", const fs::path& folder = {}) {
  const char* bin = folder.empty() ? std::getenv("ZAM_BIN") : folder.c_str();
  const fs::path err = cwd / ".stderr";
  const std::string command = "cd '" + cwd.string() + "' && " + before + " ZAM_HOME='" +
                              (cwd / ".home").string() + "' ZAM_CONFIG='" + config.string() +
                              "' '" + std::string(bin != nullptr ? bin : ".") + "/zamprep' " +
                              args + " 2>'" + err.string() + "' </dev/null";
  Ran ran;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return ran;
  char chunk[512];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof(chunk), p)) > 0) ran.out.append(chunk, n);
  const int status = ::pclose(p);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.err = ReadAll(err);
  fs::remove(err);
  return ran;
}

// A machine file with its images in a folder of its own, and a folder to run the program in.
class Shelf {
 public:
  explicit Shelf(const std::string& units, bool log = true) {
    WriteAll(config(), (log ? "[driver]\nlog = driver.log\n" : "") + units);
    fs::create_directories(here());
  }
  fs::path config() const { return folder_ / "zam.ini"; }
  fs::path here() const { return folder_ / "here"; }
  fs::path Path(const std::string& name) const { return folder_ / name; }
  void Image(const std::string& name, uint64_t bytes) {
    std::ofstream(Path(name), std::ios::binary).close();
    fs::resize_file(Path(name), bytes);
  }
  Ran Run(const std::string& args, const std::string& before = "", const fs::path& folder = {}) {
    return Zamprep(here(), config(), args, before, folder);
  }
  std::string Log() const { return ReadAll(folder_ / "driver.log"); }

 private:
  std::unique_ptr<zamtest::TempFolder> owner_ = std::make_unique<zamtest::TempFolder>("zamscan");
  fs::path folder_ = owner_->path();
};

// A 1000-block disk with two partitions (blocks 64-127 and 128-639) and the given keys.
constexpr char kPartitionedUnit[] =
    "[unit 0.1]\ntype = disk\nimage = d.img\nblocks = 1000\nvendor = \"ACME\"\n"
    "product = \"SHELF DISK\"\n";
const std::vector<TestPartition> kTwoPartitions = {{4, 8, "DOS  Data      WORK    32 KB"},
                                                   {8, 40, "ZAM  Backup    SAFE    256 KB"}};

Shelf PartitionedShelf(const std::string& keys) {
  Shelf shelf(std::string(kPartitionedUnit) + keys);
  WriteAll(shelf.Path("d.img"), PartitionedImage(1000, kTwoPartitions));
  return shelf;
}

TEST(ScanCommandLine, ExitStatusTellsWhatWasFound) {
  struct Case {
    const char* what;
    std::string keys;
    std::string args;
    int status;
    const char* says;         // on stdout (the summary) or stderr
    bool image_held = false;  // another program holds the image's lock
  };
  const Case cases[] = {
      {"clean", "", "--scan verify --unit 0.1", 0, "0.1: verify scan of the whole unit"},
      {"bad blocks", "bad = 300\n", "--scan surface --unit 0.1", 1, "1 bad block"},
      {"no such unit", "", "--scan verify --unit 0.5", 2, "has no [unit 0.5]"},
      {"no such partition", "", "--scan verify --unit 0.1 --partition 3", 2,
       "the unit has 2 partitions, no partition 3"},
      {"image in use", "", "--scan verify --unit 0.1", 2, "its image is in use", true},
  };
  for (const Case& c : cases) {
    Shelf shelf = PartitionedShelf(c.keys);
    // Another program holds the image: the unit is not ready.
    const int held = c.image_held ? ::open(shelf.Path("d.img").c_str(), O_RDWR | O_CLOEXEC) : -1;
    if (held >= 0) {
      ASSERT_EQ(::flock(held, LOCK_EX), 0);
    }
    const Ran ran = shelf.Run(c.args);
    if (held >= 0) ::close(held);
    EXPECT_EQ(ran.status, c.status) << c.what << "\n" << ran.out << ran.err;
    EXPECT_NE((ran.out + ran.err).find(c.says), std::string::npos) << c.what << "\n"
                                                                   << ran.out << ran.err;
    EXPECT_EQ(std::count(ran.out.begin(), ran.out.end(), '\n'), 1) << "one summary line";
  }
}

TEST(ScanCommandLine, BadOptionValuesAreRefusedBeforeTheMachineStarts) {
  Shelf shelf = PartitionedShelf("");
  const std::pair<const char*, const char*> cases[] = {
      {"--scan fast --unit 0.1", "--scan fast"},
      {"--scan verify", "needs --unit"},
      {"--scan verify --unit 0.7", "--unit 0.7"},
      {"--scan verify --unit 4.0", "--unit 4.0"},
      {"--scan verify --unit one", "--unit one"},
      {"--scan verify --unit 0.1 --unit 0.1", "given twice"},
      {"--scan verify --unit 0.1 --partition 0", "--partition 0"},
      {"--scan verify --unit 0.1 --partition x", "--partition x"},
      {"--scan verify --unit 0.1 --json a --map a", "same file"},
      {"--scan verify --unit 0.1 /HI", "/HI"},
      {"--scan verify --unit 0.1 --frobnicate", "unknown option --frobnicate"},
      {"--scan verify --unit", "needs a value"},
  };
  for (const auto& [args, says] : cases) {
    const Ran ran = shelf.Run(args);
    EXPECT_EQ(ran.status, 2) << args;
    EXPECT_NE(ran.err.find(says), std::string::npos) << args << ": " << ran.err;
    EXPECT_EQ(ran.err.rfind("zamprep: ", 0), 0u) << ran.err;
  }
  EXPECT_FALSE(fs::exists(shelf.Path("driver.log"))) << "no machine was started";
  EXPECT_EQ(shelf.Run("--unit 0.1").status, 1) << "a scan option without --scan";
}

TEST(ScanCommandLine, WhatChangesTheDriveNeedsYesAndSendsNothingWithoutIt) {
  for (const char* args : {"--scan comp --unit 0.1", "--scan verify --unit 0.1 --remap",
                           "--scan surface --unit 0.1 --remap --partition 1"}) {
    Shelf shelf = PartitionedShelf("bad = 300\n");
    const Ran ran = shelf.Run(args);
    EXPECT_EQ(ran.status, 2) << args;
    EXPECT_NE(ran.err.find("add --yes"), std::string::npos) << ran.err;
    EXPECT_EQ(shelf.Log(), "") << args << ": the driver was called";
    EXPECT_EQ(ReadAll(shelf.Path("d.img")), PartitionedImage(1000, kTwoPartitions));
  }
  Shelf shelf = PartitionedShelf("bad = 300\n");
  EXPECT_EQ(shelf.Run("--scan comp --unit 0.1 --yes").status, 1);
  EXPECT_NE(shelf.Log().find("cdb 2A "), std::string::npos) << "with --yes it writes";
}

// The screen's scan, driven by keys, and the command line's on the same machine file write the
// same listing.
TEST(ScanCommandLine, TheListingIsTheFullScreenScansByteForByte) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;   // up to "save to file?"
    std::vector<uint16_t> after;  // after the run: "press key" and the questions
    std::string args;
  };
  // Drive 1, Scan Options, the scan, its area (and partition), the permission.
  const Case cases[] = {
      {"verify, whole unit", {kEnter, '1', '2', '3', '1', '1'}, {kEnter, kEsc}, "--scan verify"},
      {"surface, partition 2",
       {kEnter, '1', '2', '1', '2', '2', '1'},
       {kEnter, kEsc},
       "--scan surface --partition 2"},
      {"surface, partition 1, reassigning",
       {kEnter, '1', '2', '1', '2', '1', '2'},
       {kEnter},
       "--scan surface --partition 1 --remap --yes"},
  };
  for (const Case& c : cases) {
    Rig rig(
        std::string("[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 1000\n"
                    "bad = 70, 300, 900\n"));
    rig.machine().WriteFile("d.img", PartitionedImage(1000, kTwoPartitions));
    for (const uint16_t key : c.keys) rig.keys().Key(key);
    rig.keys().Key('2');  // "save to file?": a listing
    rig.keys().Text("SCREEN.LST");
    rig.keys().Key(kEnter);
    AfterScan(rig.keys());
    for (const uint16_t key : c.after) rig.keys().Key(key);
    ASSERT_FALSE(rig.Run());
    rig.machine().PowerOff();
    const std::string screen = rig.machine().ReadFile("drive_c/SCREEN.LST");
    ASSERT_NE(screen.find("Block# "), std::string::npos) << c.what << "\n" << rig.Screen();
    // The screen's reassignment changed the drive: the command line starts from the same one.
    fs::remove(rig.machine().Path("d.img.state"));
    rig.machine().WriteFile("d.img", PartitionedImage(1000, kTwoPartitions));

    zamtest::TempFolder here("zamscan");
    const Ran ran = Zamprep(here.path(), rig.machine().Path("zam.ini"),
                            c.args + " --unit 0.0 --listing cli.lst");
    EXPECT_EQ(ran.status, 1) << c.what << "\n" << ran.out << ran.err;
    EXPECT_EQ(ReadAll(here / "cli.lst"), screen) << c.what;
  }
}

std::string Json(const Shelf& shelf, const std::string& name) {
  return ReadAll(shelf.here() / name);
}

// Validates a document against the schema in docs/ with python3's jsonschema (Draft 2020-12).
std::string SchemaProblems(const fs::path& document) {
  const std::string schema = std::string(ZAM_SOURCE_DIR) + "/docs/scan-report.schema.json";
  const std::string command =
      "/usr/bin/python3 -c 'import json, sys, jsonschema\n"
      "schema = json.load(open(sys.argv[1]))\n"
      "jsonschema.Draft202012Validator.check_schema(schema)\n"
      "v = jsonschema.Draft202012Validator(schema)\n"
      "for e in v.iter_errors(json.load(open(sys.argv[2]))): print(e.json_path, e.message)' '" +
      schema + "' '" + document.string() + "' 2>&1";
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  char chunk[512];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof(chunk), p)) > 0) out.append(chunk, n);
  if (::pclose(p) != 0 && out.empty()) out = "python3 failed";
  return out;
}

TEST(ScanCommandLine, TheJsonReportFollowsItsSchemaAndWhatReachedTheDrive) {
  Shelf shelf = PartitionedShelf("bad = 70, 300-301, 900\nbad_write = 500\n");
  ASSERT_EQ(shelf.Run("--scan verify --unit 0.1 --json v.json").status, 1);
  ASSERT_EQ(shelf.Run("--scan comp --unit 0.1 --partition 2 --remap --yes --json c.json").status,
            1);
  for (const char* name : {"v.json", "c.json"}) {
    EXPECT_EQ(SchemaProblems(shelf.here() / name), "") << name;
  }
  const std::string v = Json(shelf, "v.json");
  for (const char* part :
       {"\"address\": \"0.1\"", "\"vendor\": \"ACME\"", "\"product\": \"SHELF DISK\"",
        "\"block_size\": 512", "\"blocks\": 1000", "\"kind\": \"verify\"", "\"bad_block_count\": 4",
        "\"completed\": true", "\"partition\": null"}) {
    EXPECT_NE(v.find(part), std::string::npos) << part << "\n" << v;
  }
  // Each configured bad block once, with its partition and the scan's letter.
  for (const auto& [block, partition] :
       {std::pair{70, 1}, std::pair{300, 2}, std::pair{301, 2}, std::pair{900, 0}}) {
    const std::string entry = "\"block\": " + std::to_string(block) +
                              ",\n      \"partition\": " + std::to_string(partition) +
                              ",\n      \"kind\": \"V\"";
    EXPECT_NE(v.find(entry), std::string::npos) << entry << "\n" << v;
  }
  // The write-and-compare scan of partition 2 with reassignment: the failed write and the two
  // failed reads are reassigned, as the drive's grown list says; block 70 is not in the area.
  const std::string c = Json(shelf, "c.json");
  EXPECT_NE(c.find("\"block\": 500,\n      \"partition\": 2,\n      \"kind\": \"W\",\n"
                   "      \"pass\": \"write\""),
            std::string::npos)
      << c;
  EXPECT_NE(c.find("\"reassigned_count\": 3"), std::string::npos) << c;
  EXPECT_NE(c.find("\"first_block\": 128,\n      \"last_block\": 639"), std::string::npos);
  std::istringstream state(ReadAll(shelf.Path("d.img.state")));
  std::string line, grown;
  while (std::getline(state, line)) {
    if (line.rfind("grown", 0) == 0) grown = line;
  }
  EXPECT_NE(grown.find("300"), std::string::npos) << grown;
  EXPECT_NE(grown.find("301"), std::string::npos) << grown;
  EXPECT_NE(grown.find("500"), std::string::npos) << grown;
  EXPECT_EQ(grown.find("70"), std::string::npos) << grown;
}

TEST(ScanCommandLine, TheSurfaceMapShowsTheBadGroupInRed) {
  Shelf shelf = PartitionedShelf("bad = 300\n");
  ASSERT_EQ(shelf.Run("--scan verify --unit 0.1 --map m.png").status, 1);
  std::string why;
  const std::optional<image::RgbImage> map = image::ReadPng(shelf.here() / "m.png", &why);
  ASSERT_TRUE(map) << why;

  prep::BatchScanReport report;
  report.blocks = 1000;
  report.partitions = {{1, "", 64, 127}, {2, "", 128, 639}};
  report.last_block = 999;
  const prep::SurfaceMapLayout layout(report);
  EXPECT_EQ(layout.blocks_per_cell, 1);
  EXPECT_EQ(map->width(), layout.width);
  EXPECT_EQ(map->height(), layout.height);
  const auto at = [&](const image::RgbImage& picture, int64_t block) {
    const int64_t cell = layout.CellOf(block);
    return picture.At(layout.CellX(cell) + 2, layout.CellY(cell) + 2);
  };
  EXPECT_EQ(at(*map, 300), prep::map_colors::kBad);
  EXPECT_EQ(at(*map, 299), prep::map_colors::kEvenPartition);
  EXPECT_EQ(at(*map, 64), prep::map_colors::kOddPartition);
  EXPECT_EQ(at(*map, 0), prep::map_colors::kUnpartitioned);

  // Without a font: the same picture but for the text.
  report.results.bad_blocks.push_back(prep::BadBlock{300, 2});
  const image::RgbImage bare = prep::DrawSurfaceMap(report, nullptr);
  EXPECT_EQ(bare.width(), layout.width);
  EXPECT_EQ(bare.height(), layout.height);
  EXPECT_EQ(at(bare, 300), prep::map_colors::kBad);
  int title_pixels = 0;
  for (int x = 0; x < bare.width(); ++x) {
    title_pixels += bare.At(x, 12) != prep::map_colors::kBackground ? 1 : 0;
  }
  EXPECT_EQ(title_pixels, 0) << "no text without a font";
}

// An output named by a pipe or a device is written into or refused, never replaced by a file: a
// rename over /dev/null as root would have put a file there.
TEST(ScanCommandLine, OutputsThatAreNoFileAreWrittenIntoOrRefused) {
  Shelf shelf = PartitionedShelf("bad = 300\n");
  // The shell's pipe to this test, through /dev/stdout.
  Ran ran = shelf.Run("--scan verify --unit 0.1 --json /dev/stdout");
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_NE(ran.out.find("\"bad_block_count\": 1"), std::string::npos) << ran.out;

  const fs::path pipe = shelf.here() / "nobody.lst";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  fs::create_directory(shelf.here() / "folder.lst");
  const struct {
    const char* name;
    const char* says;
  } refused[] = {{"nobody.lst", "nobody.lst: no process reads the named pipe"},
                 {"folder.lst", "folder.lst: is a folder, not a file"}};
  for (const auto& c : refused) {
    ran = shelf.Run(std::string("--scan verify --unit 0.1 --listing ") + c.name);
    EXPECT_EQ(ran.status, 2) << c.name;
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
  }
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);

  // Device nodes can be made by root only: the null device is written into, another one refused.
  const fs::path null = shelf.here() / "null", zero = shelf.here() / "zero";
  if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      ::mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) {
    return;
  }
  for (const char* output : {"--listing", "--map"}) {
    EXPECT_EQ(shelf.Run(std::string("--scan verify --unit 0.1 ") + output + " null").status, 1)
        << output;
  }
  ran = shelf.Run("--scan verify --unit 0.1 --json zero");
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("zero: is not a regular file (a device or a socket)"), std::string::npos)
      << ran.err;
  for (const fs::path& node : {null, zero}) {
    EXPECT_EQ(fs::status(node).type(), fs::file_type::character) << node;
  }
}

// An output that cannot be written is said before anything is sent to the drive, not after a
// scan of hours (or a comp scan that destroyed the data); one that fails while it is written
// (a file size limit) leaves the old file whole and no temporary beside it.
TEST(ScanCommandLine, OutputsThatCannotBeWrittenAreRefusedBeforeTheScan) {
  const std::string long_name(300, 'n');
  const struct {
    const char* what;
    std::string args;
    const char* says;
  } cases[] = {
      {"a missing folder", "--listing nofolder/x.lst", "nofolder/x.lst: cannot create: No such"},
      {"a read-only file", "--json ro.json", "ro.json: is read-only"},
      {"a name too long", "--map " + long_name + ".png", "File name too long"},
      {"one file by two names", "--listing ./r.lst --json r.lst", "two outputs are given the same"},
      {"one file through a link", "--listing link.lst --json r.lst",
       "two outputs are given the same"},
  };
  for (const auto& c : cases) {
    Shelf shelf = PartitionedShelf("bad = 300\n");
    WriteAll(shelf.here() / "ro.json", "old");
    fs::permissions(shelf.here() / "ro.json", fs::perms::owner_read | fs::perms::group_read);
    fs::create_symlink("r.lst", shelf.here() / "link.lst");
    const Ran ran = shelf.Run("--scan comp --yes --unit 0.1 " + c.args);
    EXPECT_EQ(ran.status, 2) << c.what;
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << c.what << ": " << ran.err;
    EXPECT_EQ(shelf.Log().find("cdb 2A "), std::string::npos)
        << c.what << ": the drive was written";
    EXPECT_EQ(ReadAll(shelf.here() / "ro.json"), "old");
  }

  // The program's own folder and executable, reached by a Linux path (a copy of the program,
  // so that a failure cannot harm the build).
  {
    Shelf shelf = PartitionedShelf("bad = 300\n");
    const char* bin = std::getenv("ZAM_BIN");
    const fs::path own = shelf.Path("bin");
    fs::create_directory(own);
    for (const char* file : {"zamprep", "ZAMPREP.MNU", "ZAMPREP.HLP", "ZAMPREP.MO"}) {
      fs::copy_file(fs::path(bin != nullptr ? bin : ".") / file, own / file);
    }
    const std::string mo = ReadAll(own / "ZAMPREP.MO"), program = ReadAll(own / "zamprep");
    const std::string outputs[] = {"--listing ../bin/ZAMPREP.MO",
                                   "--json " + (own / "zamprep").string()};
    for (const std::string& args : outputs) {
      const Ran ran = shelf.Run("--scan verify --unit 0.1 " + args, "", own);
      EXPECT_EQ(ran.status, 2) << args;
      EXPECT_NE(ran.err.find("is in the program's own folder"), std::string::npos) << ran.err;
    }
    EXPECT_TRUE(ReadAll(own / "ZAMPREP.MO") == mo) << "the device kind file was replaced";
    EXPECT_TRUE(ReadAll(own / "zamprep") == program) << "the program was replaced";
  }

  Shelf shelf = PartitionedShelf("bad = 300\n");
  WriteAll(shelf.here() / "r.json", "old report");
  WriteAll(shelf.here() / "private.lst", "old listing");
  fs::permissions(shelf.here() / "private.lst", fs::perms::owner_read | fs::perms::owner_write);
  // A temporary that a killed run left: removed by the next replacement of that file.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const std::string stale = ".private.lst.new" + std::to_string(dead) + "-0";
  WriteAll(shelf.here() / stale, "half");
  // The report is longer than 1 KiB: the write fails with EFBIG, not the process with SIGXFSZ.
  const Ran ran =
      shelf.Run("--scan verify --unit 0.1 --listing private.lst --json r.json", "ulimit -f 1;");
  EXPECT_EQ(ran.status, 2) << ran.out << ran.err;
  EXPECT_NE(ran.err.find("r.json: cannot write: File too large"), std::string::npos) << ran.err;
  EXPECT_NE(ran.out.find("0.1: verify scan of the whole unit"), std::string::npos) << ran.out;
  EXPECT_EQ(ReadAll(shelf.here() / "r.json"), "old report");
  EXPECT_NE(ReadAll(shelf.here() / "private.lst").find("Block# 300"), std::string::npos);
  EXPECT_EQ(fs::status(shelf.here() / "private.lst").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write)
      << "the new listing keeps the old one's permissions";
  for (const auto& entry : fs::directory_iterator(shelf.here())) {
    EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos)
        << entry.path() << " left behind";
  }
}

TEST(ScanCommandLine, APartitionScanCoversThatPartitionOnly) {
  Shelf shelf = PartitionedShelf("bad = 70, 300\n");
  const Ran ran = shelf.Run("--scan verify --unit 0.1 --partition 2 --map p.png --json p.json");
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_NE(ran.out.find("partition 2 (blocks 128-639): 1 bad block"), std::string::npos)
      << ran.out;
  // The verify commands start at the partition's first block and end on its last.
  std::set<std::string> starts;
  std::istringstream log(shelf.Log());
  std::string line;
  while (std::getline(log, line)) {
    if (line.find("cdb 2F 00 00 00 00 80") != std::string::npos) starts.insert("first");
    if (line.find("cdb 2F 00 00 00 00 40") != std::string::npos) starts.insert("partition 1");
  }
  EXPECT_TRUE(starts.contains("first")) << shelf.Log();
  EXPECT_FALSE(starts.contains("partition 1"));
  std::string why;
  const auto map = image::ReadPng(shelf.here() / "p.png", &why);
  ASSERT_TRUE(map) << why;
  prep::BatchScanReport report;
  report.blocks = 1000;
  report.partitions.resize(2);
  const prep::SurfaceMapLayout layout(report);
  const int64_t cell = layout.CellOf(70);
  EXPECT_EQ(map->At(layout.CellX(cell) + 2, layout.CellY(cell) + 2), prep::map_colors::kNotScanned);
}

// Two units at once, each in a process whose machine opens only its own image: neither locks
// the other out, their scans overlap in time, and the summary lists both in the order given.
TEST(ScanCommandLine, SeveralUnitsRunInParallelProcesses) {
  constexpr uint64_t kBlocks = 1u << 21;  // 1 GiB
  Shelf shelf(
      "[unit 0.0]\ntype = disk\nimage = a.img\n[unit 0.2]\ntype = disk\nimage = b.img\n"
      "bad = 7\n");
  shelf.Image("a.img", kBlocks * 512);
  shelf.Image("b.img", kBlocks * 512);
  const Ran ran = shelf.Run("--scan surface --unit 0.2 --unit 0.0 --json r.json --listing r.lst");
  EXPECT_EQ(ran.status, 1) << "the worst of the runs\n" << ran.out << ran.err;
  EXPECT_EQ(ran.out.find("0.2: surface scan of the whole unit"), 0u) << ran.out;
  EXPECT_NE(ran.out.find("\n0.0: surface scan of the whole unit (blocks 0-2097151): no bad"),
            std::string::npos)
      << ran.out;
  EXPECT_EQ(ran.err, "");
  const auto field = [](const std::string& json, const std::string& name) {
    const size_t at = json.find("\"" + name + "\": \"");
    return at == std::string::npos ? std::string() : json.substr(at + name.size() + 5, 24);
  };
  const std::string a = Json(shelf, "r-0.0.json"), b = Json(shelf, "r-0.2.json");
  ASSERT_FALSE(field(a, "start_time").empty());
  ASSERT_FALSE(field(b, "start_time").empty());
  EXPECT_LT(field(a, "start_time"), field(b, "end_time"));
  EXPECT_LT(field(b, "start_time"), field(a, "end_time"));
  EXPECT_NE(ReadAll(shelf.here() / "r-0.2.lst").find("Block# 7   - R"), std::string::npos);

  // A unit that cannot be scanned among them makes the whole command an error.
  const Ran worst = shelf.Run("--scan verify --unit 0.0 --unit 0.5");
  EXPECT_EQ(worst.status, 2);
  EXPECT_NE(worst.out.find("0.5: error: the machine file"), std::string::npos) << worst.out;
}

// Whether another process holds the lock of an image (the driver locks the images it opens).
bool ImageInUse(const fs::path& image) {
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  const bool held = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  if (fd >= 0) ::close(fd);
  return held;
}

// A stop signal for a several-unit scan reaches every child once, whoever sends it: to the
// parent alone (a script's kill) or to the whole process group (a service manager's stop); each
// unit then ends as a stopped scan with its outputs, never killed half-way.
TEST(ScanCommandLine, AStopSignalSentByAProcessStopsEveryUnitOfAParallelScan) {
  const struct {
    const char* what;
    int signal_number;
    bool whole_group;
  } cases[] = {{"SIGINT to the parent alone", SIGINT, false},
               {"SIGTERM to the whole group", SIGTERM, true}};
  for (const auto& c : cases) {
    constexpr uint64_t kBlocks = 1u << 24;  // 8 GiB, with bad blocks to retest one by one
    Shelf shelf(
        "[unit 0.0]\ntype = disk\nimage = a.img\nbad = 100-1000000\n"
        "[unit 0.1]\ntype = disk\nimage = b.img\nbad = 100-1000000\n",
        false);
    shelf.Image("a.img", kBlocks * 512);
    shelf.Image("b.img", kBlocks * 512);
    const char* bin = std::getenv("ZAM_BIN");
    const std::string command =
        "cd '" + shelf.here().string() + "' && export ZAM_HOME='" + shelf.here().string() +
        "/.home' ZAM_CONFIG='" + shelf.config().string() + "' && exec '" +
        std::string(bin != nullptr ? bin : ".") +
        "/zamprep' --scan surface --unit 0.0 --unit 0.1 --json r.json >out 2>err </dev/null";
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<std::string> words = {"/bin/sh", "-c", command};
    std::vector<char*> argv = {words[0].data(), words[1].data(), words[2].data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv.data(), environ), 0);
    posix_spawnattr_destroy(&attributes);
    // Both children scan once they hold their images.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(ImageInUse(shelf.Path("a.img")) && ImageInUse(shelf.Path("b.img"))) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(c.whole_group ? -pid : pid, c.signal_number);
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    const std::string out = ReadAll(shelf.here() / "out");
    ASSERT_TRUE(WIFEXITED(wait_status)) << c.what << "\n" << out;
    EXPECT_EQ(WEXITSTATUS(wait_status), 2) << c.what << "\n" << out;
    for (const char* unit : {"0.0", "0.1"}) {
      EXPECT_NE(out.find(std::string(unit) + ": surface scan of the whole unit (blocks "
                                             "0-16777215): stopped with"),
                std::string::npos)
          << c.what << "\n"
          << out << ReadAll(shelf.here() / "err");
      EXPECT_NE(Json(shelf, "r-" + std::string(unit) + ".json").find("\"completed\": false"),
                std::string::npos)
          << c.what << " " << unit;
    }
  }
}

}  // namespace
}  // namespace preptest
