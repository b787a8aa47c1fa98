// The device kind of a magneto-optical drive, as the formatter's device-kind file gives it by
// letter. The mode-page and format code branch on it; 0 is every drive not in the file.
#pragma once
#include <cstdint>

namespace drive {

enum class MoKind : uint16_t {
  kNone = 0,  // not listed, or no file
  kR = 1,     // letter 'R'
  kM = 2,     // letter 'M'
  kS = 3,     // letter 'S': format page 20h, no block descriptor
  kH = 4,     // letter 'H': format page 20h, no block descriptor
};

constexpr uint16_t KindNumber(MoKind kind) { return static_cast<uint16_t>(kind); }

// The kind a letter of the device-kind file stands for; kNone for any other character.
constexpr MoKind MoKindOfLetter(char letter) {
  switch (letter) {
    case 'R':
      return MoKind::kR;
    case 'M':
      return MoKind::kM;
    case 'S':
      return MoKind::kS;
    case 'H':
      return MoKind::kH;
    default:
      return MoKind::kNone;
  }
}

// Kinds S and H answer MODE SENSE without a block descriptor and use page 20h as their format
// page.
constexpr bool KindHasNoBlockDescriptor(MoKind kind) {
  return kind == MoKind::kS || kind == MoKind::kH;
}
constexpr uint8_t FormatPageOf(MoKind kind) { return KindHasNoBlockDescriptor(kind) ? 0x20 : 0x03; }

}  // namespace drive
