// The keys file of recording and playback: raw key characters, written and read one at a
// time through the emulated DOS handle kept in the library's state.
#pragma once
#include <cstdint>

#include "gui/gui.h"

namespace gui {

// The key recording state. Until the first key read, the keys file name and the playback
// delay follow GuiState (InitGui's switches set them there); TakeOverKeys, called by the key
// readers and the control panel, makes this block the only owner.
Gui::KeyRecording& Keys(Gui& g);
void TakeOverKeys(Gui& g);
// Copies the handle and the flags into GuiState, for code that reads them there.
void MirrorKeys(Gui& g);

// True when the playback file has no character left.
bool KeysFileAtEnd(Gui& g);
// The next character of the playback file (the caller checked KeysFileAtEnd).
uint8_t ReadKeysFile(Gui& g);
// Back to the file's beginning (the FFh character of playback).
void RewindKeysFile(Gui& g);
void WriteKeysFile(Gui& g, uint8_t ch);
void CloseKeysFile(Gui& g);

}  // namespace gui
