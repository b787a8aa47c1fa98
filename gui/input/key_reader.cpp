// The key characters: the pending-key queue, playback and recording of the keys file and the
// keyboard BIOS (RawKey, WKeyPressed), and the two key readers over the event reader (WReadKey,
// GetKey), which turn mouse clicks into keys.
#include <string>

#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/input/keys_file.h"

namespace gui {

namespace {

constexpr uint8_t kRestartPlayback = 0xFF;
constexpr uint8_t kMemoryLineKey = 0xFE;
constexpr uint32_t kPlaybackEndPauseMs = 1000;

bool RealKeyWaiting(Gui& g) { return g.pending_scan >= 0 || g.pc.keyboard().PeekKey().has_value(); }

// One character from the keyboard BIOS: an extended key gives 0 now and its scan code at the
// next call. Waits, running due tasks, until a key comes.
uint8_t ReadRealKey(Gui& g) {
  if (g.pending_scan >= 0) {
    const uint8_t scan_code = static_cast<uint8_t>(g.pending_scan);
    g.pending_scan = -1;
    return scan_code;
  }
  while (!g.pc.keyboard().PeekKey().has_value()) {
    RunTasks(g, 0);
    WaitForInputSlice(g);
  }
  const uint16_t word = g.pc.keyboard().ReadKey();
  const uint8_t ch = pc::keys::CharOf(word);
  if (ch == 0) g.pending_scan = pc::keys::ScanOf(word);
  return ch;
}

void StopPlayback(Gui& g) {
  CloseKeysFile(g);
  g.keys.playback = false;
}

// Playback's next character, or nothing when playback stopped on this call (a real key was
// pressed, or the file ended); the caller then reads the keyboard.
std::optional<uint8_t> PlaybackKey(Gui& g) {
  if (RealKeyWaiting(g)) {
    StopPlayback(g);
    return std::nullopt;
  }
  if (KeysFileAtEnd(g)) {
    StopPlayback(g);
    g.pc.DelayMs(kPlaybackEndPauseMs);
    return std::nullopt;
  }
  uint8_t ch = ReadKeysFile(g);
  if (ch == kRestartPlayback) {
    RewindKeysFile(g);
    // A file of nothing but restart marks would replay nothing for ever: it ends playback.
    if (KeysFileAtEnd(g) || (ch = ReadKeysFile(g)) == kRestartPlayback) {
      StopPlayback(g);
      return std::nullopt;
    }
  }
  if (ch != 0) g.pc.DelayMs(g.keys.delay_ms);
  return ch;
}

bool PlayingAlone(const Gui& g) { return g.keys.playback && !g.keys.recording; }

}  // namespace

bool KeyWaiting(Gui& g) {
  const bool real_key = RealKeyWaiting(g);
  RunTasks(g, 0);
  if (PlayingAlone(g)) {
    if (!KeysFileAtEnd(g)) return true;
    StopPlayback(g);
  }
  return real_key || !g.state.key_queue.empty();
}

bool WKeyPressed(Gui& g) {
  const bool waiting = KeyWaiting(g);
  if (g.state.options.mouse) {
    int buttons = 0, column = 0, row = 0;
    MouseState(g, buttons, column, row);
    // One F10 per press: queued again at every poll while the button stays down, it would
    // fill the queue and open the hot menu again and again. MouseState clears the mark when
    // it sees the button up.
    if ((buttons & 1) && column == 1 && row == 1 && !g.top_left_queued) {
      // The earlier release takes the click as F2 (the control panel); F10 drags there.
      QueueKeys(g, std::string_view(EarlierRelease(g) ? "\0<" : "\0D", 2));
      g.top_left_queued = true;
      return true;
    }
  }
  return waiting;
}

uint8_t RawKey(Gui& g) {
  std::optional<uint8_t> key;
  bool from_keyboard = false;
  if (!g.state.key_queue.empty()) {
    key = static_cast<uint8_t>(g.state.key_queue[0]);
    g.state.key_queue = g.state.key_queue.view().substr(1);
  } else if (PlayingAlone(g)) {
    key = PlaybackKey(g);
  }
  if (!key) {
    key = ReadRealKey(g);
    from_keyboard = true;
  }
  // Only what the keyboard delivered is recorded: keys put back into the queue by the key
  // readers would otherwise be written twice.
  if (from_keyboard && g.keys.recording && !g.keys.playback) WriteKeysFile(g, *key);
  if (*key == kMemoryLineKey) {
    g.memory_line = true;
    ShowMem(g);
  }
  RunTasks(g, 0);
  return *key;
}

void QueueKeys(Gui& g, std::string_view keys) { g.state.key_queue += keys; }

void QueueKeysFirst(Gui& g, std::string_view keys) {
  g.state.key_queue = std::string_view(std::string(keys) + g.state.key_queue.str());
}

InputEvent ReadKeyEvent(Gui& g, KeyRules rules) {
  if (rules == KeyRules::kApplication && g.memory_line) ShowMem(g);
  MouseRelease(g);
  for (;;) {
    InputEvent e = NextEvent(g, {rules, true});
    if (e.is_key()) return e;
    if (e.dragged || e.buttons == 0) continue;
    e.kind = InputEvent::Kind::kKey;
    if (e.left()) {
      // The status line's letters act as hot keys (a NUL cell, shown blank, as a blank: the
      // character 0 would announce an extended key).
      const bool last_row =
          e.row == ScreenRows(g) && e.column >= 1 && e.column <= pc::VideoMemory::kCols;
      e.key = last_row ? g.pc.video_memory().Char(e.row - 1, e.column - 1) : g.state.left_click_key;
      if (e.key == 0) e.key = ' ';
    } else {
      e.key = g.state.right_click_key;
    }
    return e;
  }
}

// The extended key's scan code goes back into the queue, so that the next read returns it: at
// the end for the application, in front for the library.
uint8_t WReadKey(Gui& g) {
  const InputEvent e = ReadKeyEvent(g, KeyRules::kApplication);
  if (e.key == 0) QueueKeys(g, std::string(1, static_cast<char>(e.scan)));
  return e.key;
}

uint8_t GetKey(Gui& g) {
  const InputEvent e = ReadKeyEvent(g, KeyRules::kLibrary);
  if (e.key == 0) QueueKeysFirst(g, std::string(1, static_cast<char>(e.scan)));
  return e.key;
}

}  // namespace gui
