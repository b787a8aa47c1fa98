// Menus (grid and scrolling forms), the one-line option field and the list viewer.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace gui {

class Gui;

// items are numbered from 1: items[0] is item 1. count items are used (clamped to the array).
int PopMenu(Gui& g, const std::vector<std::string>& items, int count, int cols, int max_rows,
            std::string_view keys, int x, int y, int fore, int back, std::string_view title);
int ShowMenu(Gui& g, const std::vector<std::string>& items, int count, int cols, int max_rows,
             std::string_view keys, int x, int y, int fore, int back, std::string_view title);
void MenuPick(Gui& g, const std::vector<std::string>& items, int count, int cols, int rows,
              std::string_view keys, int& choice);
void MenuScroll(Gui& g, const std::vector<std::string>& items, int count, int cols, int rows,
                std::string_view keys, int& top, int& choice);
void PickField(Gui& g, int& current, const std::vector<std::string>& items, int count, int fore,
               int back);
// width -1: the longest line.
void ScrollView(Gui& g, const std::vector<std::string>& lines, int width, int count, int view_cols,
                int view_rows);

}  // namespace gui
