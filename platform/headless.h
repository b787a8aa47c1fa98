// The headless front end: keys and mouse actions come from a script, and every frame the
// machine presents is received whole (no frame cap), so the cells it was sent are the screen
// at every step. Used by the tests and by scripted runs, with a virtual clock.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "platform/frontend.h"

namespace pc {

class Pc;

class HeadlessFrontEnd : public FrontEnd {
 public:
  // Script steps, taken in order: a key goes into the keyboard buffer when the buffer is empty
  // and the program polls; a mouse step sets the pointer (text cell, 0-based) and buttons and
  // stays for `polls` polls before the next step is taken.
  void Key(uint16_t key_word);
  void Keys(std::initializer_list<uint16_t> key_words);
  // Each character as its US key word; throws std::invalid_argument for a byte no key gives.
  void Text(const std::string& text);
  void Mouse(int col, int row, uint16_t buttons, int polls = 4);
  void Click(int col, int row, uint16_t button = 1);  // press then release
  bool ScriptDone() const { return script_.empty(); }
  size_t StepsLeft() const { return script_.size(); }

  // A program that only polls (never waits) with the script used up and no key waiting is
  // stopped with ScriptExhausted after this many polls in a row, so a polling loop cannot hang
  // a test either. Polls while a key is still waiting in the buffer do not count.
  uint64_t idle_poll_limit = 1000000;

  // What the display was sent: frames flushed, and the screen as its cells stand.
  int presents() const { return presents_; }
  int shown_rows() const { return rows_; }
  // A row of the shown cells as UTF-8 (code page 437 mapped), trailing blanks kept.
  std::string ShownRow(int row) const;
  std::string ShownText() const;
  // The shown cells as video memory holds them (rows x 160 bytes).
  const std::vector<uint8_t>& shown_cells() const { return cells_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  CursorLook cursor_look() const { return cursor_look_; }

  // Display.
  void SetScreen(int rows, bool monochrome) override;
  void WriteCells(int row, int col, const uint8_t* cells, int count) override;
  void SetCursor(int row, int col, CursorLook look) override;
  void Flush() override;
  void Bell(uint32_t frequency_hz, uint32_t duration_ms) override;

  // InputSource: the script.
  InputStatus Read(const InputRequest& request, std::vector<InputEvent>& events) override;

 private:
  struct KeyStep {
    uint16_t key = 0;
  };
  struct MouseStep {
    int col = 0, row = 0;
    uint16_t buttons = 0;
    int polls = 0;
  };
  // Takes the next script step if its moment has come; answers whether it took one.
  bool Step(bool keyboard_empty, std::vector<InputEvent>& events);

  std::deque<std::variant<KeyStep, MouseStep>> script_;
  int mouse_polls_left_ = 0;
  uint64_t idle_polls_ = 0;

  int presents_ = 0;
  int rows_ = 0;
  std::vector<uint8_t> cells_;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  CursorLook cursor_look_ = CursorLook::Hidden;
};

// The screen as text: rows of UTF-8 (code page 437 mapped), trailing blanks kept.
std::string ScreenText(const Pc& machine);
std::string ScreenRow(const Pc& machine, int row);
// Characters of a row between two columns, as code page 437 bytes (no mapping).
std::string ScreenBytes(const Pc& machine, int row, int col, int count);
// A row of attribute bytes as two hexadecimal digits each, for attribute snapshots.
std::string AttrRow(const Pc& machine, int row);

}  // namespace pc
