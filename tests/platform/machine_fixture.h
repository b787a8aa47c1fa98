// A machine for unit tests: virtual clock, headless front end, folders of its own.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/headless.h"
#include "platform/pc.h"

namespace pc::testing {

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ =
        std::filesystem::temp_directory_path() / ("zamplat-" + std::to_string(::getpid()) + "-" +
                                                  info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteHostFile(const std::filesystem::path& p, const std::string& contents) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << contents;
}

inline std::string ReadHostFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct TestMachine {
  explicit TestMachine(MachineConfig config = {}, ProgramInfo program = {}) {
    auto clock = std::make_unique<VirtualClock>(DosDate{1994, 3, 15, 2}, DosTime{10, 0, 0, 0});
    virtual_clock = clock.get();
    machine = std::make_unique<Pc>(config, std::move(clock), &screen, program);
  }
  Pc& pc() { return *machine; }

  HeadlessFrontEnd screen;
  VirtualClock* virtual_clock = nullptr;
  std::unique_ptr<Pc> machine;
};

}  // namespace pc::testing
