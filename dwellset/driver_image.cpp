#include "dwellset/driver_image.h"

#include <cstring>

#include "platform/dos.h"
#include "platform/heap.h"

namespace dwellset {

namespace {
constexpr char kMarker[] = "ASC_INIT";
constexpr uint32_t kMarkerBytes = 8;
constexpr uint32_t kBusOnOffset = 10;  // from the marker's first byte
constexpr uint32_t kBusOffOffset = 11;
}  // namespace

BusPositions FindBusTimes(std::span<const uint8_t> bytes, uint32_t length) {
  for (uint32_t p = 0; p + kBusOffOffset < length; ++p) {
    if (std::memcmp(bytes.data() + p, kMarker, kMarkerBytes) == 0) {
      return {p + kBusOnOffset + 1, p + kBusOffOffset + 1};
    }
  }
  return {};
}

uint8_t CountFromNs(long ns) {
  if (ns < 0) return 0;
  return static_cast<uint8_t>((ns / kNsPerCount) & 0xFF);
}

DriverImage::DriverImage(pc::Heap& heap)
    : heap_(heap), bytes_(static_cast<uint8_t*>(heap.Alloc(kImageBytes))) {}

DriverImage::~DriverImage() { heap_.Free(bytes_); }

std::span<const uint8_t> DriverImage::contents() const {
  if (bytes_ == nullptr || too_big()) return {};
  return {bytes_, length_};
}

void DriverImage::Clear() {
  length_ = 0;
  positions_ = {};
}

uint8_t DriverImage::bus_on() const { return active() ? bytes_[positions_.on - 1] : 0; }

uint8_t DriverImage::bus_off() const { return active() ? bytes_[positions_.off - 1] : 0; }

void DriverImage::SetBusTimes(uint8_t on, uint8_t off) {
  if (!active()) return;
  bytes_[positions_.on - 1] = on;
  bytes_[positions_.off - 1] = off;
}

std::optional<DriverImage::Failure> DriverImage::Read(pc::Dos& dos, const std::string& name) {
  Clear();
  if (bytes_ == nullptr) return Failure{gui::FileOp::kRead, pc::dos_error::kInsufficientMemory};
  const auto opened = dos.Open(name, pc::OpenMode::Read);
  if (!opened.ok()) return Failure{gui::FileOp::kOpen, opened.error};
  const uint16_t h = opened.value;
  const auto size = dos.FileSize(h);
  if (!size.ok()) {
    static_cast<void>(dos.Close(h));  // read only: nothing to lose
    return Failure{gui::FileOp::kRead, size.error};
  }
  if (size.value > kMaxFileBytes) {
    length_ = kTooBigLength;
    static_cast<void>(dos.Close(h));  // read only: nothing to lose
    return std::nullopt;
  }
  // The length is what was read: a file that shrank meanwhile is taken as it now is, so the image
  // never holds bytes that are not the file's.
  uint32_t got = 0;
  while (got < size.value) {
    const auto r = dos.Read(h, bytes_ + got, static_cast<uint16_t>(size.value - got));
    if (!r.ok()) {
      static_cast<void>(dos.Close(h));  // read only: nothing to lose
      return Failure{gui::FileOp::kRead, r.error};
    }
    if (r.value == 0) break;
    got += r.value;
  }
  static_cast<void>(dos.Close(h));  // read only: nothing to lose
  length_ = got;
  positions_ = FindBusTimes({bytes_, kImageBytes}, length_);
  return std::nullopt;
}

uint16_t DriverImage::Write(pc::Dos& dos, const std::string& name) const {
  return dos.ReplaceFile(name, contents());
}

}  // namespace dwellset
