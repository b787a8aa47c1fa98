#include "prep/prompts.h"

#include "gui/dialogs/dialogs.h"
#include "gui/resource/resource.h"
#include "platform/keys.h"

namespace prep {
namespace {

constexpr int kMaxPadded = 80;
constexpr int kAbortButton = 2;
constexpr uint32_t kAlarmHz = 1000;

}  // namespace

std::string PadText(std::string_view text, int width, Pad mode, char fill) {
  std::string out(text);
  if (width > kMaxPadded) width = kMaxPadded;
  bool after = true;
  while (static_cast<int>(out.size()) < width) {
    const bool append = mode == Pad::kRight || (mode == Pad::kCentre && after);
    if (append) {
      out.push_back(fill);
    } else {
      out.insert(out.begin(), fill);
    }
    after = !after;
  }
  return out;
}

bool ConfirmAbort(Session& s) {
  gui::Gui& g = s.g;
  if (!gui::WKeyPressed(g)) return false;
  // The waiting key is taken as it is: a function key read through the library's reader would
  // run its procedure (help, the control panel) and then wait for another key, holding up the
  // running operation.
  const uint8_t key = gui::RawKey(g);
  if (key == 0) {
    gui::RawKey(g);  // the scan code of the extended key
    return false;
  }
  // Any other key is dropped, on purpose: keys typed during a long run must not pile up and
  // answer the questions that follow it.
  if (key != pc::keys::ascii::kEsc) return false;
  return gui::DoDialog(g, gui::GetDialog(g, "confirm abort")) == kAbortButton;
}

void AlarmBeep(Session& s) {
  pc::Pc& m = s.pc;
  m.speaker().Beep(kAlarmHz, 80);
  m.DelayMs(60);
  m.speaker().Beep(kAlarmHz, 70);
  m.DelayMs(60);
  m.speaker().Beep(kAlarmHz, 70);
}

void ShowBeforeLongCall(Session& s) { s.pc.Present(true); }

}  // namespace prep
