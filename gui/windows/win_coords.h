// Window coordinates as MakeWin and MoveWin take them.
#pragma once

namespace gui {

// Coordinates are kept within this distance of the screen, so that a saved rectangle stays a
// sensible size whatever a caller passes (the original kept them in one byte each).
constexpr int kCoordLimit = 255;

// A negative value -k counts from the far edge (extent - k + 1, so -1 is the last column or
// row); the result is limited to -kCoordLimit..kCoordLimit.
int ConvertCoord(int value, int extent);

}  // namespace gui
