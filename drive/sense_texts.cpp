/*
 * Turns one-byte codes from devices and the driver into fixed English texts, and small numbers
 * into words. The functions keep no state and need no order of calls; each one picks from constant
 * text by the value it is given. The three code look-ups return views of string literals, which
 * stay valid for the whole run, while the number function builds a new string. Each function also
 * has an answer for values outside its list.
 */
#include "drive/sense_texts.h"

#include <array>

namespace drive {
namespace {

// The position in the list is the key itself, so the order must not change. An entry left out
// would shift the later texts and leave the last one empty, without a compile error.
constexpr std::array<std::string_view, 16> kSenseKeys = {
    "No Sense",       "Recovered Error",     "Not Ready",      "Medium Error",
    "Hardware Error", "Illegal Request",     "Unit Attention", "Data Protect",
    "Blank Check",    "Vendor Unique Sense", "Copy Aborted",   "Aborted Command",
    "Equal",          "Vloume Overflow",     "Miscompare",     "Reserved Sense",
};

// Codes 00h-49h; an empty entry is a code without a text (23h, 2Bh-2Fh, 33h-3Fh).
constexpr std::array<std::string_view, 0x4A> kAdditionalSense = {
    "No Additional Sense Information",  // 00h
    "No Index/Sector Signal",
    "No Seek Complete",
    "Write Fault",
    "Drive Not Ready",
    "Drive Not Selected",
    "No Track Zero Found",
    "Multiple Drives Selected",
    "Logical Unit Communication Failure",
    "Track Following Error",
    "Reserved",  // 0Ah
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",             // 0Fh
    "ID CRC or ECC Error",  // 10h
    "Unrecovered Read Error of Data Blocks",
    "No Address Mark Found in ID Field",
    "No Address Mark Found in Data Field",
    "No Record Found",
    "Seek Positionin Error",
    "Data Synchronization Mark Error",
    "Recovered Read Data with Target Controllers Read Retries",
    "Recovered Read Data with Target Controllers ECC Correction",
    "Defect List Error",
    "Parameter Overrun",
    "Synchronous Transfer Error",
    "Primary Defect List not Found",
    "Compare Error",
    "Recovered ID with Target Controllers ECC Correction",
    "Reserved Additional Sense",       // 1Fh
    "Invalid Command Operation Code",  // 20h
    "Illegal Logical Block Address",
    "Illegal Function for Device Type",
    "",  // 23h
    "Illegal Field in CDB",
    "Invalid LUN",
    "Invalid Field in Parameter List",
    "Write Protect",
    "Medium Changed",
    "Power On or Reset or Bus Device Reset Occurred",
    "Mode Select Parameters Changed",  // 2Ah
    "",
    "",
    "",
    "",
    "",                        // 2Bh-2Fh
    "Incompatible Cartridge",  // 30h
    "Medium Format Corrupted",
    "No Defect Spare Location Available",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",             // 33h-3Fh
    "RAM Failure",  // 40h
    "Data Path Diagnostic Failure",
    "Power On Diagnostic Failure",
    "Message Reject Error",
    "Internal Controller Error",
    "Select/Reselect Failed",
    "Unsuccessful Soft Reset",
    "SCSI Interface Parity Error",
    "Initiator Detected Error",
    "Inappropriate/Illegal Message",  // 49h
};

constexpr std::array<std::string_view, 17> kNumberWords = {
    "Zero", "One", "Two",    "Three",  "Four",     "Five",     "Six",     "Seven",   "Eight",
    "Nine", "Ten", "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen",
};

}  // namespace

// The mask keeps the index within 0..15, so a whole sense byte 2 may be passed: 63h gives index 3,
// "Medium Error".
std::string_view SenseKeyText(uint8_t key) { return kSenseKeys[key & 0x0F]; }

std::string_view AdditionalSenseText(uint8_t code) {
  // The last index is 49h; 4Ah and above give an empty view instead of reading past the table. An
  // empty entry such as 23h gives the same answer, so a caller cannot tell the two cases apart.
  return code < kAdditionalSense.size() ? kAdditionalSense[code] : std::string_view{};
}

std::string_view DriverErrorText(uint8_t code) {
  // The codes are sparse, so a switch is used instead of a table. Code 0 also lands in the
  // default, so ask only after a call has failed.
  switch (code) {
    case 1:
      return "Write Protect Violation";
    case 2:
      return "Drive Not Ready or Present";
    case 3:
      return "Invalid Command";
    case 4:
      return "Media Changed";
    case 5:
      return "Filemark Read";
    case 6:
      return "Beginning of Medium";
    case 7:
      return "End Of Medium";
    case 8:
      return "Blank Check (End of Data)";
    case 12:
      return "General Failure";
    case 0x87:
      return "End of Medium/Data in Buffer";
    case 0xFF:
      return "Unit Not Detected";
    default:
      return "<UNKNOWN ERROR>";
  }
}

std::string NumberWord(int32_t value) {
  // The test for negatives comes first because the value becomes the array index. 16 gives
  // "Sixteen", while 17 gives "17" and -1 gives "-1".
  if (value >= 0 && value < static_cast<int32_t>(kNumberWords.size())) {
    return std::string(kNumberWords[value]);
  }
  return std::to_string(value);
}

}  // namespace drive
