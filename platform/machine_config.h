// The machine configuration: one INI-style file describing the emulated PC.
//   [machine]   video (vga, ega, mono), mouse, dos ("6.22"), heap (free bytes), memory
//               (conventional bytes or "512K", 64K..640K), lpt1, bell, c..z (drive folders,
//               which must exist; a: and b: are refused)
//   [driver]    the host-adapter driver's keys (read by zambios/)
//   [unit C.T]  one device on channel C, target T (read by zambios/)
// Comments start with ';' or '#'. Relative paths are relative to the file's folder.
// A bad file throws ConfigError naming the file, the line and the problem.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/video_memory.h"

namespace pc {

class ConfigError : public std::runtime_error {
 public:
  ConfigError(const std::filesystem::path& file, int line, const std::string& problem);
  const std::filesystem::path& file() const { return file_; }
  int line() const { return line_; }
  const std::string& problem() const { return problem_; }

 private:
  std::filesystem::path file_;
  int line_;
  std::string problem_;
};

struct IniEntry {
  std::string key;    // lower case
  std::string value;  // trimmed; surrounding double quotes removed (inner blanks kept)
  int line = 0;
};

struct IniSection {
  std::string name;  // lower case, inner blanks collapsed: "machine", "driver", "unit 0.0"
  int line = 0;
  std::vector<IniEntry> entries;
  const IniEntry* Find(const std::string& key) const;
};

struct IniFile {
  // Longest file Parse reads (far beyond any machine description).
  static constexpr size_t kMaxIniBytes = 1 << 20;

  std::filesystem::path path;  // absolute
  std::vector<IniSection> sections;

  static IniFile Parse(const std::filesystem::path& path);  // throws ConfigError
  static IniFile ParseText(const std::string& text, const std::filesystem::path& path);
  const IniSection* Find(const std::string& section) const;
  std::filesystem::path Resolve(const std::string& relative) const;  // against the file's folder
  [[noreturn]] void Fail(int line, const std::string& problem) const;
};

// Typed values of one section; each accessor fails with the entry's line on a bad value.
struct IniValues {
  const IniFile& file;
  const IniSection& section;
  bool Bool(const IniEntry& e) const;  // yes/no, true/false, on/off, 1/0
  uint64_t Number(const IniEntry& e, uint64_t min, uint64_t max) const;  // decimal or 0x / h hex
  std::filesystem::path Path(const IniEntry& e) const;
};

struct MachineConfig {
  std::filesystem::path file;  // the configuration file (empty for an in-memory default)
  VideoAdapter video = VideoAdapter::Vga;
  bool mouse = true;
  uint8_t dos_major = 6, dos_minor = 22;
  size_t heap_bytes = 400000;
  uint32_t conventional_bytes = 640 * 1024;
  std::filesystem::path lpt1;  // empty: printer output discarded
  bool bell = true;
  std::map<char, std::filesystem::path> drives;  // 'C' -> host folder
  IniFile ini;                                   // the whole file, for the driver's sections

  // Reads [machine] and checks that every section is one of machine, driver, unit C.T.
  static MachineConfig FromIni(const IniFile& ini);
};

// Where the configuration is: $ZAM_CONFIG, else ./zam.ini, else the demo machine's file in
// $ZAM_HOME (default ~/.local/share/zam). The flag tells whether it is the demo machine.
struct ConfigLocation {
  std::filesystem::path path;
  bool demo = false;
};
ConfigLocation LocateConfig();
std::filesystem::path ZamHome();

}  // namespace pc
