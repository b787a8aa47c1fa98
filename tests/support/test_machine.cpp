/*
 * Builds a PC in a temporary folder from a machine file assembled out of the given text and later
 * additions. AddKeys and AddUnit only record changes; IniText applies them in order each time it
 * is asked, and PowerOn writes and parses the result. Additions must therefore come before the
 * machine is made. Both PowerOn forms finish in Made, which connects the front end, environment
 * and driver, and PowerOff undoes this so that another machine can be made.
 */
#include "tests/support/test_machine.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/machine_config.h"

namespace zamtest {
namespace {

// The machine file as far as it parses; a file that does not is refused by the boot itself.
std::optional<pc::IniFile> Parsed(const std::string& text) {
  try {
    return pc::IniFile::ParseText(text, "zam.ini");
  } catch (const pc::ConfigError&) {
    return std::nullopt;
  }
}

// Keys go right behind their section's header; a missing section is added at the end.
std::string InsertKeys(const std::string& text, const std::string& section,
                       const std::string& keys) {
  std::string body = keys;
  if (!body.empty() && body.back() != '\n') body += '\n';
  const std::optional<pc::IniFile> ini = Parsed(text);
  // A missing section and a text that does not parse both give null here and take the path that
  // appends a new section.
  if (const pc::IniSection* s = ini ? ini->Find(section) : nullptr) {
    size_t at = 0;
    for (int line = 0; line < s->line && at != std::string::npos; ++line) {
      at = text.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    // The header is the last line and has no line end, so one is added before the keys.
    if (at == std::string::npos) return text + "\n" + body;
    return text.substr(0, at) + body + text.substr(at);
  }
  std::string out = text;
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out + "[" + section + "]\n" + body;
}

bool HasDriveC(const std::string& text) {
  const std::optional<pc::IniFile> ini = Parsed(text);
  const pc::IniSection* machine = ini ? ini->Find("machine") : nullptr;
  return machine != nullptr && machine->Find("c") != nullptr;
}

}  // namespace

// `folder_` is the first member, so the folder already exists when DriveC and WriteFile use it
// here.
TestMachine::TestMachine(const std::string& ini_text) : ini_text_(ini_text) {
  std::filesystem::create_directories(DriveC());
  WriteFile("zam.ini", IniText());
}

// Shuts down in the destructor's body, while the folder, the front end and the images still exist.
TestMachine::~TestMachine() { PowerOff(); }

std::string TestMachine::IniText() const {
  std::string text = ini_text_;
  for (const auto& [section, keys] : added_) text = InsertKeys(text, section, keys);
  // Checked after the added keys, so a drive C: given through AddKeys also prevents the default.
  if (!HasDriveC(text)) text = InsertKeys(text, "machine", "c = drive_c");
  return text;
}

void TestMachine::AddKeys(const std::string& section, const std::string& keys) {
  added_.emplace_back(section, keys);
}

// `keys` must end in a line end when not empty, because "image = " follows directly. The reference
// stays valid until the same address is added again, which replaces the object, or the TestMachine
// goes.
UnitImage& TestMachine::AddUnit(const std::string& address, uint64_t blocks, uint32_t block_size,
                                const std::string& keys) {
  const std::string name = "unit" + address + ".img";
  // Multiplied in 64 bits, as `blocks` is uint64_t; 16 blocks of 1024 give a file of 16384 bytes.
  CreateImage(name, blocks * block_size);
  const bool typed = keys.find("type") != std::string::npos;
  AddKeys("unit " + address, (typed ? "" : "type = disk\n") + keys + "image = " + name +
                                 "\nblock_size = " + std::to_string(block_size) + "\n");
  auto& image = images_[address];
  image = std::make_unique<UnitImage>(Path(name), block_size);
  return *image;
}

void TestMachine::CreateImage(const std::string& name, uint64_t bytes) {
  const auto p = Path(name);
  std::filesystem::create_directories(p.parent_path());
  { std::ofstream(p, std::ios::binary | std::ios::trunc); }
  // The file is already created, empty and closed; extending it gives bytes that read as zero
  // without writing them.
  std::filesystem::resize_file(p, bytes);
}

void TestMachine::WriteFile(const std::string& name, const std::string& contents) {
  const auto p = Path(name);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << contents;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string TestMachine::ReadFile(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void TestMachine::SetClock(pc::DosDate date, pc::DosTime time) {
  date_ = date;
  time_ = time;
}

void TestMachine::SetEnvironment(const std::string& name, const std::string& value) {
  environment_[name] = value;
}

void TestMachine::Use(RecordingDriver& driver) {
  driver_ = &driver;
  if (machine_) driver.Install(*machine_);
}

std::unique_ptr<pc::VirtualClock> TestMachine::MakeClock() {
  auto clock = std::make_unique<pc::VirtualClock>(date_, time_);
  // The machine takes ownership of the clock, so only a plain pointer is kept for clock(); it is
  // valid until PowerOff.
  clock_ = clock.get();
  return clock;
}

pc::ProgramInfo TestMachine::Program(const std::string& program_name,
                                     const std::string& command_tail) const {
  pc::ProgramInfo program;
  program.name = program_name;
  program.folder = DriveC();
  program.cwd = DriveC();
  program.command_tail = command_tail;
  program.environment = environment_;
  return program;
}

pc::Pc& TestMachine::Made(std::unique_ptr<pc::Pc> machine) {
  machine_ = std::move(machine);
  // Marks need the machine's video memory, so the front end is attached before any program can
  // run.
  front_end_.Attach(machine_.get());
  for (const auto& [name, value] : environment_) machine_->dos().SetEnv(name, value);
  if (driver_ != nullptr) driver_->Install(*machine_);
  return *machine_;
}

pc::Pc& TestMachine::PowerOn(const std::string& program_name, const std::string& command_tail) {
  // With a machine already made, the arguments and any keys added since have no effect until
  // PowerOff.
  if (machine_) return *machine_;
  const std::string text = IniText();
  // The constructor wrote the file before any keys or units were added, so it is written again
  // from the text that is parsed.
  WriteFile("zam.ini", text);
  const pc::MachineConfig config =
      pc::MachineConfig::FromIni(pc::IniFile::ParseText(text, Path("zam.ini")));
  return Made(std::make_unique<pc::Pc>(config, MakeClock(), &front_end_,
                                       Program(program_name, command_tail)));
}

pc::Pc& TestMachine::PowerOn(const pc::MachineConfig& config, const pc::ProgramInfo& program) {
  if (machine_) return *machine_;
  return Made(std::make_unique<pc::Pc>(config, MakeClock(), &front_end_, program));
}

pc::Pc& TestMachine::pc() {
  if (!machine_) throw std::logic_error("the test machine is not made yet");
  return *machine_;
}

const pc::Pc& TestMachine::pc() const { return const_cast<TestMachine*>(this)->pc(); }

void TestMachine::PowerOff() {
  if (!machine_) return;
  // Shutdown runs with the front end still attached; the detach then comes before the reset, so no
  // mark can read a destroyed machine.
  machine_->Shutdown();
  front_end_.Attach(nullptr);
  machine_.reset();
  clock_ = nullptr;
}

}  // namespace zamtest
