// The configuration table: the five settings in their new, current, saved, default and
// changeable forms, the editing of the changeable ones in the "new" column, and the save that a
// format follows at once.
#include "prep/config_table.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "gui/dialogs/dialogs.h"
#include "gui/menus/menus.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "platform/keys.h"
#include "prep/format.h"
#include "prep/parameter_sets.h"
#include "prep/prompts.h"
#include "scsi/bytes.h"

namespace prep {
namespace {

constexpr int kTableHelp = 3;
constexpr int kSaveHelp = 16;
constexpr int kSaveButton = 1;
constexpr char kTableWindow[] = "[0]Configs";

constexpr char kBar = '\xBA';    // double vertical line between the columns
constexpr char kCross = '\xCE';  // where it crosses the double line under the titles
constexpr int kDividerColumns[] = {17, 27, 37, 47, 57};
constexpr int kNewColumn = 19;  // where the "new" values stand, and are edited
constexpr int kValueWidth = 7;
constexpr int kNameWidth = 15;
constexpr int kFirstRow = 3;  // the block size row; the other settings follow

constexpr char kNotApplicable[] = "---";
constexpr char kError[] = "Error";
constexpr char kOn[] = "ON     ";
constexpr char kOff[] = "OFF    ";
constexpr char kYes[] = "   YES    ";
constexpr char kNo[] = "   NO     ";

// The settings in their table order; row kFirstRow + field - 1.
enum Field : int { kBlockSize = 1, kInterleave, kArre, kAwre, kRetries };
constexpr int kFields = 5;
constexpr const char* kRowKeys[kFields] = {"block size", "interleave", "arre", "awre", "retry"};
constexpr const char* kHintKeys[kFields] = {"new block size", "new interleave", "new arre",
                                            "new awre", "new retry"};

int RowOf(int field) { return kFirstRow + field - 1; }

bool IsKind0(const Session& s) { return s.mo_kind == drive::MoKind::kNone; }

// ARRE and AWRE are switches: any other value read from a drive counts as off, in the sets
// themselves (the save writes them back as bits).
void ClampSwitches(drive::FormatConfigSet& sets) {
  for (drive::FormatConfig* c :
       {&sets.fc_new, &sets.fc_cur, &sets.fc_sav, &sets.fc_def, &sets.fc_chg}) {
    if (c->arre > 1) c->arre = 0;
    if (c->awre > 1) c->awre = 0;
  }
}

std::string OnOff(unsigned value) { return value != 0 ? kOn : kOff; }

// One row: the setting's name, its value in the four forms (new, current, saved, default) and
// whether the drive lets it change.
std::string RowLine(Session& s, int field) {
  const drive::FormatConfigSet& sets = s.sets;
  const drive::FormatConfig* forms[4] = {&sets.fc_new, &sets.fc_cur, &sets.fc_sav, &sets.fc_def};
  std::array<std::string, 4> values;
  bool changeable = false;
  for (size_t i = 0; i < values.size(); ++i) {
    const drive::FormatConfig& c = *forms[i];
    std::string& v = values[i];
    switch (field) {
      case kBlockSize:
        if (sets.fc_new.block_size == 1) {
          v = kError;
        } else if (drive::BlockSizeInvalid(s.unit().block_size)) {
          v = kNotApplicable;
        } else {
          v = std::to_string(c.block_size);
        }
        changeable = sets.fc_chg.block_size != 0;
        break;
      case kInterleave:
        v = drive::KindHasNoBlockDescriptor(s.mo_kind) ? kNotApplicable
                                                       : std::to_string(c.interleave);
        changeable = sets.fc_chg.interleave != 0;
        break;
      case kArre:
        v = IsKind0(s) ? OnOff(c.arre) : kNotApplicable;
        changeable = sets.fc_chg.arre != 0;
        break;
      case kAwre:
        v = OnOff(c.awre);
        changeable = sets.fc_chg.awre != 0;
        break;
      default:
        v = std::to_string(c.retries);
        changeable = sets.fc_chg.retries != 0;
        break;
    }
  }
  // Optical drives keep no saved settings apart from the current ones.
  if (!IsKind0(s)) values[2] = kNotApplicable;

  std::string line = PadText(gui::GetText(s.g, kRowKeys[field - 1]), kNameWidth, Pad::kRight);
  for (const std::string& v : values) {
    line += std::string(" ") + kBar + " " + PadText(v, kValueWidth, Pad::kRight);
  }
  line += std::string(" ") + kBar + " " + (changeable ? kYes : kNo);
  return line;
}

std::string HeaderLine(Session& s) {
  gui::Gui& g = s.g;
  std::string line = PadText(gui::GetText(g, "setting"), 16, Pad::kCentre);
  for (const char* key : {"new", "current", "saved", "default"}) {
    line += kBar + PadText(gui::GetText(g, key), 9, Pad::kCentre);
  }
  line += kBar + PadText(gui::GetText(g, "changeable"), 13, Pad::kCentre);
  return line;
}

bool UnusualFigures(const Session& s) {
  const drive::FormatConfigSet& sets = s.sets;
  if (drive::BlockSizeInvalid(sets.fc_cur.block_size) ||
      drive::BlockSizeInvalid(sets.fc_def.block_size)) {
    return true;
  }
  return IsKind0(s) &&
         (drive::BlockSizeInvalid(sets.fc_sav.block_size) || sets.fc_cur.interleave == 0 ||
          sets.fc_sav.interleave == 0 || sets.fc_def.interleave == 0);
}

void DrawTable(Session& s) {
  gui::Gui& g = s.g;
  gui::MakeWin(g, 5, 12, 76, 20, gui::kLightGray, gui::kBlack, gui::kLightGray, gui::kBlack,
               kTableWindow);
  // Double junctions where the title rule meets the sides and the columns meet top and bottom.
  gui::SetMark(g, 1, 11, 3);
  gui::SetMark(g, 2, 12, 3);
  for (int i = 0; i < 5; ++i) {
    gui::SetMark(g, 3 + i, 13, kDividerColumns[i] + 1);
    gui::SetMark(g, 8 + i, 14, kDividerColumns[i] + 1);
  }
  gui::DrawMarks(g);
  gui::StatusLine(g, gui::GetText(g, "format configs"), gui::kWhite, gui::kBlue);
  gui::WriteAt(g, 1, 1, gui::kLightGray, gui::kBlack, HeaderLine(s));
  gui::HLine(g, 2, 2);
  for (int column : kDividerColumns) {
    gui::VLine(g, column, 2);
    gui::WriteAt(g, column, 2, gui::kLightGray, gui::kBlack, std::string(1, kCross));
  }
  for (int field = 1; field <= kFields; ++field) {
    gui::WriteAt(g, 1, RowOf(field), gui::kLightGray, gui::kBlack, RowLine(s, field));
  }
}

// Where the key that ended an input moves the editing.
enum class Step { kLeave, kPrevious, kNext, kFirst, kLast, kStay };

Step StepOf(uint16_t event_key, uint16_t event_scan) {
  if (event_key == pc::keys::ascii::kEsc) return Step::kLeave;
  if (event_key != 0) return Step::kNext;  // Enter, Tab and any other plain key
  switch (event_scan) {
    case pc::keys::scan::kUp:
    case pc::keys::scan::kLeft:
    case pc::keys::scan::kPgUp:
      return Step::kPrevious;
    case pc::keys::scan::kDown:
    case pc::keys::scan::kRight:
    case pc::keys::scan::kPgDn:
      return Step::kNext;
    case pc::keys::scan::kHome:
      return Step::kFirst;
    case pc::keys::scan::kEnd:
      return Step::kLast;
    default:
      return Step::kStay;
  }
}

int Moved(int field, Step step) {
  switch (step) {
    case Step::kPrevious:
      field = field == 1 ? kFields : field - 1;
      break;
    case Step::kNext:
      field = field == kFields ? 1 : field + 1;
      break;
    case Step::kFirst:
      field = 1;
      break;
    case Step::kLast:
      field = kFields;
      break;
    default:
      break;
  }
  return field;
}

class Editor {
 public:
  explicit Editor(Session& s) : s_(s), g_(s.g), edit_(s.sets.fc_new) {}

