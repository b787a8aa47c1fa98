// What a scan run shows: the "[0]Scanning" progress window with its figures (the block being
// worked on, the bad blocks found, for a write-and-compare scan the failed reads and writes),
// the status line, the questions and alerts of a run, and the listing line of each bad block.
#pragma once
#include <cstdint>

#include "prep/scan_engine.h"
#include "prep/scan_listing.h"
#include "prep/session.h"

namespace prep {

// The window is redrawn after every group and every retested block; a redraw formats and
// writes only the figures that changed, and allocates nothing.
class ScanWindow : public ScanProgress {
 public:
  ScanWindow(Session& s, const ScanTarget& target, ScanListing& listing)
      : s_(s), t_(target), listing_(listing) {}

  void RunPrepares(const ScanJob& job) override;
  void NoBuffer(const ScanJob& job) override;
  void RunStarts(const ScanJob& job) override;
  void PassStarts(const ScanJob& job) override;
  void Update(const ScanJob& job) override;
  bool StopRequested() override;
  void BadBlockFound(const ScanJob& job, const BadBlock& found) override;
  void RemapListFull(const ScanJob& job) override;
  void UnitLost(const ScanJob& job, std::string_view driver_text, std::string_view reason) override;
  void AreaDone(const ScanJob& job) override;
  void RunEnds(const ScanJob& job) override;

 private:
  // One row of figures: a count, that many bytes and its share of a denominator.
  struct Figure {
    int row = 0;  // 0: the window has no such row
    int64_t denominator = 1;
    int64_t count = -1;  // as shown (-1: nothing shown yet)
    int64_t hundredths = -1;
  };
  void Show(Figure& f, int64_t count);

  Session& s_;
  const ScanTarget& t_;
  ScanListing& listing_;
  int rows_ = 10;  // inner rows + 1
  Figure current_, partition_current_, errors_, reads_, writes_;
};

}  // namespace prep
