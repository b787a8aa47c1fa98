// The list viewer: a rectangle of text lines scrolled with the keys and the mouse.
#include <algorithm>

#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/menus/area_text.h"
#include "gui/menus/menus.h"

namespace gui {

namespace {
constexpr uint32_t kStepMs = 100;
}  // namespace

// Draws the view at the cursor position and returns only on Esc. first is the line on the top row
// and column the leftmost character shown, both from 1.
void ScrollView(Gui& g, const std::vector<std::string>& lines, int width, int count, int view_cols,
                int view_rows) {
  count = std::clamp(count, 0, static_cast<int>(lines.size()));
  view_cols = std::max(view_cols, 1);
  view_rows = std::max(view_rows, 1);
  if (width < 0) {
    width = 0;
    for (int i = 0; i < count; ++i) width = std::max(width, static_cast<int>(lines[i].size()));
  }
  const int x = WhereX(g);
  const int y = WhereY(g);
  // Top line of the last full page: 20 lines in 5 rows give 16, and a list shorter than the view
  // gives 1.
  const int last_page = std::max(count - view_rows + 1, 1);
  int first = 1;
  int column = 1;
  bool changed = true;
  for (;;) {
    if (changed) {
      for (int r = 1; r <= view_rows; ++r) {
        const int n = first + r - 1;
        std::string text;
        if (n <= count) {
          const std::string& line = lines[static_cast<size_t>(n - 1)];
          // substr throws when its start lies past the end, so a line that ends left of column
          // stays empty.
          if (static_cast<int>(line.size()) >= column)
            text = line.substr(static_cast<size_t>(column - 1));
        }
        // Pads or cuts to the view's width, so that blanks wipe what the previous drawing left
        // there.
        text.resize(static_cast<size_t>(view_cols), ' ');
        AreaText(g, x, y + r - 1, g.state.text_attr, text);
      }
      changed = false;
    }
    const int old_first = first, old_column = column;
    const InputEvent e = NextEvent(g, {KeyRules::kApplication, false});
    if (!e.is_key()) {
      const int top_row = AreaTop(g) + y;
      if (e.left()) {
        // Held above or below the view, the left button scrolls a line per step.
        if (e.row < top_row && first > 1) {
          --first;
          g.pc.DelayMs(kStepMs);
        } else if (e.row > top_row + view_rows - 1 && first < last_page) {
          ++first;
          g.pc.DelayMs(kStepMs);
        }
      } else if (e.right()) {
        // A right click queues Esc ahead of other keys, so the view ends through the Esc branch
        // below.
        QueueKeysFirst(g, std::string(1, static_cast<char>(ascii::kEsc)));
        MouseRelease(g);
      }
    } else if (e.key == ascii::kEsc) {
      return;
    } else if (e.extended()) {
      switch (e.scan) {
        case scan::kUp:
          first = std::max(first - 1, 1);
          break;
        case scan::kDown:
          first = std::min(first + 1, last_page);
          break;
        case scan::kPgUp:
          first = std::max(first - view_rows, 1);
          break;
        case scan::kPgDn:
          first = std::min(first + view_rows, last_page);
          break;
        case scan::kHome:
          first = 1;
          break;
        case scan::kEnd:
          first = last_page;
          break;
        case scan::kLeft:
          column = std::max(column - 1, 1);
          break;
        case scan::kRight:
          // Stops where Ctrl-Right lands: with width 100 and 78 view columns, column 22 still
          // moves to 23, and 100 - 78 + 1 = 23.
          if (width >= view_cols + column) ++column;
          break;
        case scan::kCtrlLeft:
          column = 1;
          break;
        case scan::kCtrlRight:
          column = std::max(width - view_cols + 1, 1);
          break;
        default:
          break;
      }
    }
    // A key at a limit or a click inside the view changes nothing and causes no redraw.
    changed = first != old_first || column != old_column;
  }
}

}  // namespace gui
