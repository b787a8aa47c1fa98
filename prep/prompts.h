// Small operations the formatter's screens share: padding a text to a width, the question
// whether to stop a running operation, the alarm tones at the end of one, and showing what was
// drawn before a long driver call.
#pragma once
#include <string>
#include <string_view>

#include "prep/session.h"

namespace prep {

enum class Pad : int {
  kRight = 0,   // the fill characters follow the text
  kCentre = 1,  // alternately after and before, after first
  kLeft = 2,    // the fill characters precede the text (right-aligned)
};

// The text padded with `fill` to `width` characters (at most 80); a text of that width or more
// comes back unchanged.
std::string PadText(std::string_view text, int width, Pad mode, char fill = ' ');

// True when a key is waiting, it is ESC, and "confirm abort" is answered with button 2. No key
// waiting answers false at once. Any other key is dropped; an extended key is taken whole (its
// scan code too), so it cannot be read next as a plain key, and a function key is dropped too
// (its procedure does not run in the middle of the operation).
bool ConfirmAbort(Session& s);

// 1000 Hz for 80 ms, 60 ms silence, 70 ms, 60 ms silence, 70 ms.
void AlarmBeep(Session& s);

// Puts what was drawn on the display now. The screen is otherwise shown at the next key poll or
// pause; a driver call that can take seconds or minutes (finding the units, where a real one may
// time out; a format) is preceded by this, so that the screen saying what goes on is seen.
void ShowBeforeLongCall(Session& s);

}  // namespace prep
