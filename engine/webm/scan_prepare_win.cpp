#include "engine/webm/scan_prepare_win.h"

#include <new>

#include "base/wide_win.h"
#include "engine/webm/mapped_source.h"
#include "engine/webm/win_file_source_win.h"

ScanCounters scanCounters;

namespace {

bool Superseded(const std::int64_t* cancel, std::int64_t generation) {
    return cancel != nullptr &&
           std::atomic_ref<std::int64_t>(*const_cast<std::int64_t*>(cancel)).load(std::memory_order_relaxed) !=
               generation;
}

// Never throws: out of memory on a hostile file leaves no repair, and the file opens plainly.
void ScanAndBuild(ByteSource& source, const std::int64_t* cancel, std::int64_t generation,
                  ScanRecord& record) {
    try {
        ScanWebm(source, record.scan, cancel, generation);
        // A superseded open hands nothing over, so its head would be built for nobody.
        if (NeedsRepair(record.scan) && !Superseded(cancel, generation))
            record.head = BuildRepairHeader(source, record.scan);
    } catch (...) {
        record.scan.scanOk = false;
        record.head.reset();
    }
}

bool ScanMapped(const std::u16string& path, const std::int64_t* cancel, std::int64_t generation,
                ScanRecord& record) {
    try {
        MappedFileSource mapped{std::filesystem::path(Wide(path))};
        if (!mapped.IsMapped())
            return false;
        ScanAndBuild(mapped, cancel, generation, record);
        return true;
    } catch (const std::exception&) {
        return false; // no memory for the path: the file is read in blocks instead
    }
}

void ScanInBlocks(const std::u16string& path, const std::int64_t* cancel, std::int64_t generation,
                  ScanRecord& record) {
    HANDLE file = OpenForScan(Wide(path));
    if (file == INVALID_HANDLE_VALUE)
        return; // scanOk stays false: the window opens the file plainly
    WinFileSource source(file);
    ScanAndBuild(source, cancel, generation, record);
    CloseHandle(file);
}

} // namespace

// A mapped file is parsed in place, but a read error in it would end the process; files on
// network shares and removable drives are read in blocks, where an error only fails the scan.
bool MapsForScan(const std::u16string& path) {
    wchar_t root[MAX_PATH + 1] = {};
    return GetVolumePathNameW(Wide(path), root, ARRAYSIZE(root)) && GetDriveTypeW(root) == DRIVE_FIXED;
}

void ScanAndPrepare(const std::u16string& path, const std::int64_t* cancel, std::int64_t generation,
                    ScanRecord& record) {
    if (!MapsForScan(path) || !ScanMapped(path, cancel, generation, record))
        ScanInBlocks(path, cancel, generation, record);
}

ScanRecord* NewScanRecord() {
    ScanRecord* record = new (std::nothrow) ScanRecord();
    if (record != nullptr) {
        ++scanCounters.liveRecords;
        ++scanCounters.started;
    }
    return record;
}

void FreeScanRecord(ScanRecord* record) {
    if (record == nullptr)
        return;
    delete record;
    --scanCounters.liveRecords;
}
