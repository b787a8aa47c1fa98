/*
 * Retry loops around the driver's control and lock calls, where a dialog's button is the way out
 * of a failure that lasts. A medium counts as inserted once its lock succeeds, whatever the load
 * answered. A release stops and unlocks, ejects, then stops and unlocks again.
 */
#include "prep/removable_media.h"

#include "gui/dialogs/dialogs.h"
#include "gui/resource/resource.h"

namespace prep {
namespace {

constexpr uint8_t kLoad = 0;
constexpr uint8_t kEject = 6;
constexpr uint8_t kStop = 12;
constexpr int kCancelInsert = 2;
constexpr int kGiveUp = 1;

bool Ask(Session& s, const char* key, int button) {
  return gui::DoDialog(s.g, gui::GetDialog(s.g, key)) == button;
}

}  // namespace

bool InsertMedia(Session& s) {
  const drive::UnitAddress a = s.address();
  static_cast<void>(drive::DriverControl(s.pc, a, kLoad));  // the lock below tells
  uint8_t err = drive::DriverLockMedium(s.pc, a, true);
  while (err != 0) {
    if (Ask(s, "insert media", kCancelInsert)) return false;
    static_cast<void>(drive::DriverControl(s.pc, a, kLoad));  // the lock below tells
    err = drive::DriverLockMedium(s.pc, a, true);
  }
  return true;
}

void UnlockMedia(Session& s) {
  const drive::UnitAddress a = s.address();
  int failed_unlocks = 0;
  for (;;) {
    if (drive::DriverControl(s.pc, a, kStop) != 0) {
      // Any other button tries the stop again. A failed stop leaves failed_unlocks as it is.
      if (Ask(s, "unlock msg", kGiveUp)) return;
      continue;
    }
    if (drive::DriverLockMedium(s.pc, a, false) == 0) return;
    // A drive that stops but will not unlock would be asked without end.
    if (++failed_unlocks >= kUnlockTries) {
      failed_unlocks = 0;
      if (Ask(s, "unlock msg", kGiveUp)) return;
    }
  }
}

void ReleaseMedia(Session& s) {
  // Giving up in here does not end the release: the eject is still tried.
  UnlockMedia(s);
  for (;;) {
    if (drive::DriverControl(s.pc, s.address(), kEject) == 0) {
      UnlockMedia(s);
      return;
    }
    if (Ask(s, "unlock err", kGiveUp)) return;
  }
}

}  // namespace prep
