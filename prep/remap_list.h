// The reassignment list: exactly the parameter list of REASSIGN BLOCKS (and the defect list that
// FORMAT UNIT may send): a 4-byte header whose bytes 2-3 give the list length in bytes, then up
// to 2046 block numbers of 4 bytes, most significant byte first, in an 8192-byte area.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "drive/driver.h"
#include "scsi/bytes.h"

namespace prep {

constexpr int kRemapEntries = 2046;
constexpr size_t kRemapHeaderBytes = 4;
constexpr size_t kRemapAreaBytes = 8192;

class RemapList {
 public:
  // Byte 1: the flags byte of FORMAT UNIT's defect list header.
  uint8_t flags() const { return bytes_[1]; }
  void set_flags(uint8_t f) { bytes_[1] = f; }
  // Bytes 2-3: 4 x the number of stored entries.
  uint16_t length_field() const { return scsi::GetBe16(&bytes_[2]); }
  void set_length_field(uint16_t length) { scsi::PutBe16(&bytes_[2], length); }
  int count() const { return length_field() / 4; }
  bool empty() const { return length_field() == 0; }

  // Entry k (1..2046), four bytes most significant first.
  uint32_t entry(int k) const { return scsi::GetBe32(&bytes_[EntryOffset(k)]); }
  void set_entry(int k, uint32_t block) { scsi::PutBe32(&bytes_[EntryOffset(k)], block); }
  // Whether a stored entry (1..count) holds the block, all four bytes compared.
  bool Contains(uint32_t block) const {
    for (int k = 1; k <= count(); ++k) {
      if (entry(k) == block) return true;
    }
    return false;
  }
  // The four bytes at offset (length field): the last stored entry, or the header (0) when the
  // list is empty.
  uint32_t last_listed() const {
    const size_t at = length_field() <= 4 * kRemapEntries ? length_field() : 4 * kRemapEntries;
    return scsi::GetBe32(&bytes_[at]);
  }

  // Length 0 (the header cleared); the entries' bytes stay but are no longer part of the list.
  void Clear() { bytes_[0] = bytes_[1] = bytes_[2] = bytes_[3] = 0; }
  // The parameter list as sent: the header and length-field bytes of entries.
  size_t list_bytes() const { return kRemapHeaderBytes + length_field(); }
  std::span<const uint8_t> area() const { return bytes_; }
  std::span<uint8_t> area() { return bytes_; }

 private:
  static constexpr size_t EntryOffset(int k) {
    return kRemapHeaderBytes + 4 * static_cast<size_t>(k - 1);
  }
  std::array<uint8_t, kRemapAreaBytes> bytes_{};
};

// The unit and block size whose scan filled the list: the list outlives a change of unit (for
// the defect views), but only a list of this unit with this block size may reach its FORMAT UNIT.
struct RemapOwner {
  bool filled = false;
  drive::UnitAddress address = 0;
  uint16_t block_size = 0;
};

}  // namespace prep
