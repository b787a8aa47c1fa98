/*
 * Helpers that apply the drive and gui calls to the state in a Session; those that reach the unit
 * look it up through s.current, so they follow a change of drive.
 */
#include "prep/session.h"

#include "drive/scsi.h"
#include "drive/sense_texts.h"
#include "gui/input/input.h"
#include "gui/panel/panel.h"

namespace prep {

std::string DriveText(Session& s) { return drive::NumberWord(s.current) + " - " + s.unit().vendor; }

drive::ModeSelectInputs SelectInputs(Session& s) {
  drive::ModeSelectInputs in;
  in.edit_block_size = s.sets.fc_new.block_size;
  if (s.pages.changeable_page1_read) in.changeable_page1 = s.pages.changeable.page1();
  if (s.pages.changeable_format_read) in.changeable_format_page = s.pages.changeable.format_page();
  in.debug_level = s.debug_level;
  // A pointer into the session, not a copy: the inputs must not outlive s.
  in.configs = &s.sets;
  return in;
}

void TakeSense(Session& s, drive::CommandResult result) {
  drive::TakeSense(s.pc, s.address(), result);
}

void RefreshUnit(Session& s) { drive::ProbeUnit(s.pc, s.units, s.address()); }

void HelpOff(Session& s) { gui::SetHelpProc(s.g, {}); }

void HelpOn(Session& s) {
  gui::Gui& g = s.g;
  gui::SetHelpProc(g, [&g] { gui::HelpViewer(g); });
}

void SetHelpPage(Session& s, int page) { s.g.help_page = page; }

}  // namespace prep
