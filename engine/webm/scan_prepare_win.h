#pragma once
// The Matroska/WebM scan of a file and, when it needs one, its repaired head; both run on the
// open's worker thread.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/webm/repair_header.h"
#include "engine/webm/webm_scan.h"

// The scan and, when the file needs repair, the repaired head. The head is built off the window's
// thread too, because on a large file that takes a while and the window must stay responsive.
struct ScanRecord {
    WebmScan scan;
    std::optional<RepairHead> head;
};

// Scans path and builds its repaired head when it needs one; never throws (a failure leaves
// scanOk false or no head). The scan stops early once *cancel no longer equals generation.
void ScanAndPrepare(const std::u16string& path, const std::int64_t* cancel, std::int64_t generation,
                    ScanRecord& record);

// Whether the scan maps path (a file on a fixed local drive) rather than reading it in blocks.
bool MapsForScan(const std::u16string& path);

// A counted record (nullptr without memory), freed with FreeScanRecord.
ScanRecord* NewScanRecord();
void FreeScanRecord(ScanRecord* record);

// Counters for diagnostics and tests.
struct ScanCounters {
    std::atomic<long> started{0};
    std::atomic<long> liveRecords{0};
    std::atomic<long> lastDiscardedClusters{0}; // clusters of the last scan whose open was dropped
};
extern ScanCounters scanCounters;
