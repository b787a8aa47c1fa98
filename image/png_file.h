// PNG files through libpng: a picture written to a file that replaces the old one in one step,
// and a PNG read back into a picture.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "image/rgb_image.h"

namespace image {

// Writes the picture as a PNG file: with a palette when it has at most 256 colours (smaller,
// the same pixels), else as 8-bit RGB. The file is written beside the old one under a
// temporary name and renamed over it, so a failed write leaves the old file whole. false with
// "PATH: what: why" in *error.
[[nodiscard]] bool WritePng(const std::filesystem::path& path, const RgbImage& picture,
                            std::string* error);

// Reads a PNG file of any colour type and depth as 8-bit RGB (an alpha channel composed onto
// black). nullopt with "PATH: why" in *error for a file that cannot be read, is no PNG, or
// is bigger than RgbImage::kMaxSide on a side.
std::optional<RgbImage> ReadPng(const std::filesystem::path& path, std::string* error);

}  // namespace image
