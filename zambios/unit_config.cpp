#include "zambios/unit_config.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "zambios/unit_state.h"

namespace zambios {
namespace {

constexpr uint64_t kMaxBlocks = 0xFFFFFFFFull;  // READ CAPACITY answers a 32-bit last block

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    const size_t comma = s.find(',', start);
    const std::string part = Trim(s.substr(start, comma - start));
    if (!part.empty()) out.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Decimal, "0x1F" or "1Fh".
std::optional<uint64_t> ParseValue(const std::string& text) {
  std::string t = Trim(text);
  int base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    t = t.substr(2);
    base = 16;
  } else if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H')) {
    t.pop_back();
    base = 16;
  }
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

// Collapses blanks and removes those before "(": "READ (10)" -> "READ(10)".
std::string NormalName(const std::string& name) {
  std::string out;
  for (char c : Upper(Trim(name))) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else if (c == '(' && !out.empty() && out.back() == ' ') {
      out.back() = '(';
    } else {
      out += c;
    }
  }
  return out;
}

struct SectionReader {
  const pc::IniFile& ini;
  const pc::IniSection& section;
  pc::IniValues values{ini, section};

  [[noreturn]] void Fail(const pc::IniEntry& e, const std::string& why) const {
    ini.Fail(e.line, e.key + ": " + why);
  }
};

BlockRanges ParseBlockList(const SectionReader& r, const pc::IniEntry& e) {
  BlockRanges ranges;
  for (const std::string& part : SplitCommas(e.value)) {
    const auto dash = part.find('-');
    const auto first = ParseValue(part.substr(0, dash));
    const auto last = dash == std::string::npos ? first : ParseValue(part.substr(dash + 1));
    if (!first || !last || *last < *first || *last >= kMaxBlocks) {
      r.Fail(e, "'" + part + "' is not a block or a range of blocks");
    }
    ranges.Add(*first, *last);
  }
  return ranges;
}

std::string InquiryText(const SectionReader& r, const pc::IniEntry& e, size_t width) {
  if (e.value.size() > width) {
    r.Fail(e, "at most " + std::to_string(width) + " characters");
  }
  for (char c : e.value) {
    if (c < 0x20 || c > 0x7E) r.Fail(e, "printable ASCII characters only");
  }
  return e.value + std::string(width - e.value.size(), ' ');  // padded, as a drive pads it
}

DeviceType ParseType(const SectionReader& r, const pc::IniEntry& e) {
  const std::string v = Upper(e.value);
  if (v == "DISK") return DeviceType::kDisk;
  if (v == "REMOVABLE") return DeviceType::kRemovable;
  if (v == "MO") return DeviceType::kMo;
  if (v == "TAPE") return DeviceType::kTape;
  r.Fail(e, "'" + e.value + "' is not disk, removable, mo or tape");
}

void ParseRefusals(const SectionReader& r, const pc::IniEntry& e, Refusals* out) {
  for (const std::string& part : SplitCommas(e.value)) {
    const std::string name = NormalName(part);
    if (name == "MORV") {
      out->morv = true;
    } else if (name == "UNLOCK") {
      out->unlock = true;
    } else if (name == "EJECT") {
      out->eject = true;
    } else if (name.rfind("MODE SELECT ", 0) == 0) {
      const auto page = ParseValue(name.substr(12));
      if (!page || *page > 0x3F) r.Fail(e, "'" + part + "': no such mode page");
      out->select_pages.insert(static_cast<uint8_t>(*page));
    } else if (const auto op = OpcodeForName(name)) {
      out->opcodes.insert(*op);
    } else {
      r.Fail(e, "'" + part + "' is not a command this driver knows");
    }
  }
}

