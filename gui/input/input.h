// Keyboard, mouse, hot keys and timed tasks beyond the entry points that gui/gui.h declares
// (WKeyPressed, RawKey, WReadKey, GetKey, MouseState, MouseRelease, OnFrame, AddTask).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gui {

class Gui;

// The key reader for loops that poll the mouse themselves (menus, dialogs, fields), called
// when WKeyPressed is true: as WReadKey (application) or GetKey, but after a function key's
// procedure ran (the control panel, the help viewer) it answers nothing unless another key is
// waiting, so the loop goes back to its own mouse handling. Waiting on in the reader instead
// would turn the next click into the left-click key (Enter) wherever it lands.
std::optional<uint8_t> PollKey(Gui& g, bool application);

// Timed tasks.
void RunTasks(Gui& g, uint8_t min_priority);
void InitTasks(Gui& g);

// Function keys: bind Fn (n = 1..10, others ignored); an empty procedure unbinds.
void SetHotKey(Gui& g, int n, std::function<void()> procedure, std::string_view label);
void InitHotKeys(Gui& g);
void SetHelpProc(Gui& g, std::function<void()> procedure);
// The pop-up list of bound function keys and resident programs (F10, top-left cell).
void HotMenu(Gui& g);

// Key recording and playback through the keys file (state.keys_file_name). Starting opens the
// file (recording creates or truncates it); a file that cannot be opened or created ends the
// program with the run time's input/output error.
void StartRecording(Gui& g);
void StartPlayback(Gui& g);
void StopRecordingAndPlayback(Gui& g);

}  // namespace gui
