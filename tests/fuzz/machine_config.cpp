// The machine configuration file: the INI reader, its typed values and the [machine] section. A bad
// file must end in ConfigError; any other exception or a sanitizer report is a fault.
#include "platform/machine_config.h"

#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path file = fuzz::ScratchFolder() / "zam.ini";
  try {
    const pc::IniFile ini = pc::IniFile::ParseText(text, file);
    // Every entry through every typed accessor, as the readers of the sections use them.
    for (const pc::IniSection& section : ini.sections) {
      const pc::IniValues values{ini, section};
      for (const pc::IniEntry& entry : section.entries) {
        try {
          values.Bool(entry);
        } catch (const pc::ConfigError&) {
        }
        try {
          values.Number(entry, 0, UINT64_MAX);
        } catch (const pc::ConfigError&) {
        }
        try {
          values.Number(entry, 64 * 1024, 640 * 1024);
        } catch (const pc::ConfigError&) {
        }
        try {
          values.Path(entry);
        } catch (const pc::ConfigError&) {
        }
      }
    }
    pc::MachineConfig::FromIni(ini);
  } catch (const pc::ConfigError&) {
  }
  return 0;
}
