#include "tests/zamutil/rig.h"

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "boot/boot.h"
#include "zamutil/zamutil.h"

namespace zamutil::testing {

std::string Snapshot::At(int row, int col, int count) const {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>(cells[row * 160 + (col + i) * 2]);
  return text;
}

std::vector<uint8_t> UnitImage::Bytes(uint64_t offset, size_t count) const {
  std::ifstream in(path_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<uint8_t> bytes(count, 0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  return bytes;
}

std::string UnitImage::Text(uint64_t offset, size_t count) const {
  const std::vector<uint8_t> bytes = Bytes(offset, count);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> UnitImage::All() const {
  std::ifstream in(path_, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void UnitImage::Write(uint64_t offset, const std::vector<uint8_t>& bytes) {
  std::fstream f(path_, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void UnitImage::Write(uint64_t offset, const std::string& bytes) {
  Write(offset, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void UnitImage::FillNumbered(uint8_t seed, uint64_t first, uint64_t count) {
  std::vector<uint8_t> bytes(count * block_size_);
  for (uint64_t b = 0; b < count; ++b) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(b * block_size_), block_size_,
                static_cast<uint8_t>(seed + first + b));
  }
  Write(first * block_size_, bytes);
}

void UnitImage::WriteTable(const std::vector<PartitionSpec>& partitions) {
  Write(0, TableBlock(partitions));
  for (size_t i = 0; i < partitions.size(); ++i) {
    std::vector<uint8_t> description(block_size_, 0);
    std::copy(partitions[i].description.begin(), partitions[i].description.end(),
              description.begin());
    Write((i + 1) * block_size_, description);
  }
}

void Rig::Front::Snap(bool keyboard_empty) {
  // Taken at every poll while the step after the mark is not yet taken: the last one is the screen
  // as the program waits for that key.
  const auto it = marks.find(queued - StepsLeft());
  if (it == marks.end() || !keyboard_empty || machine == nullptr) return;
  Snapshot& s = snaps[it->second];
  const uint8_t* data = machine->video_memory().data();
  s.cells.assign(data, data + 25 * 160);
  s.cursor_hidden = machine->video().CursorHidden();
  s.cursor_row = machine->video().GetCursor().row;
  s.cursor_col = machine->video().GetCursor().col;
}

pc::InputStatus Rig::Front::Read(const pc::InputRequest& request,
                                 std::vector<pc::InputEvent>& events) {
  Snap(request.keyboard_empty);
  return HeadlessFrontEnd::Read(request, events);
}

void Rig::Front::Flush() {
  HeadlessFrontEnd::Flush();
  std::string text = ShownText();
  if (shown.empty() || shown.back() != text) shown.push_back(std::move(text));
}

bool Rig::Seen(const std::string& text) const {
  for (const std::string& screen : front_.shown) {
    if (screen.find(text) != std::string::npos) return true;
  }
  return false;
}

size_t Rig::LoggedCalls(const std::string& part) const {
  std::ifstream in(folder_ / "driver.log");
  size_t n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
  return n;
}

std::string Rig::Log() const {
  std::ifstream in(folder_ / "driver.log");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Rig::Rig() {
  std::random_device seed;
  folder_ = std::filesystem::temp_directory_path() /
            ("zamutil-test-" + std::to_string(seed()) + std::to_string(seed()));
  std::filesystem::create_directories(folder_ / "c");
}

Rig::~Rig() {
  if (pc_) pc_->Shutdown();
  pc_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

UnitImage& Rig::AddUnit(const std::string& address, uint64_t blocks, uint32_t block_size,
                        const std::string& keys) {
  const std::string name = "unit" + address + ".img";
  { std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc); }
  std::filesystem::resize_file(folder_ / name, blocks * block_size);
  const bool typed = keys.find("type") != std::string::npos;
  AddSection(address, (typed ? "" : "type = disk\n") + keys + "image = " + name +
                          "\nblock_size = " + std::to_string(block_size) + "\n");
  auto& image = images_[address];
  image = std::make_unique<UnitImage>(folder_ / name, block_size);
  return *image;
}

void Rig::AddSection(const std::string& address, const std::string& keys) {
  units_ += "[unit " + address + "]\n" + keys;
}

void Rig::Key(uint16_t key) {
  front_.Key(key);
  ++front_.queued;
}

void Rig::Keys(std::initializer_list<uint16_t> keys) {
  for (uint16_t k : keys) Key(k);
}

void Rig::Text(const std::string& text) {
  front_.Text(text);
  front_.queued += text.size();
}

RunResult Rig::Run() {
  {
    std::ofstream ini(folder_ / "zam.ini", std::ios::trunc);
    ini << "[machine]\nc = c\n"
        << machine_keys << "[driver]\nlog = driver.log\n"
        << driver_keys << units_;
  }
  boot::BootOptions options;
  options.program_name = "ZAMUTIL.EXE";
  options.program_folder = folder_ / "c";
  options.config = folder_ / "zam.ini";
  options.front_end = &front_;
  options.clock = std::make_unique<pc::VirtualClock>(pc::DosDate{}, pc::DosTime{});
  options.cwd = folder_ / "c";
  pc_ = boot::Boot(std::move(options));
  front_.machine = pc_.get();
  if (fake_) driver.Install(*pc_);
  try {
    const pc::ProgramOutcome outcome = pc::RunProgram(*pc_, [](pc::Pc& m) { zamutil::Run(m); });
    return RunResult{true, outcome.exit_code};
  } catch (const pc::ScriptExhausted&) {
    return RunResult{false, -1};
  }
}

}  // namespace zamutil::testing
