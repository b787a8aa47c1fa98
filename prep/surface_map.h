// The surface map of a scanned unit: one cell per group of blocks, in rows of 128 cells from the
// unit's first block, partitions in alternating tints, cells outside the scanned area pale,
// groups with a bad block red; a title, the first block of every fourth row, and a legend with
// the colour keys and each partition's name, blocks and bad-block count. Without a font the
// picture has the same size and colours, with no text.
#pragma once
#include <cstdint>

#include "image/psf_font.h"
#include "image/rgb_image.h"
#include "prep/batch_scan.h"

namespace prep {

// Where the cells lie: the picture's geometry for a unit, kept in one place so a reader of the
// picture finds the cell of a block.
struct SurfaceMapLayout {
  static constexpr int kColumns = 128;
  static constexpr int kCellPixels = 6;  // and a gap of 1
  static constexpr int kPitch = kCellPixels + 1;
  static constexpr int kMaxCells = 128 * 96;

  int64_t blocks = 0;
  int64_t blocks_per_cell = 1;  // a power of two: at most kMaxCells cells
  int64_t cells = 0;
  int rows = 0;
  int grid_x = 0;  // the top-left pixel of cell 0
  int grid_y = 0;
  int legend_lines = 0;
  int width = 0;
  int height = 0;

  explicit SurfaceMapLayout(const BatchScanReport& report);
  int64_t CellOf(int64_t block) const { return block / blocks_per_cell; }
  int CellX(int64_t cell) const { return grid_x + static_cast<int>(cell % kColumns) * kPitch; }
  int CellY(int64_t cell) const { return grid_y + static_cast<int>(cell / kColumns) * kPitch; }
};

// The colours of the map and its legend.
namespace map_colors {
constexpr image::Rgb kBackground{255, 255, 255};
constexpr image::Rgb kText{0, 0, 0};
constexpr image::Rgb kBad{220, 0, 0};
constexpr image::Rgb kUnpartitioned{176, 176, 176};
constexpr image::Rgb kNotScanned{236, 236, 236};
constexpr image::Rgb kOddPartition{122, 170, 222};
constexpr image::Rgb kEvenPartition{132, 200, 140};
}  // namespace map_colors

// font may be null: the map then has no text.
image::RgbImage DrawSurfaceMap(const BatchScanReport& report, const image::PsfFont* font);

}  // namespace prep
