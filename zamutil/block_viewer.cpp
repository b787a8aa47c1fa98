// Main-menu item 3: one block of the current unit as a hex and character dump, 256 bytes at a time,
// with the editor that changes the block in the buffer and writes it back.
#include "zamutil/figures.h"
#include "zamutil/items.h"
#include "zamutil/scsi_commands.h"

namespace zamutil {

namespace {

// Rows 6 to 21 are 16 rows of 16 bytes, which makes the 256 of kWindowBytes; the three have to
// change together.
constexpr int kTopRow = 6;
constexpr int kBottomRow = 21;
constexpr uint32_t kWindowBytes = 256;
constexpr int kFirstHexCol = 10;

// Shows a 256-byte window of the session's block buffer and edits that same buffer in place. Run
// handles the viewing keys and reads the block again after a change of block or a visit to Edit;
// Edit has its own key loop and shares window_top_ with Run.
class BlockViewer {
 public:
  explicit BlockViewer(Session& s) : s_(s), con_(s.con), block_size_(s.block_size) {}

  void Run();

 private:
  void ReadBlock();
  void DrawRow(int row, uint32_t offset);
  void ShowWindow();
  void ScrollWindowUp();    // window moves on 16 bytes; the new row appears at the
                            // bottom
  void ScrollWindowDown();  // window moves back 16 bytes; the new row appears at
                            // the top
  void ChangeBlockNumber();
  void Edit();
  void WriteWithWarning();

