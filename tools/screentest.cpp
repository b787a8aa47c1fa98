// screentest: shows what the terminal front end can draw (frames, shades, blocks, the PC
// colours, blink, the cursor shapes) and echoes keys as PC key words and mouse clicks as
// cells and buttons. F2 changes the cursor shape, F3 rings the speaker, ESC ends (exit 0).
// It starts like every program of the suite (the machine file, the driver installed) but makes
// no driver calls.
#include <cstdio>
#include <deque>
#include <string>

#include "platform/keys.h"
#include "platform/pc.h"
#include "boot/boot.h"

namespace {

constexpr uint8_t kTitleAttr = 0x1F;   // white on blue
constexpr uint8_t kScreenAttr = 0x07;  // light grey on black
constexpr uint8_t kFrameAttr = 0x0B;   // light cyan
constexpr uint8_t kLabelAttr = 0x0E;   // yellow
constexpr uint8_t kEchoAttr = 0x0F;    // white
// Bit 7 is blink, the background is 0 and the foreground 0Ch.
constexpr uint8_t kBlinkAttr = 0x8C;   // blinking light red
constexpr uint8_t kStatusAttr = 0x70;  // black on light grey
constexpr int kEchoRow = 21;
constexpr int kMouseRow = 22;
constexpr int kStatusRow = 24;
// Ten words of four digits and a space take 50 cells, columns 9 to 58, which fits the 70 cells
// that ShowKeys clears.
constexpr size_t kKeysShown = 10;

// Cursor shapes that F2 steps through: underline, block, hidden.
constexpr uint16_t kCursorShapes[] = {0x0607, 0x0007, 0x2000};
// In the order of kCursorShapes, and padded to nine characters each, so that a shorter name covers
// the whole of a longer one.
const char* const kCursorNames[] = {"underline", "block    ", "hidden   "};

// Text in code page 437 bytes.
void Put(pc::Pc& machine, int row, int col, const std::string& text, uint8_t attr) {
  // Text that passes the right edge is cut there and does not run on into the next row.
  for (size_t i = 0; i < text.size() && col + static_cast<int>(i) < pc::VideoMemory::kCols; ++i) {
    machine.video_memory().Set(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
  }
  machine.video_memory().Touch();
}

void Fill(pc::Pc& machine, int row, int col, int count, uint8_t ch, uint8_t attr) {
  // count must not be negative: the cast would turn it into a huge length and the string
  // constructor would throw.
  Put(machine, row, col, std::string(static_cast<size_t>(count), static_cast<char>(ch)), attr);
}

// A frame of code page 437 line characters: corners, horizontal, vertical.
void Frame(pc::Pc& machine, int top, int left, int bottom, int right, const char* lines,
           uint8_t attr) {
  // lines holds six bytes: top left, top right, bottom left, bottom right, horizontal, vertical.
  const auto at = [lines](int i) { return static_cast<uint8_t>(lines[i]); };
  // The cells between the corners: left 1 and right 38 leave 36.
  const int width = right - left - 1;
  Put(machine, top, left, std::string(1, lines[0]), attr);
  Fill(machine, top, left + 1, width, at(4), attr);
  Put(machine, top, right, std::string(1, lines[1]), attr);
  for (int row = top + 1; row < bottom; ++row) {
    Put(machine, row, left, std::string(1, lines[5]), attr);
    Put(machine, row, right, std::string(1, lines[5]), attr);
  }
  Put(machine, bottom, left, std::string(1, lines[2]), attr);
  Fill(machine, bottom, left + 1, width, at(4), attr);
  Put(machine, bottom, right, std::string(1, lines[3]), attr);
}

void DrawScreen(pc::Pc& machine) {
  // The background goes first because everything below is drawn over it; likewise each frame comes
  // before the title that is set into its top line.
  for (int row = 0; row < machine.video_memory().rows(); ++row) {
    Fill(machine, row, 0, pc::VideoMemory::kCols, ' ', kScreenAttr);
  }
  Fill(machine, 0, 0, pc::VideoMemory::kCols, ' ', kTitleAttr);
  Put(machine, 0, 31, "ZAM screen test", kTitleAttr);

  Frame(machine, 2, 1, 9, 38, "\xC9\xBB\xC8\xBC\xCD\xBA", kFrameAttr);  // double lines
  Put(machine, 2, 4, " Characters ", kFrameAttr);
  Put(machine, 3, 3, "Shades:", kLabelAttr);
  // A hex escape takes in every hex digit that follows, so in these strings each one is followed
  // by a space, a backslash or the closing quote. A letter such as b directly behind one would
  // become part of the number.
  Put(machine, 3, 12, "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB", kScreenAttr);
  Put(machine, 4, 3, "Blocks:", kLabelAttr);
  Put(machine, 4, 12, "\xDF \xDC \xDD \xDE \xFE", kScreenAttr);
  Put(machine, 5, 3, "Arrows:", kLabelAttr);
  Put(machine, 5, 12, "\x18 \x19 \x1B \x1A \x1E \x1F \x10 \x11", kScreenAttr);
  Put(machine, 6, 3, "Marks:", kLabelAttr);
  Put(machine, 6, 12, "\x04 \x01 \x02 \x03 \x05 \x06 \xFB \xF8 \xFD", kScreenAttr);
  Put(machine, 7, 3, "Lines:", kLabelAttr);
  Put(machine, 7, 12, "\xDA\xC4\xC2\xC4\xBF \xC3\xC4\xC5\xC4\xB4 \xC0\xC4\xC1\xC4\xD9",
      kScreenAttr);
  Put(machine, 8, 3, "Text:", kLabelAttr);
  Put(machine, 8, 12, "\x84\x94\x81 \x82\x8A \x9C \xE1 \xAB", kScreenAttr);

  Frame(machine, 2, 41, 11, 78, "\xDA\xBF\xC0\xD9\xC4\xB3", kFrameAttr);  // single lines
  Put(machine, 2, 44, " Colours ", kFrameAttr);
  // Eight backgrounds only, since bit 7 of the attribute means blink.
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      // Background in the high nibble, foreground in the low: 4 and 14 give 4Eh.
      const uint8_t attr = static_cast<uint8_t>(bg << 4 | fg);
      // The foreground as one hex digit: 9 gives '9', 11 gives 'B'.
      const char digit = static_cast<char>(fg < 10 ? '0' + fg : 'A' + fg - 10);
      // Each colour takes two cells, the digit and a block, so sixteen of them fill columns 43 to
      // 74, inside the frame at 41 and 78.
      Put(machine, 3 + bg, 43 + fg * 2, std::string(1, digit) + "\xFE", attr);
    }
  }

