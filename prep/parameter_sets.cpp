#include "prep/parameter_sets.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "drive/scsi.h"
#include "gui/dialogs/dialogs.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "scsi/bytes.h"
#include "scsi/commands.h"

namespace prep {
namespace {

constexpr size_t kCopyBytes = PagePair::kCopyBytes;
constexpr uint8_t kPage1 = 0x01;
constexpr uint8_t kSenseLength1 = 0x14;       // CDB byte 4 as the page-1 reads and saves write it
constexpr uint8_t kSenseLengthFormat = 0x24;  // and as the format page's
constexpr uint8_t kArreBit = 0x40;
constexpr uint8_t kAwreBit = 0x80;
constexpr size_t kCapacityMarkByte = 24;  // format page byte 20, counted from the copy's byte b
constexpr uint8_t kCapacityMark = 0x40;

bool KindUsesPage1Recovery(drive::MoKind k) { return drive::KindNumber(k) <= 2; }
bool KindHasFormatFields(drive::MoKind k) { return !drive::KindHasNoBlockDescriptor(k); }

PagePair& PairOf(Session& s, PageForm form) {
  switch (form) {
    case PageForm::kCurrent:
      return s.pages.current;
    case PageForm::kChangeable:
      return s.pages.changeable;
    case PageForm::kDefault:
      return s.pages.defaults;
    case PageForm::kSaved:
      return s.pages.saved;
  }
  return s.pages.current;
}

// Copies n bytes of an answer into one half of the form's pair (and of the second current pair).
void KeepCopy(Session& s, PageForm form, bool page1, std::span<const uint8_t> answer, size_t n) {
  n = std::min(n, kCopyBytes);
  auto put = [&](PagePair& pair) {
    std::copy_n(answer.begin(), n, (page1 ? pair.page1() : pair.format_page()).begin());
  };
  put(PairOf(s, form));
  if (form == PageForm::kCurrent) put(s.pages.current_again);
}

drive::CommandResult Sense(Session& s, PageForm form, uint8_t page, uint8_t length,
                           std::array<uint8_t, kCopyBytes>& answer) {
  answer.fill(0);  // bytes the drive does not send are zero, never left from an earlier read
  drive::Cdb6 cdb =
      scsi::ModeSense6(page, static_cast<scsi::PageControl>(form), length, s.unit().lun);
  const drive::CommandResult result = drive::ModeSense(s.pc, s.address(), cdb, answer, s.mo_kind);
  TakeSense(s, result);
  return result;
}

// The flag value of a changeable field: 1 when any of its bits may change.
uint8_t Changeable(unsigned value) { return value != 0 ? 1 : 0; }

// MODE SELECT of a parameter list; a failure with sense waiting fetches the sense texts at once
// (the next command would clear them), into key_text and code_text.
drive::CommandResult Select(Session& s, std::span<uint8_t> list, uint8_t length,
                            std::string& key_text, std::string& code_text) {
  drive::Cdb6 cdb = scsi::ModeSelect6(length, true, s.unit().lun);
  const drive::CommandResult result =
      drive::ModeSelect(s.pc, s.address(), cdb, list, SelectInputs(s));
  key_text.clear();
  code_text.clear();
  if (drive::SenseWaiting(result)) {
    // A failed REQUEST SENSE leaves both texts empty: that is all its result would tell.
    static_cast<void>(drive::RequestSenseTexts(s.pc, s.address(), key_text, code_text));
  }
  return result;
}

}  // namespace

uint8_t FormatPage(const Session& s) { return drive::FormatPageOf(s.mo_kind); }

bool ReadFormatConfig(Session& s, PageForm form, drive::FormatConfig& config,
                      bool& format_mode_ok) {
  const drive::UnitInfo& unit = s.unit();
  const drive::MoKind kind = s.mo_kind;
  std::array<uint8_t, kCopyBytes> answer{};
  bool ok = true;

  if (Sense(s, form, kPage1, kSenseLength1, answer) == 0) {
    const size_t b = answer[3];
    config.arre = KindUsesPage1Recovery(kind) && (answer[b + 6] & kArreBit) != 0 ? 1 : 0;
    config.awre = (answer[b + 6] & kAwreBit) != 0 ? 1 : 0;
    config.retries = answer[b + 7];
    KeepCopy(s, form, true, answer, b + 12);
    if (form == PageForm::kChangeable) s.pages.changeable_page1_read = true;
  } else {
    ok = false;
  }

  if (Sense(s, form, FormatPage(s), kSenseLengthFormat, answer) == 0) {
    const size_t b = answer[3];
    if (KindHasFormatFields(kind)) {
      // Without a block descriptor bytes 2-3 are the header's, not a block length: the unit's
      // own block size stands in for it.
      config.block_size = b == 8 ? scsi::GetBe16(&answer[b + 2]) : unit.block_size;
      config.interleave = scsi::GetBe16(&answer[b + 18]);
      config.blocks = b == 8 ? static_cast<int32_t>(scsi::GetBe24(&answer[5])) : unit.blocks;
    } else {
      config.block_size = form == PageForm::kChangeable ? 0 : unit.block_size;
      config.interleave = 0;
      config.blocks = unit.blocks;
    }
    // Kinds 0-2 keep the whole format page; kind R's page is sent whole by MODE SELECT too, so
    // it is kept whole as well (a shorter copy would be sent padded with older bytes).
    KeepCopy(s, form, false, answer, KindHasFormatFields(kind) ? b + 28 : b + 16);
    const uint8_t mode = answer[b + 6];
    switch (kind) {
      case drive::MoKind::kNone:
      case drive::MoKind::kM:
        format_mode_ok = true;
        break;
      case drive::MoKind::kR:
        format_mode_ok = mode == 1;
        break;
      case drive::MoKind::kS:
      case drive::MoKind::kH:
        format_mode_ok = mode == 3;
        break;
    }
    if (form == PageForm::kChangeable) s.pages.changeable_format_read = true;
  } else {
    ok = false;
  }
  return ok;
}

void LoadFormatConfigs(Session& s, bool from_menu) {
  drive::FormatConfigSet& sets = s.sets;
  const drive::UnitInfo& unit = s.unit();
  const bool kind0 = s.mo_kind == drive::MoKind::kNone;
  drive::FormatConfig read = sets.fc_cur;
  bool mode_ok = s.format_mode_ok;

  if (ReadFormatConfig(s, PageForm::kCurrent, read, mode_ok)) {
    sets.fc_cur = read;
    if (from_menu) sets.fc_cur.blocks = unit.blocks;
    s.format_mode_ok = mode_ok;
  }
  // A fallen-back form takes the current values; a read one its blocks from the unit on entry.
  auto load = [&](PageForm form, drive::FormatConfig& into) {
    drive::FormatConfig got = sets.fc_cur;
    bool ignored = true;
    if (ReadFormatConfig(s, form, got, ignored)) {
      into = got;
      if (from_menu) into.blocks = unit.blocks;
    } else {
      into = sets.fc_cur;
    }
  };
  if (kind0) {
    load(PageForm::kSaved, sets.fc_sav);
  } else {
    sets.fc_sav = sets.fc_cur;
    std::copy_n(s.pages.current.page1().begin(), kCopyBytes, s.pages.saved.page1().begin());
  }
  load(PageForm::kDefault, sets.fc_def);

  drive::FormatConfig chg = sets.fc_cur;
  bool ignored = true;
  if (ReadFormatConfig(s, PageForm::kChangeable, chg, ignored)) {
    sets.fc_chg.block_size = kind0 ? Changeable(chg.block_size) : 0;
    sets.fc_chg.interleave = kind0 ? Changeable(chg.interleave) : 0;
    sets.fc_chg.arre = kind0 ? Changeable(chg.arre) : 0;
    sets.fc_chg.awre = Changeable(chg.awre);
    sets.fc_chg.retries = Changeable(chg.retries);
    sets.fc_chg.blocks = unit.blocks;
  } else {
    sets.fc_chg = sets.fc_cur;
  }

  if (s.capacity_model) {
    const auto copy = s.pages.changeable.format_page();
    const size_t at = copy[3] + kCapacityMarkByte;
    if (at < copy.size()) copy[at] = kCapacityMark;
  }
  sets.fc_new = sets.fc_cur;
}

void LoadDriveSettings(Session& s) {
  drive::UnitInfo& unit = s.unit();
  s.pages.Clear();
  s.sets.fc_cur = drive::FormatConfig{};
  s.sets.fc_cur.block_size = unit.block_size;
  s.sets.fc_cur.blocks = unit.blocks;
  s.format_mode_ok = true;
  s.mo_kind = s.mo_file_exists ? drive::LookupMoKindInFile(s.pc.dos(), s.mo_file, unit.mo_name())
                               : drive::MoKind::kNone;
  s.capacity_model = drive::IsCapacityModel(unit);
  LoadFormatConfigs(s, true);
  if (drive::CorrectCapacity(s.pc, unit, s.capacity_model, s.sets.fc_def.block_size)) {
    for (drive::FormatConfig* set : {&s.sets.fc_cur, &s.sets.fc_new}) {
      set->block_size = unit.block_size;
      set->blocks = unit.blocks;
    }
  }
}

drive::CommandResult SaveFormatConfig(Session& s) {
  drive::FormatConfigSet& sets = s.sets;
  const bool new_block_size = sets.fc_new.block_size != sets.fc_cur.block_size;
  std::string key_text, code_text;

  std::array<uint8_t, kSenseLength1> page1{};
  std::copy_n(s.pages.current.page1().begin(), page1.size(), page1.begin());
  const size_t b1 = page1[3];
  if (new_block_size && b1 == 8) {
    page1[5] = page1[6] = page1[7] = 0;
    page1[9] = 0;
    scsi::PutBe16(&page1[10], sets.fc_new.block_size);
  }
  page1[0] = page1[2] = 0;
  // The list holds page 1 as the 6-byte page of the older drives. A drive whose page 1 is the
  // 10-byte page (length 0Ah) refuses it every time and takes the header and block descriptor
  // below: it saves only its block size and never gets the format page. Kept so: the table
  // edits the fields of the 6-byte page only, and the save has always sent it as such.
  drive::CommandResult last = Select(s, page1, kSenseLength1, key_text, code_text);
  bool only_block_size = false;
  if (last != 0) {
    if (b1 + 5 < page1.size()) page1[b1 + 5] = 0;  // the page length: header and descriptor only
    last = Select(s, page1, kSenseLength1, key_text, code_text);
    if (last == 0) {
      only_block_size = true;
      gui::DoAlert(s.g, gui::GetDialog(s.g, "only saved block size"));
    }
  }

  if (!only_block_size) {
    std::array<uint8_t, kCopyBytes> format{};
    std::copy_n(s.pages.current.format_page().begin(), format.size(), format.begin());
    const size_t b = format[3];
    if (KindHasFormatFields(s.mo_kind) && new_block_size && b == 8) {
      format[9] = 0;
      scsi::PutBe16(&format[10], sets.fc_new.block_size);
      format[b + 14] = format[b + 15] = 0;
      scsi::PutBe16(&format[b + 16], sets.fc_new.block_size);
    }
    if (b == 8) format[5] = format[6] = format[7] = 0;
    format[0] = format[2] = 0;
    last = Select(s, format, kSenseLengthFormat, key_text, code_text);
  }

  const drive::FormatConfig kept_new = sets.fc_new;
  const PagePair kept_current = s.pages.current;
  LoadFormatConfigs(s, false);
  RefreshUnit(s);
  sets.fc_new = kept_new;
  s.pages.current = kept_current;
  s.pages.current_again = kept_current;

  if (last != 0) {
    // A select refused before anything was sent left no sense: the drive is asked now.
    if (!drive::SenseWaiting(last)) {
      // A failed REQUEST SENSE leaves both texts empty: that is all its result would tell.
      static_cast<void>(drive::RequestSenseTexts(s.pc, s.address(), key_text, code_text));
    }
    std::string dialog = gui::GetDialog(s.g, "disk save data error");
    dialog = gui::ReplaceAll(dialog, "$sk", key_text);
    dialog = gui::ReplaceAll(dialog, "$ak", code_text);
    gui::DoAlert(s.g, dialog);
  }
  s.resend_pages = true;
  return last;
}

}  // namespace prep
