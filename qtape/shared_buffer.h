// A connection's shared transfer buffer: memory the host program and the module both map, so
// that the data of reads and writes never travels over the socket. The host makes it (a sealed
// memory file), offers it once per connection with the file descriptor attached, and from then
// on every request is the 11-byte block alone: the data lies in the buffer at the linear
// address of the block's buffer pointer (segment * 16 + offset, as the host's memory would be
// addressed on the PC).
//
// The offer packet is kOfferBytes long: the four bytes of kOfferTag and the buffer's size
// (32 bits, little-endian), with exactly one descriptor. Its answer is a request block with
// status 8000h and the size as byte count when the module took the buffer, else 8010h and 0.
//
// A host with a shared buffer may send requests before the answers of earlier ones came. So
// that nothing queued behind a failed request is carried out, a request answered with any
// status bit besides done and beginning of tape (bits 15 and 10), or a transfer that moved
// fewer bytes than asked, halts the connection: every request after it is answered 8010h with
// byte count 0 without reaching the module, until the host sends the resume packet (kOfferBytes
// long: kResumeTag and four zero bytes, no descriptor), answered with status 8000h.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "qtape/endpoint.h"
#include "qtape/tape_request.h"

namespace qtape {

constexpr size_t kOfferBytes = 8;
static_assert(kOfferBytes < kRequestBytes, "an offer is received where a block would be");
constexpr std::array<uint8_t, 4> kOfferTag = {'S', 'H', 'M', 'B'};
constexpr std::array<uint8_t, 4> kResumeTag = {'R', 'S', 'U', 'M'};
// The buffer holds at least one tape block and at most the first megabyte a real-mode pointer
// reaches.
constexpr uint32_t kSharedMinBytes = kTapeBlockBytes;
constexpr uint32_t kSharedMaxBytes = 0x100000;

std::array<uint8_t, kOfferBytes> OfferPacket(uint32_t bytes);
// The size an offer packet announces, none when the packet is not an offer.
std::optional<uint32_t> ParseOffer(std::span<const uint8_t> packet);

std::array<uint8_t, kOfferBytes> ResumePacket();
bool IsResume(std::span<const uint8_t> packet);
// Whether the answer to the request (sent) halts a shared connection.
bool HaltsConnection(const RequestBlock& sent, const RequestBlock& answer);

// Where the block's data lies in a buffer of buffer_bytes: the offset of its buffer pointer,
// none when its byte count of bytes from there would run past the end.
std::optional<size_t> SharedOffset(const RequestBlock& block, size_t buffer_bytes);

// One mapping of a shared buffer; unmapped when destroyed.
class SharedBuffer {
 public:
  SharedBuffer() = default;
  ~SharedBuffer();
  SharedBuffer(SharedBuffer&& other) noexcept;
  SharedBuffer& operator=(SharedBuffer&& other) noexcept;
  SharedBuffer(const SharedBuffer&) = delete;
  SharedBuffer& operator=(const SharedBuffer&) = delete;

  // The host's side: a new memory file of the size, sealed so that it can never shrink, and
  // mapped. fd receives the descriptor to offer (the caller closes it).
  static Outcome<SharedBuffer> Create(uint32_t bytes, int& fd);
  // The module's side: maps an offered descriptor when it is a memory file of exactly the
  // announced size within the limits, sealed against shrinking (pages cut from under the
  // mapping would end the module), and backed by memory now. Does not take the descriptor.
  static Outcome<SharedBuffer> Adopt(int fd, uint32_t announced_bytes);

  bool mapped() const { return data_ != nullptr; }
  std::span<uint8_t> bytes() const { return {data_, size_}; }

 private:
  void Unmap();
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace qtape
