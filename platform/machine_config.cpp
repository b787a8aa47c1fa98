/*
 * Turns a parsed INI file into the settings of the emulated machine and decides where that file
 * is. FromIni rejects unknown sections, then walks the [machine] entries in file order and
 * overwrites one default after another. A bad value ends in IniFile::Fail, which does not return,
 * so the caller gets a complete configuration or an exception. LocateConfig tries the environment,
 * the current folder and ZamHome, in that order.
 */
#include "platform/machine_config.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <system_error>

#include "platform/nearest_name.h"

namespace pc {

namespace fs = std::filesystem;

namespace {
bool IsUnitSection(const std::string& name) {
  // "unit C.T": channel 0..3, target 0..7.
  return name.size() == 8 && name.compare(0, 5, "unit ") == 0 && name[5] >= '0' && name[5] <= '3' &&
         name[6] == '.' && name[7] >= '0' && name[7] <= '7';
}

void CheckSections(const IniFile& ini) {
  for (const IniSection& s : ini.sections) {
    if (s.name == "machine" || s.name == "driver" || IsUnitSection(s.name)) continue;
    // A name that starts like a unit but failed the check above, such as "unit 4.0", gets a
    // message of its own instead of the general one.
    if (s.name.compare(0, 5, "unit ") == 0) {
      ini.Fail(s.line, "[" + s.name + "]: a unit is named C.T with channel 0-3 and target 0-7");
    }
    ini.Fail(s.line, "unknown section [" + s.name + "]");
  }
}

// "6.22" -> 6, 22; "3.3" -> 3, 30 (DOS counts the minor version in hundredths); "5" -> 5, 0.
bool ParseDosVersion(const std::string& text, uint8_t& major, uint8_t& minor) {
  const size_t dot = text.find('.');
  const std::string a = text.substr(0, dot);
  std::string b = dot == std::string::npos ? "0" : text.substr(dot + 1);
  auto digits = [](const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
  };
  // An empty part is refused ("6." leaves b empty), and so is a two-digit major. From here on a[0]
  // is the whole major number, and stoi gets one or two digits, so it cannot throw or exceed 99.
  if (!digits(a) || !digits(b) || a.size() > 1 || b.size() > 2) return false;
  if (b.size() == 1) b += '0';
  major = static_cast<uint8_t>(a[0] - '0');
  minor = static_cast<uint8_t>(std::stoi(b));
  // Versions below 2 are refused after major and minor have been written, so the outputs count
  // only when the result is true.
  return major >= 2;
}

// Bytes, or kilobytes with a K suffix ("640K").
uint64_t Memory(const IniValues& values, const IniEntry& e) {
  IniEntry plain = e;
  uint64_t scale = 1;
  if (!plain.value.empty() && (plain.value.back() == 'k' || plain.value.back() == 'K')) {
    plain.value.pop_back();
    scale = 1024;
  }
  // The limits are given in the unit of the number: 64 to 640 with K, 65536 to 655360 without. The
  // minimum is rounded up, so the scaled result cannot fall below 64 KB. "512K" is checked as 512
  // and returned as 524288.
  return values.Number(plain, (64 * 1024 + scale - 1) / scale, 640 * 1024 / scale) * scale;
}
}  // namespace

MachineConfig MachineConfig::FromIni(const IniFile& ini) {
  CheckSections(ini);
  MachineConfig config;
  config.file = ini.path;
  config.ini = ini;
  const IniSection* machine = ini.Find("machine");
  if (machine == nullptr) return config;
  const IniValues values{ini, *machine};
  for (const IniEntry& e : machine->entries) {
    if (e.key == "video") {
      if (e.value == "vga") {
        config.video = VideoAdapter::Vga;
      } else if (e.value == "ega") {
        config.video = VideoAdapter::Ega;
      } else if (e.value == "mono") {
        config.video = VideoAdapter::Mono;
      } else {
        ini.Fail(e.line, "video: expected vga, ega or mono, found \"" + e.value + "\"");
      }
    } else if (e.key == "mouse") {
      config.mouse = values.Bool(e);
    } else if (e.key == "dos") {
      if (!ParseDosVersion(e.value, config.dos_major, config.dos_minor)) {
        ini.Fail(e.line, "dos: expected a version such as 6.22, found \"" + e.value + "\"");
      }
    } else if (e.key == "heap") {
      config.heap_bytes = static_cast<size_t>(values.Number(e, 0, 16 * 1024 * 1024));
    } else if (e.key == "memory") {
      config.conventional_bytes = static_cast<uint32_t>(Memory(values, e));
    } else if (e.key == "lpt1") {
      config.lpt1 = values.Path(e);
      std::error_code ec;
      // With the error_code form a failed look at the path counts as "not a folder" instead of
      // throwing, so a printer file that does not exist yet is accepted.
      if (!config.lpt1.empty() && fs::is_directory(config.lpt1, ec)) {
        ini.Fail(e.line, "lpt1: " + config.lpt1.string() + " is a folder");
      }
    } else if (e.key == "bell") {
      config.bell = values.Bool(e);
    } else if (e.key.size() == 1 && e.key[0] >= 'a' && e.key[0] <= 'z') {
      const char letter = static_cast<char>(e.key[0] - 'a' + 'A');
      if (letter == 'A' || letter == 'B') {
        ini.Fail(e.line, "drives A: and B: are the floppy drives; map C: to Z:");
      }
      if (e.value.empty()) ini.Fail(e.line, e.key + ": the folder is missing");
      const fs::path folder = values.Path(e);
      std::error_code ec;
      if (!fs::is_directory(folder, ec)) {
        ini.Fail(e.line, e.key + ": no such folder: " + folder.string());
      }
      config.drives[letter] = folder;
    } else {
      // The drive letters are keys too, but a near miss of one is no likely typing mistake.
      static constexpr std::string_view kKeys[] = {"video",  "mouse", "dos", "heap",
                                                   "memory", "lpt1",  "bell"};
      ini.Fail(e.line, "unknown key \"" + e.key + "\" in [machine]" + DidYouMean(e.key, kKeys));
    }
  }
  return config;
}

fs::path ZamHome() {
  // A variable that is set but empty counts as unset, here and for HOME below.
  if (const char* home = std::getenv("ZAM_HOME"); home != nullptr && *home != '\0') return home;
  const char* user_home = std::getenv("HOME");
  if (user_home == nullptr || *user_home == '\0') {
    const passwd* pw = ::getpwuid(::getuid());
    user_home = pw != nullptr ? pw->pw_dir : "/tmp";
  }
  return fs::path(user_home) / ".local" / "share" / "zam";
}

ConfigLocation LocateConfig() {
  // The named file is returned without a check that it exists, so a mistyped path does not fall
  // through to the zam.ini of the current folder.
  if (const char* named = std::getenv("ZAM_CONFIG"); named != nullptr && *named != '\0') {
    return {fs::absolute(named), false};
  }
  std::error_code ec;
  if (fs::exists("zam.ini", ec)) return {fs::absolute("zam.ini"), false};
  return {ZamHome() / "zam.ini", true};
}

}  // namespace pc
