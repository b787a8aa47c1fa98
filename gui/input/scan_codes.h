// The characters and scan codes of the keys the library reacts to, as its key readers deliver
// them: a plain key as its character, an extended key as 0 followed by its scan code. Each is
// taken from the keyboard BIOS key word so that a code is written down only once.
#pragma once
#include <cstdint>

#include "platform/keys.h"

namespace gui {

constexpr uint8_t ScanOf(uint16_t key_word) { return static_cast<uint8_t>(key_word >> 8); }
constexpr uint8_t CharOf(uint16_t key_word) { return static_cast<uint8_t>(key_word & 0xFF); }

// Characters.
constexpr uint8_t kBackspace = CharOf(pc::keys::kBackspace);
constexpr uint8_t kTab = CharOf(pc::keys::kTab);
constexpr uint8_t kEnter = CharOf(pc::keys::kEnter);
constexpr uint8_t kEsc = CharOf(pc::keys::kEsc);
constexpr uint8_t kCtrlO = 'O' - '@';
constexpr uint8_t kCtrlY = 'Y' - '@';

// Scan codes of extended keys.
constexpr uint8_t kScanShiftTab = ScanOf(pc::keys::kShiftTab);
constexpr uint8_t kScanF1 = ScanOf(pc::keys::F(1));
constexpr uint8_t kScanF2 = ScanOf(pc::keys::F(2));
constexpr uint8_t kScanF10 = ScanOf(pc::keys::F(10));
constexpr uint8_t kScanHome = ScanOf(pc::keys::kHome);
constexpr uint8_t kScanUp = ScanOf(pc::keys::kUp);
constexpr uint8_t kScanPgUp = ScanOf(pc::keys::kPgUp);
constexpr uint8_t kScanLeft = ScanOf(pc::keys::kLeft);
constexpr uint8_t kScanRight = ScanOf(pc::keys::kRight);
constexpr uint8_t kScanEnd = ScanOf(pc::keys::kEnd);
constexpr uint8_t kScanDown = ScanOf(pc::keys::kDown);
constexpr uint8_t kScanPgDn = ScanOf(pc::keys::kPgDn);
constexpr uint8_t kScanIns = ScanOf(pc::keys::kIns);
constexpr uint8_t kScanDel = ScanOf(pc::keys::kDel);
constexpr uint8_t kScanCtrlLeft = ScanOf(pc::keys::kCtrlLeft);
constexpr uint8_t kScanCtrlRight = ScanOf(pc::keys::kCtrlRight);

}  // namespace gui