bool Readable(const std::filesystem::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char byte = 0;
  const bool ok = ::pread(fd, &byte, 1, 0) >= 0;
  ::close(fd);
  return ok;
}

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
    if (!c || !t || *c > 3 || *t > 7) {
      ini.Fail(section.line,
               "[" + section.name + "]: a unit is [unit C.T], channel 0-3, target 0-7");
    }
    u.channel = static_cast<uint8_t>(*c);
    u.target = static_cast<uint8_t>(*t);
  }
  const pc::IniEntry* type = section.Find("type");
  if (!type) ini.Fail(section.line, "[" + section.name + "]: type is missing");
  if (IsRealUnitType(type->value)) {
    u.real = ReadRealUnit(ini, section);
    return u;
  }
  u.type = ParseType(r, *type);
  const bool tape = u.type == DeviceType::kTape;
  u.block_size = 512;
  u.vendor = "ZAMSIM  ";
  u.product = tape                               ? "VIRTUAL TAPE    "
              : u.type == DeviceType::kMo        ? "VIRTUAL MO      "
              : u.type == DeviceType::kRemovable ? "VIRTUAL REMOVABL"
                                                 : "VIRTUAL DISK    ";
  u.revision = "1.00";
  bool block_descriptor_given = false;

  auto only = [&](const pc::IniEntry& e, bool allowed, const char* which) {
    if (!allowed) r.Fail(e, std::string("only for ") + which);
  };
  for (const pc::IniEntry& e : section.entries) {
    const std::string& k = e.key;
    if (k == "type") continue;
    if (k == "image") {
      if (e.value.empty()) r.Fail(e, "an image file is needed");
      u.image = r.values.Path(e);
    } else if (k == "blocks") {
      only(e, !tape, "disks, removable and mo drives (a tape has capacity)");
      u.blocks = r.values.Number(e, 1, kMaxBlocks);
    } else if (k == "block_size") {
      u.block_size =
          static_cast<uint32_t>(r.values.Number(e, tape ? 1 : 128, tape ? 65535 : 32768));
      if (!tape && u.block_size % 128 != 0) r.Fail(e, "a multiple of 128");
    } else if (k == "vendor") {
      u.vendor = InquiryText(r, e, 8);
    } else if (k == "product") {
      u.product = InquiryText(r, e, 16);
    } else if (k == "revision") {
      u.revision = InquiryText(r, e, 4);
    } else if (k == "bad") {
      only(e, !tape, "direct-access units");
      u.bad = ParseBlockList(r, e);
    } else if (k == "bad_write") {
      only(e, !tape, "direct-access units");
      u.bad_write = ParseBlockList(r, e);
    } else if (k == "spares") {
      only(e, !tape, "direct-access units");
      u.spares = static_cast<uint32_t>(r.values.Number(e, 0, 0xFFFFFF));
    } else if (k == "write_protect") {
      u.write_protect = r.values.Bool(e);
    } else if (k == "refuse") {
      ParseRefusals(r, e, &u.refuse);
    } else if (k == "refuse_page") {
      for (const std::string& part : SplitCommas(e.value)) {
        const auto page = ParseValue(part);
        if (!page || *page == 0 || *page > 0x3E) r.Fail(e, "'" + part + "' is not a mode page");
        u.missing_pages.insert(static_cast<uint8_t>(*page));
      }
    } else if (k == "mode_select") {
      const std::string v = Upper(e.value);
      if (v != "LENIENT" && v != "STRICT") r.Fail(e, "lenient or strict");
      u.strict_mode_select = v == "STRICT";
    } else if (k == "block_descriptor") {
      u.block_descriptor = r.values.Bool(e);
      block_descriptor_given = true;
    } else if (k == "mo_kind") {
      only(e, u.type == DeviceType::kMo, "type mo");
      const std::string v = Upper(e.value);
      if (v == "S")
        u.mo_kind = MoKind::kS;
      else if (v == "H")
        u.mo_kind = MoKind::kH;
      else if (v == "M")
        u.mo_kind = MoKind::kM;
      else if (v == "R")
        u.mo_kind = MoKind::kR;
      else
        r.Fail(e, "S, H, M or R");
    } else if (k == "read_capacity") {
      only(e, !tape, "direct-access units");
      u.read_capacity = static_cast<uint32_t>(r.values.Number(e, 0, 0xFFFFFFFFull));
    } else if (k == "capacity") {
      only(e, tape, "tape drives");
      u.tape_capacity = r.values.Number(e, 1, 0xFFFFFFFFull);
    } else if (k == "early_warning") {
      only(e, tape, "tape drives");
      u.early_warning = r.values.Number(e, 0, 0xFFFFFFFFull);
    } else {
      r.Fail(e, "unknown key");
    }
  }
  const std::string where = "[" + section.name + "]: ";
  if (u.image.empty()) ini.Fail(section.line, where + "image is missing");
  if ((u.mo_kind == MoKind::kS || u.mo_kind == MoKind::kH) && !block_descriptor_given) {
    u.block_descriptor = false;  // those drives answer MODE SENSE without one
  }
  if (tape && u.early_warning >= u.tape_capacity) {
    ini.Fail(section.line, where + "early_warning must be below capacity");
  }

  // Existing files: readable, and large enough for the configured blocks.
  std::error_code ec;
  const bool exists = std::filesystem::exists(u.image, ec);
  if (exists) {
    if (!std::filesystem::is_regular_file(u.image, ec)) {
      ini.Fail(section.line, where + u.image.string() + " is not a regular file");
    }
    if (!Readable(u.image)) ini.Fail(section.line, where + u.image.string() + " cannot be read");
    if (!tape) {
      const uint64_t size = std::filesystem::file_size(u.image, ec);
      if (!u.blocks && size / u.block_size == 0) {
        ini.Fail(section.line, where + u.image.string() + " holds less than one block");
      }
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
    ini.Fail(section.line, where + u.image.string() + " does not exist and blocks is not given");
  }
  if (!tape) {
    const uint64_t blocks = u.blocks ? *u.blocks
                            : exists ? std::filesystem::file_size(u.image, ec) / u.block_size
                                     : kMaxBlocks;
    if (!u.bad.empty() && u.bad.Highest() >= blocks) {
      ini.Fail(section.line, where + "a bad block lies beyond the last block");
    }
    if (!u.bad_write.empty() && u.bad_write.Highest() >= blocks) {
      ini.Fail(section.line, where + "a bad_write block lies beyond the last block");
    }
    std::string why;
    if (!LoadState(u.image, &why)) ini.Fail(section.line, where + why);
  }
  return u;
}

}  // namespace

