// Fixed texts for SCSI sense keys, additional sense codes and driver error codes, and the
// number words that name a drive in the menus.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace drive {

// The sense key's text; only the low four bits of `key` are used.
std::string_view SenseKeyText(uint8_t key);
// The additional sense code's text, or the empty text for a code without one.
std::string_view AdditionalSenseText(uint8_t code);
// The text of a driver error code (AL after a failed call); unlisted codes share one text.
std::string_view DriverErrorText(uint8_t code);
// "Zero" .. "Sixteen" for 0..16, otherwise the decimal digits (with "-" for negatives).
std::string NumberWord(int32_t value);

}  // namespace drive
