// The mouse driver (INT 33h functions 0, 1, 2, 3, 7, 8). Positions in the driver's pixel
// coordinates: 8x8 pixels per text cell, so column c is x = c * 8. Buttons: bit 0 left,
// bit 1 right, bit 2 middle. Show/hide is a counter (shown when it reaches 0 from below).
#pragma once
#include <cstdint>

#include "platform/registers.h"

namespace pc {

struct MouseStatus {
  uint16_t buttons = 0;
  int x = 0;
  int y = 0;
};

class MouseDriver {
 public:
  explicit MouseDriver(bool present) : present_(present) {}

  bool present() const { return present_; }
  // Function 0: AX = FFFFh and BX = buttons when a mouse is present, else AX = 0.
  // Resets the ranges, hides the pointer, centres it.
  uint16_t Reset(uint16_t* buttons = nullptr);
  void Show();                                    // function 1
  void Hide();                                    // function 2
  MouseStatus State() const { return state_; }    // function 3
  void SetHorizontalRange(int min_x, int max_x);  // function 7
  void SetVerticalRange(int min_y, int max_y);    // function 8
  bool PointerShown() const { return show_count_ >= 0; }
  void Int33(Registers& r);

  // The text rows shown (the video BIOS tells on every mode and font change): a reset sets the
  // vertical range to them, as a driver that reads the BIOS's row count does.
  void set_screen_rows(int rows) { screen_rows_ = rows; }

  // Front ends: the pointer moved or a button changed (pixel coordinates, clamped to the ranges).
  void Update(int x, int y, uint16_t buttons);

 private:
  bool present_;
  MouseStatus state_{};
  int show_count_ = -1;
  int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
  int screen_rows_ = 25;
};

}  // namespace pc
