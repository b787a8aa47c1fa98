/*
 * Writes small pictures as PNG files, reads them back and checks pixels, header bytes and error
 * texts. The fixture gives each test an empty scratch folder, and its helpers handle raw bytes, so
 * a test can inspect or damage a file without going through the image code. Pattern supplies
 * pictures with a chosen number of colours, which decides the colour type expected in the file.
 * The last test checks the picture type alone, without files.
 */
#include "image/png_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using image::Rgb;
using image::RgbImage;

class PngFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at once apart. A folder left by an earlier
    // process with the same id is removed first, as Files() would list what is in it.
    folder_ = fs::temp_directory_path() / ("zampng-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  void Write(const fs::path& p, const std::string& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before the next read.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::vector<fs::path> Files() {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
    return names;
  }
  fs::path folder_;
};

// A picture of `colors` distinct colours, each pixel's colour from its place.
RgbImage Pattern(int width, int height, int colors) {
  RgbImage picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Colours stay distinct past 256 because green carries the high bits: n = 0 gives {0, 0,
      // 255} and n = 256 gives {0, 32, 255}, red and blue having wrapped round. All of them appear
      // only if the picture has at least that many pixels.
      const int n = (y * width + x) % colors;
      picture.Set(x, y, {uint8_t(n * 7), uint8_t(n >> 3), uint8_t(255 - n)});
    }
  }
  return picture;
}

TEST_F(PngFile, ReadsBackWhatWasWritten) {
  // A picture of up to 256 colours gets a palette (colour type 3), a richer one RGB (type 2);
  // both read back pixel for pixel.
  const struct {
    const char* name;
    RgbImage picture;
    uint8_t color_type;
  } cases[] = {
      {"two colours", Pattern(640, 400, 2), 3},
      {"256 colours", Pattern(33, 17, 256), 3},
      {"257 colours", Pattern(33, 17, 257), 2},
      {"one pixel", RgbImage(1, 1, {170, 85, 0}), 3},
  };
  for (const auto& c : cases) {
    const fs::path path = folder_ / "picture.png";
    std::string error;
    ASSERT_TRUE(image::WritePng(path, c.picture, &error)) << c.name << ": " << error;
    const std::string bytes = Read(path);
    // Keeps index 25 below in range: the signature takes 8 bytes, then come 4 of length, 4 of
    // type, 4 of width, 4 of height and 1 of bit depth.
    ASSERT_GT(bytes.size(), 26u) << c.name;
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << c.name;
    EXPECT_EQ(uint8_t(bytes[25]), c.color_type) << c.name;  // in the IHDR chunk
    const std::optional<RgbImage> back = image::ReadPng(path, &error);
    ASSERT_TRUE(back) << c.name << ": " << error;
    ASSERT_EQ(back->width(), c.picture.width()) << c.name;
    ASSERT_EQ(back->height(), c.picture.height()) << c.name;
    int differ = 0;
    for (int y = 0; y < c.picture.height(); ++y) {
      for (int x = 0; x < c.picture.width(); ++x) differ += back->At(x, y) != c.picture.At(x, y);
    }
    EXPECT_EQ(differ, 0) << c.name;
  }
  EXPECT_EQ(Files(), std::vector<fs::path>{"picture.png"});  // no temporary left behind
}

TEST_F(PngFile, ReplacesTheOldFileOnlyWhenTheNewOneIsWhole) {
  const fs::path path = folder_ / "map.png";
  Write(path, "old");
  std::string error;
  ASSERT_TRUE(image::WritePng(path, RgbImage(4, 4, {255, 0, 0}), &error)) << error;
  EXPECT_NE(Read(path), "old");
  // Through a link, the file it leads to gets the picture and the link stays.
  const fs::path link = folder_ / "link.png";
  // The target is relative to the link's own folder, so it leads to the map.png written above.
  fs::create_symlink("map.png", link);
  ASSERT_TRUE(image::WritePng(link, RgbImage(2, 2, {0, 255, 0}), &error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(image::ReadPng(path, &error)->At(1, 1), (Rgb{0, 255, 0}));

  // A folder that is a file: nothing is made, the error names the path.
  Write(folder_ / "file", "x");
  const fs::path inside = folder_ / "file" / "map.png";
  EXPECT_FALSE(image::WritePng(inside, RgbImage(2, 2), &error));
  EXPECT_EQ(error.rfind(inside.string() + ": cannot create: ", 0), 0u) << error;
  EXPECT_FALSE(image::WritePng(folder_ / "empty.png", RgbImage(), &error));
  EXPECT_EQ(error, (folder_ / "empty.png").string() + ": an empty picture");
  EXPECT_FALSE(fs::exists(folder_ / "empty.png"));
}

TEST_F(PngFile, ReadRefusesWhatIsNoWholePng) {
  std::string error;
  ASSERT_TRUE(image::WritePng(folder_ / "good.png", Pattern(64, 64, 300), &error)) << error;
  const std::string good = Read(folder_ / "good.png");
  // The first half still holds the signature, so the reader gets past that check and fails on the
  // data.
  Write(folder_ / "cut.png", good.substr(0, good.size() / 2));
  Write(folder_ / "text.png", "not a picture at all");
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"missing.png", "does not exist"},
      {"text.png", "not a PNG file"},
      {"cut.png", "damaged PNG data"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(image::ReadPng(folder_ / c.name, &error)) << c.name;
    EXPECT_EQ(error.rfind((folder_ / c.name).string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

TEST(RgbImage, RefusesSizesOutOfRangeAndClipsFills) {
  EXPECT_THROW(RgbImage(0, 5), std::invalid_argument);
  EXPECT_THROW(RgbImage(5, RgbImage::kMaxSide + 1), std::invalid_argument);
  RgbImage picture(3, 2);
  picture.Fill(2, 1, 1000, 1000, {1, 2, 3});
  // The arguments are a corner, a width and a height: six columns and rows from -5 end at 0, so
  // only pixel (0, 0) changes.
  picture.Fill(-5, -5, 6, 6, {9, 9, 9});
  EXPECT_EQ(picture.At(2, 1), (Rgb{1, 2, 3}));
  EXPECT_EQ(picture.At(0, 0), (Rgb{9, 9, 9}));
  EXPECT_EQ(picture.At(1, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(picture.At(1, 1), (Rgb{0, 0, 0}));
}

}  // namespace
