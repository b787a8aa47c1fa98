// Dialog strings: the parsers of both library releases, then the dialog box drawn from the
// string and answered by the keys that follow it in the input. The input is a byte (bit 7: the
// earlier release; the rest modulo 9: the key count), that many key words, then the string.
#include "gui/dialogs/dialog_string.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/dialogs/dialogs.h"
#include "gui/release/release.h"
#include "platform/keys.h"
#include "tests/fuzz/gui_machine.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "dialog_string: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const uint8_t head = in.Byte();
  const gui::Release release = (head & 0x80) ? gui::Release::kEarlier : gui::Release::kCurrent;
  const int key_count = (head & 0x7F) % 9;
  std::vector<uint16_t> keys;
  for (int i = 0; i < key_count; ++i) keys.push_back(in.Word());
  const std::string_view text = in.Rest();

  const gui::DialogParse current = gui::ParseDialogString(text);
  const gui::DialogParse earlier = gui::CutDialogString(text);
  for (const gui::DialogParse* p : {&current, &earlier}) {
    if (p->error != gui::DialogParseError::kNone) continue;
    const gui::ParsedDialog& d = p->dialog;
    Check(d.lines.size() <= gui::ParsedDialog::kMaxLines, "too many lines");
    Check(!d.buttons.empty() && d.buttons.size() <= gui::ParsedDialog::kMaxButtons,
          "button count outside 1..4");
    Check(d.hot_keys.size() <= d.buttons.size(), "a hot key names no button");
    for (const std::string& line : d.lines) {
      Check(line.size() <= gui::ParsedDialog::kMaxLine, "a line is too long");
    }
    for (const std::string& caption : d.buttons) {
      Check(caption.size() <= gui::ParsedDialog::kMaxCaption, "a caption is too long");
    }
  }

  const gui::DialogParse& parse = release == gui::Release::kEarlier ? earlier : current;
  fuzz::GuiSetup setup;
  setup.release = release;
  fuzz::GuiMachine m(setup);
  for (uint16_t k : keys) m.front_end().Key(k);
  m.front_end().Keys({pc::keys::kEsc, pc::keys::kEnter});
  int answer = 0;
  if (m.started()) m.Run([&] { answer = gui::DoDialog(m.gui(), text); });
  if (parse.error == gui::DialogParseError::kNone && answer != 0) {
    Check(answer >= 1 && answer <= static_cast<int>(parse.dialog.buttons.size()),
          "the answer is no button of the dialog");
  }
  return 0;
}
