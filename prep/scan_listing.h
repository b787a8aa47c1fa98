// The scan listing: a text file (CR LF lines) that names the unit and the scan, lists every bad
// block as it is found with the partition that holds it, and ends each run with its
// statistics. It is written to a new file beside the one named, which takes the name in one
// step when the scan command ends; a command cancelled before it scanned leaves the old file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "prep/scan_engine.h"
#include "prep/session.h"

namespace prep {

class ScanListing {
 public:
  explicit ScanListing(Session& s) : s_(s) {}
  ~ScanListing() = default;  // a listing neither closed nor abandoned is abandoned
  ScanListing(const ScanListing&) = delete;
  ScanListing& operator=(const ScanListing&) = delete;

  // The dialogs that choose the file, and its header. Answers false when the user cancelled
  // the whole scan command; otherwise the scan goes on, with a listing when on().
  bool Open(const ScanJob& job);
  bool on() const { return file_ != nullptr; }
  const std::string& name() const { return name_; }

  // One bad block: its partition, its number, the scan's letter. A failed write ends the
  // program with the run time's error, as every fatal file error of the program does.
  void BlockLine(const ScanJob& job, int64_t block);
  // The statistics after a run.
  void Statistics(const ScanJob& job);
  // The line between the first run's statistics and the second run's blocks.
  void SecondRunStarts();
  // The new file takes the name.
  void Close();
  // The command ended before it scanned: the new file goes, a file of that name stays as it was.
  void Abandon() { file_.reset(); }

 private:
  // Asks for the name until one is settled; answers false when the scan is cancelled.
  bool AskName(std::string& name);
  void Write(std::string_view text);  // failures unreported (header, statistics)
  void Line(std::string_view text) {
    Write(text);
    Write("\r\n");
  }

  Session& s_;
  std::unique_ptr<pc::Dos::Replacement> file_;
  std::string name_;
};

// Partition n's description, all 32 bytes as stored (blanks when it was not read).
std::string PartitionDescriptionText(const drive::DriveEntry& drive, int partition);

// The texts of the listing, apart from the file (so they can be read without one).
std::string_view ScanOperationText(ScanKind kind);  // "CRC/ECC+ Verification", ...
std::string_view ScanLetter(ScanKind kind);         // "- V", "- R", "- W"

}  // namespace prep
