// The emulated driver over a few image-backed units in a folder that the caller fills afresh for
// each input, so that every run starts from the same media.
#pragma once
#include <memory>
#include <string>

#include "platform/interrupts.h"
#include "platform/machine_config.h"
#include "tests/fuzz/fuzz_support.h"
#include "zambios/driver.h"
#include "zambios/unit_config.h"

namespace fuzz {

class DriverFixture {
 public:
  // An empty folder under the scratch folder, for the images.
  static std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path folder = ScratchFolder() / name;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    return folder;
  }

  // units: the [unit C.T] sections, their images named relative to the folder.
  DriverFixture(const std::filesystem::path& folder, const std::string& units) : folder_(folder) {
    pc::MachineConfig machine;
    machine.ini = pc::IniFile::ParseText("[driver]\n" + units, folder_ / "zam.ini");
    machine.file = machine.ini.path;
    driver_ = std::make_unique<zambios::HostAdapterDriver>(zambios::ReadDriverConfig(machine));
    vectors_.Set(zambios::kDriverInterrupt, [this](pc::Registers& r) { driver_->Call(r); });
  }
  ~DriverFixture() { driver_->Shutdown(); }

  void Call(pc::Registers& r) { vectors_.Call(zambios::kDriverInterrupt, r); }

  const std::filesystem::path& folder() const { return folder_; }
  pc::InterruptTable& vectors() { return vectors_; }
  zambios::HostAdapterDriver& driver() { return *driver_; }

 private:
  std::filesystem::path folder_;
  pc::InterruptTable vectors_;
  std::unique_ptr<zambios::HostAdapterDriver> driver_;
};

}  // namespace fuzz
