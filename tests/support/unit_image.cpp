/*
 * Lays out a partition table as bytes and reads or writes an image file at byte offsets. Each read
 * or write opens the file anew by its path, so no stream is kept between calls. Text reads through
 * Bytes, and the string write, the numbered fill and the table all end in the Write that takes a
 * vector.
 */
#include "tests/support/unit_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace zamtest {

std::vector<uint8_t> TableBlock(const std::vector<PartitionSpec>& partitions) {
  std::vector<uint8_t> b0(512, 0);
  // Entries of 16 bytes fill 0 to 495 at most; a 32nd would cover 496 to 511 and so the signature.
  for (size_t i = 0; i < partitions.size() && i < 31; ++i) {
    const PartitionSpec& p = partitions[i];
    uint8_t* e = b0.data() + i * 16;
    e[0] = p.kind;
    e[1] = p.byte1;
    for (int k = 0; k < 4; ++k) {
      // Low byte first: 0x012345 is stored as 45 23 01 00.
      e[2 + k] = static_cast<uint8_t>(p.start >> (8 * k));
      e[6 + k] = static_cast<uint8_t>(p.end >> (8 * k));
    }
    e[10] = p.flags;
  }
  b0[510] = 0x5C;
  b0[511] = 0xAE;
  return b0;
}

std::vector<uint8_t> UnitImage::Bytes(uint64_t offset, size_t count) const {
  std::ifstream in(path_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  // Zeros stay where the file ends early, so the result always has count bytes.
  std::vector<uint8_t> bytes(count, 0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  return bytes;
}

std::string UnitImage::Text(uint64_t offset, size_t count) const {
  const std::vector<uint8_t> bytes = Bytes(offset, count);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> UnitImage::All() const {
  std::ifstream in(path_, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void UnitImage::Write(uint64_t offset, const std::vector<uint8_t>& bytes) {
  // Opening with in as well as out keeps the rest of the file; out alone would empty it.
  std::fstream f(path_, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void UnitImage::Write(uint64_t offset, const std::string& bytes) {
  Write(offset, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void UnitImage::FillNumbered(uint8_t seed, uint64_t first, uint64_t count) {
  std::vector<uint8_t> bytes(count * block_size_);
  for (uint64_t b = 0; b < count; ++b) {
    // Seed 250 and block 7 give 257, which wraps to 1.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(b * block_size_), block_size_,
                static_cast<uint8_t>(seed + first + b));
  }
  Write(first * block_size_, bytes);
}

void UnitImage::WriteTable(const std::vector<PartitionSpec>& partitions) {
  Write(0, TableBlock(partitions));
  for (size_t i = 0; i < partitions.size(); ++i) {
    // Block i + 1 is written whole, zero-padded; the description must fit in it.
    std::vector<uint8_t> description(block_size_, 0);
    std::copy(partitions[i].description.begin(), partitions[i].description.end(),
              description.begin());
    Write((i + 1) * block_size_, description);
  }
}

}  // namespace zamtest
