#include "qtape/module_image.h"

#include <string>

namespace qtape {

namespace {
// The two notice lines of the banner.
constexpr std::string_view kNotice1 = "Tape requests on INT 60h+d, ZAM BIOS.";
constexpr std::string_view kNotice2 = "Function 10 unloads the module.";
// A short jump reaches at most 127 bytes ahead.
static_assert(2 + ModuleImage::kTitle.size() + 2 + kNotice1.size() + 2 + kNotice2.size() + 2 + 1 <=
              127);
}  // namespace

ModuleImage::ModuleImage() {
  std::string banner = "\r\n";
  banner += kTitle;
  banner += "\r\n";
  banner += kNotice1;
  banner += "\r\n";
  banner += kNotice2;
  banner += "\r\n";
  banner += '\x1A';
  // Short jump (EBh, displacement) over the banner to the code behind it.
  bytes_.push_back(0xEB);
  bytes_.push_back(static_cast<uint8_t>(banner.size()));
  bytes_.insert(bytes_.end(), banner.begin(), banner.end());
  bytes_.insert(bytes_.end(), kFlagMarker.begin(), kFlagMarker.end());
  flag_offset_ = bytes_.size();
  bytes_.push_back(0x00);  // trace off as delivered
}

std::string_view ModuleImage::banner() const {
  return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + 2, bytes_[1]);
}

}  // namespace qtape
