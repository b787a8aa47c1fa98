/*
 * Turns the text of a failure rule into a FailRule and finds the rule that a command meets.
 * ParseFailRule works from the end of the text, taking off the sense, then the page and page
 * control, so that what remains is the command's name or operation code. FailRuleFor tests the
 * rules in their order against the CDB and, for a MODE SELECT page, the parameter list as well.
 */
#include "zambios/fail_rules.h"

#include <charconv>
#include <sstream>

#include "zambios/command_names.h"
#include "zambios/config_reader.h"

namespace zambios {
namespace {

namespace op = scsi::op;

// Expects upper case, which ParseFailRule provides by raising the whole text first.
std::optional<scsi::PageControl> ControlOfWord(const std::string& word) {
  if (word == "CURRENT") return scsi::PageControl::kCurrent;
  if (word == "CHANGEABLE") return scsi::PageControl::kChangeable;
  if (word == "DEFAULT") return scsi::PageControl::kDefault;
  if (word == "SAVED") return scsi::PageControl::kSaved;
  return std::nullopt;
}

// One to two hexadecimal digits.
std::optional<uint8_t> HexByte(const std::string& text) {
  unsigned v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  // The end check refuses text that is only partly a number, such as "3G", where from_chars stops
  // after the 3 without an error.
  if (text.empty() || text.size() > 2 || ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return static_cast<uint8_t>(v);
}

// "03/0C/00": key 1-F, ASC, ASCQ.
bool ParseSense(const std::string& text, FailRule* rule) {
  const auto first = text.find('/');
  // A missing first slash is passed on as npos, so one test covers both. A third slash ends up in
  // the last part, where HexByte refuses it.
  const auto second = first == std::string::npos ? first : text.find('/', first + 1);
  if (second == std::string::npos) return false;
  const auto key = HexByte(text.substr(0, first));
  const auto asc = HexByte(text.substr(first + 1, second - first - 1));
  const auto ascq = HexByte(text.substr(second + 1));
  if (!key || !asc || !ascq || *key == 0 || *key > 0x0F) return false;
  rule->key = *key;
  rule->asc = *asc;
  rule->ascq = *ascq;
  return true;
}

// The page of a MODE SELECT parameter list: the first page behind the header and the block
// descriptor, when the list reaches it.
std::optional<uint8_t> SelectedPage(const ScsiCommand& c) {
  const size_t length = c.cdb[4];
  if (c.data == nullptr || length < 4 || length > c.data_capacity) return std::nullopt;
  // Byte 3 of the header is the block descriptor length: with 8 there the page starts at byte 12,
  // and a list of just 12 bytes has none.
  const size_t at = 4 + size_t{c.data[3]};
  if (at >= length) return std::nullopt;
  return static_cast<uint8_t>(c.data[at] & 0x3F);
}

bool Meets(const FailRule& rule, const ScsiCommand& c) {
  if (c.cdb.empty() || c.cdb[0] != rule.opcode) return false;
  if (!rule.page && !rule.control) return true;
  // The narrowed tests read the CDB up to byte 4.
  if (c.cdb.size() < 6) return false;
  if (rule.opcode == op::kModeSense6) {
    // Byte 2 holds both values: C1h is page control 3 in the top two bits and page 01h in the low
    // six.
    if (rule.page && (c.cdb[2] & 0x3F) != *rule.page) return false;
    return !rule.control || static_cast<scsi::PageControl>(c.cdb[2] >> 6) == *rule.control;
  }
  // MODE SELECT: the save-pages bit tells the saved form from the current one.
  if (rule.control) {
    const bool saves = (c.cdb[1] & scsi::kSavePages) != 0;
    if (saves != (*rule.control == scsi::PageControl::kSaved)) return false;
  }
  // A list without a page gives nullopt, which never equals a page the rule names.
  return !rule.page || SelectedPage(c) == rule.page;
}

}  // namespace

std::optional<FailRule> ParseFailRule(const std::string& text, std::string* why) {
  std::vector<std::string> words;
  std::istringstream in(Upper(text));
  for (std::string w; in >> w;) words.push_back(w);
  FailRule rule;
  if (words.size() < 2 || !ParseSense(words.back(), &rule)) {
    *why = "'" + text + "' is not a command and a sense KEY/ASC/ASCQ (e.g. 03/0C/00)";
    return std::nullopt;
  }
  words.pop_back();
  // From the end: the page control word and "page PP", in either order.
  for (bool more = true; more && words.size() > 1;) {
    more = false;
    if (const auto control = ControlOfWord(words.back()); control && !rule.control) {
      rule.control = control;
      words.pop_back();
      more = true;
    } else if (words.size() > 2 && words[words.size() - 2] == "PAGE" && !rule.page) {
      const auto page = ParseValue(words.back());
      if (!page || *page > 0x3F) {
        *why = "'" + words.back() + "' is not a mode page (00-3Fh)";
        return std::nullopt;
      }
      rule.page = static_cast<uint8_t>(*page);
      words.resize(words.size() - 2);
      more = true;
    }
  }
  std::string what;
  for (const std::string& w : words) what += (what.empty() ? "" : " ") + w;
  if (const auto opcode = OpcodeForName(what)) {
    rule.opcode = *opcode;
  } else if (const auto value = ParseValue(what); value && *value <= 0xFF) {
    rule.opcode = static_cast<uint8_t>(*value);
  } else {
    *why = "'" + what + "' is not a command this driver knows or an operation code";
    return std::nullopt;
  }
  const bool mode = rule.opcode == op::kModeSense6 || rule.opcode == op::kModeSelect6;
  if ((rule.page || rule.control) && !mode) {
    *why = "a page and a page control narrow MODE SENSE and MODE SELECT only";
    return std::nullopt;
  }
  if (rule.opcode == op::kModeSelect6 && rule.control &&
      *rule.control != scsi::PageControl::kCurrent && *rule.control != scsi::PageControl::kSaved) {
    *why = "MODE SELECT sends current or saved values only";
    return std::nullopt;
  }
  return rule;
}

const FailRule* FailRuleFor(const std::vector<FailRule>& rules, const ScsiCommand& command) {
  // The first match wins, so a narrow rule has effect only ahead of a wider one for the same
  // operation code. The pointer refers into the caller's vector and lasts only while that is
  // unchanged.
  for (const FailRule& rule : rules) {
    if (Meets(rule, command)) return &rule;
  }
  return nullptr;
}

}  // namespace zambios
