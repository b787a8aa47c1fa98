// Keyboard, mouse, hot keys and timed tasks beyond the entry points that gui/gui.h declares
// (NextEvent, ReadKeyEvent, the key queue, WKeyPressed, RawKey, WReadKey, GetKey, MouseState,
// MouseRelease, OnFrame, AddTask).
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/keys.h"

namespace gui {

class Gui;

// The key codes the library reacts to: characters and scan codes, as its readers deliver them.
namespace ascii = pc::keys::ascii;
namespace scan = pc::keys::scan;

// How long one wait for input lasts when nothing came, before the readers look again.
constexpr uint32_t kIdleWaitMs = 10;
// Waits for outside input for at most ms (the library's only wait for input).
void WaitForInputSlice(Gui& g, uint32_t ms = kIdleWaitMs);
// Waits up to ms while the left button stays held: a short click acts once, a held one repeats.
void WaitWhileHeld(Gui& g, int ms);
// True when a key can be read without waiting (the queue, playback, the keyboard); runs due
// tasks. Unlike WKeyPressed it does not look at the mouse.
bool KeyWaiting(Gui& g);

// Timed tasks.
void RunTasks(Gui& g, uint8_t min_priority);
void InitTasks(Gui& g);

// Function keys: bind Fn (n = 1..10, others ignored); an empty procedure unbinds.
void SetHotKey(Gui& g, int n, std::function<void()> procedure, std::string_view label);
void InitHotKeys(Gui& g);
void SetHelpProc(Gui& g, std::function<void()> procedure);
// The pop-up list of bound function keys and resident programs (F10, top-left cell).
void HotMenu(Gui& g);

// Key recording and playback through the keys file (Gui::keys.file_name). Starting opens the
// file (recording creates or truncates it); a file that cannot be opened or created ends the
// program with the run time's input/output error.
void StartRecording(Gui& g);
void StartPlayback(Gui& g);
void StopRecordingAndPlayback(Gui& g);

}  // namespace gui
