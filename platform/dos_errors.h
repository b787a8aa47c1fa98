// DOS error codes as INT 21h returns them in AX with the carry set.
#pragma once
#include <cstdint>

namespace pc::dos_error {
constexpr uint16_t kNone = 0;
constexpr uint16_t kInvalidFunction = 0x01;
constexpr uint16_t kFileNotFound = 0x02;
constexpr uint16_t kPathNotFound = 0x03;
constexpr uint16_t kTooManyOpenFiles = 0x04;
constexpr uint16_t kAccessDenied = 0x05;
constexpr uint16_t kInvalidHandle = 0x06;
constexpr uint16_t kInsufficientMemory = 0x08;
constexpr uint16_t kInvalidBlock = 0x09;
constexpr uint16_t kInvalidAccessCode = 0x0C;
constexpr uint16_t kInvalidDrive = 0x0F;
constexpr uint16_t kNotSameDevice = 0x11;  // rename across drives
constexpr uint16_t kSeekError = 0x19;      // a seek before the start of the file
constexpr uint16_t kWriteFault = 0x1D;     // also the answer to a full disk
constexpr uint16_t kReadFault = 0x1E;
constexpr uint16_t kFileExists = 0x50;
}  // namespace pc::dos_error