  Put(machine, 11, 3, "Blink:", kLabelAttr);
  Put(machine, 11, 12, "blinking text", kBlinkAttr);
  Put(machine, 13, 3, "Brown:", kLabelAttr);
  Put(machine, 13, 12, "brown text", 0x06);
  Put(machine, 13, 24, "on brown", 0x60);

  Put(machine, kEchoRow, 1, "Keys:", kLabelAttr);
  Put(machine, kMouseRow, 1, "Mouse:", kLabelAttr);
  Put(machine, kMouseRow, 9, "no click yet", kEchoAttr);
  Put(machine, 23, 1, "Cursor:", kLabelAttr);
  // The first name belongs to shape 0, with which RunScreenTest starts.
  Put(machine, 23, 9, kCursorNames[0], kEchoAttr);
  Fill(machine, kStatusRow, 0, pc::VideoMemory::kCols, ' ', kStatusAttr);
  Put(machine, kStatusRow, 1, "Press keys or click.  F2 cursor shape  F3 bell  ESC ends",
      kStatusAttr);
}

std::string Hex4(uint16_t value) {
  char text[8];
  // A 16-bit value never needs more than four digits, so the text and its terminator fit the
  // buffer; 27 gives "001B".
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

void ShowKeys(pc::Pc& machine, const std::deque<uint16_t>& keys) {
  std::string line;
  for (uint16_t key : keys) line += Hex4(key) + " ";
  Fill(machine, kEchoRow, 9, 70, ' ', kScreenAttr);
  Put(machine, kEchoRow, 9, line, kEchoAttr);
  // The cursor stands behind the last word, at column 9 with no keys and 59 with ten, so its shape
  // can be seen there.
  machine.video().SetCursorPos(kEchoRow, 9 + static_cast<int>(line.size()));
}

void ShowClick(pc::Pc& machine, const pc::MouseStatus& mouse) {
  std::string which;
  if (mouse.buttons & 1) which += " left";
  if (mouse.buttons & 2) which += " right";
  if (mouse.buttons & 4) which += " middle";
  // Mouse positions count eight units to a cell in both directions: x 84 is column 10, counted
  // from 0.
  const std::string text = "click at column " + std::to_string(mouse.x / 8) + " row " +
                           std::to_string(mouse.y / 8) + which;
  // The new text can be shorter than the old, for instance with one button after two, so the row
  // is cleared first.
  Fill(machine, kMouseRow, 9, 70, ' ', kScreenAttr);
  Put(machine, kMouseRow, 9, text, kEchoAttr);
}

// Draws the screen once, then polls: keys come first, then the mouse, and only when no key is
// there does it wait. ESC is the one way out of the loop.
void RunScreenTest(pc::Pc& machine) {
  DrawScreen(machine);
  machine.mouse().Reset();
  machine.mouse().Show();
  size_t shape = 0;
  machine.video().SetCursorShape(kCursorShapes[shape]);
  std::deque<uint16_t> keys;
  ShowKeys(machine, keys);
  uint16_t buttons = 0;
  for (;;) {
    if (machine.keyboard().PeekKey()) {
      const uint16_t key = machine.keyboard().ReadKey();
      // ESC returns before the echo, while F2 and F3 go on to it and are listed like other keys.
      if (key == pc::keys::kEsc) return;
      if (key == pc::keys::F(2)) {
        // Steps 0, 1, 2 and back to 0.
        shape = (shape + 1) % std::size(kCursorShapes);
        machine.video().SetCursorShape(kCursorShapes[shape]);
        Put(machine, 23, 9, kCursorNames[shape], kEchoAttr);
      } else if (key == pc::keys::F(3)) {
        machine.speaker().Beep(880, 100);
      }
      keys.push_back(key);
      if (keys.size() > kKeysShown) keys.pop_front();
      ShowKeys(machine, keys);
      // Goes back for the next key, so that keys already typed are shown before the mouse is read
      // or the loop waits.
      continue;
    }
    const pc::MouseStatus mouse = machine.mouse().State();
    if (mouse.buttons != buttons) {
      // Only a newly pressed button is shown: going from 1 to 3 leaves bit 2 and counts as a
      // click, going back from 3 to 1 leaves nothing and is only remembered.
      if ((mouse.buttons & ~buttons) != 0) ShowClick(machine, mouse);
      buttons = mouse.buttons;
    }
    // Without this wait the loop would spin on its two polls.
    machine.WaitForInput(100);
  }
}

constexpr std::string_view kUsage = R"(screentest
Shows what the terminal front end draws: frames, shades and blocks, the PC colours, blinking
text and the cursor. Keys are echoed as PC key words, clicks as the cell and the buttons. F2
steps the cursor shape, F3 rings the speaker, ESC ends. It takes no switches.
)";

}  // namespace

int main(int argc, char** argv) {
  const boot::ProgramSpec program{"SCREENTEST.EXE", {kUsage}, {}};
  // RunScreenTest returns nothing, so the exit status is the one RunMain answers.
  return boot::RunMain(argc, argv, program, RunScreenTest);
}
