// Helpers shared by the fuzz targets: a byte reader that never runs past the
// input, a scratch folder that lives for the whole process, and a headless
// machine with the window library.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "gui/gui.h"
#include "gui/release/release.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/program.h"

namespace fuzz {

// Takes the input apart from the front; every read past the end answers zeros
// or nothing.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  size_t left() const { return size_ - pos_; }
  uint8_t Byte() { return empty() ? 0 : data_[pos_++]; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  std::string_view Take(size_t n) {
    n = std::min(n, left());
    const std::string_view s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }
  std::string_view Rest() { return Take(left()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A folder of its own for the process, removed at its end.
inline const std::filesystem::path& ScratchFolder() {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "zamfuzz-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
      }
      path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

inline void WriteHostFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A machine with a headless front end and the window library started, its
// program folder (also the current directory, drive C:) being a fresh folder
// under the scratch folder.
class GuiMachine {
 public:
  explicit GuiMachine(gui::Release release = gui::Release::kCurrent,
                      std::string_view options = "NOEXPLODE") {
    folder_ = ScratchFolder() / "gui";
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    std::filesystem::create_directories(folder_);
    pc::MachineConfig config;
    pc::ProgramInfo program;
    program.name = "FUZZ.EXE";
    program.folder = folder_;
    program.cwd = folder_;
    pc_ = std::make_unique<pc::Pc>(
        config, std::make_unique<pc::VirtualClock>(pc::DosDate{2026, 12, 22, 2}, pc::DosTime{}),
        &front_end_, program);
    // A key wait with no key left ends the run at once rather than after many
    // idle polls.
    front_end_.idle_poll_limit = 2000;
    gui_ = std::make_unique<gui::Gui>(*pc_);
    gui::SelectRelease(*gui_, release);
    gui::InitGui(*gui_, ".", gui::kLightGray, gui::kBlue, options);
  }
  ~GuiMachine() {
    gui_.reset();
    pc_->Shutdown();
    pc_.reset();
  }

  pc::Pc& pc() { return *pc_; }
  gui::Gui& gui() { return *gui_; }
  pc::HeadlessFrontEnd& front_end() { return front_end_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Runs body as the program; the ways a program ends (exit, used-up key
  // script) are normal outcomes of a run on bad input. Every other exception
  // escapes and is a fault.
  void Run(const std::function<void()>& body) {
    try {
      pc::RunProgram(*pc_, [&](pc::Pc&) { body(); });
    } catch (const pc::ScriptExhausted&) {
    }
  }

 private:
  std::filesystem::path folder_;
  pc::HeadlessFrontEnd front_end_;
  std::unique_ptr<pc::Pc> pc_;
  std::unique_ptr<gui::Gui> gui_;
};

}  // namespace fuzz
