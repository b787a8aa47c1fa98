// The help file, shown by the help viewer. The input is the page and sub-page to open (a byte
// each), a byte whose bits are the PgDn / PgUp presses (at most 8, then ESC), and the file.
#include <cstdint>
#include <string>

#include "gui/panel/panel.h"
#include "platform/keys.h"
#include "tests/fuzz/gui_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const int page = in.Byte();
  const int sub = in.Byte();
  const uint8_t moves = in.Byte();
  const std::string_view file = in.Rest();

  fuzz::GuiMachine m;
  if (!m.started()) return 0;
  fuzz::WriteHostFile(m.folder() / "FUZZ.HLP", file);
  gui::Gui& g = m.gui();
  g.help_file = "FUZZ.HLP";
  g.help_page = page;
  g.help_sub_page = sub;
  for (int bit = 0; bit < 8; ++bit) {
    m.front_end().Key((moves >> bit) & 1 ? pc::keys::kPgDn : pc::keys::kPgUp);
  }
  m.front_end().Key(pc::keys::kEsc);
  m.Run([&] { gui::HelpViewer(g); });
  return 0;
}
