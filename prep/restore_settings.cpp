// The two restores of the Configuration Options menu: the drive's saved or default settings
// written back as its current ones.
#include <algorithm>
#include <string>

#include "drive/sense_texts.h"
#include "gui/dialogs/dialogs.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "prep/config_table.h"
#include "prep/parameter_sets.h"
#include "prep/prompts.h"

namespace prep {
namespace {

constexpr int kRestoreHelp = 6;
constexpr int kRestoreButton = 1;
constexpr int kFieldWidth = 9;

bool SameSettings(const drive::FormatConfig& a, const drive::FormatConfig& b) {
  return a.block_size == b.block_size && a.interleave == b.interleave && a.arre == b.arre &&
         a.awre == b.awre && a.retries == b.retries;
}

// The pairs compared without their mode data length bytes (0 and 36) and the unused end of the
// page-1 copy.
bool SamePages(const PagePair& a, const PagePair& b) {
  return std::equal(a.bytes.begin() + 1, a.bytes.begin() + 24, b.bytes.begin() + 1) &&
         std::equal(a.bytes.begin() + 37, a.bytes.end(), b.bytes.begin() + 37);
}

std::string Switch(unsigned value) {
  return PadText(value != 0 ? "ON " : "OFF", kFieldWidth, Pad::kRight);
}

}  // namespace

void RestoreSettings(Session& s, RestoreSource which) {
  gui::Gui& g = s.g;
  gui::StatusLine(
      g,
      gui::ReplaceAll(gui::GetText(g, "restore message"), "$drive", drive::NumberWord(s.current)),
      gui::kWhite, gui::kBlue);
  SetHelpPage(s, kRestoreHelp);

  const bool saved = which == RestoreSource::kSaved;
  const drive::FormatConfig& source = saved ? s.sets.fc_sav : s.sets.fc_def;
  const PagePair& source_pages = saved ? s.pages.saved : s.pages.defaults;
  std::string dialog = gui::GetDialog(g, "confirm restore");
  dialog = gui::ReplaceAll(
      dialog, "$resttype",
      PadText(gui::GetText(g, saved ? "(saved)" : "(default)"), kFieldWidth, Pad::kRight));
  dialog = gui::ReplaceAll(dialog, "$bs", std::to_string(source.block_size));
  dialog = gui::ReplaceAll(dialog, "$il", std::to_string(source.interleave));
  dialog = gui::ReplaceAll(dialog, "$re", std::to_string(source.retries));
  dialog = gui::ReplaceAll(dialog, "$ar", Switch(source.arre));
  dialog = gui::ReplaceAll(dialog, "$aw", Switch(source.awre));
  if (gui::DoDialog(g, dialog) != kRestoreButton) return;

  // Written only when both the settings and the pages differ: nothing else would change.
  if (SameSettings(s.sets.fc_new, source) || SamePages(s.pages.current, source_pages)) return;
  // The five settings only: the block count stays the one the drive was last formatted with
  // (or 0 while a new block size waits for its format).
  const int32_t blocks = s.sets.fc_new.blocks;
  s.sets.fc_new = source;
  s.sets.fc_new.blocks = blocks;
  s.pages.current = source_pages;
  if (SaveFormatConfig(s) == 0) {
    gui::DoAlert(g, "[1][|Data Saved.][OK]");
  } else {
    gui::DoAlert(g, "[1][|Error in Saving Data.][OK]");
  }
}

}  // namespace prep
