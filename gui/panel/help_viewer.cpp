// The help viewer on F1: shows one page of the help file, with its sub-pages on PgUp/PgDn.
// A page starts after the line "/P:page,sub" and runs to "<EOP>", the file's end or 50 lines.
#include <optional>
#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/panel/panel.h"
#include "gui/resource/dos_text_file.h"
#include "gui/resource/io_error.h"
#include "gui/resource/text_utils.h"

namespace gui {

namespace {

constexpr size_t kMaxPageLines = 50;
constexpr std::string_view kWindow = "[5]Help!|<ESC>=Exit";

int HexValue(std::string_view s) {
  if (s.empty()) return -1;
  const char c = s[0];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The lines of the page, or nothing when the file has no such page.
std::optional<std::vector<std::string>> ReadPage(Gui& g, int page, int sub) {
  const std::string name = g.help_file.str();
  DosTextFile file(g.pc.dos());
  if (const uint16_t error = file.Open(name); error != 0) {
    FileIoError(g, "Help file", name, FileOp::kOpen, error);
  }
  const std::string marker = "/P:" + std::to_string(page) + "," + std::to_string(sub);
  std::string line;
  auto next = [&] {
    const DosTextFile::Status status = file.ReadLine(line, kMaxText);
    if (status == DosTextFile::Status::kError) {
      const uint16_t error = file.error();
      file.Close();
      FileIoError(g, "Help file", name, FileOp::kRead, error);
    }
    return status == DosTextFile::Status::kLine;
  };
  bool found = false;
  while (!found && next()) found = line == marker;
  if (!found) return std::nullopt;
  std::vector<std::string> lines;
  while (lines.size() < kMaxPageLines && next() && line != "<EOP>") lines.push_back(line);
  return lines;
}

// Pre: the help window is current; lines are the page's lines as read (at most 255 each).
void ShowPage(Gui& g, const std::vector<std::string>& lines) {
  int fore = kBlack, back = kWhite;
  SetColors(g, fore, back);
  WriteLine(g);
  for (const std::string& line : lines) {
    const std::string_view rest = std::string_view(line).substr(std::min<size_t>(3, line.size()));
    if (line.starts_with("/C:")) {
      CenterLine(g, rest);
    } else if (line.starts_with("/F:")) {
      if (const int v = HexValue(rest); v >= 0) SetFore(g, fore = v);
    } else if (line.starts_with("/B:")) {
      if (const int v = HexValue(rest); v >= 0) SetBack(g, back = v & 7);
    } else if (line.starts_with("/M:")) {
      WinFootLine(g, rest, kWhite, kBlue);
    } else if (!line.empty() && line.back() == '\\') {
      WriteText(g, std::string_view(line).substr(0, line.size() - 1));
    } else {
      WriteLine(g, line);
    }
  }
  SetColors(g, kBlack, kWhite);
}

}  // namespace

void HelpViewer(Gui& g) {
  SetHotKey(g, 1, nullptr, "");
  int page = g.help_page;
  int sub = g.help_sub_page;
  int previous = -1;
  PushWinState(g);
  WOptions(g, "BORDER=10,NOSHADOW");
  MakeWin(g, 2, -23, 79, -4, 0, 15, 15, 15, kWindow);
  for (;;) {
    std::optional<std::vector<std::string>> lines = ReadPage(g, page, sub);
    if (!lines) {
      if (previous == -1) {
        page = 0;
        sub = 1;
      } else {
        sub = previous;
      }
      lines = ReadPage(g, page, sub);
    }
    // Neither the page nor its fallback exists: an empty page, so the viewer still ends.
    if (!lines) lines.emplace();
    if (sub == previous) {
      GotoXY(g, 1, 1);
    } else {
      ClearArea(g);
    }
    ShowPage(g, *lines);
    const InputEvent e = ReadKeyEvent(g, KeyRules::kLibrary);
    if (e.key == ascii::kEsc) break;
    if (e.extended()) {
      previous = sub;
      if (e.scan == scan::kPgDn) ++sub;
      if (e.scan == scan::kPgUp) --sub;
    }
  }
  KillWin(g, kWindow);
  PopWinState(g);
  SetHotKey(
      g, 1, [&g] { HelpKey(g); }, "Help");
}

}  // namespace gui
