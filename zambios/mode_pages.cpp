#include "zambios/mode_pages.h"

#include <algorithm>
#include <vector>

#include "zambios/sense.h"

namespace zambios {
namespace {

constexpr uint32_t kHeads = 16;
constexpr uint32_t kSectorsPerTrack = 32;

std::vector<uint8_t> Page(uint8_t code, uint8_t length) {
  std::vector<uint8_t> p(2 + length, 0);
  p[0] = code;
  p[1] = length;
  return p;
}

}  // namespace

void AddDrivePages(const UnitConfig& config, uint32_t block_length, uint64_t blocks,
                   ModeParameters* mode) {
  auto add = [&](std::vector<uint8_t> defaults, std::vector<uint8_t> changeable) {
    const uint8_t code = defaults[0] & 0x3F;
    if (config.missing_pages.count(code)) return;
    for (const FixedBytes& f : config.fixed) {
      if (f.page != code) continue;
      for (size_t i = f.first; i <= f.last && i < changeable.size(); ++i) changeable[i] = 0;
    }
    if (config.fixed_everything) std::fill(changeable.begin() + 2, changeable.end(), 0);
    mode->AddPage(std::move(defaults), std::move(changeable));
  };
  const uint32_t cylinders = static_cast<uint32_t>(std::min<uint64_t>(
      (blocks + kHeads * kSectorsPerTrack - 1) / (kHeads * kSectorsPerTrack), 0xFFFFFF));

  {  // 01h read-write error recovery: AWRE, ARRE and the other flags, read retry count
    auto d = Page(0x01, 0x06), c = Page(0x01, 0x06);
    d[2] = 0xC0;
    d[3] = 8;
    c[2] = 0xFF;
    c[3] = 0xFF;
    add(d, c);
  }
  {  // 02h disconnect-reconnect
    auto d = Page(0x02, 0x0A), c = Page(0x02, 0x0A);
    d[2] = 0x40;
    d[3] = 0x40;
    c[2] = c[3] = 0xFF;
    c[4] = c[5] = c[6] = c[7] = 0xFF;
    add(d, c);
  }
  {  // 03h format device
    auto d = Page(0x03, 0x16), c = Page(0x03, 0x16);
    scsi::PutBe16(&d[2], kHeads);                // tracks per zone
    if (config.mo_kind == MoKind::kR) d[2] = 1;  // the format mode those drives report here
    scsi::PutBe16(&d[10], kSectorsPerTrack);
    scsi::PutBe16(&d[12], block_length);       // data bytes per physical sector
    scsi::PutBe16(&d[14], 1);                  // interleave
    d[20] = config.removable() ? 0x60 : 0x40;  // HSEC, RMB
    for (int i = 10; i <= 15; ++i) c[i] = 0xFF;
    add(d, c);
  }
  {  // 04h rigid disk geometry
    auto d = Page(0x04, 0x12), c = Page(0x04, 0x12);
    scsi::PutBe24(&d[2], cylinders);
    d[5] = kHeads;
    scsi::PutBe24(&d[6], cylinders);  // write precompensation from the last cylinder: none
    scsi::PutBe24(&d[9], cylinders);
    scsi::PutBe16(&d[12], 1);
    scsi::PutBe24(&d[14], cylinders);
    add(d, c);
  }
  {  // 05h flexible disk (transfer rate, heads, sectors, bytes per sector, cylinders)
    auto d = Page(0x05, 0x16), c = Page(0x05, 0x16);
    scsi::PutBe16(&d[2], 5000);
    d[4] = kHeads;
    d[5] = kSectorsPerTrack;
    scsi::PutBe16(&d[6], block_length);
    scsi::PutBe16(&d[8], std::min<uint32_t>(cylinders, 0xFFFF));
    add(d, c);
  }
  {  // 06h optical memory: RUBR
    auto d = Page(0x06, 0x02), c = Page(0x06, 0x02);
    c[2] = 0x01;
    add(d, c);
  }
  if (config.mo_kind == MoKind::kS || config.mo_kind == MoKind::kH) {
    // 20h vendor format page: format mode 3, format type, user band size, spare band, bands.
    auto d = Page(0x20, 0x0A), c = Page(0x20, 0x0A);
    d[2] = 3;
    d[3] = 0;
    scsi::PutBe32(&d[4], static_cast<uint32_t>(std::min<uint64_t>(blocks, 0xFFFFFFFF)));
    scsi::PutBe16(&d[8], static_cast<uint32_t>(config.spares));
    scsi::PutBe16(&d[10], 1);
    c[3] = 0xFF;
    add(d, c);
  }
  if (config.mo_kind == MoKind::kM) {
    auto d = Page(0x2A, 0x13), c = Page(0x2A, 0x13);
    for (size_t i = 2; i < c.size(); ++i) c[i] = 0xFF;
    add(d, c);
  }
}

std::optional<size_t> DrivePageSize(const UnitConfig& config, uint8_t code) {
  ModeParameters pages;
  AddDrivePages(config, config.block_size, 1, &pages);
  if (!pages.Has(code)) return std::nullopt;
  return pages.Current(code).size();
}

}  // namespace zambios
