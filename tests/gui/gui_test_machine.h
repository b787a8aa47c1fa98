// The test machine with the window library on it, for the screen-level tests of windows,
// options, frames and screen lines: the PC alone, its program folder the current directory, and
// helpers that address the screen as the library does (columns and rows from 1).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "gui/gui.h"
#include "platform/keys.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "tests/support/test_machine.h"

namespace gui_test {

struct MachineSetup {
  pc::VideoAdapter video = pc::VideoAdapter::Vga;
  bool mouse = true;
  size_t heap_bytes = 400000;
  std::string command_tail;
  std::map<std::string, std::string> environment;
  pc::DosTime time{12, 5, 0, 0};
  pc::DosDate date{2026, 12, 22, 2};
};

class Machine {
 public:
  explicit Machine(const MachineSetup& setup = {}) {
    pc::MachineConfig config;
    config.video = setup.video;
    config.mouse = setup.mouse;
    config.heap_bytes = setup.heap_bytes;
    pc::ProgramInfo program;
    program.name = "VXTEST.EXE";
    program.folder = rig_.DriveC();
    program.cwd = rig_.DriveC();
    program.command_tail = setup.command_tail;
    program.environment = setup.environment;
    rig_.SetClock(setup.date, setup.time);
    pc_ = &rig_.PowerOn(config, program);
    gui_ = std::make_unique<gui::Gui>(*pc_);
  }

  pc::Pc& pc() { return *pc_; }
  gui::Gui& gui() { return *gui_; }
  pc::VirtualClock& clock() { return rig_.clock(); }
  pc::HeadlessFrontEnd& front_end() { return rig_.screen(); }
  std::filesystem::path folder() const { return rig_.DriveC(); }

  // A file beside the program.
  void WriteFile(const std::string& name, const std::string& bytes) {
    rig_.WriteFile("drive_c/" + name, bytes);
  }
  // The bytes of a file beside the program ("" when there is none).
  std::string ReadFile(const std::string& name) const { return rig_.ReadFile("drive_c/" + name); }

  // Runs body as a program and answers how it ended.
  pc::ProgramOutcome Run(const std::function<void()>& body) {
    return pc::RunProgram(*pc_, [&](pc::Pc&) { body(); });
  }

  std::string Screen() const { return pc::ScreenText(*pc_); }
  // Code page 437 characters of a row from a column (both from 1).
  std::string Bytes(int col, int row, int count) const {
    std::string out;
    for (int c = col; c < col + count && c <= 80; ++c) out += static_cast<char>(Char(c, row));
    return out;
  }
  std::string Row(int row) const { return Bytes(1, row, 80); }
  // Attributes of a row from a column, as one byte each.
  std::string Attrs(int col, int row, int count) const {
    std::string out;
    for (int c = col; c < col + count && c <= 80; ++c) out += static_cast<char>(Attr(c, row));
    return out;
  }
  uint8_t Char(int col, int row) const { return pc_->video_memory().Char(row - 1, col - 1); }
  uint8_t Attr(int col, int row) const { return pc_->video_memory().Attr(row - 1, col - 1); }
  // The whole page of characters and attributes, for exact before/after comparisons.
  // "" when the screen's cells equal an earlier Cells(), else where they first differ.
  std::string DiffFrom(const std::string& earlier) const {
    const std::string now = Cells();
    for (size_t i = 0; i < now.size() && i < earlier.size(); ++i) {
      if (now[i] == earlier[i]) continue;
      char text[96];
      std::snprintf(text, sizeof text, "%s of column %zu, row %zu: %02X, was %02X",
                    i % 2 ? "attribute" : "character", (i % 160) / 2 + 1, i / 160 + 1,
                    static_cast<uint8_t>(now[i]), static_cast<uint8_t>(earlier[i]));
      return text;
    }
    return "";
  }
  std::string Cells() const {
    const uint8_t* d = pc_->video_memory().data();
    return std::string(reinterpret_cast<const char*>(d), 160 * 50);
  }

 private:
  zamtest::TestMachine rig_;
  pc::Pc* pc_ = nullptr;
  std::unique_ptr<gui::Gui> gui_;
};

// The key word for a test's key: a character below 100h as the key that types it, anything
// else taken as a key word already.
inline uint16_t KeyWord(uint16_t key) {
  return key < 0x100 ? *pc::keys::ForChar(static_cast<uint8_t>(key)) : key;
}

// A started library: InitGui with a desktop of '.' in light grey on blue.
inline void Start(Machine& m, std::string_view options = "NOEXPLODE") {
  gui::InitGui(m.gui(), ".", gui::kLightGray, gui::kBlue, options);
}

}  // namespace gui_test
