/*
 * Both ends of a shared transfer buffer are handled here: the byte layout of the offer and resume
 * packets, the rules that bound and halt requests, and the mapping itself. A host gets its mapping
 * and descriptor from Create and announces the size with OfferPacket; the receiver reads that size
 * with ParseOffer and hands it to Adopt, which checks the descriptor against it before mapping.
 * From then on SharedOffset bounds each block's data, and the SharedBuffer object owns the pages
 * until it is destroyed.
 */
#include "qtape/shared_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace qtape {

namespace {

// Reads errno, so it has to run directly after the failed call, before a close can overwrite the
// value.
std::string Failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

Outcome<uint8_t*> Map(int fd, size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return {nullptr, Failed("cannot map the shared buffer")};
  return {static_cast<uint8_t*>(p), {}};
}

}  // namespace

std::array<uint8_t, kOfferBytes> OfferPacket(uint32_t bytes) {
  std::array<uint8_t, kOfferBytes> packet{};
  std::copy(kOfferTag.begin(), kOfferTag.end(), packet.begin());
  for (size_t i = 0; i < 4; ++i) packet[4 + i] = static_cast<uint8_t>(bytes >> (8 * i));
  return packet;
}

std::optional<uint32_t> ParseOffer(std::span<const uint8_t> packet) {
  // The size test comes first because the tag comparison and the reads of bytes 4-7 rely on eight
  // bytes being there. The announced size is not range-checked here; Adopt does that.
  if (packet.size() != kOfferBytes ||
      !std::equal(kOfferTag.begin(), kOfferTag.end(), packet.begin())) {
    return std::nullopt;
  }
  uint32_t bytes = 0;
  for (size_t i = 0; i < 4; ++i) bytes |= static_cast<uint32_t>(packet[4 + i]) << (8 * i);
  return bytes;
}

std::array<uint8_t, kOfferBytes> ResumePacket() {
  std::array<uint8_t, kOfferBytes> packet{};
  std::copy(kResumeTag.begin(), kResumeTag.end(), packet.begin());
  return packet;
}

bool IsResume(std::span<const uint8_t> packet) {
  const std::array<uint8_t, kOfferBytes> resume = ResumePacket();
  return std::equal(packet.begin(), packet.end(), resume.begin(), resume.end());
}

bool HaltsConnection(const RequestBlock& sent, const RequestBlock& answer) {
  // A read of 700 bytes on 512-byte blocks moves one block and is answered 8000h with 512, so the
  // count test below halts the connection although no error bit is set.
  if ((answer.status() & ~(st::kDone | st::kBeginning)) != 0) return true;
  const bool transfer = sent.function() == fn::kRead || sent.function() == fn::kWrite;
  return transfer && answer.byte_count() != sent.byte_count();
}

std::optional<size_t> SharedOffset(const RequestBlock& block, size_t buffer_bytes) {
  const size_t offset = static_cast<size_t>(block.buffer_segment()) * 16 + block.buffer_offset();
  const size_t count = block.byte_count();
  // Testing offset first keeps the subtraction from wrapping below zero. With a 10000h buffer,
  // pointer 0FFF:0010 gives offset 10000h: a count of 0 passes, a count of 1 does not.
  if (offset > buffer_bytes || count > buffer_bytes - offset) return std::nullopt;
  return offset;
}

SharedBuffer::~SharedBuffer() { Unmap(); }

SharedBuffer::SharedBuffer(SharedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SharedBuffer& SharedBuffer::operator=(SharedBuffer&& other) noexcept {
  if (this != &other) {
    // The old mapping goes before the new one is taken over; the exchanges then empty other, so
    // each mapping is unmapped once.
    Unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void SharedBuffer::Unmap() {
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

Outcome<SharedBuffer> SharedBuffer::Create(uint32_t bytes, int& fd) {
  fd = -1;
  if (bytes < kSharedMinBytes || bytes > kSharedMaxBytes) {
    return {{}, "a shared buffer of " + std::to_string(bytes) + " bytes is out of range"};
  }
  const int memory = memfd_create("qtape-transfer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (memory < 0) return {{}, Failed("cannot make a shared buffer")};
  std::string error;
  // Sizing has to precede sealing, since the grow seal would refuse it.
  if (ftruncate(memory, bytes) != 0) {
    error = Failed("cannot size the shared buffer");
  } else if (fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    error = Failed("cannot seal the shared buffer");
  }
  Outcome<uint8_t*> mapped{};
  if (error.empty()) {
    mapped = Map(memory, bytes);
    error = mapped.error;
  }
  if (!error.empty()) {
    close(memory);
    return {{}, error};
  }
  fd = memory;
  SharedBuffer buffer;
  buffer.data_ = mapped.value;
  buffer.size_ = bytes;
  return {std::move(buffer), {}};
}

Outcome<SharedBuffer> SharedBuffer::Adopt(int fd, uint32_t announced_bytes) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {{}, "the offer is not a memory file"};
  // Seals exist only on memory files; without the shrink seal the host could cut the pages.
  const int seals = fcntl(fd, F_GET_SEALS);
  if (seals < 0) return {{}, "the offer is not a memory file"};
  if ((seals & F_SEAL_SHRINK) == 0) return {{}, "the offered buffer may shrink"};
  // Either seal would make the writable shared mapping fail.
  if ((seals & (F_SEAL_WRITE | F_SEAL_FUTURE_WRITE)) != 0) {
    return {{}, "the offered buffer cannot be written"};
  }
  if (announced_bytes < kSharedMinBytes || announced_bytes > kSharedMaxBytes) {
    return {{}, "the offered buffer's size is out of range"};
  }
  // The shrink seal is already confirmed, so the size compared here cannot drop afterwards.
  if (st.st_size != static_cast<off_t>(announced_bytes)) {
    return {{}, "the offered buffer is not of the announced size"};
  }
  // Pages allocated now cannot fail to appear later, in the middle of a transfer.
  if (fallocate(fd, 0, 0, announced_bytes) != 0) return {{}, Failed("cannot back the buffer")};
  Outcome<uint8_t*> mapped = Map(fd, announced_bytes);
  if (!mapped.ok()) return {{}, mapped.error};
  SharedBuffer buffer;
  buffer.data_ = mapped.value;
  buffer.size_ = announced_bytes;
  return {std::move(buffer), {}};
}

}  // namespace qtape