  const drive::FormatConfig& edit() const { return edit_; }

  // Edits until ESC; fields the drive cannot change are passed over in the direction of the
  // last move.
  void Run() {
    int field = kBlockSize;
    Step last = Step::kNext;
    for (;;) {
      ShowEditCopy();
      Step step = last;
      if (Changeable(field)) {
        EditField(field);
        step = StepOf(g_.event_key, g_.event_scan);
        if (step == Step::kLeave) return;
        last = step;
      } else if (step != Step::kPrevious) {
        // A move that stays on (or jumps back to) a field that cannot be edited would never
        // reach another one.
        step = Step::kNext;
      }
      field = Moved(field, step);
    }
  }

 private:
  bool Changeable(int field) const {
    const drive::FormatConfig& chg = s_.sets.fc_chg;
    switch (field) {
      case kBlockSize:
        return chg.block_size != 0;
      case kInterleave:
        return chg.interleave != 0;
      case kArre:
        return chg.arre != 0;
      case kAwre:
        return chg.awre != 0;
      default:
        return chg.retries != 0;
    }
  }

  void Show(int field, std::string_view text) {
    gui::WriteAt(g_, kNewColumn, RowOf(field), gui::kLightGray, gui::kBlack,
                 PadText(text, kValueWidth, Pad::kRight));
  }

