// A machine for the block utility's tests: the headless front end with a key script and a virtual
// clock, booted from a machine file of the test's own (a folder with drive C: as the current
// directory, and the unit images beside it) so the emulated driver on INT 11h serves configured
// units. A test adds its units, queues the whole script, may mark points in it, runs the program
// once, and then reads the final screen, the screen as it was when the program waited for the key
// after a mark, and the bytes of the images and files. The recording fake driver can take INT 11h
// instead, for the few driver answers no configured unit gives.
#pragma once
#include <cstdint>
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

// The image file of a configured unit, read and written directly before and after a run.
class UnitImage {
 public:
  UnitImage(std::filesystem::path path, uint32_t block_size)
      : path_(std::move(path)), block_size_(block_size) {}
  uint32_t block_size() const { return block_size_; }
  std::vector<uint8_t> Bytes(uint64_t offset, size_t count) const;
  std::vector<uint8_t> Block(uint64_t n) const { return Bytes(n * block_size_, block_size_); }
  std::string Text(uint64_t offset, size_t count) const;
  std::vector<uint8_t> All() const;
  void Write(uint64_t offset, const std::vector<uint8_t>& bytes);
  void Write(uint64_t offset, const std::string& bytes);
  // Blocks first .. first + count - 1 filled with (seed + block number) mod 256.
  void FillNumbered(uint8_t seed, uint64_t first, uint64_t count);
  // A table with the signature 5Ch AEh in block 0 and the descriptions in blocks 1..n.
  void WriteTable(const std::vector<PartitionSpec>& partitions);

 private:
  std::filesystem::path path_;
  uint32_t block_size_ = 512;
};

class Rig {
 public:
  Rig();
  ~Rig();

  // Keys of the [machine] and [driver] sections ("dos = 2.1\n").
  std::string machine_keys;
  std::string driver_keys;
  // A [unit C.T] section ("0.1") with an image of blocks × block_size zero bytes (sparse) and the
  // extra keys given ("bad = 5\nwrite_protect = yes\n"); type disk unless the keys name one.
  UnitImage& AddUnit(const std::string& address, uint64_t blocks, uint32_t block_size = 512,
                     const std::string& keys = "");
  // A [unit C.T] section whose image is not there (a removable drive without a medium).
  void AddSection(const std::string& address, const std::string& keys);
  // Puts the fake driver on INT 11h in place of the emulated one.
  void UseFakeDriver() { fake_ = true; }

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
  // Lines of the driver's command log whose text holds `part` ("cdb 08 " for READ(6)).
  size_t LoggedCalls(const std::string& part) const;
  std::string Log() const;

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

  // A file in the current directory (drive C:).
  std::filesystem::path File(const std::string& name) const { return folder_ / "c" / name; }
  pc::Pc& machine() { return *pc_; }
  FakeDriver driver;

 private:
  class Front : public pc::HeadlessFrontEnd {
   public:
    pc::InputStatus Read(const pc::InputRequest& request,
                         std::vector<pc::InputEvent>& events) override;
    void Flush() override;
    void Snap(bool keyboard_empty);
    pc::Pc* machine = nullptr;
    size_t queued = 0;
    std::map<size_t, std::string> marks;  // steps taken -> name
    std::map<std::string, Snapshot> snaps;
    std::vector<std::string> shown;  // every distinct screen presented, as text
  };

  std::filesystem::path folder_;
  std::string units_;  // the [unit] sections
  std::map<std::string, std::unique_ptr<UnitImage>> images_;
  bool fake_ = false;
  Front front_;
  std::unique_ptr<pc::Pc> pc_;
};

}  // namespace zamutil::testing