std::optional<uint8_t> OpcodeForName(const std::string& name) {
  static const std::map<std::string, uint8_t> kNames = {
      {"TEST UNIT READY", 0x00},
      {"REWIND", 0x01},
      {"REQUEST SENSE", 0x03},
      {"FORMAT UNIT", 0x04},
      {"READ BLOCK LIMITS", 0x05},
      {"REASSIGN BLOCKS", 0x07},
      {"READ(6)", 0x08},
      {"WRITE(6)", 0x0A},
      {"WRITE FILEMARKS", 0x10},
      {"INQUIRY", 0x12},
      {"MODE SELECT", 0x15},
      {"MODE SELECT(6)", 0x15},
      {"ERASE", 0x19},
      {"MODE SENSE", 0x1A},
      {"MODE SENSE(6)", 0x1A},
      {"START STOP UNIT", 0x1B},
      {"LOAD UNLOAD", 0x1B},
      {"PREVENT ALLOW MEDIUM REMOVAL", 0x1E},
      {"READ CAPACITY", 0x25},
      {"READ(10)", 0x28},
      {"WRITE(10)", 0x2A},
      {"VERIFY", 0x2F},
      {"VERIFY(10)", 0x2F},
  };
  const auto it = kNames.find(NormalName(name));
  if (it == kNames.end()) return std::nullopt;
  return it->second;
}

DriverConfig ReadDriverConfig(const pc::MachineConfig& machine) {
  const pc::IniFile& ini = machine.ini;
  DriverConfig config;
  int adapters_line = 0;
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
      } else {
        r.Fail(e, "unknown key");
      }
    }
  }
  if (config.driver_file.empty()) {
    const auto c = machine.drives.find('C');
    if (c != machine.drives.end()) config.driver_file = c->second / "ZAMBIO.SYS";
  }

  std::map<uint8_t, int> seen_addresses;
  std::map<std::filesystem::path, std::string> seen_images;
  uint8_t highest_channel = 0;
  for (const pc::IniSection& s : ini.sections) {
    if (s.name.rfind("unit ", 0) != 0) continue;
    UnitConfig u = ReadUnit(ini, s);
    if (const auto it = seen_addresses.find(u.address()); it != seen_addresses.end()) {
      ini.Fail(s.line, "[" + s.name + "]: unit " + u.name() + " is already given at line " +
                           std::to_string(it->second));
    }
    seen_addresses[u.address()] = s.line;
    if (u.real.kind != RealUnitKind::kNone) {  // no image to share
      highest_channel = std::max(highest_channel, u.channel);
      config.units.push_back(std::move(u));
      continue;
    }
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(u.image, ec);
    const auto key = ec ? u.image : canonical;
    if (const auto it = seen_images.find(key); it != seen_images.end()) {
      ini.Fail(s.line, "[" + s.name + "]: units " + it->second + " and " + u.name() +
                           " both use the image " + u.image.string());
    }
    seen_images[key] = u.name();
    highest_channel = std::max(highest_channel, u.channel);
    config.units.push_back(std::move(u));
  }
  if (!adapters_given) {
    config.adapters = static_cast<uint8_t>(highest_channel + 1);
  } else if (highest_channel >= config.adapters) {
    ini.Fail(adapters_line, "adapters: a unit is on channel " + std::to_string(highest_channel) +
                                ", beyond the " + std::to_string(config.adapters) + " adapters");
  }
  return config;
}

}  // namespace zambios
