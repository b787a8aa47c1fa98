// The resource file: read through the emulated DOS line reader into the line table, then every
// section the file opens is looked up, and its menus and dialogs are shown as an application shows
// them (ESC closes each). A bad file may end the program through the library's fatal error; it must
// never crash it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/dialogs/dialogs.h"
#include "gui/menus/menus.h"
#include "gui/resource/resource.h"
#include "platform/keys.h"
#include "tests/fuzz/gui_machine.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "resource_file: %s\n", what);
  std::abort();
}

// The keys the file's openings name: the quoted text after each MENU_BEGIN, DIALOG_BEGIN,
// TEXT_BEGIN and TEXT, a few of each.
std::vector<std::string> OpenedKeys(std::string_view file) {
  std::vector<std::string> keys;
  for (std::string_view word : {"MENU_BEGIN \"", "DIALOG_BEGIN \"", "TEXT_BEGIN \"", "TEXT \""}) {
    size_t at = 0;
    for (int n = 0; n < 4 && (at = file.find(word, at)) != std::string_view::npos; ++n) {
      at += word.size();
      const size_t close = file.find('"', at);
      if (close == std::string_view::npos) break;
      keys.emplace_back(file.substr(at, close - at));
    }
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  fuzz::GuiMachine m;
  if (!m.started()) return 0;
  fuzz::WriteHostFile(m.folder() / "FUZZ.MNU", file);
  gui::Gui& g = m.gui();
  bool loaded = false;
  m.Run([&] {
    gui::LoadMenuFile(g, "FUZZ.MNU");
    loaded = true;
  });
  if (!loaded) return 0;
  for (const std::string& key : OpenedKeys(file)) {
    if (auto menu = g.resources.FindMenu(key); menu.ok()) {
      for (const std::string& item : menu.value.items) {
        Check(item.size() <= gui::ResourceTable::kMaxValue, "a menu item is too long");
      }
      m.front_end().Keys({pc::keys::kEsc, pc::keys::kEsc});
      m.Run([&] {
        std::vector<std::string> items;
        std::string hot_keys, mesg;
        int count = 0, rows = 0, cols = 0, fore = gui::kBlack, back = gui::kCyan;
        gui::GetMenu(g, key, items, hot_keys, count, rows, cols, fore, back, mesg);
        gui::PopMenu(g, items, count, cols, rows, hot_keys, 10, 5, fore, back, "[0]Menu");
      });
    }
    if (auto dialog = g.resources.FindDialog(key); dialog.ok()) {
      Check(dialog.value.size() <= 255, "a dialog string is too long");
      m.front_end().Keys({pc::keys::kEsc, pc::keys::kEsc});
      m.Run([&] { gui::DoDialog(g, gui::GetDialog(g, key)); });
    }
    if (auto text = g.resources.FindText(key); text.ok()) {
      m.Run([&] { gui::GetText(g, key); });
    }
  }
  return 0;
}
