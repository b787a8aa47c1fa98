// The block utility on the test machine: the program booted from a machine file of the test's
// own (units with images beside it, drive C: as the current directory), driven by a key script
// with marks, and read back from the final screen, the screens at the marks, the driver's
// command log and the images. The recording driver can take INT 11h instead, for the few
// answers no configured unit gives.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/keys.h"
#include "tests/support/screen.h"
#include "tests/support/test_machine.h"

namespace zamutil::testing {

using zamtest::AttrRows;
using zamtest::DriverUnit;
using zamtest::ExpectRows;
using zamtest::ExpectScreen;
using zamtest::PartitionSpec;
using zamtest::Snapshot;
using zamtest::TableBlock;
using zamtest::UnitImage;

struct RunResult {
  bool ended = false;  // the program ended (else the key script ran out while it waited)
  int exit_code = -1;
};

class Rig {
 public:
  Rig();

  // Keys of the [machine] and [driver] sections ("dos = 2.1\n").
  std::string machine_keys;
  std::string driver_keys;
  // A [unit C.T] section ("0.1") with an image of blocks × block_size zero bytes (sparse) and the
  // extra keys given ("bad = 5\nwrite_protect = yes\n"); type disk unless the keys name one.
  UnitImage& AddUnit(const std::string& address, uint64_t blocks, uint32_t block_size = 512,
                     const std::string& keys = "") {
    return machine_.AddUnit(address, blocks, block_size, keys);
  }
  // A [unit C.T] section whose image is not there (a removable drive without a medium).
  void AddSection(const std::string& address, const std::string& keys) {
    machine_.AddKeys("unit " + address, keys);
  }
  // Puts the recording driver on INT 11h in place of the emulated one.
  void UseRecordingDriver() { machine_.Use(driver); }

  RunResult Run();

  // Final screen.
  std::string Row(int row) const { return pc::ScreenRow(pc(), row); }
  std::string At(int row, int col, int count) const {
    return pc::ScreenBytes(pc(), row, col, count);
  }
  uint8_t Attr(int row, int col) const { return pc().video_memory().Attr(row, col); }
  std::string Screen() const { return pc::ScreenText(pc()); }
  // Screen when the program waited for the first key queued after Mark(name).
  const Snapshot& Snap(const std::string& name) const { return screen().Snap(name); }
  bool HasSnap(const std::string& name) const { return screen().HasSnap(name); }
  // Whether a text appeared on any screen shown during the run (messages that a pause shows and a
  // clear takes away again).
  bool Seen(const std::string& text) const { return screen().Seen(text); }
  // Lines of the driver's command log whose text holds `part` ("cdb 08 " for READ(6)).
  size_t LoggedCalls(const std::string& part) const;
  std::string Log() const { return machine_.ReadFile("driver.log"); }

  void Key(uint16_t key) { machine_.screen().Key(key); }
  void Keys(std::initializer_list<uint16_t> keys) { machine_.screen().Keys(keys); }
  void Text(const std::string& text) { machine_.screen().Text(text); }
  void Type(const std::string& text) {  // text, then Enter
    Text(text);
    Key(pc::keys::kEnter);
  }
  void Enter() { Key(pc::keys::kEnter); }
  void Esc() { Key(pc::keys::kEsc); }
  void Mark(const std::string& name) { machine_.screen().Mark(name); }

  // A file in the current directory (drive C:).
  std::filesystem::path File(const std::string& name) const { return machine_.DriveC() / name; }
  pc::Pc& machine() { return machine_.pc(); }
  zamtest::RecordingDriver driver;

 private:
  const pc::Pc& pc() const { return machine_.pc(); }
  const zamtest::ScriptedScreen& screen() const { return machine_.screen(); }

  zamtest::TestMachine machine_;
};

}  // namespace zamutil::testing
