/*
 * Builds, sends and prints MODE SENSE(6) and MODE SELECT(6) commands. ModeSense works out the
 * answer length from the page and the device kind; ModeSelect takes such an answer back, cuts some
 * pages to their changeable bits, patches in the edited block size and sends it. Both complete the
 * caller's CDB in place and use its byte 5 as an argument that is zeroed before sending, so a CDB
 * used again needs that byte set anew.
 */
#include "drive/mode_pages.h"

#include <cstdio>

#include "scsi/bytes.h"

namespace drive {
namespace {

constexpr uint8_t kPageCodeBits = 0x3F;
constexpr char kLineEnd[] = "\r\n";

std::string Hex(unsigned value, int digits) {
  char text[8] = {};
  std::snprintf(text, sizeof(text), "%0*X", digits, value);
  return text;
}

// The mask copy that applies to a page, or an empty span for pages sent unmasked.
std::span<const uint8_t> MaskFor(uint8_t page, const ModeSelectInputs& inputs) {
  if (page == 0x01) return inputs.changeable_page1;
  if (page == 0x03 || page == 0x20) return inputs.changeable_format_page;
  return {};
}

// Separate from MaskFor because an empty span from there can mean that the page needs no mask or
// that the caller gave none; ModeSelect must refuse the second case.
bool PageIsMasked(uint8_t page) { return page == 0x01 || page == 0x03 || page == 0x20; }

}  // namespace

int ModeSenseAllocationLength(const Cdb6& cdb, MoKind kind) {
  // Page 3 with byte 5 at 0 gives 28 + 8 = 36 on a kind with a block descriptor, and 28 on kinds S
  // and H.
  const int d = cdb[5] == 0 && !KindHasNoBlockDescriptor(kind) ? 8 : 0;
  switch (cdb[2] & kPageCodeBits) {
    case 0x01:
      return 12 + d;
    case 0x02:
      return 16 + d;
    case 0x03:
      return 28 + d;
    case 0x04:
      return 24 + d;
    case 0x05:
      return 28 + d;
    case 0x06:
      return cdb[5] + d;  // the caller puts the page length in byte 5
    case 0x20:
      return 16 + d;
    case 0x2A:
      return 25;
    default:
      return 0;
  }
}

std::optional<size_t> ModeSelectLength(std::span<const uint8_t> buffer) {
  if (buffer.size() < 4) return std::nullopt;
  const size_t b = buffer[3];
  if (b != 0 && b != 8) return std::nullopt;
  if (buffer.size() < b + 6) return std::nullopt;  // page code and page length bytes
  size_t n = 0;
  switch (buffer[b + 4] & kPageCodeBits) {
    case 0x01:
      n = b + 12;
      break;
    case 0x02:
      n = b + 16;
      break;
    case 0x03:
      n = b + 28;
      break;
    case 0x04:
      n = b + 24;
      break;
    case 0x05:
      n = b + 28;
      break;
    case 0x06:
      n = size_t{buffer[b + 5]} + 12;
      break;
    case 0x20:
      n = b + 16;
      break;
    case 0x2A:
      n = b + 25;
      break;
    default:
      return std::nullopt;
  }
  // n covers the block descriptor patch (bytes 10-11) whenever b is 8: every n is at least 12.
  if (n > buffer.size() || n > 0xFF) return std::nullopt;
  return n;
}

CommandResult ModeSense(pc::Pc& machine, UnitAddress unit, Cdb6& cdb, std::span<uint8_t> buffer,
                        MoKind kind) {
  const int length = ModeSenseAllocationLength(cdb, kind);
  if (length > 0xFF || static_cast<size_t>(length) > buffer.size()) return kCommandRefused;
  cdb[4] = static_cast<uint8_t>(length);
  cdb[5] = 0;
  const CommandResult result = ScsiCommandIn(machine, unit, cdb, buffer, length);
  // Byte 3 is judged only after a successful call that asked for the whole header; otherwise it
  // may still hold what the buffer had before.
  if (result == 0 && length >= 4 && buffer[3] != 0 && buffer[3] != 8) return kCommandRefused;
  return result;
}

CommandResult ModeSelect(pc::Pc& machine, UnitAddress unit, Cdb6& cdb, std::span<uint8_t> buffer,
                         const ModeSelectInputs& inputs) {
  const std::optional<size_t> full = ModeSelectLength(buffer);
  if (!full) return kCommandRefused;
  const size_t b = buffer[3];
  const uint8_t page = buffer[b + 4] & kPageCodeBits;
  const std::span<const uint8_t> mask = MaskFor(page, inputs);
  if (PageIsMasked(page) && mask.size() < *full) return kCommandRefused;

  // The mask goes first, since zero bits in it would erase a block size already patched in. It
  // also covers the header, which is why b was read beforehand. For unmasked pages the span is
  // empty and nothing changes.
  for (size_t i = 0; i < mask.size() && i < *full; ++i) buffer[i] &= mask[i];
  buffer[b + 4] &= kPageCodeBits;  // a set PS bit is not sent back
  if (b == 8) scsi::PutBe16(&buffer[10], inputs.edit_block_size);
  // The page begins at b + 4, so this is page byte 12; with b = 8 it is buffer bytes 24 and 25.
  if (page == 0x03) scsi::PutBe16(&buffer[b + 16], inputs.edit_block_size);
  // Byte 5 has to be tested before it is zeroed below. With b = 8 the header-only form sends 12
  // bytes.
  const size_t n = cdb[5] != 0 ? b + 4 : *full;
  cdb[4] = static_cast<uint8_t>(n);
  cdb[5] = 0;

  // Printed after all edits, so the dump shows the CDB and the n bytes exactly as they are sent.
  if (inputs.debug_level >= 1) {
    std::string dump = std::string("-ModeSelect--------------") + kLineEnd;
    dump += CommandDumpText(cdb, buffer.first(n));
    if (inputs.configs != nullptr) dump += FormatConfigDumpText(*inputs.configs);
    dump += std::string("-------------------------") + kLineEnd;
    machine.printer().Print(dump);
  }
  return ScsiCommandOut(machine, unit, cdb, buffer, n);
}

std::string CommandDumpText(std::span<const uint8_t> cdb, std::span<const uint8_t> bytes) {
  std::string text = kLineEnd;
  text += std::string("CDB:") + kLineEnd + "    ";
  for (size_t i = 0; i < cdb.size() && i < 6; ++i) text += " " + Hex(cdb[i], 2);
  text += kLineEnd;
  text += std::string("BUFFER:") + kLineEnd;
  for (uint8_t byte : bytes) text += " " + Hex(byte, 2);
  text += kLineEnd;
  text += kLineEnd;
  return text;
}

std::string FormatConfigDumpText(const FormatConfigSet& configs) {
  struct Row {
    const char* label;
    const FormatConfig& config;
  };
  const Row rows[] = {{"FC.New: ", configs.fc_new},
                      {"FC.Cur: ", configs.fc_cur},
                      {"FC.Chg: ", configs.fc_chg},
                      {"FC.Sav: ", configs.fc_sav},
                      {"FC.Def: ", configs.fc_def}};
  std::string text = kLineEnd;
  for (const Row& row : rows) {
    const FormatConfig& c = row.config;
    // The interleave is cut to its low byte to keep the column at two digits; the blocks field is
    // not printed.
    text += row.label + Hex(c.block_size, 4) + " " + Hex(c.interleave & 0xFF, 2) + " " +
            Hex(c.arre, 2) + " " + Hex(c.awre, 2) + " " + Hex(c.retries, 2) + kLineEnd;
  }
  return text;
}

}  // namespace drive
