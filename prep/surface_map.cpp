/*
 * Paints a scan report as a picture of coloured cells with a title, row labels and a legend.
 * SurfaceMapLayout first derives the cell size, grid and picture size from the report;
 * DrawSurfaceMap then fills the cells, writes the texts through Painter and draws the legend below
 * the grid. The layout reserves the same room with or without a font, so cells stay at the same
 * pixels either way.
 */
#include "prep/surface_map.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "prep/scan_listing.h"
#include "prep/scan_report.h"

namespace prep {
namespace {

constexpr int kMargin = 8;
constexpr int kGlyphWidth = 8;  // the layout's room for text: a VGA font's cells
constexpr int kGlyphHeight = 16;
constexpr int kLabelChars = 11;  // the first block of a row: up to 10 digits and a blank
constexpr int kLabelEveryRows = 4;
constexpr int kTitleLines = 2;
constexpr int kLegendLine = kGlyphHeight + 4;
constexpr int kSwatch = 12;
constexpr int kLegendTextChars = 100;
constexpr int kFixedKeys = 3;  // bad, not scanned, outside every partition

image::Rgb PartitionTint(int partition) {
  if (partition == 0) return map_colors::kUnpartitioned;
  return partition % 2 == 1 ? map_colors::kOddPartition : map_colors::kEvenPartition;
}

// The partition of a block, as the scan counted it: the last matching entry wins.
int PartitionAt(const BatchScanReport& r, int64_t block) {
  // With partitions 1 at 0-999 and 2 at 500-1999, block 700 gives 2. The 0 left when nothing
  // matches is what PartitionTint paints as unpartitioned.
  int found = 0;
  for (const PartitionSpan& p : r.partitions) {
    if (p.first_block >= 0 && block >= p.first_block && block <= p.last_block) found = p.number;
  }
  return found;
}

std::string Trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class Painter {
 public:
  Painter(image::RgbImage& picture, const image::PsfFont* font) : picture_(picture), font_(font) {
    // Built once here, as Text runs for every label; with no font the table stays zero and Text
    // returns before using it.
    if (font_ != nullptr) glyphs_ = image::Cp437GlyphTable(*font_);
  }
  void Text(int x, int y, const std::string& text) {
    if (font_ == nullptr) return;
    image::DrawCp437Text(picture_, *font_, glyphs_, x, y, text, map_colors::kText);
  }

 private:
  image::RgbImage& picture_;
  const image::PsfFont* font_;
  std::array<int, 256> glyphs_{};
};

}  // namespace

SurfaceMapLayout::SurfaceMapLayout(const BatchScanReport& report) {
  // At least 1, so that an empty unit still gets one cell and one row.
  blocks = std::max<int64_t>(report.blocks, 1);
  while ((blocks + blocks_per_cell - 1) / blocks_per_cell > kMaxCells) blocks_per_cell *= 2;
  // Both divisions round up. For 1,000,000 blocks, 64 per cell would need 15,625 cells, over the
  // 12,288 allowed, so a cell holds 128: 7,813 cells in 62 rows.
  cells = (blocks + blocks_per_cell - 1) / blocks_per_cell;
  rows = static_cast<int>((cells + kColumns - 1) / kColumns);
  grid_x = kMargin + kLabelChars * kGlyphWidth;
  grid_y = kMargin + kTitleLines * kGlyphHeight + kMargin;
  legend_lines = kFixedKeys + static_cast<int>(report.partitions.size());
  width = std::max(grid_x + kColumns * kPitch + kMargin,
                   kMargin + kSwatch + kGlyphWidth * (kLegendTextChars + 1) + kMargin);
  height = grid_y + rows * kPitch + kMargin + legend_lines * kLegendLine + kMargin;
}

image::RgbImage DrawSurfaceMap(const BatchScanReport& r, const image::PsfFont* font) {
  const SurfaceMapLayout layout(r);
  image::RgbImage picture(layout.width, layout.height, map_colors::kBackground);
  Painter text(picture, font);

  // A set, so several bad blocks in one group count as one cell in the title.
  std::set<int64_t> bad_cells;
  for (const BadBlock& b : r.results.bad_blocks) bad_cells.insert(layout.CellOf(b.block));
  const size_t bad_blocks = DistinctBadBlocks(r).bad.size();
  const auto bad_in = [&r](int partition) { return DistinctBadBlocks(r, partition).bad.size(); };

  for (int64_t cell = 0; cell < layout.cells; ++cell) {
    const int64_t first = cell * layout.blocks_per_cell;
    // The last cell may be partly filled: of 1,000,000 blocks at 128 per cell, cell 7,812 covers
    // 999,936-999,999.
    const int64_t last = std::min(first + layout.blocks_per_cell, layout.blocks) - 1;
    // Later assignments win: bad over not scanned over the tint. The tint is that of the cell's
    // first block, even where a partition ends inside the cell, and a cell only partly in the
    // scanned area keeps it.
    image::Rgb colour = PartitionTint(PartitionAt(r, first));
    if (last < r.first_block || first > r.last_block) colour = map_colors::kNotScanned;
    if (bad_cells.contains(cell)) colour = map_colors::kBad;
    picture.Fill(layout.CellX(cell), layout.CellY(cell), SurfaceMapLayout::kCellPixels,
                 SurfaceMapLayout::kCellPixels, colour);
  }

  const std::string unit = "Unit " + UnitName(r.address) + "  " + Trim(r.vendor) + " " +
                           Trim(r.product) + " " + Trim(r.revision) + "  " +
                           std::string(ScanKindName(r.kind)) + " scan (" +
                           std::string(ScanOperationText(r.kind)) + ")";
  text.Text(kMargin, kMargin, unit);
  text.Text(kMargin, kMargin + kGlyphHeight,
            std::to_string(r.blocks) + " blocks of " + std::to_string(r.block_size) +
                " bytes; a cell is " + std::to_string(layout.blocks_per_cell) + " block" +
                (layout.blocks_per_cell == 1 ? "" : "s") + ", a row " +
                std::to_string(layout.blocks_per_cell * SurfaceMapLayout::kColumns) + "; " +
                std::to_string(bad_blocks) + " bad block" + (bad_blocks == 1 ? "" : "s") + " in " +
                std::to_string(bad_cells.size()) + " cell" + (bad_cells.size() == 1 ? "" : "s"));
  for (int row = 0; row < layout.rows; row += kLabelEveryRows) {
    const std::string label =
        std::to_string(int64_t{row} * SurfaceMapLayout::kColumns * layout.blocks_per_cell);
    // Right-aligned with one blank before the grid: for "65536", x is 96 - 6 * 8 = 48.
    const int x = layout.grid_x - (static_cast<int>(label.size()) + 1) * kGlyphWidth;
    const int y = layout.grid_y + row * SurfaceMapLayout::kPitch +
                  SurfaceMapLayout::kCellPixels / 2 - kGlyphHeight / 2;
    text.Text(x, std::max(y, layout.grid_y - kMargin), label);
  }

  int y = layout.grid_y + layout.rows * SurfaceMapLayout::kPitch + kMargin;
  // Each call draws one line and moves y down, so the order of calls is the order of the legend.
  // There must be as many calls as legend_lines, from which the picture's height was computed; the
  // cut at 100 characters matches the width reserved.
  const auto key = [&](image::Rgb colour, const std::string& words) {
    picture.Fill(kMargin, y + (kGlyphHeight - kSwatch) / 2, kSwatch, kSwatch, colour);
    text.Text(kMargin + kSwatch + kGlyphWidth, y, words.substr(0, kLegendTextChars));
    y += kLegendLine;
  };
  key(map_colors::kBad, "a group with at least one bad block");
  key(map_colors::kNotScanned, "not scanned (outside the scanned area)");
  key(map_colors::kUnpartitioned,
      "UnPartitioned: " + std::to_string(bad_in(0)) + " bad block" + (bad_in(0) == 1 ? "" : "s"));
  for (const PartitionSpan& p : r.partitions) {
    std::string words = "Partition " + std::to_string(p.number) + "  " + Trim(p.description);
    // A negative first block means no range to show; PartitionAt skips such an entry too.
    if (p.first_block >= 0) {
      words += "  blocks " + std::to_string(p.first_block) + "-" + std::to_string(p.last_block);
    }
    const size_t bad = bad_in(p.number);
    words += ": " + std::to_string(bad) + " bad block" + (bad == 1 ? "" : "s");
    key(PartitionTint(p.number), words);
  }
  return picture;
}

}  // namespace prep
