// The scan listing: a text file (CR LF lines) that names the unit and the scan, lists every bad
// block as it is found with the partition that holds it, and ends each run with its
// statistics. The screen's listing is written through DOS to a new file beside the one named,
// which takes the name in one step when the scan command ends; a command cancelled before it
// scanned leaves the old file. A command line's listing goes to an output of its own, with the
// same bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "prep/scan_engine.h"
#include "prep/session.h"

namespace prep {

// Where a listing's text goes.
class ListingOutput {
 public:
  virtual ~ListingOutput() = default;
  // The header and the statistics: a failure is not shown at once; Commit answers false.
  virtual void Text(std::string_view text) = 0;
  // A bad block's line: a failure ends the program (or the command) with an error.
  virtual void BlockText(std::string_view text) = 0;
  // The text takes the listing's name; false when it did not reach the file in full (a full
  // disk), and a file of that name then stays as it was.
  [[nodiscard]] virtual bool Commit() = 0;
};

class ScanListing {
 public:
  explicit ScanListing(Session& s) : s_(s) {}
  ~ScanListing() = default;  // a listing neither closed nor abandoned is abandoned
  ScanListing(const ScanListing&) = delete;
  ScanListing& operator=(const ScanListing&) = delete;

  // The dialogs that choose the file, and its header. Answers false when the user cancelled
  // the whole scan command; otherwise the scan goes on, with a listing when on().
  bool Open(const ScanJob& job);
  // Without dialogs: the listing goes to output, its header written at once.
  void Start(const ScanJob& job, std::unique_ptr<ListingOutput> output);
  bool on() const { return out_ != nullptr; }
  const std::string& name() const { return name_; }

  // One bad block: its partition, its number, the scan's letter.
  void BlockLine(const ScanJob& job, int64_t block);
  // The statistics after a run.
  void Statistics(const ScanJob& job);
  // The line between the first run's statistics and the second run's blocks.
  void SecondRunStarts();
  // The new file takes the name; when its text did not reach it in full, the new file is
  // dropped and the alert "listing not written" says so.
  void Close();
  // The command ended before it scanned: the new file goes, a file of that name stays as it was.
  void Abandon() { out_.reset(); }

 private:
  // Asks for the name until one is settled; answers false when the scan is cancelled.
  bool AskName(std::string& name);

  Session& s_;
  std::unique_ptr<ListingOutput> out_;
  std::string name_;
};

// Partition n's description, all 32 bytes as stored (blanks when it was not read).
std::string PartitionDescriptionText(const drive::DriveEntry& drive, int partition);

// The texts of the listing, apart from the file (so they can be read without one).
std::string_view ScanOperationText(ScanKind kind);  // "CRC/ECC+ Verification", ...
std::string_view ScanLetter(ScanKind kind);         // "- V", "- R", "- W"

// The listing's parts as they are written, CR LF lines: the header of a scan of drive's area,
// one bad block's line, and a run's statistics with the per-partition counts.
std::string ListingHeader(const drive::DriveEntry& drive, const ScanJob& job);
std::string ListingBlockLine(const drive::DriveEntry& drive, const ScanJob& job, int64_t block);
std::string ListingStatistics(const drive::DriveEntry& drive, const ScanJob& job,
                              const PartitionErrorCounts& counts);

}  // namespace prep
