// The JSON report of a command-line scan: the unit, the scan and its area, when it ran and how
// fast, every bad block with its partition, kind and fate, the counts per partition and each
// run's statistics. docs/scan.md describes it; docs/scan-report.schema.json is its schema.
#pragma once
#include <chrono>
#include <string>

#include "prep/batch_scan.h"

namespace prep {

struct ScanTimes {
  std::chrono::system_clock::time_point start;
  std::chrono::system_clock::time_point end;
};

// Bytes gone over per second, in MB (10^6 bytes); 0 when no time passed.
double ScanMegabytesPerSecond(const BatchScanReport& report, double seconds);

// The document, UTF-8 (the unit's texts read as code page 437), ending in a line feed.
std::string ScanReportJson(const BatchScanReport& report, const ScanTimes& times);

// "2024-05-01T10:00:00.250Z".
std::string IsoTime(std::chrono::system_clock::time_point t);

// "verify", "surface", "comp".
std::string_view ScanKindName(ScanKind kind);

}  // namespace prep
