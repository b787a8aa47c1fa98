// The resource file of an application: loaded once with LoadMenuFile, then menus, dialog
// strings and texts are fetched by key. Every failure ends the program through FileTextError.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace gui {

class Gui;

void LoadMenuFile(Gui& g, const std::string& file_name);

// items receives the section's items (at most 80 characters each); fore and back keep the
// caller's values when the section has no FORE= or BACK= line.
void GetMenu(Gui& g, std::string_view key, std::vector<std::string>& items, std::string& keys,
             int& count, int& rows, int& cols, int& fore, int& back, std::string& mesg);
std::string GetDialog(Gui& g, std::string_view key);
std::string GetText(Gui& g, std::string_view key);

}  // namespace gui
