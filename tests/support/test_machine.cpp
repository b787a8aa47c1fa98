#include "tests/support/test_machine.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "boot/boot.h"

namespace zamtest {
namespace {

std::filesystem::path MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zamtest-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

bool HasDriveC(const std::string& ini) {
  std::istringstream in(ini);
  std::string line;
  while (std::getline(in, line)) {
    const auto b = line.find_first_not_of(" \t");
    if (b != std::string::npos && (line[b] == 'c' || line[b] == 'C') &&
        line.find('=') != std::string::npos &&
        line.find_first_not_of(" \t", b + 1) == line.find('=')) {
      return true;
    }
  }
  return false;
}

}  // namespace

TestMachine::TestMachine(const std::string& ini_text) : folder_(MakeTempFolder()) {
  std::string text = ini_text;
  if (!HasDriveC(text)) {
    std::filesystem::create_directories(folder_ / "drive_c");
    const auto at = text.find("[machine]");
    if (at == std::string::npos) {
      text = "[machine]\nc = drive_c\n" + text;
    } else {
      text.insert(at + 9, "\nc = drive_c");
    }
  }
  config_ = folder_ / "zam.ini";
  WriteFile("zam.ini", text);
}

TestMachine::~TestMachine() {
  PowerOff();
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

void TestMachine::CreateImage(const std::string& name, uint64_t bytes) {
  const auto p = Path(name);
  std::filesystem::create_directories(p.parent_path());
  { std::ofstream(p, std::ios::binary | std::ios::trunc); }
  std::filesystem::resize_file(p, bytes);
}

void TestMachine::WriteFile(const std::string& name, const std::string& contents) {
  const auto p = Path(name);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << contents;
}

std::string TestMachine::ReadFile(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

pc::Pc& TestMachine::Boot(const std::string& program_name, const std::string& command_tail) {
  if (machine_) return *machine_;
  auto clock =
      std::make_unique<pc::VirtualClock>(pc::DosDate{1994, 6, 15, 3}, pc::DosTime{10, 0, 0, 0});
  clock_ = clock.get();
  boot::BootOptions options;
  options.program_name = program_name;
  options.program_folder = folder_ / "drive_c";
  options.command_tail = command_tail;
  options.config = config_;
  options.front_end = &front_end_;
  options.clock = std::move(clock);
  options.cwd = folder_ / "drive_c";
  machine_ = boot::Boot(std::move(options));
  return *machine_;
}

pc::Pc& TestMachine::machine() { return Boot(); }

pc::ProgramOutcome TestMachine::Run(const std::function<void(pc::Pc&)>& body) {
  return pc::RunProgram(Boot(), body);
}

void TestMachine::PowerOff() {
  if (!machine_) return;
  machine_->Shutdown();
  machine_.reset();
  clock_ = nullptr;
}

::testing::AssertionResult ScreenShows(const pc::Pc& machine, int row, int col,
                                       const std::string& text) {
  // The row is UTF-8: step over col characters, then compare the text that follows.
  const std::string line = pc::ScreenRow(machine, row);
  size_t at = 0;
  for (int c = 0; c < col && at < line.size(); ++c) {
    ++at;
    while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
  }
  if (line.compare(at, text.size(), text) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << row << ", column " << col << " should show \"" << text << "\"; the screen:\n"
         << pc::ScreenText(machine);
}

::testing::AssertionResult ScreenContains(const pc::Pc& machine, const std::string& text) {
  const std::string screen = pc::ScreenText(machine);
  if (screen.find(text) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the screen should show \"" << text << "\"; the screen:\n"
                                       << screen;
}

}  // namespace zamtest
