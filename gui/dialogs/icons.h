// The ten dialog icons: five rows of code page 437 characters each, and the width that the
// text lines are offset by.
#pragma once
#include <array>
#include <string>

namespace gui {

struct DialogIcon {
  int width = 0;
  std::array<std::string, 5> rows{};
};

// Icons 1..10; any other number is the empty icon of width 0.
const DialogIcon& IconFor(int icon);

}  // namespace gui
