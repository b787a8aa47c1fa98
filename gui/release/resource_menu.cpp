// The earlier release's resource-menu operation: a menu of the resource file, its message on the
// status line, shown under a title prefix.
#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/menus/menus.h"
#include "gui/release/release.h"
#include "gui/resource/resource.h"

namespace gui {

int ShowResourceMenu(Gui& g, std::string_view key, std::string_view prefix, int x, int y, int fore,
                     int back) {
  std::vector<std::string> items;
  std::string keys;
  std::string mesg;
  int count = 0, rows = 0, cols = 0;
  int menu_fore = kBlack, menu_back = kLightGray;
  GetMenu(g, key, items, keys, count, rows, cols, menu_fore, menu_back, mesg);
  if (fore >= 0) menu_fore = fore;
  if (back >= 0) menu_back = back;
  StatusLine(g, mesg, kWhite, kBlue);
  const std::string title = std::string(prefix) + std::string(key);
  return ShowMenu(g, items, count, cols, rows, keys, x, y, menu_fore, menu_back, title);
}

}  // namespace gui