  void ShowEditCopy() {
    Show(kBlockSize, std::to_string(edit_.block_size));
    if (IsKind0(s_)) {
      Show(kInterleave, std::to_string(edit_.interleave));
      Show(kArre, OnOff(edit_.arre));
    }
    Show(kAwre, OnOff(edit_.awre));
    Show(kRetries, std::to_string(edit_.retries));
  }

  void EditField(int field) {
    gui::HintLine(g_, gui::GetText(g_, kHintKeys[field - 1]), gui::kBlue, gui::kCyan);
    gui::GotoXY(g_, kNewColumn, RowOf(field));
    if (field == kArre || field == kAwre) {
      uint8_t& value = field == kArre ? edit_.arre : edit_.awre;
      static const std::vector<std::string> kSwitch = {kOff, kOn};
      int current = value + 1;
      // PickField leaves the event key alone when Enter (or a click) ends it.
      g_.event_key = pc::keys::ascii::kEnter;
      g_.event_scan = 0;
      gui::PickField(g_, current, kSwitch, 2, gui::kBlack, gui::kLightGray);
      if (current == 1 || current == 2) value = static_cast<uint8_t>(current - 1);
      Show(field, OnOff(value));
      return;
    }
    gui::CursorOn(g_);
    long value = field == kBlockSize    ? edit_.block_size
                 : field == kInterleave ? edit_.interleave
                                        : edit_.retries;
    const long highest = field == kRetries ? 0xFF : 0xFFFF;
    const long typed = gui::InputNumber(g_, kValueWidth, gui::kBlack, gui::kLightGray, value);
    // ESC, Tab, Shift-Tab, a negative number (a typed -1 too) and a number the field cannot
    // hold keep the value.
    if (typed >= 0 && typed <= highest) value = typed;
    switch (field) {
      case kBlockSize:
        edit_.block_size = static_cast<uint16_t>(value);
        break;
      case kInterleave:
        edit_.interleave = static_cast<uint16_t>(value);
        break;
      default:
        edit_.retries = static_cast<uint8_t>(value);
        break;
    }
    Show(field, std::to_string(value));
    gui::CursorOff(g_);
  }

