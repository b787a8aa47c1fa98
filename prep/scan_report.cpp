/*
 * Builds the JSON report of one unit's scan from a BatchScanReport, which it only reads.
 * ScanReportJson opens the outer object and hands a single JsonWriter to one helper after another,
 * so the order of the calls is the order of the members in the text. Device and partition texts
 * pass through Quoted, which makes them valid UTF-8 JSON strings. The names of the scan kinds, the
 * speed and the time format are functions of their own, open to other callers.
 */
#include "prep/scan_report.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

#include "drive/partition.h"
#include "drive/scsi.h"
#include "platform/cp437.h"
#include "prep/scan_listing.h"

namespace prep {
namespace {

constexpr int kReportVersion = 1;

std::string Quoted(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xE1 would be negative and pass for a control character
    // without this cast.
    const auto byte = static_cast<uint8_t>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04X", byte);
      out += escaped;
    } else if (byte >= 0x80) {
      pc::AppendCp437Utf8(out, byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Removes the padding of fixed-length fields, blanks and zero bytes, from the end only; leading
// blanks stay.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// Characters 16 to 23 of the description: the name the defect view shows.
std::string PartitionShortName(const std::string& description) {
  // Character 16 is index 15. The length is checked first because substr throws when the start
  // lies beyond the end; a text of 20 characters gives its last five.
  return description.size() > 15 ? description.substr(15, 8) : std::string();
}

std::string Number(double value, int decimals) {
  // JSON has no notation for infinity or NaN, so either becomes 0.
  if (!std::isfinite(value)) value = 0;
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  return text;
}

// An object or array written member by member, with two-space indentation.
class JsonWriter {
 public:
  // Each open bracket has one entry in first_, true until its first member is written. The size of
  // first_ is thus the nesting depth, and every Open needs its Close.
  void Open(char bracket) {
    out_ += bracket;
    first_.push_back(true);
  }
  void Close(char bracket) {
    // Read before the pop, so that an empty array closes as [] on the same line; the pop comes
    // before NewLine so that the bracket lines up with its opener's level.
    const bool empty = first_.back();
    first_.pop_back();
    if (!empty) NewLine();
    out_ += bracket;
  }
  // The name of the next member ("" inside an array).
  void Key(std::string_view name) {
    // The comma goes before a member, never after, so the last one leaves none behind. A bracket
    // must be open here, as back() on an empty vector is undefined.
    if (!first_.back()) out_ += ',';
    first_.back() = false;
    NewLine();
    if (!name.empty()) out_ += Quoted(name) + ": ";
  }
  void Raw(std::string_view name, const std::string& value) {
    Key(name);
    out_ += value;
  }
  void Text(std::string_view name, std::string_view value) { Raw(name, Quoted(value)); }
  void Int(std::string_view name, int64_t value) { Raw(name, std::to_string(value)); }
  void Bool(std::string_view name, bool value) { Raw(name, value ? "true" : "false"); }
  void Null(std::string_view name) { Raw(name, "null"); }
  void Object(std::string_view name) {
    Key(name);
    Open('{');
  }
  void Array(std::string_view name) {
    Key(name);
    Open('[');
  }
  std::string Done() { return out_ + "\n"; }

 private:
  void NewLine() {
    out_ += '\n';
    out_.append(2 * first_.size(), ' ');
  }
  std::string out_;
  std::vector<bool> first_;
};

// Drops the dash and blank of the listing's form: "- V" gives "V".
std::string_view KindLetter(ScanKind kind) { return ScanLetter(kind).substr(2); }

std::string_view PassName(ScanKind kind, uint8_t pass) {
  switch (kind) {
    case ScanKind::kVerify:
      return "verify";
    case ScanKind::kSurface:
      return "read";
    case ScanKind::kComp:
      // Only the comparing scan has two kinds of pass, so the pass number matters here alone.
      return pass == 1 ? "write" : "read";
  }
  return "";
}

// The empty text for kNone is what makes UnitObject write null.
std::string_view OpticalKind(drive::MoKind kind) {
  switch (kind) {
    case drive::MoKind::kNone:
      return "";
    case drive::MoKind::kR:
      return "R";
    case drive::MoKind::kM:
      return "M";
    case drive::MoKind::kS:
      return "S";
    case drive::MoKind::kH:
      return "H";
  }
  return "";
}

void UnitObject(JsonWriter& w, const BatchScanReport& r) {
  w.Object("unit");
  w.Text("address", UnitName(r.address));
  w.Int("channel", drive::ChannelOf(r.address));
  w.Int("target", drive::TargetOf(r.address));
  w.Text("vendor", Trimmed(r.vendor));
  w.Text("product", Trimmed(r.product));
  w.Text("revision", Trimmed(r.revision));
  w.Int("block_size", r.block_size);
  w.Int("blocks", r.blocks);
  const std::string_view kind = OpticalKind(r.mo_kind);
  if (kind.empty()) {
    w.Null("optical_kind");
  } else {
    w.Text("optical_kind", kind);
  }
  w.Close('}');
}

void ScanObject(JsonWriter& w, const BatchScanReport& r) {
  w.Object("scan");
  w.Text("kind", ScanKindName(r.kind));
  w.Text("operation", ScanOperationText(r.kind));
  w.Text("letter", KindLetter(r.kind));
  w.Bool("remap", r.remap);
  w.Object("area");
  // Partition 0 is written as null here, whereas the bad_blocks and partitions arrays keep the
  // number 0 for blocks outside every partition.
  if (r.partition == 0) {
    w.Null("partition");
  } else {
    w.Int("partition", r.partition);
  }
  w.Int("first_block", r.first_block);
  w.Int("last_block", r.last_block);
  // last_block belongs to the area: blocks 0 to 99 are 100 blocks.
  w.Int("blocks", r.last_block - r.first_block + 1);
  w.Close('}');
  w.Close('}');
}

void BadBlocksArray(JsonWriter& w, const BatchScanReport& r) {
  w.Array("bad_blocks");
  // One entry per record, with its run, so a block recorded more than once appears more than once
  // here, though the distinct counts take it once.
  for (const BadBlock& b : r.results.bad_blocks) {
    w.Object("");
    w.Int("block", b.block);
    w.Int("partition", b.partition);
    w.Text("kind", KindLetter(r.kind));
    w.Text("pass", PassName(r.kind, b.pass));
    w.Int("run", b.run);
    // The sense key has a meaning only when the status announces sense data; null keeps a leftover
    // 0 from reading as a real key.
    if (drive::SenseWaiting(b.status)) {
      w.Int("sense_key", b.sense_key);
    } else {
      w.Null("sense_key");
    }
    w.Bool("compare_mismatch", b.compare_mismatch);
    w.Bool("medium", b.medium);
    w.Bool("entered", b.entered);
    w.Bool("reassigned", b.reassigned);
    w.Close('}');
  }
  w.Close(']');
}

// Per partition (0: outside every partition): the distinct blocks found bad there and how many
// of them were reassigned.
void PartitionsArray(JsonWriter& w, const BatchScanReport& r) {
  w.Array("partitions");
  const auto counts = [&](int n) {
    const DistinctBlocks d = DistinctBadBlocks(r, n);
    w.Int("bad_blocks", static_cast<int64_t>(d.bad.size()));
    w.Int("reassigned", static_cast<int64_t>(d.reassigned.size()));
  };
  for (const PartitionSpan& p : r.partitions) {
    w.Object("");
    w.Int("partition", p.number);
    w.Text("name", Trimmed(PartitionShortName(p.description)));
    // The description keeps its padding; only the short name cut from it is trimmed.
    w.Text("description", p.description);
    // A negative first block marks a partition without a known range, and last_block is then not
    // looked at.
    if (p.first_block < 0) {
      w.Null("first_block");
      w.Null("last_block");
    } else {
      w.Int("first_block", p.first_block);
      w.Int("last_block", p.last_block);
    }
    counts(p.number);
    w.Close('}');
  }
  // The entry for blocks outside every partition comes last and is written even when r.partitions
  // is empty.
  w.Object("");
  w.Int("partition", 0);
  w.Text("name", "UnPartitioned");
  w.Null("description");
  w.Null("first_block");
  w.Null("last_block");
  counts(0);
  w.Close('}');
  w.Close(']');
}

void RunsArray(JsonWriter& w, const BatchScanReport& r) {
  w.Array("runs");
  for (const RunFigures& f : r.runs) {
    w.Object("");
    w.Int("run", f.run);
    w.Bool("remap", f.remap_allowed);
    w.Bool("stopped", f.stopped);
    w.Int("total_bad_blocks", f.total_bad_blocks);
    // Null tells a run that was not allowed to remap from one that remapped without errors, which
    // gives 0.
    if (f.remap_allowed) {
      w.Int("remap_errors", f.remap_count);
    } else {
      w.Null("remap_errors");
    }
    // Only this kind both writes and reads, so the split has no meaning for the others.
    if (r.kind == ScanKind::kComp) {
      w.Int("defective_reads", f.defective_reads);
      w.Int("defective_writes", f.defective_writes);
    } else {
      w.Null("defective_reads");
      w.Null("defective_writes");
    }
    w.Array("errors_per_partition");
    // The index is the partition number, so entry 0 comes first here, and partitions without
    // errors are listed too.
    for (size_t n = 0; n < f.partition_counts.size(); ++n) {
      w.Object("");
      w.Int("partition", static_cast<int64_t>(n));
      w.Int("bad_blocks", f.partition_counts[n]);
      w.Close('}');
    }
    w.Close(']');
    w.Close('}');
  }
  w.Close(']');
}

}  // namespace

// These words are also what ScanUnitsInParallel passes to its children after --scan, so a change
// here alters that command line as well as the report.
std::string_view ScanKindName(ScanKind kind) {
  switch (kind) {
    case ScanKind::kVerify:
      return "verify";
    case ScanKind::kSurface:
      return "surface";
    case ScanKind::kComp:
      return "comp";
  }
  return "";
}

double ScanMegabytesPerSecond(const BatchScanReport& report, double seconds) {
  // The report's times come from the system clock, which can be set back during a scan, so the
  // span may be zero or negative. Otherwise 1,000,000 blocks of 512 bytes in 10 seconds give 51.2.
  if (seconds <= 0) return 0;
  return static_cast<double>(report.blocks_moved) * report.block_size / 1e6 / seconds;
}

std::string IsoTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // Milliseconds are taken first and then split: 1500 gives second 1 and the fraction .500.
  const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  // tm_year counts from 1900 and tm_mon from 0. The Z is right because gmtime_r answers in UTC.
  std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

std::string ScanReportJson(const BatchScanReport& r, const ScanTimes& times) {
  const double seconds = std::chrono::duration<double>(times.end - times.start).count();
  const DistinctBlocks distinct = DistinctBadBlocks(r);
  JsonWriter w;
  w.Open('{');
  w.Text("report", "zamprep scan");
  w.Int("version", kReportVersion);
  UnitObject(w, r);
  ScanObject(w, r);
  w.Text("start_time", IsoTime(times.start));
  w.Text("end_time", IsoTime(times.end));
  w.Raw("seconds", Number(seconds, 3));
  // The speed is worked out from the unrounded seconds, so it can differ slightly from one
  // computed with the figure printed above it.
  w.Raw("mb_per_s", Number(ScanMegabytesPerSecond(r, seconds), 2));
  // A scan that had no buffer is reported as not completed, whatever r.completed says.
  w.Bool("completed", r.completed && !r.no_buffer);
  // Counts distinct blocks, so it can be smaller than the number of entries in bad_blocks.
  w.Int("bad_block_count", static_cast<int64_t>(distinct.bad.size()));
  w.Int("reassigned_count", static_cast<int64_t>(distinct.reassigned.size()));
  w.Int("reassign_commands", r.results.reassign_commands);
  w.Int("reassign_failures", r.results.reassign_failures);
  BadBlocksArray(w, r);
  PartitionsArray(w, r);
  RunsArray(w, r);
  w.Close('}');
  return w.Done();
}

}  // namespace prep
