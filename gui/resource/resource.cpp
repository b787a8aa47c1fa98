/*
 * Fills the resource table in g from a file and answers look-ups from it, ending the program on a
 * failure. LoadMenuFile has to run first, since the getters search only what it stored. Each
 * getter hands its key to the matching Find method of the table and passes the value on once ok()
 * holds.
 */
#include "gui/resource/resource.h"

#include "gui/gui.h"
#include "gui/resource/dos_text_file.h"
#include "gui/resource/io_error.h"
#include "gui/resource/text_utils.h"

namespace gui {

void LoadMenuFile(Gui& g, const std::string& file_name) {
  if (!FileExists(g.pc.dos(), file_name)) FileTextError(g, file_name + " Not Found!");
  DosTextFile file(g.pc.dos());
  if (const uint16_t error = file.Open(file_name); error != 0) {
    FileIoError(g, "Resource file", file_name, FileOp::kOpen, error);
  }
  // Cleared only after the file is open; a second load replaces the earlier lines instead of
  // adding to them.
  g.resources.Clear();
  std::string line;
  for (;;) {
    const DosTextFile::Status status = file.ReadLine(line, kMaxText);
    if (status == DosTextFile::Status::kEnd) break;
    if (status == DosTextFile::Status::kError) {
      const uint16_t error = file.error();
      // FileIoError does not return, so the code is fetched and the file closed beforehand.
      file.Close();
      FileIoError(g, "Resource file", file_name, FileOp::kRead, error);
    }
    if (g.resources.Add(line) == ResourceTable::AddResult::kFull) {
      file.Close();
      FileTextError(g, "Exceeded Maximum Menu File Size.");
    }
  }
}

void GetMenu(Gui& g, std::string_view key, std::vector<std::string>& items, std::string& keys,
             int& count, int& rows, int& cols, int& fore, int& back, std::string& mesg) {
  auto found = g.resources.FindMenu(key);
  if (!found.ok()) FileTextError(g, found.error);
  MenuResource& menu = found.value;
  items = std::move(menu.items);
  // Counted from items, because menu.items has just been moved from.
  count = static_cast<int>(items.size());
  keys = menu.keys;
  mesg = menu.mesg;
  rows = menu.rows;
  cols = menu.cols;
  if (menu.fore) fore = ColorIndex(*menu.fore, 0);
  if (menu.back) back = ColorIndex(*menu.back, 0);
}

std::string GetDialog(Gui& g, std::string_view key) {
  auto found = g.resources.FindDialog(key);
  if (!found.ok()) FileTextError(g, found.error);
  return found.value;
}

std::string GetText(Gui& g, std::string_view key) {
  auto found = g.resources.FindText(key);
  if (!found.ok()) FileTextError(g, found.error);
  return found.value;
}

}  // namespace gui
