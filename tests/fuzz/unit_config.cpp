// The driver's part of the configuration: [driver] and the [unit C.T] sections, read whatever the
// [machine] section holds. A bad file must end in ConfigError, and reading touches no file: the
// folder of the configuration holds the same files before and after.
#include "zambios/unit_config.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/machine_config.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Every file and folder below the folder, with its size (folders: 0).
std::map<std::string, uintmax_t> Listing(const std::filesystem::path& folder) {
  std::map<std::string, uintmax_t> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    out[e.path().string()] = e.is_regular_file() ? e.file_size() : 0;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Images named by relative paths lie beside the file: one small image is there to be found.
  const std::filesystem::path folder = fuzz::ScratchFolder();
  if (!std::filesystem::exists(folder / "disk.img")) {
    fuzz::WriteHostFile(folder / "disk.img", std::string(16 * 512, '\0'));
  }
  const std::map<std::string, uintmax_t> before = Listing(folder);
  try {
    pc::MachineConfig machine;
    machine.ini = pc::IniFile::ParseText(text, folder / "zam.ini");
    machine.file = machine.ini.path;
    zambios::ReadDriverConfig(machine);
  } catch (const pc::ConfigError&) {
  }
  if (Listing(folder) != before) {
    std::fprintf(stderr, "unit_config: reading the configuration changed its folder\n");
    std::abort();
  }
  return 0;
}
