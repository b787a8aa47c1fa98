// Function-key bindings, the help procedure and the hot menu of bound keys and resident
// pop-up programs (found through the keyboard BIOS's resident-list query).
#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/menus/menus.h"
#include "gui/panel/panel.h"
#include "platform/registers.h"

namespace gui {

namespace {

// Function keys are bound in g.state.function_keys, where the event reader also looks up a pressed
// key. HotMenu gathers the bindings that have a procedure and a label, appends the resident
// programs, and runs the one picked. Its two lists grow in step, so menu choice 3 is entries[2].
constexpr size_t kHotMenuEntries = 20;
constexpr size_t kEntryWidth = 20;
constexpr uint16_t kNotOffered = 0xBB;

// The resident programs' list, or null. The BIOS data value at 0040:00F0 is put back.
pc::ResidentEntry* FindResidentList(Gui& g) {
  auto& keyboard = g.pc.keyboard();
  const uint32_t saved = keyboard.bios_data_f0;
  keyboard.bios_data_f0 = 0;
  pc::ResidentEntry* list = nullptr;
  pc::Registers r;
  r.ax = 0xF0F0;
  r.es_di = nullptr;
  keyboard.Int16(r);
  if (r.ax == 0x0F0F && r.es_di != nullptr) {
    list = static_cast<pc::ResidentEntry*>(r.es_di);
  } else if (r.ax == 0x0F0F) {
    pc::Registers second;
    second.ax = 0xE0E0;
    keyboard.Int16(second);
    // The data value was zeroed before the queries, so a nonzero one here was left by them and
    // shows that resident_list can be used.
    if (second.ax == 0x1F1F && keyboard.bios_data_f0 != 0) list = keyboard.resident_list;
  }
  keyboard.bios_data_f0 = saved;
  return list;
}

std::string EntryText(std::string_view name) {
  std::string text(name.substr(0, kEntryWidth));
  text.resize(kEntryWidth, ' ');
  return text;
}

}  // namespace

void SetHotKey(Gui& g, int n, std::function<void()> procedure, std::string_view label) {
  if (n < 1 || n > kFunctionKeys) return;
  FunctionKeyBinding& binding = g.state.function_keys[static_cast<size_t>(n - 1)];
  binding.procedure = std::move(procedure);
  std::string text(label.substr(0, LabelText::kMax));
  // An empty label stays empty instead of becoming blanks: HotMenu then leaves the key out, though
  // pressing it still runs the procedure.
  if (!text.empty()) text.resize(LabelText::kMax, ' ');
  binding.label = std::string_view(text);
}

void SetHelpProc(Gui& g, std::function<void()> procedure) {
  g.state.help_procedure = std::move(procedure);
}

// F1 is bound only if the help procedure is already set, so SetHelpProc has to come first. Both
// lambdas hold g by reference, so g must outlive the bindings.
void InitHotKeys(Gui& g) {
  if (g.state.help_procedure)
    SetHotKey(
        g, 1, [&g] { HelpKey(g); }, "Help");
  SetHotKey(
      g, 9, [&g] { ControlPanel(g); }, "Control Panel");
}

void HotMenu(Gui& g) {
  if (g.hot_menu_open) return;
  struct Entry {
    int function_key = 0;  // 1..10, or 0 for a resident program
    pc::ResidentEntry* resident = nullptr;
  };
  std::vector<std::string> texts;
  std::vector<Entry> entries;
  for (int n = 1; n <= kFunctionKeys; ++n) {
    const FunctionKeyBinding& b = g.state.function_keys[static_cast<size_t>(n - 1)];
    if (b.procedure && !b.label.empty()) {
      texts.push_back(b.label.str());
      entries.push_back({n, nullptr});
    }
  }
  // A list that loops back on itself would never end: at most 256 entries are looked at.
  pc::ResidentEntry* e = FindResidentList(g);
  // The limit of 20 counts function keys too: with 4 of them listed, at most 16 programs follow.
  // Skipped programs still count as looked at.
  for (size_t looked = 0; e != nullptr && entries.size() < kHotMenuEntries && looked < 256;
       e = e->next, ++looked) {
    if ((e->status & 0xFF) == kNotOffered) continue;
    texts.push_back(EntryText(e->name));
    entries.push_back({0, e});
  }
  if (entries.empty()) return;
  g.hot_menu_open = true;
  PushWinState(g);
  WOptions(g, "NOEVENTS,ESC,READESC,SHADOW,BORDER=10");
  const int count = static_cast<int>(entries.size());
  const int choice = PopMenu(g, texts, count, 1, count, "1", 1, 2, kBlue, kCyan, "[0]zoop");
  PopWinState(g);
  // Cleared before the choice runs, so that the chosen procedure can open the menu itself.
  g.hot_menu_open = false;
  if (choice >= 1 && choice <= count) {
    const Entry& chosen = entries[static_cast<size_t>(choice - 1)];
    if (chosen.function_key != 0) {
      // Looked up again by key number and copied, because a procedure that rebinds its own key
      // would otherwise destroy the function being run.
      const auto procedure =
          g.state.function_keys[static_cast<size_t>(chosen.function_key - 1)].procedure;
      if (procedure) procedure();
    } else {
      chosen.resident->status = 0x00EE;
      chosen.resident->word18 = 0;
      if (chosen.resident->entry) chosen.resident->entry();
    }
  }
  MouseRelease(g);
}

}  // namespace gui
