// The key readers: the pending-key queue, playback and recording of the keys file, the
// keyboard BIOS, mouse clicks as keys and the function-key bindings. Due tasks run at every
// poll.
#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/input/keys_file.h"
#include "gui/input/scan_codes.h"

namespace gui {

namespace {

constexpr uint8_t kRestartPlayback = 0xFF;
constexpr uint8_t kMemoryLineKey = 0xFE;
constexpr uint32_t kPlaybackEndPauseMs = 1000;
constexpr uint32_t kIdleWaitMs = 10;

bool RealKeyWaiting(Gui& g) { return g.pending_scan >= 0 || g.pc.keyboard().PeekKey().has_value(); }

// One character from the keyboard BIOS: an extended key gives 0 now and its scan code at the
// next call. Waits, running due tasks, until a key comes.
uint8_t ReadRealKey(Gui& g) {
  if (g.pending_scan >= 0) {
    const uint8_t scan = static_cast<uint8_t>(g.pending_scan);
    g.pending_scan = -1;
    return scan;
  }
  while (!g.pc.keyboard().PeekKey().has_value()) {
    RunTasks(g, 0);
    g.pc.WaitForInput(kIdleWaitMs);
  }
  const uint16_t word = g.pc.keyboard().ReadKey();
  const uint8_t ch = static_cast<uint8_t>(word & 0xFF);
  if (ch == 0) g.pending_scan = word >> 8;
  return ch;
}

void StopPlayback(Gui& g) {
  CloseKeysFile(g);
  Keys(g).playback = false;
  MirrorKeys(g);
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
  if (ch != 0) g.pc.DelayMs(Keys(g).delay_ms);
  return ch;
}

bool PlayingAlone(Gui& g) { return Keys(g).playback && !Keys(g).recording; }

// The loop shared by WReadKey (application) and GetKey (library). With poll set, a function
// key whose procedure ran answers nothing unless another key is waiting (PollKey).
std::optional<uint8_t> ReadKeyLoop(Gui& g, bool application, bool poll) {
  if (application && g.memory_line) ShowMem(g);
  MouseRelease(g);
  for (;;) {
    if (g.state.options.mouse) {
      int buttons = 0, column = 0, row = 0;
      MouseState(g, buttons, column, row);
      if (buttons & 1) {
        const int slot = g.state.current_slot;
        if (EarlierRelease(g) && column == 1 && row == 1) {
          TopLeftClick(g);
          MouseRelease(g);
          continue;
        }
        if (application && column == 1 && row == 1) {
          HotMenu(g);
          MouseRelease(g);
          continue;
        }
        if (g.state.options.moveable && slot >= 1 && OnFrame(g, column, row)) {
          DragWin(g, g.windows.at(slot).name.view());
          MouseRelease(g);
          continue;
        }
        if (row == ScreenRows(g) && column >= 1 && column <= pc::VideoMemory::kCols) {
          return g.pc.video_memory().Char(row - 1, column - 1);
        }
        return g.state.left_click_key;
      }
      if (buttons & 2) return g.state.right_click_key;
    }
    if (!WKeyPressed(g)) {
      g.pc.WaitForInput(kIdleWaitMs);
      continue;
    }
    const uint8_t key = RawKey(g);
    if (key != 0) return key;
    const uint8_t scan = RawKey(g);
    if (EarlierRelease(g)) {
      if (BuiltInFunctionKey(g, scan)) {
        if (poll && !WKeyPressed(g)) return std::nullopt;
        continue;
      }
    } else if (scan == kScanF10) {
      HotMenu(g);
    }
    if (scan >= kScanF1 && scan <= kScanF10 && !EarlierRelease(g)) {
      // A copy: the procedure may rebind its own key (the control panel does).
      const auto procedure = g.state.function_keys[scan - kScanF1].procedure;
      if (procedure) {
        procedure();
        if (poll && !WKeyPressed(g)) return std::nullopt;
        continue;
      }
    }
    const std::string scan_text(1, static_cast<char>(scan));
    if (application) {
      g.state.key_queue += scan_text;
    } else {
      g.state.key_queue = std::string_view(scan_text + g.state.key_queue.str());
    }
    return 0;
  }
}

}  // namespace

bool WKeyPressed(Gui& g) {
  TakeOverKeys(g);
  const bool real_key = RealKeyWaiting(g);
  RunTasks(g, 0);
  if (g.state.options.mouse) {
    int buttons = 0, column = 0, row = 0;
    MouseState(g, buttons, column, row);
    // One F10 per press: queued again at every poll while the button stays down, it would
    // fill the queue and open the hot menu again and again. MouseState clears the mark when
    // it sees the button up.
    if ((buttons & 1) && column == 1 && row == 1 && !g.top_left_queued) {
      // The earlier release takes the click as F2 (the control panel); F10 drags there.
      g.state.key_queue += std::string_view(EarlierRelease(g) ? "\0<" : "\0D", 2);
      g.top_left_queued = true;
      return true;
    }
  }
  if (PlayingAlone(g)) {
    if (!KeysFileAtEnd(g)) return true;
    StopPlayback(g);
  }
  return real_key || !g.state.key_queue.empty();
}

uint8_t RawKey(Gui& g) {
  TakeOverKeys(g);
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
  if (from_keyboard && Keys(g).recording && !Keys(g).playback) WriteKeysFile(g, *key);
  if (*key == kMemoryLineKey) {
    g.memory_line = true;
    ShowMem(g);
  }
  RunTasks(g, 0);
  return *key;
}

uint8_t WReadKey(Gui& g) { return *ReadKeyLoop(g, true, false); }

uint8_t GetKey(Gui& g) { return *ReadKeyLoop(g, false, false); }

std::optional<uint8_t> PollKey(Gui& g, bool application) {
  return ReadKeyLoop(g, application, true);
}

}  // namespace gui
