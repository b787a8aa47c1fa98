#include "tests/zamutil/rig.h"

#include <random>

#include "zamutil/zamutil.h"

namespace zamutil::testing {

std::string Snapshot::At(int row, int col, int count) const {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>(cells[row * 160 + (col + i) * 2]);
  return text;
}

void Rig::Front::Snap(pc::Pc& machine) {
  // Taken at every poll while the step after the mark is not yet taken: the last one is the screen
  // as the program waits for that key.
  const auto it = marks.find(queued - StepsLeft());
  if (it == marks.end() || !machine.keyboard().Empty()) return;
  Snapshot& s = snaps[it->second];
  const uint8_t* data = machine.video_memory().data();
  s.cells.assign(data, data + 25 * 160);
  s.cursor_hidden = machine.video().CursorHidden();
  s.cursor_row = machine.video().GetCursor().row;
  s.cursor_col = machine.video().GetCursor().col;
}

void Rig::Front::PumpInput(pc::Pc& machine) {
  Snap(machine);
  HeadlessFrontEnd::PumpInput(machine);
}

void Rig::Front::WaitForInput(pc::Pc& machine, uint32_t timeout_ms) {
  Snap(machine);
  HeadlessFrontEnd::WaitForInput(machine, timeout_ms);
}

void Rig::Front::Present(pc::Pc& machine, bool force) {
  const uint64_t generation = machine.video_memory().generation();
  if (generation != shown_generation) {
    shown_generation = generation;
    shown.push_back(pc::ScreenText(machine));
  }
  HeadlessFrontEnd::Present(machine, force);
}

bool Rig::Seen(const std::string& text) const {
  for (const std::string& screen : front_.shown) {
    if (screen.find(text) != std::string::npos) return true;
  }
  return false;
}

Rig::Rig(uint8_t dos_major, uint32_t conventional_bytes) {
  std::random_device seed;
  folder_ = std::filesystem::temp_directory_path() /
            ("zamutil-test-" + std::to_string(seed()) + std::to_string(seed()));
  std::filesystem::create_directories(folder_);
  pc::MachineConfig config;
  config.dos_major = dos_major;
  config.dos_minor = 0;
  config.conventional_bytes = conventional_bytes;
  config.drives['C'] = folder_;
  pc::ProgramInfo program;
  program.name = "ZAMUTIL.EXE";
  program.folder = folder_;
  program.cwd = folder_;
  pc_ = std::make_unique<pc::Pc>(
      config, std::make_unique<pc::VirtualClock>(pc::DosDate{}, pc::DosTime{}), &front_, program);
  driver.Install(*pc_);
}

Rig::~Rig() {
  pc_->Shutdown();
  pc_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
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
  try {
    const pc::ProgramOutcome outcome = pc::RunProgram(*pc_, [](pc::Pc& m) { zamutil::Run(m); });
    return RunResult{true, outcome.exit_code};
  } catch (const pc::ScriptExhausted&) {
    return RunResult{false, -1};
  }
}

}  // namespace zamutil::testing
