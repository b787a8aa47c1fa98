// What the program's screens share for one run: the library, the driver image, the file name and
// the debug switch; and the small drawing and text helpers they all use.
#pragma once
#include <cstdint>
#include <string>

#include "dwellset/driver_image.h"
#include "gui/gui.h"

namespace dwellset {

constexpr char kDefaultFile[] = "C:\\ZAMBIO.SYS";
constexpr char kNoFile[] = "<NONE>";

struct Session {
  Session(gui::Gui& gui, uint8_t offsets) : g(gui), image(gui.pc.heap()), show_offsets(offsets) {}
  gui::Gui& g;
  DriverImage image;
  std::string file_name = kDefaultFile;
  uint8_t show_offsets = 0;
};

// The hint line with the current file name.
void ShowFileName(Session& s);
// A text of the resource file with "$file" replaced by the current name.
std::string FileText(Session& s, const std::string& text);
// A dialog string of the resource file with "$file" replaced by the current name, in which the
// dialog string's own marks ("[", "]", "|") stand as "?": a typed name must not cut the dialog into
// other parts (such a name is never a valid file name anyway).
std::string FileDialog(Session& s, const std::string& dialog);
// Writes "  Bus On Time = " ... " NS" for both values at the cursor of the current window.
void WriteBusTimes(Session& s);
// The value of a count in nanoseconds, right-aligned in 6 in light grey, then " NS".
void WriteNs(Session& s, uint8_t count);

// The operations of the main menu.
void SelectDriverFile(Session& s);
void EditBusTimes(Session& s);
void ShowBusTimes(Session& s);
void RestoreBusDefaults(Session& s);
void WriteDriverFile(Session& s);

}  // namespace dwellset
