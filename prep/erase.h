// Erasing the current drive: one pass of 00h, or three passes of 79h, FFh, 00h, over every block.
#pragma once
#include "prep/session.h"

namespace prep {

// Format Options item 3, after the menu's odd-blocks guard let it pass. Works on
// s.sets.fc_new's block size and block count; nothing of it outlives the command.
void EraseUnit(Session& s);

}  // namespace prep
