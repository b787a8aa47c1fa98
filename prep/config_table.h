// The Configuration Options commands of a drive of kind 0: the table of the five settings in
// their new, current, saved, default and changeable forms, with editing and saving (a format
// follows), and the two restores.
#pragma once
#include "prep/session.h"

namespace prep {

enum class RestoreSource : uint8_t { kSaved, kDefault };

// Configuration Options item 1.
void ConfigTable(Session& s);
// Items 3 (kSaved, only for s.mo_kind == kNone: the menu answers other kinds itself) and 2
// (kDefault): the source set and its page pair written back as the current ones.
void RestoreSettings(Session& s, RestoreSource which);

}  // namespace prep
