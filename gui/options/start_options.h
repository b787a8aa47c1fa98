// Helpers shared by the option matching and the start-up of the library.
#pragma once
#include <optional>
#include <string_view>

namespace gui {

class Gui;

// The keyword occurs anywhere in the option string (the library's substring rule).
bool HasOption(std::string_view options, std::string_view keyword);
// A switch given as name or "NO" + name, the negative form tested first: false for it, true for
// name alone, nullopt when neither occurs (the setting stays as it is).
std::optional<bool> SwitchOption(std::string_view options, std::string_view name);
// The ten border sets as the library starts with them.
void InitialBorderSets(Gui& g);
// Shows a screen image file ("/S:"): FDh, six header bytes, then 24 rows of 80 cells.
void ShowScreenImage(Gui& g, std::string_view file_name);

}  // namespace gui
