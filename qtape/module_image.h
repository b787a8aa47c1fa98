// The resident image's data as the module carries it: a short jump over the banner text, then
// the "PRINT FLAG=>" marker with the print flag byte behind it. The flag is a byte of this
// image, as on the original PC, so a tool that knows the marker can find and set it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qtape {

class ModuleImage {
 public:
  static constexpr std::string_view kTitle = "VELMO QTAPE.EXE Module for MORV Version 3.36";
  static constexpr std::string_view kFlagMarker = "PRINT FLAG=>";
  static constexpr uint8_t kTraceOn = 0xFF;  // any other value: trace off

  ModuleImage();

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // The banner as it stands in the image, from the CR LF behind the jump to the 1Ah.
  std::string_view banner() const;
  uint8_t print_flag() const { return bytes_[flag_offset_]; }
  void set_print_flag(uint8_t value) { bytes_[flag_offset_] = value; }
  bool trace_on() const { return print_flag() == kTraceOn; }
  size_t flag_offset() const { return flag_offset_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t flag_offset_ = 0;
};

}  // namespace qtape
