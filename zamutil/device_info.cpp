// Main-menu item 6: the current unit's identification (INQUIRY) and its geometry from the format
// device page (3) and the rigid disk geometry page (4).
#include <array>
#include <string_view>

#include "scsi/commands.h"
#include "zamutil/items.h"
#include "zamutil/scsi_commands.h"

namespace zamutil {

namespace {

constexpr uint8_t kTransferBytes = 36;
constexpr uint8_t kFormatDevicePage = 0x03;
constexpr uint8_t kRigidGeometryPage = 0x04;

struct Field {
  int first = 0;  // page byte, counted from the page code byte
  int width = 0;  // bytes, most significant first
  std::string_view label;
};

constexpr std::array<Field, 9> kPage3 = {{
    {2, 2, "Tracks per Zone             : "},
    {4, 2, "Alternate Sectors per Zone  : "},
    {6, 2, "Alternate Tracks per Zone   : "},
    {8, 2, "Alternate Tracks per Volume : "},
    {10, 2, "Sectors per Track           : "},
    {12, 2, "Bytes per Physical Sector   : "},
    {14, 2, "Interleave                  : "},
    {16, 2, "Track Skew Factor           : "},
    {18, 2, "Cylinder Skew Factor        : "},
}};

constexpr std::array<Field, 6> kPage4 = {{
    {2, 3, "Number of Cylinders   : "},
    {5, 1, "Number of Heads       : "},
    {6, 3, "Write Precompensation : "},
    {9, 3, "Reduced Write Current : "},
    {12, 2, "Drive Step Rate       : "},
    {14, 3, "Landing Zone Cylinder : "},
}};

// The page starts behind the 4-byte header and the block descriptor whose length the header gives
// (8 on most devices); bytes past the data transferred count as 0.
uint32_t PageValue(std::span<const uint8_t> data, const Field& f) {
  const size_t page = 4u + data[3];
  uint32_t value = 0;
  for (int i = 0; i < f.width; ++i) {
    const size_t at = page + static_cast<size_t>(f.first + i);
    value = (value << 8) | (at < data.size() ? data[at] : 0u);
  }
  return value;
}

template <size_t N>
void ShowPage(Session& s, const std::array<Field, N>& fields, int first_row, int col) {
  const std::span<const uint8_t> data = s.buffer.first(kTransferBytes);
  int row = first_row;
  for (const Field& f : fields) {
    s.con.TextAt(row++, col, f.label);
    s.con.PrintNumber(PageValue(data, f));
  }
}

}  // namespace

void ShowDeviceInfo(Session& s) {
  Console& con = s.con;
  con.Clear(Region::kWork);
  con.Clear(Region::kMessages);
  con.SetCursor(5, 0);

  const scsi::Cdb6 inquiry = scsi::Inquiry(0, kTransferBytes);
  const uint16_t inquiry_result = CommandIn(s, inquiry, kTransferBytes);
  if (inquiry_result != 0) con.ShowDriverError(static_cast<uint8_t>(inquiry_result & 0xFF));
  con.PrintText("Vendor Identification: ");
  con.PrintBytes(s.buffer.subspan(8, 8));
  con.PrintText("   Product Identification: ");
  con.PrintBytes(s.buffer.subspan(16, 16));
  con.CrLf();
  con.Blanks(27);
  con.PrintText("Firmware Revision: ");
  con.PrintBytes(s.buffer.subspan(32, 4));
  con.CrLf();
  con.Rule(80, kRuleAttr);
  con.CrLf();

  if (CommandIn(s, scsi::ModeSense6(kFormatDevicePage, scsi::PageControl::kCurrent, kTransferBytes),
                kTransferBytes) != 0) {
    con.TextAt(9, 16, "Error - Device Does Not Support This Function");
    con.WaitForEsc();
    return;
  }
  ShowPage(s, kPage3, 8, 0);

  // A failure leaves the zeroed buffer: the fields show 0.
  static_cast<void>(CommandIn(
      s, scsi::ModeSense6(kRigidGeometryPage, scsi::PageControl::kCurrent, kTransferBytes),
      kTransferBytes));
  ShowPage(s, kPage4, 9, 45);

  con.SetCursor(17, 0);
  con.Rule(80, kRuleAttr);
  con.WaitForEsc();
}

}  // namespace zamutil
