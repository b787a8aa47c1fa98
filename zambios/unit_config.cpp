/*
 * Turns the parsed machine ini into a DriverConfig, or stops at the first bad value with an error
 * tied to a line of the ini. ReadDriverConfig takes the driver section first, then hands each unit
 * section to ReadUnit, which sets the defaults for the device type, applies the section's keys and
 * checks the result against the image on disk. What concerns several units at once, such as shared
 * addresses, shared images and the adapter count, is checked back in ReadDriverConfig. Image, log
 * and driver files are only probed here, not made.
 */
#include "zambios/unit_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "platform/host_files.h"
#include "platform/nearest_name.h"
#include "zambios/config_reader.h"
#include "zambios/image_file.h"
#include "zambios/unit_keys.h"
#include "zambios/unit_state.h"

namespace zambios {
namespace {

// Reads a byte as well as opening, since an open can succeed where reading fails. An empty file
// passes: pread then returns 0, not -1.
bool Readable(const std::filesystem::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char byte = 0;
  const bool ok = ::pread(fd, &byte, 1, 0) >= 0;
  ::close(fd);
  return ok;
}

DeviceType ParseType(const SectionReader& r, const pc::IniEntry& e) {
  const std::string v = Upper(e.value);
  if (v == "DISK") return DeviceType::kDisk;
  if (v == "REMOVABLE") return DeviceType::kRemovable;
  if (v == "MO") return DeviceType::kMo;
  if (v == "TAPE") return DeviceType::kTape;
  if (v == "CDROM") return DeviceType::kCdRom;
  // Nothing is returned after this, so Fail must not come back.
  r.Fail(e, "'" + e.value + "' is not disk, removable, mo, cdrom or tape");
}

// The caller must have matched the "unit " prefix, because the address is cut out at character 5.
// The order matters: type first, since it picks the defaults, then the keys, then the checks that
// need the final values.
UnitConfig ReadUnit(const pc::IniFile& ini, const pc::IniSection& section) {
  SectionReader r{ini, section};
  UnitConfig u;
  u.line = section.line;
  {
    // "unit C.T"
    const std::string addr = section.name.substr(5);
    const auto dot = addr.find('.');
    const auto c = ParseValue(addr.substr(0, dot));
    const auto t = dot == std::string::npos ? std::nullopt : ParseValue(addr.substr(dot + 1));
    // A name without a dot leaves t empty and is refused here. The limits also keep address()
    // within its byte: 3.7 gives 3 * 64 + 7 * 8 = 248.
    if (!c || !t || *c > 3 || *t > 7) {
      ini.Fail(section.line,
               "[" + section.name + "]: a unit is [unit C.T], channel 0-3, target 0-7");
    }
    u.channel = static_cast<uint8_t>(*c);
    u.target = static_cast<uint8_t>(*t);
  }
  const pc::IniEntry* type = section.Find("type");
  if (!type) ini.Fail(section.line, "[" + section.name + "]: type is missing");
  // A real unit leaves here with its image path empty, so the image checks below must not be
  // reached for it.
  if (IsRealUnitType(type->value)) {
    u.real = ReadRealUnit(ini, section);
    return u;
  }
  u.type = ParseType(r, *type);
  const bool tape = u.type == DeviceType::kTape;
  u.block_size = u.type == DeviceType::kCdRom ? 2048 : 512;
  u.vendor = "ZAMSIM  ";
  // Each name is exactly 16 characters, filled with spaces or cut, as in REMOVABL.
  u.product = tape                               ? "VIRTUAL TAPE    "
              : u.type == DeviceType::kMo        ? "VIRTUAL MO      "
              : u.type == DeviceType::kRemovable ? "VIRTUAL REMOVABL"
              : u.type == DeviceType::kCdRom     ? "VIRTUAL CD-ROM  "
                                                 : "VIRTUAL DISK    ";
  u.revision = "1.00";
  const bool block_descriptor_given = ReadUnitKeys(r, u).block_descriptor_given;
  const std::string where = "[" + section.name + "]: ";
  if (u.image.empty()) ini.Fail(section.line, where + "image is missing");
  // Only a default: a block descriptor setting given in the section wins over the drive kind.
  if ((u.mo_kind == MoKind::kS || u.mo_kind == MoKind::kH) && !block_descriptor_given) {
    u.block_descriptor = false;  // those drives answer MODE SENSE without one
  }
  // TapeUnit warns once records written + early_warning exceeds the capacity. With both at 100,
  // the first record would already warn (1 + 100 > 100).
  if (tape && u.early_warning >= u.tape_capacity) {
    ini.Fail(section.line, where + "early_warning must be below capacity");
  }

  // Existing files: readable, and large enough for the configured blocks.
  std::error_code ec;
  const bool exists = std::filesystem::exists(u.image, ec);
  if (exists) {
    if (std::filesystem::is_directory(u.image, ec)) {
      ini.Fail(section.line, where + u.image.string() + " is a folder");
    } else if (!std::filesystem::is_regular_file(u.image, ec)) {
      ini.Fail(section.line, where + u.image.string() + " is not a regular file");
    }
    if (!Readable(u.image)) ini.Fail(section.line, where + u.image.string() + " cannot be read");
    if (!tape) {
      const uint64_t size = std::filesystem::file_size(u.image, ec);
      // The division rounds down: 511 bytes at 512 per block is 0 blocks and refused, while 1000
      // bytes counts as 1 block.
      if (!u.blocks && size / u.block_size == 0) {
        ini.Fail(section.line, where + u.image.string() + " holds less than one block");
      }
      // A file longer than the given blocks need is accepted; only a shorter one is refused.
      if (u.blocks && size < *u.blocks * u.block_size) {
        ini.Fail(section.line, where + u.image.string() + " has " + std::to_string(size) +
                                   " bytes, fewer than blocks x block_size = " +
                                   std::to_string(*u.blocks * u.block_size));
      }
      if (!u.blocks && size / u.block_size > kMaxBlocks) {
        ini.Fail(section.line, where + u.image.string() + " is larger than 2^32 blocks");
      }
    }
  } else if (u.type == DeviceType::kDisk && !u.blocks) {
    // Without a file or a count there is nothing to take the disk's size from. The other types may
    // lack their image, which stands for an empty drive.
    ini.Fail(section.line, where + u.image.string() + " does not exist and blocks is not given");
  } else if (u.type == DeviceType::kDisk) {
    // Made at the first use: a reason it cannot be is a configuration error now, not a unit that
    // is silently absent later.
    const std::string problem = CreationProblem(u.image, *u.blocks * u.block_size);
    if (!problem.empty()) {
      ini.Fail(section.line, where + u.image.string() + " cannot be made: " + problem);
    }
  } else if (ec == std::errc::too_many_symbolic_link_levels) {  // no medium can ever be there
    // ec still holds the result of exists() here, as the calls that reuse it run only when the
    // image exists.
    ini.Fail(section.line, where + u.image.string() + " is a symbolic link loop");
  }
  if (!tape) {
    // With neither a count nor a file, the upper limit stands in, so the bad block checks still
    // have a bound.
    const uint64_t blocks = u.blocks ? *u.blocks
                            : exists ? std::filesystem::file_size(u.image, ec) / u.block_size
                                     : kMaxBlocks;
    // Blocks count from 0, so with 100 blocks 99 is the last one allowed and 100 is refused.
    if (!u.bad.empty() && u.bad.Highest() >= blocks) {
      ini.Fail(section.line, where + "a bad block lies beyond the last block");
    }
    if (!u.bad_write.empty() && u.bad_write.Highest() >= blocks) {
      ini.Fail(section.line, where + "a bad_write block lies beyond the last block");
    }
    std::string why;
    // The loaded state is dropped; only whether it can be loaded matters here.
    if (!LoadState(u.image, &why)) ini.Fail(section.line, where + why);
  }
  return u;
}

}  // namespace

DriverConfig ReadDriverConfig(const pc::MachineConfig& machine) {
  const pc::IniFile& ini = machine.ini;
  DriverConfig config;
  // Kept for later messages, since the adapter count can be judged only after all units are read.
  int adapters_line = 0;
  int driver_file_line = 0;
  bool adapters_given = false;
  if (const pc::IniSection* d = ini.Find("driver")) {
    SectionReader r{ini, *d};
    for (const pc::IniEntry& e : d->entries) {
      if (e.key == "present") {
        config.present = r.values.Bool(e);
      } else if (e.key == "adapters") {
        config.adapters = static_cast<uint8_t>(r.values.Number(e, 1, 4));
        adapters_given = true;
        adapters_line = e.line;
      } else if (e.key == "log") {
        config.log = r.values.Path(e);
        std::error_code ec;
        if (!std::filesystem::is_directory(config.log.parent_path(), ec)) {
          r.Fail(e, "no such folder: " + config.log.parent_path().string());
        }
      } else if (e.key == "file") {
        config.driver_file = r.values.Path(e);
        driver_file_line = e.line;
      } else {
        // Used for the spelling hint only. A new key needs a branch above and an entry here.
        static constexpr std::string_view kKeys[] = {"present", "adapters", "log", "file"};
        r.Fail(e, "unknown key" + pc::DidYouMean(e.key, kKeys));
      }
    }
  }
  if (config.driver_file.empty()) {
    const auto c = machine.drives.find('C');
    if (c != machine.drives.end()) config.driver_file = c->second / "ZAMBIO.SYS";
    const pc::IniSection* m = ini.Find("machine");
    const pc::IniEntry* key = m != nullptr ? m->Find("c") : nullptr;
    driver_file_line = key != nullptr ? key->line : 0;
  }
  // Read when the driver starts: a missing file leaves the default times, anything but a regular
  // file is refused now.
  if (!config.driver_file.empty()) {
    pc::SmallFile probe;
    const int fd = pc::OpenRegularFile(config.driver_file, O_RDONLY, &probe.outcome);
    // Saved before close can overwrite errno.
    probe.error = errno;
    if (fd >= 0) ::close(fd);
    if (probe.outcome != pc::HostRead::kRead && probe.outcome != pc::HostRead::kMissing) {
      ini.Fail(driver_file_line, "the driver file " + config.driver_file.string() + " " +
                                     pc::SmallFileProblem(probe, 0));
    }
  }

  std::map<uint8_t, int> seen_addresses;
  std::map<std::string, std::string> seen_images;
  uint8_t highest_channel = 0;
  for (const pc::IniSection& s : ini.sections) {
    if (s.name.rfind("unit ", 0) != 0) continue;
    UnitConfig u = ReadUnit(ini, s);
    if (const auto it = seen_addresses.find(u.address()); it != seen_addresses.end()) {
      ini.Fail(s.line, "[" + s.name + "]: unit " + u.name() + " is already given at line " +
                           std::to_string(it->second));
    }
    seen_addresses[u.address()] = s.line;
    // Real units still take part in the address check above and in the channel count.
    if (u.real.kind != RealUnitKind::kNone) {  // no image to share
      highest_channel = std::max(highest_channel, u.channel);
      config.units.push_back(std::move(u));
      continue;
    }
    // One file under two names (a symbolic or a hard link) is one image: told by its device and
    // inode when it exists, by its path without links when it is still to be made.
    std::error_code ec;
    // On an error this returns an empty path, so the key below falls back to the path as
    // configured.
    const auto canonical = std::filesystem::weakly_canonical(u.image, ec);
    struct stat st {};
    const std::string key =
        ::stat(u.image.c_str(), &st) == 0
            ? "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)
            : "path " + (ec ? u.image : canonical).string();
    if (const auto it = seen_images.find(key); it != seen_images.end()) {
      ini.Fail(s.line, "[" + s.name + "]: units " + it->second + " and " + u.name() +
                           " both use the image " + u.image.string());
    }
    // The name and channel are read before the move below empties u.
    seen_images[key] = u.name();
    highest_channel = std::max(highest_channel, u.channel);
    config.units.push_back(std::move(u));
  }
  if (!adapters_given) {
    // Units on channels 0 and 2 give 3 adapters; no units at all give 1.
    config.adapters = static_cast<uint8_t>(highest_channel + 1);
  } else if (highest_channel >= config.adapters) {
    ini.Fail(adapters_line, "adapters: a unit is on channel " + std::to_string(highest_channel) +
                                ", beyond the " + std::to_string(config.adapters) + " adapters");
  }
  return config;
}

}  // namespace zambios
