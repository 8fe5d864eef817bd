// WebM files without Cues or Duration: the scan on the open worker, the repaired byte stream and
// playback through it.
#include <gtest/gtest.h>

#include <windows.h>

#include "engine/open/open_worker_win.h"
#include "engine/webm/fixed_webm_stream_win.h"
#include "engine/webm/repair_header.h"
#include "engine/webm/scan_prepare_win.h"
#include "engine/webm/win_file_source_win.h"
#include "i18n/i18n_win.h"
#include "tests/wine/playback_fixture_win.h"

namespace {

// Registers the Media Foundation environment once for the whole test program. The pointer is kept
// only so that the registration runs during static initialization, and gtest owns the environment
// object.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new MediaFoundationEnvironment);

// The open runs on a worker, so the examining state and its status are set before anything is
// ready. The wait allows 20 seconds and prints the status text if it fails, so an error message
// reaches the log.
TEST_F(PlaybackTest, CuelessWebmPlaysThroughTheRepairedStream) {
    playlist = {MediaPath(L"live_vp8_opus.webm")};
    OpenItem(0);
    EXPECT_TRUE(engine.examining);
    EXPECT_EQ(engine.statusText, U16(I18nText(L"파일을 살펴보는 중…")));
    ASSERT_TRUE(WaitUntil([] { return sessionEngine && sessionEngine->ready; }, 20000))
        << Utf16ToUtf8Test(engine.statusText);
    EXPECT_FALSE(engine.examining);
    EXPECT_TRUE(webmRecord.needsRepair);
    EXPECT_TRUE(webmRecord.openedRepaired);
    // The file carries no Duration of its own, so this figure can only come from the scan of its
    // clusters.
    EXPECT_NEAR(engine.durationSec, 3.0, 0.2);
    // Waits for either a normal end (paused) or an error (a non-empty status), so the next two
    // checks tell which one stopped playback.
    ASSERT_TRUE(WaitUntil([] { return engine.paused || !engine.statusText.empty(); }, 20000));
    EXPECT_TRUE(engine.paused) << "played to the end";
    EXPECT_TRUE(engine.statusText.empty());
    // More than 20 converted frames shows that video, not only audio, came through the repaired
    // stream.
    EXPECT_GT(sessionEngine->frameSink->ConvertedFrames(), 20);
}

// Every reference the engine takes over is given back: the frame sink belongs to its session
// alone (and keeps no picture once it is closed), and the repaired stream, with the file it
// holds open, goes with the session.
TEST_F(PlaybackTest, SessionObjectsAreFreedWithTheSession) {
    ASSERT_TRUE(CreateSession());
    // AddRef returns the new count. A result of 2 means the session held the only reference before
    // this call, and the Release below gives back the extra one.
    EXPECT_EQ(sessionEngine->frameSink->AddRef(), 2u) << "the session's own reference only";
    sessionEngine->frameSink->Release();
    CloseSession();

    const std::u16string path = MediaPath(L"live_vp8_opus.webm");
    playlist = {path};
    OpenItem(0);
    // A few converted frames prove the repaired stream is in use before the session is closed.
    ASSERT_TRUE(WaitUntil([] { return sessionEngine && sessionEngine->frameSink->ConvertedFrames() > 3; }, 20000));
    ASSERT_TRUE(webmRecord.openedRepaired);
    // Holds a reference of its own so the sink can still be asked for its picture after the
    // session lets go of it.
    const Microsoft::WRL::ComPtr<SEGrab> sink = sessionEngine->frameSink;
    CloseSession();
    EXPECT_EQ(sink->NewestFrame(), nullptr) << "a closed session's sink keeps no picture";
    // Lets teardown work that was posted to the window finish before the file is checked.
    PumpMessagesFor(300);
    // A share mode of 0 asks for exclusive access. The open fails with a sharing violation while
    // any other handle to the file stays open, so success shows the stream released the file.
    HANDLE alone = CreateFileW(Wide(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE) << "no handle of the repaired file is left open";
    if (alone != INVALID_HANDLE_VALUE)
        CloseHandle(alone);
}

// The long file keeps a full scan going past 8 clusters, which gives a stale open time to notice
// its state partway through.
OpenJob LongWebmJob(std::int64_t generation) {
    return OpenJob{MediaPath(L"live_long.webm"), generation, ui.main, true, "en"};
}

TEST_F(PlaybackTest, SupersededOpenStopsItsScanEarlyAndPostsNothing) {
    const long posted = openCounters.posted, discarded = openCounters.discarded;
    // The job below carries generation 41, one behind this value. The worker therefore sees itself
    // as superseded from the start and must discard its result instead of posting it.
    engine.scanGeneration = 42; // a newer open than this one
    StartOpenThread(LongWebmJob(41));
    ASSERT_TRUE(WaitUntil([&] { return openCounters.discarded > discarded; }, 20000));
    PumpMessagesFor(200);
    EXPECT_EQ(openCounters.posted, posted);
    // Fewer than 8 clusters shows the scan stopped early. The closing-window test below reaches
    // more than 8 with the same file.
    EXPECT_LT(scanCounters.lastDiscardedClusters, 8) << "stopped within 256 elements";
    // Zero live scan records and zero live opens mean the discarded result freed everything it had
    // built.
    EXPECT_EQ(scanCounters.liveRecords, 0);
    EXPECT_EQ(openCounters.live, 0);
}

TEST_F(PlaybackTest, ClosingWindowDuringAnOpenFreesItsResult) {
    const long posted = openCounters.posted, discarded = openCounters.discarded;
    // The generations match here (7 and 7), so the scan is current and runs to its end. Only the
    // closing flag makes the worker discard the result.
    engine.scanGeneration = 7;
    shell.windowClosing = true;
    StartOpenThread(LongWebmJob(7));
    ASSERT_TRUE(WaitUntil([&] { return openCounters.discarded > discarded; }, 20000));
    // Cleared as soon as the discard is seen, so the checks below and later tests see an open
    // window.
    shell.windowClosing = false;
    EXPECT_EQ(openCounters.posted, posted);
    EXPECT_GT(scanCounters.lastDiscardedClusters, 8) << "the scan ran to its end";
    EXPECT_EQ(scanCounters.liveRecords, 0);
    EXPECT_EQ(openCounters.live, 0) << "the resolved source was shut down and freed";
}

// Holds an open back instead of starting its worker, so that the test decides when its result
// arrives; the previous media's notices come in meanwhile.
OpenJob heldOpen;

// Stands in as openStarter: it records the job and starts no thread.
void HoldOpen(const OpenJob& job) { heldOpen = job; }

// Swaps the open starter so that OpenItem only records its job. Each test then chooses to release
// that job, deliver its result directly, or never run it.
class ExaminingTest : public PlaybackTest {
  protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        // Emptied so that no job left over from an earlier test can be released here.
        heldOpen = {};
        openStarter = HoldOpen;
    }
    void TearDown() override {
        // Restored before the base teardown, so later tests start real open threads again.
        openStarter = StartOpenThread;
        PlaybackTest::TearDown();
    }
    void ExpectStillExamining(int index) {
        EXPECT_TRUE(engine.examining);
        EXPECT_EQ(engine.statusText, U16(I18nText(L"파일을 살펴보는 중…")));
        EXPECT_EQ(currentIndex, index) << "the list did not move on";
        // A duration of -1 stands for "no duration known".
        EXPECT_EQ(engine.durationSec, -1) << "nothing of the previous media's duration";
    }
    // Lets the held open run for real; its result opens the examined file.
    void ReleaseOpen() { StartOpenThread(heldOpen); }
    // Runs the held open here and hands its result to the window as the given generation.
    void Deliver(std::int64_t generation, OpenJob job) {
        // RunOpen does the whole open synchronously on the test thread.
        std::unique_ptr<OpenedMedia> media = RunOpen(job);
        ASSERT_NE(media, nullptr);
        // SendMessageW, unlike posting, returns only after the window has handled the result. The
        // window takes the pointer that release() gives up.
        SendMessageW(main_, WM_APP_OPEN_RESULT, static_cast<WPARAM>(generation),
                     reinterpret_cast<LPARAM>(media.release()));
    }
};

// The previous media stops as soon as another file is being examined: nothing of it plays, ends
// or steps the list on meanwhile, however long the examination takes.
TEST_F(ExaminingTest, PreviousMediaStopsAndNeitherEndsNorStepsDuringTheExamination) {
    // Item 0 is a tone of about two seconds, and item 1 is the WebM file that needs examining.
    playlist = {MediaPath(L"tone48k.wav"), MediaPath(L"live_vp8_opus.webm"), MediaPath(L"music.m4a")};
    OpenItem(0);
    // The first OpenItem was only held; releasing it lets the tone actually play.
    ReleaseOpen();
    ASSERT_TRUE(WaitUntil([] { return SessionClockSeconds() > 0.3; }, 20000)) << "the tone plays";
    OpenItem(1);
    EXPECT_EQ(sessionEngine, nullptr) << "the tone stopped";
    // This pause outlasts the tone. If the stopped tone's end still fired, the list would step on
    // or declare its end.
    PumpMessagesFor(2500); // longer than the two-second tone
    ExpectStillExamining(1);
    EXPECT_FALSE(engine.paused) << "the end of the list was not declared either";
    // heldOpen now holds item 1's job, because OpenItem(1) replaced the tone's.
    ReleaseOpen();
    ASSERT_TRUE(WaitUntil([] { return !engine.examining && SessionClockSeconds() > 0.2; }, 20000));
    EXPECT_EQ(currentIndex, 1);
    EXPECT_TRUE(webmRecord.openedRepaired);
    EXPECT_NEAR(engine.durationSec, 3.0, 0.2) << "the examined file's own duration";
}

TEST_F(ExaminingTest, NullStaleAndUnlistedResultsAreFreedWithoutEffect) {
    playlist = {MediaPath(L"live_vp8_opus.webm")};
    OpenItem(0);
    const long liveBefore = openCounters.live;
    const long scansBefore = scanCounters.liveRecords;
    // An LPARAM of 0 is a null result with the current generation. The window must ignore it and
    // stay examining.
    SendMessageW(main_, WM_APP_OPEN_RESULT, static_cast<WPARAM>(engine.openGeneration), 0);
    ExpectStillExamining(0);
    OpenJob job = heldOpen;
    // Matching scanGeneration to the job lets the worker finish as current and return a result.
    // The window's openGeneration is one newer, so it treats that result as stale.
    job.generation = engine.scanGeneration = engine.openGeneration - 1; // the worker's own view
    Deliver(engine.openGeneration - 1, job);
    // Restored so the window's own generations line up again for the last delivery.
    engine.scanGeneration = engine.openGeneration;
    ExpectStillExamining(0);
    EXPECT_EQ(sessionEngine, nullptr) << "a stale result opens nothing";
    // After this, the delivered item no longer exists in the list, so its result has nothing to
    // open.
    ClearPlaylist();
    Deliver(engine.openGeneration, heldOpen);
    EXPECT_TRUE(engine.examining) << "the item is no longer listed: nothing opens";
    EXPECT_EQ(sessionEngine, nullptr);
    // Counts back at their earlier values show that each of the three results was freed.
    EXPECT_EQ(openCounters.live, liveBefore) << "every result was freed";
    EXPECT_EQ(scanCounters.liveRecords, scansBefore) << "with its scan";
}

// A scanned file whose repaired head could not be built opens by its path.
TEST_F(ExaminingTest, WithoutARepairedHeadTheFileOpensByItsPath) {
    playlist = {MediaPath(L"live_vp8_opus.webm")};
    OpenItem(0);
    // FreeScanRecord is the deleter, so the record is released the same way NewScanRecord's
    // records are.
    auto record = std::shared_ptr<ScanRecord>(NewScanRecord(), FreeScanRecord);
    ScanAndPrepare(heldOpen.path, nullptr, 0, *record);
    ASSERT_TRUE(NeedsRepair(record->scan));
    record->head.reset(); // as when the head could not be built
    OpenJob job = heldOpen;
    // The job carries this headless record as its scan instead of starting from the file alone.
    job.reuseScan = record;
    Deliver(heldOpen.generation, job);
    EXPECT_FALSE(engine.examining);
    EXPECT_TRUE(webmRecord.needsRepair);
    EXPECT_FALSE(webmRecord.openedRepaired);
    ASSERT_TRUE(WaitUntil([] { return SessionClockSeconds() > 0.3; }, 20000))
        << Utf16ToUtf8Test(engine.statusText);
    EXPECT_NEAR(engine.durationSec, 3.0, 0.3) << "the scan's estimate stands in for the missing Duration";
}

TEST_F(PlaybackTest, MfplayEndDuringAScanDoesNotStepPastTheExaminedItem) {
    int ends = 0;
    // Counts each time the engine's end-of-media hook is reached.
    engineEvents.endOfMedia = [&] {
        ++ends;
        return false;
    };
    auto* callback = new PlayerCB();
    MFP_EVENT_HEADER ended{};
    ended.eEventType = MFP_EVENT_TYPE_PLAYBACK_ENDED;
    ended.hrEvent = S_OK;
    // With examining set, a playback-ended event must not reach the end hook. The second call
    // shows the same event does reach it once examining is clear.
    engine.examining = true;
    callback->OnMediaPlayerEvent(&ended);
    EXPECT_EQ(ends, 0);
    engine.examining = false;
    callback->OnMediaPlayerEvent(&ended);
    EXPECT_EQ(ends, 1) << "without a scan the end moves the list on";
    callback->Release();
}

// Files on fixed drives are mapped and parsed in place; on network shares the scan reads them
// in blocks, where a read error only fails the scan. Both ways give the same record.
TEST(ScanSources, FixedDrivesAreMappedAndBothWaysAgree) {
    const std::u16string local = MediaPath(L"live_vp8_opus.webm");
    // A file on a local fixed drive is mapped. The UNC path below names a network share, which is
    // read in blocks instead.
    EXPECT_TRUE(MapsForScan(local));
    EXPECT_FALSE(MapsForScan(u"\\\\server\\share\\live_vp8_opus.webm"));
    ScanRecord mapped;
    ScanAndPrepare(local, nullptr, 0, mapped);
    HANDLE file = OpenForScan(Wide(local));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The same file is read again, this time through WinFileSource block reads, for comparison
    // with the mapped scan.
    WinFileSource source(file);
    WebmScan inBlocks;
    ScanWebm(source, inBlocks, nullptr, 0);
    CloseHandle(file);
    EXPECT_TRUE(mapped.scan.scanOk);
    EXPECT_FALSE(mapped.scan.clusters.empty());
    // The two scans must agree on the whole record, not only on success and a cluster count.
    EXPECT_EQ(mapped.scan, inBlocks);
}

// The stream, called the way Media Foundation calls it.
class RepairStreamTest : public ::testing::Test {
  protected:
    // Builds the bytes the stream must present: the repaired head followed by the file's bytes
    // from tailStart to tailEnd. For example, a 200-byte head with a tail from 1000 to 5000 gives
    // 4200 bytes, with the tail copied in at offset 200.
    void SetUp() override {
        path_ = MediaPath(L"live_as.mkv");
        ScanAndPrepare(path_, nullptr, 0, record_);
        ASSERT_TRUE(record_.head.has_value());
        const RepairHead& head = *record_.head;
        expected_ = head.bytes;
        const size_t headSize = expected_.size();
        HANDLE file = OpenForScan(Wide(path_));
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        WinFileSource source(file);
        expected_.resize(headSize + static_cast<size_t>(head.tailEnd - head.tailStart));
        ASSERT_TRUE(source.ReadAt(head.tailStart, expected_.data() + headSize, expected_.size() - headSize));
        headSize_ = headSize;
        CloseHandle(file);
        // Creating the stream moves the head out of the record, as the next line checks.
        ASSERT_EQ(CreateFixedWebmStream(path_, record_, &stream_), S_OK);
        EXPECT_FALSE(record_.head.has_value()) << "the stream took the head";
    }
    void TearDown() override {
        if (stream_)
            stream_->Release();
    }
    // Seeks and then reads synchronously. The result is trimmed to the bytes actually read, and
    // the HRESULT is handed back only when asked for.
    std::vector<BYTE> ReadAt(QWORD position, ULONG count, HRESULT* hr = nullptr) {
        stream_->SetCurrentPosition(position);
        std::vector<BYTE> out(count);
        ULONG got = 0;
        const HRESULT result = stream_->Read(out.data(), count, &got);
        if (hr)
            *hr = result;
        out.resize(got);
        return out;
    }
    std::u16string path_;
    ScanRecord record_;
    std::vector<std::uint8_t> expected_;
    size_t headSize_ = 0;
    IMFByteStream* stream_ = nullptr;
};

TEST_F(RepairStreamTest, FacesCapabilitiesAndNames) {
    DWORD capabilities = 0;
    ASSERT_EQ(stream_->GetCapabilities(&capabilities), S_OK);
    EXPECT_EQ(capabilities, 0x805u);
    QWORD length = 0;
    stream_->GetLength(&length);
    // The reported length is the head size plus the tail size.
    EXPECT_EQ(length, expected_.size());
    IMFAttributes* attributes = nullptr;
    ASSERT_EQ(stream_->QueryInterface(IID_IMFAttributes, reinterpret_cast<void**>(&attributes)), S_OK);
    wchar_t text[MAX_PATH * 2] = L"";
    ASSERT_EQ(attributes->GetString(MF_BYTESTREAM_ORIGIN_NAME, text, ARRAYSIZE(text), nullptr), S_OK);
    EXPECT_EQ(U16(text), RepairOriginName(path_));
    // The name ends in .webm although the source file is .mkv. The 12 characters compared are the
    // length of "live_as.webm".
    EXPECT_EQ(U16(text).substr(U16(text).size() - 12), u"live_as.webm");
    ASSERT_EQ(attributes->GetString(MF_BYTESTREAM_CONTENT_TYPE, text, ARRAYSIZE(text), nullptr), S_OK);
    EXPECT_STREQ(text, L"video/webm");
    IUnknown* back = nullptr;
    ASSERT_EQ(attributes->QueryInterface(IID_IMFByteStream, reinterpret_cast<void**>(&back)), S_OK);
    // The attributes interface leads back to the same stream object, so both interfaces share one
    // identity.
    EXPECT_EQ(back, static_cast<IUnknown*>(stream_));
    back->Release();
    attributes->Release();
    // The output starts non-null, so the test shows that a failed QueryInterface writes null.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(stream_->QueryInterface(IID_IMFMediaSource, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(stream_->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(RepairStreamTest, ReadsPresentHeadThenTail) {
    // Starting 5 bytes before the end of the head, a 20-byte read takes 5 bytes from the head and
    // 15 from the tail.
    const auto across = ReadAt(headSize_ - 5, 20);
    EXPECT_EQ(across,
              std::vector<BYTE>(expected_.begin() + headSize_ - 5, expected_.begin() + headSize_ + 15));
    EXPECT_EQ(ReadAt(0, 64), std::vector<BYTE>(expected_.begin(), expected_.begin() + 64));
    // Only 3 bytes remain, so asking for 100 gives a short read of 3.
    const auto end = ReadAt(expected_.size() - 3, 100);
    EXPECT_EQ(end.size(), 3u);
    EXPECT_TRUE(ReadAt(expected_.size() + 1000, 10).empty()) << "a position past the end is accepted";
    BOOL atEnd = FALSE;
    stream_->IsEndOfStream(&atEnd);
    EXPECT_TRUE(atEnd);
}

TEST_F(RepairStreamTest, SeekClampsAtZero) {
    QWORD position = 99;
    stream_->SetCurrentPosition(4);
    // Seeking 10 bytes back from position 4 would give -6, which is clamped to 0.
    ASSERT_EQ(stream_->Seek(msoCurrent, -10, 0, &position), S_OK);
    EXPECT_EQ(position, 0u);
    stream_->Seek(msoBegin, 100, 0, &position);
    EXPECT_EQ(position, 100u);
}

TEST_F(RepairStreamTest, AfterCloseOnlyTheHeadReads) {
    ASSERT_EQ(stream_->Close(), S_OK);
    HRESULT hr = S_OK;
    // The head is served from memory, so it still reads after Close.
    EXPECT_EQ(ReadAt(0, 16, &hr).size(), 16u);
    EXPECT_EQ(hr, S_OK);
    // Starting 4 bytes before the end of the head, 16 bytes reach into the tail, which needs the
    // closed file, so the read fails.
    ReadAt(headSize_ - 4, 16, &hr);
    EXPECT_EQ(hr, E_HANDLE);
    QWORD position = 0;
    stream_->GetCurrentPosition(&position);
    EXPECT_EQ(position, headSize_ - 4) << "a failed read does not move";
}

// Completion callback for BeginRead. Invoke collects the result with EndRead and then signals a
// manual-reset event for the waiting test.
class ReadDone final : public IMFAsyncCallback {
  public:
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    IMFByteStream* stream = nullptr;
    ULONG bytes = 0;
    HRESULT status = E_PENDING;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IMFAsyncCallback) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The fixed counts are enough because the object lives on the test's stack, and the test waits
    // for the event before it goes out of scope.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Returning E_NOTIMPL lets Media Foundation use its default queue and flags for the callback.
    STDMETHODIMP GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(IMFAsyncResult* result) override {
        status = stream->EndRead(result, &bytes);
        SetEvent(event);
        return S_OK;
    }
};

TEST_F(RepairStreamTest, AsynchronousReadOnTheWorkQueue) {
    ReadDone done;
    done.stream = stream_;
    std::vector<BYTE> buffer(4096);
    // Starting 100 bytes before the end of the head, the 4096-byte read takes 100 bytes from the
    // head and 3996 from the tail.
    stream_->SetCurrentPosition(headSize_ - 100);
    ASSERT_EQ(stream_->BeginRead(buffer.data(), static_cast<ULONG>(buffer.size()), &done, nullptr), S_OK);
    ASSERT_EQ(WaitForSingleObject(done.event, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(done.status, S_OK);
    ASSERT_EQ(done.bytes, buffer.size());
    // The buffer must equal the expected bytes from the same offset, which shows the asynchronous
    // read joins the head and tail correctly.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), expected_.begin() + headSize_ - 100));
    CloseHandle(done.event);
}

} // namespace
