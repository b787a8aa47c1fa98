// Menus in their own window: PopMenu removes the window and restores the state afterwards,
// ShowMenu leaves the window open.
#include <algorithm>

#include "gui/gui.h"
#include "gui/menus/menus.h"

namespace gui {

namespace {

int Longest(const std::vector<std::string>& items, int count) {
  size_t longest = 0;
  for (int i = 0; i < count; ++i) longest = std::max(longest, items[static_cast<size_t>(i)].size());
  return static_cast<int>(longest);
}

int RunMenu(Gui& g, const std::vector<std::string>& items, int count, int cols, int width,
            int max_rows, std::string_view keys, int x, int y, int fore, int back,
            std::string_view title) {
  // At least one row, so that an empty list still gets a window; with count 0 and shown 1 the two
  // differ, MenuScroll runs and the answer is -1.
  const int shown = std::max(std::min(count, max_rows), 1);
  // A window already open under this title, such as one ShowMenu left, is reused, and the position
  // and colours given are ignored.
  if (FindWin(g, title) == -1) {
    MakeWin(g, x, y, x + width + 2, y + shown + 1, fore, back, fore, back, title);
  } else {
    SwitchWin(g, title);
    GotoXY(g, 1, 1);
  }
  // Both menu forms start at the cursor, so this blank gives the items a left margin.
  WriteText(g, " ");
  int choice = 1;
  int top = 1;
  if (count == shown) {
    MenuPick(g, items, count, cols, shown, keys, choice);
  } else {
    MenuScroll(g, items, count, cols, shown, keys, top, choice);
  }
  return choice;
}

}  // namespace

int PopMenu(Gui& g, const std::vector<std::string>& items, int count, int cols, int max_rows,
            std::string_view keys, int x, int y, int fore, int back, std::string_view title) {
  count = std::clamp(count, 0, static_cast<int>(items.size()));
  PushWinState(g);
  // The scrolling form always has its five-column key and marker part, keys or not.
  const bool scrolls = count > std::max(std::min(count, max_rows), 1);
  // With two columns, keys and a longest item of 10, w is 15 and the width passed on is 2 * (15 +
  // 1) = 32.
  const int w = Longest(items, count) + (keys.empty() && !scrolls ? 0 : 5);
  const int choice = RunMenu(g, items, count, cols, std::max(cols, 1) * (w + 1), max_rows, keys, x,
                             y, fore, back, title);
  // The state was pushed before the window was made, so the window goes before the state is
  // restored.
  KillWin(g, title);
  PopWinState(g);
  return choice;
}

int ShowMenu(Gui& g, const std::vector<std::string>& items, int count, int cols, int max_rows,
             std::string_view keys, int x, int y, int fore, int back, std::string_view title) {
  count = std::clamp(count, 0, static_cast<int>(items.size()));
  // Five characters of key part and a gap are reserved even without keys.
  return RunMenu(g, items, count, cols, std::max(cols, 1) * (Longest(items, count) + 6), max_rows,
                 keys, x, y, fore, back, title);
}

}  // namespace gui
