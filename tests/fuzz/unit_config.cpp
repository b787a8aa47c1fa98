// The driver's part of the configuration: [driver] and the [unit C.T] sections, read whatever the
// [machine] section holds. A bad file must end in ConfigError.
#include "zambios/unit_config.h"

#include <cstdint>
#include <string>

#include "platform/machine_config.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Images named by relative paths lie beside the file: one small image is there to be found.
  const std::filesystem::path folder = fuzz::ScratchFolder();
  if (!std::filesystem::exists(folder / "disk.img")) {
    fuzz::WriteHostFile(folder / "disk.img", std::string(16 * 512, '\0'));
  }
  try {
    pc::MachineConfig machine;
    machine.ini = pc::IniFile::ParseText(text, folder / "zam.ini");
    machine.file = machine.ini.path;
    zambios::ReadDriverConfig(machine);
  } catch (const pc::ConfigError&) {
  }
  return 0;
}
