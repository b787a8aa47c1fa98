// The keys file of recording and playback: raw key characters, written and read one at a
// time through the emulated DOS handle kept in Gui::keys.
#pragma once
#include <cstdint>

#include "gui/gui.h"

namespace gui {

// True when the playback file has no character left.
bool KeysFileAtEnd(Gui& g);
// The next character of the playback file (the caller checked KeysFileAtEnd).
uint8_t ReadKeysFile(Gui& g);
// Back to the file's beginning (the FFh character of playback).
void RewindKeysFile(Gui& g);
void WriteKeysFile(Gui& g, uint8_t ch);
void CloseKeysFile(Gui& g);

}  // namespace gui
