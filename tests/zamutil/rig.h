// A machine for the block utility's tests: the headless front end with a key script, a virtual
// clock, a folder of its own as drive C: and the current directory, and the fake driver on INT 11h.
// A test queues the whole script, may mark points in it, runs the program once, and then reads the
// final screen or the screen as it was when the program waited for the key after a mark.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "tests/zamutil/fake_driver.h"

namespace zamutil::testing {

struct RunResult {
  bool ended = false;  // the program ended (else the key script ran out while it waited)
  int exit_code = -1;
};

// Video memory and cursor at one moment.
struct Snapshot {
  std::vector<uint8_t> cells;  // 25 rows × 160 bytes
  bool cursor_hidden = false;
  int cursor_row = 0;
  int cursor_col = 0;
  std::string At(int row, int col, int count) const;
  uint8_t Attr(int row, int col) const { return cells[row * 160 + col * 2 + 1]; }
};

class Rig {
 public:
  explicit Rig(uint8_t dos_major = 6, uint32_t conventional_bytes = 640 * 1024);
  ~Rig();

  RunResult Run();

  // Final screen.
  std::string Row(int row) const { return pc::ScreenRow(*pc_, row); }
  std::string At(int row, int col, int count) const {
    return pc::ScreenBytes(*pc_, row, col, count);
  }
  uint8_t Attr(int row, int col) const { return pc_->video_memory().Attr(row, col); }
  std::string Screen() const { return pc::ScreenText(*pc_); }
  // Screen when the program waited for the first key queued after Mark(name).
  const Snapshot& Snap(const std::string& name) const { return front_.snaps.at(name); }
  bool HasSnap(const std::string& name) const { return front_.snaps.count(name) != 0; }
  // Whether a text appeared on any screen shown during the run (messages that a pause shows and a
  // clear takes away again).
  bool Seen(const std::string& text) const;

  void Key(uint16_t key);
  void Keys(std::initializer_list<uint16_t> keys);
  void Text(const std::string& text);
  void Type(const std::string& text) {  // text, then Enter
    Text(text);
    Key(pc::keys::kEnter);
  }
  void Enter() { Key(pc::keys::kEnter); }
  void Esc() { Key(pc::keys::kEsc); }
  void Mark(const std::string& name) { front_.marks[front_.queued] = name; }

  std::filesystem::path File(const std::string& name) const { return folder_ / name; }
  pc::Pc& machine() { return *pc_; }
  FakeDriver driver;

 private:
  class Front : public pc::HeadlessFrontEnd {
   public:
    void PumpInput(pc::Pc& machine) override;
    void WaitForInput(pc::Pc& machine, uint32_t timeout_ms) override;
    void Present(pc::Pc& machine, bool force) override;
    void Snap(pc::Pc& machine);
    size_t queued = 0;
    std::map<size_t, std::string> marks;  // steps taken -> name
    std::map<std::string, Snapshot> snaps;
    std::vector<std::string> shown;  // every distinct screen presented, as text
    uint64_t shown_generation = ~0ull;
  };

  std::filesystem::path folder_;
  Front front_;
  std::unique_ptr<pc::Pc> pc_;
};

}  // namespace zamutil::testing
