// Reading the driver's sections of the machine file: the section being read with its typed
// values, and the small text forms the driver's keys share (numbers, lists, command names).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine_config.h"

namespace zambios {

struct SectionReader {
  const pc::IniFile& ini;
  const pc::IniSection& section;
  pc::IniValues values{ini, section};

  // Stops the reading with "file:line: key: why".
  [[noreturn]] void Fail(const pc::IniEntry& e, const std::string& why) const {
    ini.Fail(e.line, e.key + ": " + why);
  }
};

std::string Upper(std::string s);
// Without the blanks, tabs and carriage returns around it.
std::string Trim(const std::string& s);
// The comma-separated parts of a value, trimmed; empty parts are dropped.
std::vector<std::string> SplitCommas(const std::string& s);
// Decimal, "0x1F" or "1Fh".
std::optional<uint64_t> ParseValue(const std::string& text);
// "2Ah": a byte in two hexadecimal digits and "h", as messages name pages and commands.
std::string HexText(uint8_t value);
// Upper case, blanks collapsed, none before "(": "read  (10)" -> "READ(10)".
std::string NormalName(const std::string& name);

}  // namespace zambios
