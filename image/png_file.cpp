/*
 * Converts pictures to and from PNG files in memory, using libpng's simplified API. Writing first
 * tries to reduce the picture to a palette, encodes it with or without one, and hands the finished
 * bytes to an atomic file write. Reading loads the whole file under a size limit, checks the
 * dimensions in the header, and only then allocates the picture and decodes into it. Failures come
 * back as false or an empty optional, with a message starting with the path if the caller passed
 * an error string.
 */
#include "image/png_file.h"

#include <png.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/host_files.h"

namespace image {
namespace {

// The largest PNG file read: far above any picture of kMaxSide pixels a side that compresses
// at all, and far below what would strain the machine.
constexpr size_t kMaxPngBytes = size_t{1} << 30;

// One byte per channel, so different colours never share a key: (1, 2, 3) gives 0x010203.
uint32_t Key(Rgb c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

// The picture's colours as a palette and an index per pixel; false when it has more than 256.
bool MakePalette(const RgbImage& picture, std::vector<uint8_t>* palette,
                 std::vector<uint8_t>* indices) {
  std::map<uint32_t, uint8_t> index_of;
  indices->resize(static_cast<size_t>(picture.width()) * static_cast<size_t>(picture.height()));
  size_t at = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const Rgb c = picture.At(x, y);
      // The size is read before the insertion, so a new colour gets the next index, starting at 0.
      // For a 257th colour the cast wraps to 0, but the check below returns before that index is
      // used.
      auto [it, added] = index_of.try_emplace(Key(c), static_cast<uint8_t>(index_of.size()));
      if (added) {
        if (index_of.size() > 256) return false;
        // Colours are appended in index order, so index n has its bytes at 3n to 3n + 2.
        palette->insert(palette->end(), {c.r, c.g, c.b});
      }
      (*indices)[at++] = it->second;
    }
  }
  return true;
}

// Encodes the picture in memory; empty with *why on failure.
std::string Encode(const RgbImage& picture, std::string* why) {
  std::vector<uint8_t> palette;
  std::vector<uint8_t> indices;
  const bool mapped = MakePalette(picture, &palette, &indices);
  const void* pixels = mapped ? static_cast<const void*>(indices.data()) : picture.data();
  // A mapped row is one index byte per pixel, so its stride is the width itself.
  const auto stride = static_cast<png_int_32>(mapped ? picture.width() : picture.row_bytes());
  // A first buffer that fits what compresses well (screens, maps); when the PNG needs more,
  // libpng says how much and the second pass writes it.
  std::string bytes(picture.row_bytes() * static_cast<size_t>(picture.height()) / 8 + 4096, '\0');
  for (int pass = 0; pass < 2; ++pass) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(picture.width());
    png.height = static_cast<png_uint_32>(picture.height());
    png.format = mapped ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGB;
    png.colormap_entries = mapped ? static_cast<png_uint_32>(palette.size() / 3) : 0;
    png_alloc_size_t size = bytes.size();
    const bool written = png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels, stride,
                                                   mapped ? palette.data() : nullptr) != 0;
    png_image_free(&png);
    if (written) {
      // On success size holds the bytes really written. With 200 rows of 960 bytes the first
      // buffer is 28096 bytes; a PNG of 5000 is cut to that length.
      bytes.resize(size);
      return bytes;
    }
    // No request for more room means the failure had another cause, and a second pass would not
    // help. The message is an array inside png, so it outlives png_image_free.
    if (size <= bytes.size()) {
      *why = png.message;
      return {};
    }
    bytes.assign(size, '\0');
  }
  *why = "the encoded size changed between two passes";
  return {};
}

}  // namespace

bool WritePng(const std::filesystem::path& path, const RgbImage& picture, std::string* error) {
  if (picture.empty()) {
    if (error) *error = path.string() + ": an empty picture";
    return false;
  }
  // Encode writes to its why without a null check, so it gets a local string; error itself may be
  // null.
  std::string why;
  const std::string bytes = Encode(picture, &why);
  if (bytes.empty()) {
    if (error) *error = path.string() + ": cannot encode the picture: " + why;
    return false;
  }
  return pc::WriteFileAtomically(path, bytes, error);
}

std::optional<RgbImage> ReadPng(const std::filesystem::path& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<RgbImage> {
    if (error) *error = path.string() + ": " + why;
    return std::nullopt;
  };
  const pc::SmallFile file = pc::ReadSmallFile(path, kMaxPngBytes);
  if (file.outcome != pc::HostRead::kRead) return fail(pc::SmallFileProblem(file, kMaxPngBytes));
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.bytes.data(), file.bytes.size())) {
    return fail(std::string("not a PNG file: ") + png.message);
  }
  // Checked before RgbImage is built, so a header claiming huge sides cannot cause a huge
  // allocation. The read is still open at this point and must be freed by hand;
  // png_image_finish_read does that itself.
  if (png.width > RgbImage::kMaxSide || png.height > RgbImage::kMaxSide) {
    png_image_free(&png);
    return fail("a picture of " + std::to_string(png.width) + " x " + std::to_string(png.height) +
                " pixels is too big");
  }
  RgbImage picture(static_cast<int>(png.width), static_cast<int>(png.height));
  // Set after the header is read, since that call fills in the file's own format. Grey and palette
  // files are thus converted to RGB too.
  png.format = PNG_FORMAT_RGB;
  // With no alpha in the output, transparent pixels are blended onto this colour.
  const png_color black = {0, 0, 0};
  if (!png_image_finish_read(&png, &black, picture.data(),
                             static_cast<png_int_32>(picture.row_bytes()), nullptr)) {
    return fail(std::string("damaged PNG data: ") + png.message);
  }
  return picture;
}

}  // namespace image
