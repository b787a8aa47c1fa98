/*
 * Derives a menu's highlight bar from the window attribute current at the call and the ml_fore and
 * ml_back options.
 */
#include "gui/menus/menu_colors.h"

#include "gui/gui.h"
#include "gui/menus/area_text.h"

namespace gui {

MenuColors CurrentMenuColors(const Gui& g, MenuForm form) {
  MenuColors c;
  c.normal = g.state.text_attr;
  const GuiOptions& o = g.state.options;
  // Any other window attribute keeps the configured pair.
  if (c.normal == 0x70 && o.ml_back == kWhite) {
    c.bar =
        form == MenuForm::kGrid ? ColorAttr(g, kWhite, o.ml_fore) : ColorAttr(g, o.ml_fore, kBlack);
  } else {
    c.bar = ColorAttr(g, o.ml_fore, o.ml_back);
  }
  return c;
}

}  // namespace gui
