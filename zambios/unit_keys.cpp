/*
 * Turns the entries of one unit's section into fields of a UnitConfig. ReadUnitKeys looks each
 * entry up in a table, refuses a name without a row or a key that does not fit the unit's type,
 * and lets the row's parser check and store the value. The parsers share a UnitReading, where
 * fixed bytes wait until the loop is over, since a page's size depends on other keys that may
 * stand later in the section. Code behind a call of Fail counts on that call not returning.
 */
#include "zambios/unit_keys.h"

#include <span>
#include <string_view>
#include <vector>

#include "platform/nearest_name.h"
#include "zambios/mode_pages.h"

namespace zambios {
namespace {

// One section being read: where the parsers put what they read.
struct UnitReading {
  // Both are references: values land in the caller's config as they are parsed, so a reading that
  // stops part way leaves the earlier entries stored.
  const SectionReader& r;
  UnitConfig& u;
  UnitKeysRead found;
  // The fixed bytes with their entries: checked against the drive's pages once every key (the
  // MO kind, refuse_page) is read.
  std::vector<std::pair<FixedBytes, const pc::IniEntry*>> fixed;

  bool tape() const { return u.type == DeviceType::kTape; }
};

using KeyParser = void (*)(UnitReading& s, const pc::IniEntry& e);

// The device types a key is for.
enum class KeyFor : uint8_t { kAny, kNotTape, kTape, kMo };

// A row's only_for may be null only when types is kAny: Fits answers true for that, so the message
// that appends the text is not reached.
struct UnitKey {
  std::string_view name;
  KeyFor types;
  const char* only_for;  // the message's "only for ..." when the unit's type does not fit
  KeyParser parse;
};

bool Fits(KeyFor types, DeviceType type) {
  switch (types) {
    case KeyFor::kAny:
      return true;
    case KeyFor::kNotTape:
      return type != DeviceType::kTape;
    case KeyFor::kTape:
      return type == DeviceType::kTape;
    case KeyFor::kMo:
      return type == DeviceType::kMo;
  }
  return false;
}

// Single blocks and ranges take the same path: '7' has no dash, so first and last are both 7,
// while '10-19' is cut at the dash into 10 and 19. The last block must be below kMaxBlocks,
// because a unit with that many blocks ends at FFFFFFFEh.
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

// The length test comes first because the padding subtracts the size from width, and a longer
// value would wrap the unsigned difference. With width 8, 'ZAM' gets five blanks behind it, and an
// empty value becomes eight blanks.
std::string InquiryText(const SectionReader& r, const pc::IniEntry& e, size_t width) {
  if (e.value.size() > width) {
    r.Fail(e, "at most " + std::to_string(width) + " characters");
  }
  for (char c : e.value) {
    if (c < 0x20 || c > 0x7E) r.Fail(e, "printable ASCII characters only");
  }
  return e.value + std::string(width - e.value.size(), ' ');  // padded, as a drive pads it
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
    } else if (name == "STOP") {
      out->stop = true;
    } else if (name.rfind("MODE SELECT ", 0) == 0) {
      // The prefix with its blank is 12 characters long, so for 'MODE SELECT 8' the rest is '8'.
      // Pages 0 and 3Fh are accepted here, unlike in refuse_page.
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

// PAGE:BYTE, PAGE:FIRST-LAST, PAGE (all its bytes), block_length or all.
void ParseFixed(UnitReading& s, const pc::IniEntry& e) {
  for (const std::string& part : SplitCommas(e.value)) {
    const std::string item = Upper(part);
    if (item == "ALL") {
      s.u.fixed_everything = true;
      continue;
    }
    if (item == "BLOCK_LENGTH") {
      s.u.fixed_block_length = true;
      continue;
    }
    const auto colon = item.find(':');
    const auto page = ParseValue(item.substr(0, colon));
    // Without a colon these defaults stay: 2 skips the page's code and length bytes, and FFh
    // stands for the page's end until CheckFixed knows the size. With '8:4-6' they become 4 and 6,
    // with '8:4' both become 4.
    std::optional<uint64_t> first = 2, last = 0xFF;  // the whole page
    if (colon != std::string::npos) {
      const std::string bytes = item.substr(colon + 1);
      const auto dash = bytes.find('-');
      first = ParseValue(bytes.substr(0, dash));
      last = dash == std::string::npos ? first : ParseValue(bytes.substr(dash + 1));
    }
    if (!page || *page == 0 || *page > 0x3E || !first || !last || *first > *last || *last > 0xFF) {
      s.r.Fail(e, "'" + part + "' is not PAGE:BYTE, PAGE:FIRST-LAST, PAGE, block_length or all");
    }
    // The test above keeps all three numbers within a byte, so the casts lose nothing. The entry's
    // address still holds in CheckFixed, because e is an element of the section's own list.
    s.fixed.push_back({FixedBytes{static_cast<uint8_t>(*page), static_cast<uint8_t>(*first),
                                  static_cast<uint8_t>(*last)},
                       &e});
  }
}

// Every fixed byte lies in a page the drive has, behind its code and length bytes.
void CheckFixed(UnitReading& s) {
  for (auto& [f, e] : s.fixed) {
    const std::optional<size_t> size = DrivePageSize(s.u, f.page);
    const std::string page = "page " + HexText(f.page);
    if (!size) s.r.Fail(*e, "this drive has no " + page);
    // Puts the real end in place of the whole-page mark before the range is tested: a page of 12
    // bytes gets last = 11. Tested first, FFh would be refused for that page.
    if (f.last == 0xFF && f.first == 2) f.last = static_cast<uint8_t>(*size - 1);
    if (f.first < 2 || f.last >= *size) {
      s.r.Fail(*e, page + " has the bytes 2-" + std::to_string(*size - 1) + " to fix");
    }
    s.u.fixed.push_back(f);
  }
}

MoKind ParseMoKind(const SectionReader& r, const pc::IniEntry& e) {
  const std::string v = Upper(e.value);
  if (v == "S") return MoKind::kS;
  if (v == "H") return MoKind::kH;
  if (v == "M") return MoKind::kM;
  if (v == "R") return MoKind::kR;
  r.Fail(e, "S, H, M or R");
}

// Names are looked up one by one, so the order of rows has no effect on the result. The lambdas
// capture nothing, which lets them convert to the plain KeyParser pointer; state has to go through
// the UnitReading.
const UnitKey kUnitKeys[] = {
    {"image", KeyFor::kAny, nullptr,
     [](UnitReading& s, const pc::IniEntry& e) {
       if (e.value.empty()) s.r.Fail(e, "an image file is needed");
       s.u.image = s.r.values.Path(e);
     }},
    {"blocks", KeyFor::kNotTape, "disks, removable and mo drives (a tape has capacity)",
     [](UnitReading& s, const pc::IniEntry& e) {
       s.u.blocks = s.r.values.Number(e, 1, kMaxBlocks);
     }},
    {"block_size", KeyFor::kAny, nullptr,
     [](UnitReading& s, const pc::IniEntry& e) {
       // The limits depend on the type, which the caller set beforehand. For a tape any length
       // from 1 to 65535 passes; for the others 500 lies within 128-32768 but fails the next test,
       // as 500 % 128 is 116, while 512 passes.
       s.u.block_size = static_cast<uint32_t>(
           s.r.values.Number(e, s.tape() ? 1 : 128, s.tape() ? 65535 : 32768));
       if (!s.tape() && s.u.block_size % 128 != 0) s.r.Fail(e, "a multiple of 128");
     }},
    {"vendor", KeyFor::kAny, nullptr,
     [](UnitReading& s, const pc::IniEntry& e) { s.u.vendor = InquiryText(s.r, e, 8); }},
    {"product", KeyFor::kAny, nullptr,
     [](UnitReading& s, const pc::IniEntry& e) { s.u.product = InquiryText(s.r, e, 16); }},
    {"revision", KeyFor::kAny, nullptr,
     [](UnitReading& s, const pc::IniEntry& e) { s.u.revision = InquiryText(s.r, e, 4); }},
    {"bad", KeyFor::kNotTape, "direct-access units",
     [](UnitReading& s, const pc::IniEntry& e) { s.u.bad = ParseBlockList(s.r, e); }},
    {"bad_write", KeyFor::kNotTape, "direct-access units",
     [](UnitReading& s, const pc::IniEntry& e) { s.u.bad_write = ParseBlockList(s.r, e); }},
    {"spares", KeyFor::kNotTape, "direct-access units",
     [](UnitReading& s, const pc::IniEntry& e) {
       s.u.spares = static_cast<uint32_t>(s.r.values.Number(e, 0, 0xFFFFFF));
     }},
    {"write_protect", KeyFor::kAny, nullptr,
     [](UnitReading& s, const pc::IniEntry& e) { s.u.write_protect = s.r.values.Bool(e); }},
    {"refuse", KeyFor::kAny, nullptr,
     [](UnitReading& s, const pc::IniEntry& e) { ParseRefusals(s.r, e, &s.u.refuse); }},
    {"refuse_page", KeyFor::kAny, nullptr,
     [](UnitReading& s, const pc::IniEntry& e) {
       for (const std::string& part : SplitCommas(e.value)) {
         const auto page = ParseValue(part);
         if (!page || *page == 0 || *page > 0x3E) s.r.Fail(e, "'" + part + "' is not a mode page");
         s.u.missing_pages.insert(static_cast<uint8_t>(*page));
       }
     }},
    {"mode_select", KeyFor::kAny, nullptr,
     [](UnitReading& s, const pc::IniEntry& e) {
       const std::string v = Upper(e.value);
       if (v != "LENIENT" && v != "STRICT") s.r.Fail(e, "lenient or strict");
       s.u.strict_mode_select = v == "STRICT";
     }},
    {"block_descriptor", KeyFor::kAny, nullptr,
     [](UnitReading& s, const pc::IniEntry& e) {
       s.u.block_descriptor = s.r.values.Bool(e);
       // Recorded apart because the config's bool cannot tell a value written in the section from
       // the type's default.
       s.found.block_descriptor_given = true;
     }},
    {"mo_kind", KeyFor::kMo, "type mo",
     [](UnitReading& s, const pc::IniEntry& e) { s.u.mo_kind = ParseMoKind(s.r, e); }},
    {"read_capacity", KeyFor::kNotTape, "direct-access units",
     [](UnitReading& s, const pc::IniEntry& e) {
       s.u.read_capacity = static_cast<uint32_t>(s.r.values.Number(e, 0, 0xFFFFFFFFull));
     }},
    {"capacity", KeyFor::kTape, "tape drives",
     [](UnitReading& s, const pc::IniEntry& e) {
       s.u.tape_capacity = s.r.values.Number(e, 1, 0xFFFFFFFFull);
     }},
    {"early_warning", KeyFor::kTape, "tape drives",
     [](UnitReading& s, const pc::IniEntry& e) {
       s.u.early_warning = s.r.values.Number(e, 0, 0xFFFFFFFFull);
     }},
    {"fail", KeyFor::kAny, nullptr,
     [](UnitReading& s, const pc::IniEntry& e) {
       std::string why;
       const auto rule = ParseFailRule(e.value, &why);
       if (!rule) s.r.Fail(e, why);
       // Appends, so each further entry of this key adds a rule to those before it.
       s.u.fail.push_back(*rule);
     }},
    {"fixed", KeyFor::kNotTape, "direct-access units", ParseFixed},
    {"medium_format", KeyFor::kNotTape, "direct-access units",
     [](UnitReading& s, const pc::IniEntry& e) {
       // The word and the number go to separate fields, so BLANK leaves medium_block_length as it
       // was.
       if (Upper(e.value) == "BLANK") {
         s.u.blank_medium = true;
       } else {
         s.u.medium_block_length = static_cast<uint32_t>(s.r.values.Number(e, 1, 65535));
       }
     }},
    {"blank_checking", KeyFor::kMo, "type mo",
     [](UnitReading& s, const pc::IniEntry& e) { s.u.blank_checking = s.r.values.Bool(e); }},
};

const UnitKey* FindKey(std::string_view name) {
  for (const UnitKey& k : kUnitKeys) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

// Every key of an emulated unit's section, for suggestions.
std::span<const std::string_view> KeyNames() {
  // Built once on the first call and kept, since the returned span only refers to the vector. The
  // name type is added by hand: ReadUnitKeys skips that key, so it has no row.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all = {"type"};
    for (const UnitKey& k : kUnitKeys) all.push_back(k.name);
    return all;
  }();
  return names;
}

}  // namespace

UnitKeysRead ReadUnitKeys(const SectionReader& r, UnitConfig& u) {
  UnitReading s{r, u, {}, {}};
  for (const pc::IniEntry& e : r.section.entries) {
    // The type is already in u, and without this skip the entry would end as an unknown key.
    if (e.key == "type") continue;
    const UnitKey* key = FindKey(e.key);
    if (!key) r.Fail(e, "unknown key" + pc::DidYouMean(e.key, KeyNames()));
    if (!Fits(key->types, u.type)) r.Fail(e, std::string("only for ") + key->only_for);
    key->parse(s, e);
  }
  // Has to follow the loop: a fixed entry may stand above the mo_kind or refuse_page entry that
  // its check depends on.
  CheckFixed(s);
  return s.found;
}

}  // namespace zambios