  Session& s_;
  Console& con_;
  uint32_t block_size_ = 0;
  // Offset in the block of the top row: a multiple of 16 from 0 to block_size_ - 256. The callers
  // test the limits before they scroll.
  uint32_t window_top_ = 0;
};

// A failed read is shown but not returned, so callers go on to draw what the buffer then holds.
void BlockViewer::ReadBlock() {
  if (ReadCurrentBlock(s_) != 0) {
    con_.TextAt(23, 25, "ERROR - Sending SCSI command");
    con_.Pause();
  }
}

void BlockViewer::DrawRow(int row, uint32_t offset) {
  con_.SetCursor(row, 0);
  con_.PrintText(DumpRow(offset, s_.buffer.subspan(offset, 16)));
  con_.CrLf();
}

void BlockViewer::ShowWindow() {
  for (int i = 0; i < 16; ++i) DrawRow(kTopRow + i, window_top_ + 16u * static_cast<uint32_t>(i));
}

void BlockViewer::ScrollWindowUp() {
  // Moved first, so the new row's offset comes from the new top: when the top goes from 0 to 16,
  // the bottom row starts at 16 + 256 - 16 = 256. Needs at least 16 more bytes below the window.
  window_top_ += 16;
  s_.pc.video().ScrollUp(1, kNormalAttr, kTopRow, 0, kBottomRow, 79);
  DrawRow(kBottomRow, window_top_ + kWindowBytes - 16);
}

void BlockViewer::ScrollWindowDown() {
  // Needs a top other than 0, as the unsigned subtraction would wrap.
  window_top_ -= 16;
  s_.pc.video().ScrollDown(1, kNormalAttr, kTopRow, 0, kBottomRow, 79);
  DrawRow(kTopRow, window_top_);
}

// Sets current_block only; Run does the reading. A number above last_block is asked again, and
// leaving the input keeps the old block.
void BlockViewer::ChangeBlockNumber() {
  con_.Clear(Region::kRow4);
  con_.Cursor(CursorShape::kNormal);
  for (;;) {
    con_.TextAt(4, 25, "Input Block Number : ");
    const std::optional<uint32_t> value = con_.ReadDigits(8);
    if (!value) break;
    if (*value > s_.last_block) {
      con_.Clear(Region::kRow4);
      con_.TextAt(4, 25, "   VALUE OUT OF RANGE.");
      con_.Pause();
      con_.Clear(Region::kRow4);
      continue;
    }
    s_.current_block = *value;
    break;
  }
  con_.Cursor(CursorShape::kHidden);
}

void BlockViewer::WriteWithWarning() {
  con_.Clear(Region::kMessages);
  con_.TextAt(23, 4, "WARNING......\r\n");
  con_.PrintText("    BUFFER WILL OVERWRITE CURRENT BLOCK CONTENTS.... WRITE (Y/N)");
  if (!con_.AskYesNo()) return;
  if (WriteCurrentBlock(s_) != 0) {
    con_.TextAt(23, 16, "ERROR - Sending SCSI command");
    con_.Pause();
  }
}

// Digits change the buffer alone, and the unit gets them only through W. Since Run reads the block
// again afterwards, changes not written are meant to be dropped on ESC.
void BlockViewer::Edit() {
  con_.Clear(Region::kRow4);
  con_.TextAt(4, 17, "EDIT BUFFER CONTENTS -- Current Block: ");
  con_.PrintNumber(s_.current_block);
  uint32_t offset = window_top_;
  int row = kTopRow;
  int index = 0;
  bool prompt = true;
  bool high_nibble = true;

  // Moves the edit position by delta bytes (±1 or ±16), scrolling at the window's edges.
  auto move = [&](int delta) {
    // Signed 64-bit, so that 5 - 16 is -11 and refused instead of wrapping. A move past either end
    // does nothing.
    const int64_t target = static_cast<int64_t>(offset) + delta;
    if (target < 0 || target >= static_cast<int64_t>(block_size_)) return;
    offset = static_cast<uint32_t>(target);
    index = static_cast<int>(offset % 16);
    const uint32_t line = offset - offset % 16;
    // One scroll is enough, as a step covers at most 16 bytes. Going from 255 to 256 with the top
    // at 0 scrolls the top to 16, and the row becomes 6 + 240 / 16 = 21.
    if (line < window_top_) ScrollWindowDown();
    if (line >= window_top_ + kWindowBytes) ScrollWindowUp();
    row = kTopRow + static_cast<int>((line - window_top_) / 16);
  };

  for (;;) {
    if (prompt) {
      con_.Clear(Region::kMessages);
      con_.TextAt(23, 11, "ESC (Exit edit)  (R)estore  (W)rite BUFFER  (Z)ero BUFFER");
      con_.TextAt(24, 30, "BYTE : ");
      con_.PrintNumber(offset);
      con_.SetCursor(row, kFirstHexCol + 3 * index);
      con_.Cursor(CursorShape::kEditor);
      // Each redraw of the prompt puts the cursor back on the first digit, so the next digit typed
      // is the high one.
      high_nibble = true;
    }
    prompt = true;
    const uint16_t key = con_.ReadKey();
    const uint8_t ch = CharOf(key);
    const uint8_t sc = ScanOf(key);

    int digit = -1;
    if (ch >= '0' && ch <= '9') {
      digit = ch - '0';
    } else {
      // Letters go by scan code, so shift and caps lock do not matter.
      constexpr uint8_t kHexScans[6] = {scan::kA, scan::kB, scan::kC, scan::kD, scan::kE, scan::kF};
      for (int i = 0; i < 6; ++i) {
        if (sc == kHexScans[i]) digit = 10 + i;
      }
    }
    if (digit >= 0) {
      con_.PrintText(std::string(1, "0123456789ABCDEF"[digit]));
      uint8_t& byte = s_.buffer[offset];
      const uint32_t line = offset - offset % 16;
      // Two digits make a byte: on 3Ch, typing A gives ACh and then 5 gives A5h.
      if (high_nibble) {
        byte = static_cast<uint8_t>((byte & 0x0F) | (digit << 4));
        DrawRow(row, line);
        con_.SetCursor(row, kFirstHexCol + 3 * index + 1);
        high_nibble = false;
        // With the prompt redrawn, high_nibble would be set again and the second digit would
        // overwrite the first.
        prompt = false;
      } else {
        byte = static_cast<uint8_t>((byte & 0xF0) | digit);
        DrawRow(row, line);
        move(1);
      }
      continue;
    }
    switch (sc) {
      case scan::kRight:
        move(1);
        break;
      case scan::kLeft:
        move(-1);
        break;
      case scan::kDown:
        move(16);
        break;
      case scan::kUp:
        move(-16);
        break;
      case scan::kHome:
        window_top_ = 0;
        ShowWindow();
        offset = 0;
        row = kTopRow;
        index = 0;
        break;
      case scan::kEnd:
        window_top_ = block_size_ - kWindowBytes;
        ShowWindow();
        offset = block_size_ - 1;
        row = kBottomRow;
        index = 15;
        break;
      case scan::kW:
        WriteWithWarning();
        break;
      case scan::kR:
        ReadBlock();
        ShowWindow();
        break;
      case scan::kZ:
        s_.ZeroBuffer();
        ShowWindow();
        break;
      case scan::kEsc:
        con_.Cursor(CursorShape::kHidden);
        con_.Clear(Region::kMessages);
        return;
      default:
        // An unused key leaves a half-typed byte waiting for its second digit.
        prompt = false;
        break;
    }
  }
}

void BlockViewer::Run() {
  con_.Clear(Region::kWork);
  con_.Clear(Region::kMessages);
  if (block_size_ < kWindowBytes || block_size_ % 16 != 0) {
    // The window shows 256 bytes in rows of 16; other block sizes cannot be laid out.
    con_.TextAt(8, 10, "Block Viewer Needs a Block Size of 256 or More, a Multiple of 16.");
    con_.WaitForEsc();
    return;
  }
  window_top_ = 0;
  con_.Cursor(CursorShape::kHidden);
  bool read = true;
  for (;;) {
    if (read) {
      ReadBlock();
      con_.Clear(Region::kRow4);
      con_.TextAt(4, 29, "Current Block: ");
      con_.PrintNumber(s_.current_block);
      ShowWindow();
      con_.TextAt(23, 5,
                  "(ESC)-Menu  (Pg Up/Dn)-Next/Prev  (Cur up/dn)-View  "
                  "(C)hange  (E)dit");
    }
    read = false;
    switch (ScanOf(con_.ReadKey())) {
      case scan::kPgUp:
        if (s_.current_block < s_.last_block) {
          ++s_.current_block;
          read = true;
        }
        break;
      case scan::kPgDn:
        if (s_.current_block > 0) {
          --s_.current_block;
          read = true;
        }
        break;
      case scan::kDown:
        // A 256-byte block fills the window, so the test fails and nothing scrolls; with 512 bytes
        // the top stops at 256.
        if (window_top_ + kWindowBytes < block_size_) ScrollWindowUp();
        break;
      case scan::kUp:
        if (window_top_ != 0) ScrollWindowDown();
        break;
      case scan::kHome:
        window_top_ = 0;
        ShowWindow();
        break;
      case scan::kEnd:
        window_top_ = block_size_ - kWindowBytes;
        ShowWindow();
        break;
      case scan::kC:
        ChangeBlockNumber();
        // Set even when the input was left, because the prompt has overwritten row 4, which the
        // read branch draws again.
        read = true;
        break;
      case scan::kE:
        Edit();
        read = true;
        break;
      case scan::kEsc:
        return;
      default:
        break;
    }
  }
}

}  // namespace

void ViewBlocks(Session& s) { BlockViewer(s).Run(); }

}  // namespace zamutil
