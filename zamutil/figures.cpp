#include "zamutil/figures.h"

#include <cstdio>

#include "scsi/commands.h"

namespace zamutil {

uint64_t FreeMegabytes(uint32_t last_block, uint32_t end_group, uint16_t block_size) {
  const uint64_t groups_on_unit = last_block / 16u + 1u;
  if (end_group >= groups_on_unit) return 0;
  const uint64_t free_blocks = (groups_on_unit - end_group) * 16u - 1u;
  return free_blocks * block_size / 1048576u;
}

std::array<uint8_t, kBlockFileHeaderBytes> EncodeHeader(const BlockFileHeader& header) {
  return {0x6A,
          0x6A,
          static_cast<uint8_t>(header.first_block >> 16),
          static_cast<uint8_t>(header.first_block),
          static_cast<uint8_t>(header.first_block >> 8),
          header.count};
}

std::optional<BlockFileHeader> DecodeHeader(std::span<const uint8_t, kBlockFileHeaderBytes> bytes) {
  if (bytes[0] != 0x6A || bytes[1] != 0x6A) return std::nullopt;
  BlockFileHeader header;
  header.first_block =
      (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[4]) << 8) | bytes[3];
  header.count = bytes[5];
  return header;
}

std::string DumpRow(uint32_t offset, std::span<const uint8_t> row) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", offset & 0xFFFFu);
  std::string line = std::string("    ") + text + ": ";
  for (uint8_t b : row.first(16)) {
    std::snprintf(text, sizeof text, "%02X ", b);
    line += text;
  }
  line += ' ';
  for (uint8_t b : row.first(16)) line += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
  return line;
}

std::vector<uint8_t> BlockCdb(bool write, uint32_t block, uint8_t lun) {
  if (block < kSixByteLimit) {
    const scsi::Cdb6 c = write ? scsi::Write6(block, 1, lun) : scsi::Read6(block, 1, lun);
    return {c.begin(), c.end()};
  }
  const scsi::Cdb10 c = write ? scsi::Write10(block, 1, lun) : scsi::Read10(block, 1, lun);
  return {c.begin(), c.end()};
}

std::string DriverErrorText(uint8_t code) {
  const char* text = nullptr;
  switch (code) {
    case 0x01:
      text = "WRITE PROTECT VIOLATION";
      break;
    case 0x02:
      text = "DRIVE NOT READY OR PRESENT";
      break;
    case 0x03:
      text = "INVALID COMMAND";
      break;
    case 0x04:
      text = "MEDIA CHANGED";
      break;
    case 0x05:
      text = "FILEMARK READ";
      break;
    case 0x06:
      text = "BEGINING OF MEDIUM";
      break;
    case 0x07:
      text = "END OF MEDIUM";
      break;
    case 0x08:
      text = "BLANK CHECK";
      break;
    case 0x09:
      text = "NO CARTRIDGE";
      break;
    case 0x0C:
      text = "GENERAL FAILURE";
      break;
    case 0x87:
      text = "END OF MEDIUM WITH DATA LEFT IN BUFFER";
      break;
    case 0xFF:
      text = "UNIT NOT DETECTED";
      break;
    default:
      break;
  }
  if (text != nullptr) return std::string("  ERROR - ") + text + "\r\n";
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", code);
  return std::string("  ERROR - UNKNOWN ERROR CODE ") + hex + "\r\n";
}

}  // namespace zamutil
