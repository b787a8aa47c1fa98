/*
 * Keeps the pointer's position, buttons, ranges and show count, and serves them through INT 33h.
 * Update stores what the front end reports, clamped to the ranges; Int33 picks a function by AX
 * and answers in the registers, which an unknown function leaves unchanged.
 */
#include "platform/mouse.h"

#include <algorithm>
#include <utility>

namespace pc {

uint16_t MouseDriver::Reset(uint16_t* buttons) {
  if (!present_) return 0;
  min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = screen_rows_ * 8 - 1;
  show_count_ = -1;
  // The centre cell of the screen (the pointer stays on cell boundaries in text mode).
  state_ = MouseStatus{0, 320, screen_rows_ / 2 * 8};
  if (buttons != nullptr) *buttons = 2;
  return 0xFFFF;
}

void MouseDriver::Show() {
  // The count stops at 0, so extra shows are not saved up, while hides add up: after two hides
  // from 0 it takes two shows to bring the pointer back.
  if (present_ && show_count_ < 0) ++show_count_;
}

void MouseDriver::Hide() {
  if (present_) --show_count_;
}

void MouseDriver::SetHorizontalRange(int min_x, int max_x) {
  if (min_x > max_x) std::swap(min_x, max_x);
  min_x_ = min_x, max_x_ = max_x;
  // A pointer outside the new range moves to its edge at once.
  state_.x = std::clamp(state_.x, min_x_, max_x_);
}

void MouseDriver::SetVerticalRange(int min_y, int max_y) {
  if (min_y > max_y) std::swap(min_y, max_y);
  min_y_ = min_y, max_y_ = max_y;
  state_.y = std::clamp(state_.y, min_y_, max_y_);
}

void MouseDriver::Update(int x, int y, uint16_t buttons) {
  if (!present_) return;
  state_.x = std::clamp(x, min_x_, max_x_);
  state_.y = std::clamp(y, min_y_, max_y_);
  state_.buttons = buttons & 0x07;
}

void MouseDriver::Int33(Registers& r) {
  // Without a driver the vector is an IRET: the registers come back unchanged.
  if (!present_) return;
  switch (r.ax) {
    case 0x0000: {
      uint16_t buttons = 0;
      r.ax = Reset(&buttons);
      r.bx = buttons;
      break;
    }
    case 0x0001:
      Show();
      break;
    case 0x0002:
      Hide();
      break;
    case 0x0003:
      r.bx = state_.buttons;
      r.cx = static_cast<uint16_t>(state_.x);
      r.dx = static_cast<uint16_t>(state_.y);
      break;
    case 0x0007:
      // The limits are read as signed, so FFFFh is -1 and not 65535.
      SetHorizontalRange(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx));
      break;
    case 0x0008:
      SetVerticalRange(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx));
      break;
    default:
      break;
  }
}

}  // namespace pc