  Session& s_;
  gui::Gui& g_;
  drive::FormatConfig edit_;
};

// The block descriptor of a current copy takes the new block size with a block count of 0
// ("as many as fit"), as the drive formats them.
void PutNewBlockLength(std::span<uint8_t> copy, uint16_t block_size) {
  if (copy[3] != 8) return;
  copy[5] = copy[6] = copy[7] = 0;
  scsi::PutBe24(&copy[9], block_size);
}

// The edited settings into the current page copies, which the save sends.
void PutIntoCopies(Session& s, const drive::FormatConfig& edit, bool new_block_size) {
  const auto page1 = s.pages.current.page1();
  const auto format = s.pages.current.format_page();
  const bool format_fields = !drive::KindHasNoBlockDescriptor(s.mo_kind);
  const size_t bf = format[3];
  if (new_block_size) {
    PutNewBlockLength(page1, edit.block_size);
    PutNewBlockLength(format, edit.block_size);
    if (format_fields) {
      format[bf + 14] = format[bf + 15] = 0;             // sectors per track
      scsi::PutBe16(&format[bf + 16], edit.block_size);  // data bytes per physical sector
    }
    s.sets.fc_new.blocks = 0;  // unknown until the drive is formatted
  }
  const size_t b = page1[3];
  page1[b + 6] = static_cast<uint8_t>((page1[b + 6] & 0x3F) | (edit.arre != 0 ? 0x40 : 0) |
                                      (edit.awre != 0 ? 0x80 : 0));
  page1[b + 7] = edit.retries;
  if (format_fields) scsi::PutBe16(&format[bf + 18], edit.interleave);
}

}  // namespace

void ConfigTable(Session& s) {
  gui::Gui& g = s.g;
  SetHelpPage(s, kTableHelp);
  gui::WOptions(g, "NOSHADOW,NOACTIVE,BORDER=2");
  const auto entry_block_size = static_cast<int16_t>(s.sets.fc_new.block_size);
  gui::CursorOff(g);
  ClampSwitches(s.sets);
  if (UnusualFigures(s)) gui::DoAlert(g, "[1][Unusual Device Information Encountered.][OK]");
  DrawTable(s);

  const drive::FormatConfig& chg = s.sets.fc_chg;
  if (chg.block_size == 0 && chg.interleave == 0 && chg.arre == 0 && chg.awre == 0 &&
      chg.retries == 0) {
    gui::WReadKey(g);
  } else {
    gui::WOptions(g, "EVENTS,READESC");
    Editor editor(s);
    editor.Run();
    gui::WOptions(g, "NOEVENTS,NOREADESC");

    const drive::FormatConfig& edit = editor.edit();
    const drive::FormatConfig& cur = s.sets.fc_cur;
    const bool new_block_size = static_cast<int16_t>(edit.block_size) != entry_block_size;
    if (new_block_size || edit.interleave != cur.interleave || edit.arre != cur.arre ||
        edit.awre != cur.awre || edit.retries != cur.retries) {
      SetHelpPage(s, kSaveHelp);
      gui::HintLine(g, "", gui::kBlue, gui::kCyan);
      std::string status = gui::GetText(g, "selected drive");
      status = gui::ReplaceAll(status, "$drv", s.unit().vendor);
      gui::StatusLine(g, gui::ReplaceAll(status, "$prod", s.unit().product), gui::kWhite,
                      gui::kBlue);
      if (gui::DoDialog(g, gui::GetDialog(g, "save new?")) == kSaveButton) {
        const drive::FormatConfig chosen = edit;
        s.sets.fc_new = chosen;
        PutIntoCopies(s, chosen, new_block_size);
        s.resend_pages = SaveFormatConfig(s) != 0;
        // The save is followed by the format at once, without the typed confirmation: the
        // "save new?" question said so.
        FormatDrive(s, true);
      }
    }
  }
  gui::KillWin(g, kTableWindow);
  gui::HintLine(g, "", gui::kBlue, gui::kCyan);
  gui::CursorOff(g);
  // The menus' frames are single-lined from here on, not in the start-up's style: kept, as the
  // table has always left them; it changes nothing but the frames' look.
  gui::WOptions(g, "SHADOW,ACTIVE,BORDER=1");
}

}  // namespace prep
