// The image file of a configured unit, read and written directly before and after a run, and the
// bytes of a partition table for tests that put one on a unit.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zamtest {

// One partition of a table: start and end in groups of 16 blocks, flags as in the table.
struct PartitionSpec {
  uint8_t kind = 1;
  uint32_t start = 0;
  uint32_t end = 0;
  uint8_t flags = 0;
  std::string description;
  uint8_t byte1 = 0;
};
// Block 0 of a table: the entries and the signature 5Ch AEh.
std::vector<uint8_t> TableBlock(const std::vector<PartitionSpec>& partitions);

class UnitImage {
 public:
  UnitImage(std::filesystem::path path, uint32_t block_size)
      : path_(std::move(path)), block_size_(block_size) {}
  const std::filesystem::path& path() const { return path_; }
  uint32_t block_size() const { return block_size_; }
  std::vector<uint8_t> Bytes(uint64_t offset, size_t count) const;
  std::vector<uint8_t> Block(uint64_t n) const { return Bytes(n * block_size_, block_size_); }
  std::string Text(uint64_t offset, size_t count) const;
  std::vector<uint8_t> All() const;
  void Write(uint64_t offset, const std::vector<uint8_t>& bytes);
  void Write(uint64_t offset, const std::string& bytes);
  // Blocks first .. first + count - 1 filled with (seed + block number) mod 256.
  void FillNumbered(uint8_t seed, uint64_t first, uint64_t count);
  // The table in block 0 and the descriptions in blocks 1..n.
  void WriteTable(const std::vector<PartitionSpec>& partitions);

 private:
  std::filesystem::path path_;
  uint32_t block_size_ = 512;
};

}  // namespace zamtest
