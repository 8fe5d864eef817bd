// Installer verification and the scratch folders: CNG hashing, Authenticode and the publisher pin
// on stub installers signed by run_update_tests.sh, the lock against writers, reuse and clean-up.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include "tests/wine/update/upd_fixture_win.h"
#include "update/installer_check_win.h"
#include "update/scratch_win.h"
#include "update/sha256_win.h"

namespace {

// One day in seconds, the age after which scratch folders count as stale.
constexpr std::int64_t kDaySeconds = 86400;

// Copies each wchar_t into a char16_t; both are 16-bit on Windows.
std::u16string U16Of(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

// Only Wine's ntdll exports wine_get_version, so a found symbol means the test runs under Wine.
bool RunningOnWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(UpdVerify, Sha256OfFileMatchesAnIndependentHashAndCountsEveryByte) {
    UpdTemp temp;
    // An empty file, a short one, and 3*65536+17 bytes, which crosses several 64 KiB boundaries
    // and ends with a partial one. The length must count every byte.
    const std::string cases[] = {std::string(), std::string("abc"), std::string(65536 * 3 + 17, '\x5a')};
    for (const std::string& bytes : cases) {
        const std::wstring path = temp.Path() + L"\\f.bin";
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        std::string hex;
        std::int64_t length = -1;
        EXPECT_TRUE(Sha256OfFile(U16Of(path), hex, length));
        EXPECT_EQ(hex, Sha256Hex(bytes));
        EXPECT_EQ(length, static_cast<std::int64_t>(bytes.size()));
    }
    std::string hex;
    std::int64_t length = 0;
    // A missing file gives false.
    EXPECT_FALSE(Sha256OfFile(U16Of(temp.Path() + L"\\missing.bin"), hex, length));
}

// Wine's WinVerifyTrust does not check the chain's root, so the test CA's signatures count as valid
// there; on Windows the test CA would have to be a trusted root for the first row.
TEST(UpdVerify, SignatureCheckAcceptsOnlyThePinnedPublisher) {
    const struct {
        const wchar_t* stub;
        InstallerCheckResult result;
    } cases[] = {
        {L"publisher", InstallerCheckResult::Accepted}, // a renewed certificate: new thumbprint, same names
        {L"unsigned", InstallerCheckResult::TrustFailed}, {L"tampered", InstallerCheckResult::TrustFailed},
        {L"other", InstallerCheckResult::NotPinned},      {L"twice", InstallerCheckResult::NotPinned},
    };
    // A renewed certificate with a new thumbprint but the same names is accepted. Unsigned or
    // altered files fail trust. Another publisher, or a file signed twice, fails the pin.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stub " << std::string(c.stub, c.stub + wcslen(c.stub)));
        const std::wstring path = StubPath(c.stub);
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(VerifyInstallerSignature(U16Of(path), file), c.result);
        CloseHandle(file);
    }
}

TEST(UpdVerify, UntrustedRootIsRefusedOnWindowsOnly) {
    if (RunningOnWine())
        GTEST_SKIP() << "Windows only: Wine's WinVerifyTrust accepts untrusted roots and partial chains";
    const std::wstring path = StubPath(L"publisher");
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // On Windows the test CA is not a trusted root, so even the publisher stub fails trust.
    EXPECT_EQ(VerifyInstallerSignature(U16Of(path), file), InstallerCheckResult::TrustFailed);
    CloseHandle(file);
}

// Two calls to CertStrToNameW: the first learns the size, the second encodes. The semicolon flag
// lets "; " separate the name's parts.
std::vector<BYTE> EncodedName(const wchar_t* x500) {
    DWORD size = 0;
    CertStrToNameW(X509_ASN_ENCODING, x500, CERT_X500_NAME_STR | CERT_NAME_STR_SEMICOLON_FLAG, nullptr,
                   nullptr, &size, nullptr);
    std::vector<BYTE> bytes(size);
    EXPECT_TRUE(CertStrToNameW(X509_ASN_ENCODING, x500, CERT_X500_NAME_STR | CERT_NAME_STR_SEMICOLON_FLAG,
                               nullptr, bytes.data(), &size, nullptr));
    bytes.resize(size);
    return bytes;
}

// Holds only when the name has exactly one attribute of the given OID and its value equals the
// expected text exactly. A duplicate CN, a second different CN, a missing final period or an
// absent attribute fails.
TEST(UpdVerify, NameTestWantsExactlyOneMatchingAttribute) {
    const struct {
        const wchar_t* name;
        const char* oid;
        const char* expected;
        bool holds;
    } cases[] = {
        {L"CN=Elmsworth Labs Inc.; O=Elmsworth Labs Inc.", "2.5.4.3", "Elmsworth Labs Inc.", true},
        {L"CN=Elmsworth Labs Inc.; O=Elmsworth Labs Inc.", "2.5.4.10", "Elmsworth Labs Inc.", true},
        {L"CN=Elmsworth Labs Inc.; CN=Elmsworth Labs Inc.", "2.5.4.3", "Elmsworth Labs Inc.", false},
        {L"CN=Elmsworth Labs Inc.; CN=Other", "2.5.4.3", "Elmsworth Labs Inc.", false},
        {L"CN=Elmsworth Labs Inc", "2.5.4.3", "Elmsworth Labs Inc.", false},
        {L"O=Elmsworth Labs Inc.", "2.5.4.3", "Elmsworth Labs Inc.", false},
        {L"CN=Jaskel Größe", "2.5.4.3",
         "Jaskel Gr\xc3\xb6\xc3\x9f"
         "e",
         true},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> bytes = EncodedName(c.name);
        CERT_NAME_BLOB blob = {static_cast<DWORD>(bytes.size()), bytes.data()};
        EXPECT_EQ(NameHasSingleValue(blob, c.oid, c.expected), c.holds)
            << std::string(c.name, c.name + wcslen(c.name)) << " " << c.oid;
    }
}

// An entry that matches the given bytes for hash and size, so only the signature and the lock
// decide.
UpdManifestEntry EntryFor(const std::string& bytes) {
    UpdManifestEntry entry;
    entry.latest = "0.6.9";
    entry.minSupported = "0.6.0";
    entry.key = kInstallerKey;
    entry.sha256 = Sha256Hex(bytes);
    entry.size = static_cast<std::int64_t>(bytes.size());
    return entry;
}

TEST(UpdVerify, LockedInstallerCannotBeWrittenUntilReleased) {
    UpdTemp temp;
    const std::string bytes = StubBytes(L"publisher");
    const std::wstring path = temp.Path() + L"\\Setup.exe";
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    BoxAnswerer boxes;
    // The handle tests true on success. While it is open, the file cannot be written or renamed.
    UpdHandle lock = LockAndVerifyInstaller(U16Of(path), EntryFor(bytes), u"Jaskel Player");
    ASSERT_TRUE(lock);
    boxes.Poll();
    // A successful verification shows no box and logs nothing.
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_TRUE(temp.LogWords().empty());
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    // Even a writer sharing read and write is refused, so the lock denies write sharing.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileExW(path.c_str(), (path + L".old").c_str(), MOVEFILE_REPLACE_EXISTING));
    lock.Close();
    writer = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
}

// Each refusal runs on a thread of its own: the fallback dialog blocks it until answered.
struct Refusal {
    const char* name;
    const wchar_t* stub;
    // Added to the entry's size, so that the size check fails.
    std::int64_t sizeDelta;
    // Keeps a writer open, sharing read only, while the lock is taken.
    bool holdForWriting;
    std::vector<std::string> log;
    // The box text before the shared website tail.
    const wchar_t* reason;
    // Only a file the updater could not lock stays on disk. Refused files are deleted.
    bool fileRemains;
};

TEST(UpdVerify, RefusedInstallerIsLoggedDeletedAndExplained) {
    const std::wstring kDownloadFailed =
        L"Could not download the new version (the connection dropped or the file is "
        L"incomplete).";
    const Refusal cases[] = {
        {"wrong size", L"publisher", 1, false, {"relock-sha"}, kDownloadFailed.c_str(), false},
        {"unsigned",
         L"unsigned",
         0,
         false,
         {"bad-signature\t3001"},
         L"The downloaded file is not signed by Jaskel, so it was not installed.",
         false},
        {"other publisher",
         L"other",
         0,
         false,
         {"bad-signature\t3003"},
         L"The downloaded file is not signed by Jaskel, so it was not installed.",
         false},
        {"held for writing",
         L"publisher",
         0,
         true,
         {"lock-failed\t32"},
         L"Could not start the installer.",
         true},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        UpdTemp temp;
        const std::string bytes = StubBytes(c.stub);
        const std::wstring path = temp.Path() + L"\\Setup.exe";
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        // A writer that shares only reading, so the lock's own open fails with a sharing
        // violation.
        HANDLE writer = c.holdForWriting ? CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                       OPEN_EXISTING, 0, nullptr)
                                         : INVALID_HANDLE_VALUE;
        UpdManifestEntry entry = EntryFor(bytes);
        entry.size += c.sizeDelta;
        struct Call {
            std::u16string path;
            UpdManifestEntry entry;
            // Starts true, so false can only come from the thread's call.
            bool locked = true;
        } call{U16Of(path), entry};
        // LockAndVerifyInstaller blocks on its box, so it runs on its own thread while this one
        // pumps and answers.
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                auto* call = static_cast<Call*>(p);
                call->locked =
                    static_cast<bool>(LockAndVerifyInstaller(call->path, call->entry, u"Jaskel Player"));
                return 0;
            },
            &call, 0, nullptr);
        BoxAnswerer boxes;
        EXPECT_TRUE(
            PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 20000, &boxes));
        CloseHandle(thread);
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
        EXPECT_FALSE(call.locked);
        EXPECT_EQ(temp.LogWords(), c.log);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].caption, L"Jaskel Player");
        EXPECT_EQ(boxes.Shown()[0].text, std::wstring(c.reason) +
                                             L"\n\nPlease download and install the new version "
                                             L"from our website. Open the website now?");
        EXPECT_EQ(Exists(path), c.fileRemains);
    }
}

void SetFolderAge(const std::wstring& folder, std::int64_t ageSeconds) {
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a directory handle. Only the last-write time is
    // set, to now minus ageSeconds at 10^7 ticks per second.
    HANDLE handle = CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<ULONGLONG>(ageSeconds) * 10000000ULL;
    FILETIME then = {t.LowPart, t.HighPart};
    EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &then));
    CloseHandle(handle);
}

std::wstring MakeFolderWithFile(const std::wstring& folder, std::int64_t ageSeconds) {
    CreateDirectoryW(folder.c_str(), nullptr);
    // Written before the age is set, because adding the file changes the folder's write time.
    WriteFileBytes(folder + L"\\Setup.exe", "old installer");
    SetFolderAge(folder, ageSeconds);
    return folder;
}

TEST(UpdVerify, MakeScratchDirCreatesARandomlyNamedFolder) {
    UpdTemp temp;
    const std::u16string first = MakeScratchDir();
    const std::u16string second = MakeScratchDir();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // The name follows the temporary path and its separator: "jkpc-upd-" (9 characters) and 12
    // lowercase hex digits, 21 in all.
    const std::wstring name(first.begin() + static_cast<std::ptrdiff_t>(temp.Path().size()) + 1, first.end());
    EXPECT_EQ(name.rfind(L"jkpc-upd-", 0), 0u) << std::string(name.begin(), name.end());
    EXPECT_EQ(name.size(), 21u);
    EXPECT_EQ(name.find_first_not_of(L"0123456789abcdef", 9), std::wstring::npos);
    EXPECT_EQ(temp.ScratchFolders().size(), 2u);
}

TEST(UpdVerify, StaleScratchFoldersGoButTheChosenAndRecentOnesStay) {
    UpdTemp temp;
    const std::wstring old = MakeFolderWithFile(temp.Path() + L"\\jkpc-upd-000000000001", 3 * kDaySeconds);
    const std::wstring recent = MakeFolderWithFile(temp.Path() + L"\\jkpc-upd-000000000002", 23 * 3600);
    const std::wstring chosen = MakeFolderWithFile(temp.Path() + L"\\jkpc-upd-000000000003", 3 * kDaySeconds);
    // Stale by age but without a hex name, so it is left alone.
    const std::wstring lookalike = MakeFolderWithFile(temp.Path() + L"\\jkpc-upd-notes", 3 * kDaySeconds);
    const std::wstring nested = MakeFolderWithFile(temp.Path() + L"\\jkpc-upd-000000000004", 3 * kDaySeconds);
    CreateDirectoryW((nested + L"\\inner").c_str(), nullptr);
    // Aged again because creating "inner" updated the folder's write time.
    SetFolderAge(nested, 3 * kDaySeconds);
    std::wstring chosenUpper = chosen;
    // The chosen folder is passed upper-cased. It must still be recognised and kept, so the
    // comparison ignores case.
    CharUpperW(chosenUpper.data());
    RemoveStaleScratchDirs(U16Of(chosenUpper));
    EXPECT_FALSE(Exists(old));
    EXPECT_TRUE(Exists(recent + L"\\Setup.exe"));
    EXPECT_TRUE(Exists(chosen + L"\\Setup.exe"));
    EXPECT_TRUE(Exists(lookalike + L"\\Setup.exe"));
    EXPECT_FALSE(Exists(nested + L"\\Setup.exe")); // its files go, the subfolder keeps the folder
    // Files in a stale folder go. The subfolder stays, so the folder stays too.
    EXPECT_TRUE(Exists(nested + L"\\inner"));
}

// run_update_tests.sh leaves a folder with a stale "jkpc-upd-…" symbolic link to another folder
// and a stale real scratch folder; Wine shows the link as a reparse point, as Windows does.
TEST(UpdVerify, CleanUpNeverFollowsALink) {
    const std::wstring links = RequiredEnvironment(L"JK_UPD_LINKS");
    const std::wstring link = links + L"\\jkpc-upd-0000000000aa";
    ASSERT_TRUE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    ASSERT_TRUE(Exists(link + L"\\Setup.exe")) << "the link leads to the other folder";
    ASSERT_TRUE(Exists(links + L"\\jkpc-upd-0000000000bb\\Setup.exe"));
    wchar_t oldTmp[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", oldTmp, MAX_PATH);
    // Points the scratch root at the prepared folder. An empty chosen path keeps nothing back.
    SetEnvironmentVariableW(L"TMP", links.c_str());
    RemoveStaleScratchDirs(u"");
    SetEnvironmentVariableW(L"TMP", oldTmp);
    EXPECT_FALSE(Exists(links + L"\\jkpc-upd-0000000000bb")) << "the real stale folder goes";
    EXPECT_TRUE(Exists(links + L"\\precious\\Setup.exe"));
    // The link itself stays, and the folder it leads to keeps its file.
    EXPECT_TRUE(Exists(link));
}

TEST(UpdVerify, CachedInstallerIsReusedOnlyWithTheSameBytes) {
    UpdTemp temp;
    const std::string bytes = StubBytes(L"publisher");
    const UpdManifestEntry entry = EntryFor(bytes);
    // With no scratch folders at all, nothing is found.
    EXPECT_EQ(FindCachedInstaller(u"Setup.exe", entry), u"");
    const std::wstring empty = temp.Path() + L"\\jkpc-upd-000000000001";
    CreateDirectoryW(empty.c_str(), nullptr);
    const std::wstring folder = temp.Path() + L"\\jkpc-upd-000000000002";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(folder + L"\\Setup.exe", bytes));
    // The empty folder is passed over, and the one holding the matching bytes is returned.
    EXPECT_EQ(FindCachedInstaller(u"Setup.exe", entry), U16Of(folder + L"\\Setup.exe"));
    std::string changed = bytes;
    // Flipping one bit keeps the size but changes the hash, so the copy is not reused.
    changed[1000] ^= 1;
    ASSERT_TRUE(WriteFileBytes(folder + L"\\Setup.exe", changed));
    EXPECT_EQ(FindCachedInstaller(u"Setup.exe", entry), u"");
}

// A matching installer is still not reused from a folder the player would never make, from a link
// to somewhere else, or from a folder another user owns.
TEST(UpdVerify, CachedInstallerOnlyFromTheUsersOwnScratchFolders) {
    UpdTemp temp;
    const std::string bytes = StubBytes(L"publisher");
    const UpdManifestEntry entry = EntryFor(bytes);
    // The uppercase "G" is not a lowercase hex digit, so the player could not have made this
    // folder.
    const std::wstring badName = temp.Path() + L"\\jkpc-upd-00000000000G";
    CreateDirectoryW(badName.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(badName + L"\\Setup.exe", bytes));
    EXPECT_EQ(FindCachedInstaller(u"Setup.exe", entry), u"") << "a name the player never gives";
    RemoveTree(badName);

    // Wine cannot make links itself: run_update_tests.sh made one, beside the folder it leads to.
    const std::wstring linked = RequiredEnvironment(L"JK_UPD_CACHED_LINK");
    ASSERT_TRUE(Exists(linked + L"\\jkpc-upd-0000000000cc\\Setup.exe")) << "the link leads to an installer";
    wchar_t oldTmp[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", oldTmp, MAX_PATH);
    SetEnvironmentVariableW(L"TMP", linked.c_str());
    EXPECT_EQ(FindCachedInstaller(u"Setup.exe", entry), u"") << "a link to another folder";
    SetEnvironmentVariableW(L"TMP", oldTmp);

    const std::wstring foreign = temp.Path() + L"\\jkpc-upd-0000000000dd";
    CreateDirectoryW(foreign.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(foreign + L"\\Setup.exe", bytes));
    // A plain folder owned by the current user is still accepted, which shows that the next
    // refusal is due to the owner alone.
    EXPECT_EQ(FindCachedInstaller(u"Setup.exe", entry), U16Of(foreign + L"\\Setup.exe")) << "while the user owns it";
    if (!PlatformKeepsFileSecurity()) {
        std::printf("limit: this platform does not keep a folder's owner, so another account's folder cannot be "
                    "made here\n");
        RecordProperty("limit", "owners are not kept");
        return;
    }
    PSID guests = nullptr;
    // The well-known Guests SID, used as the other account that owns the folder.
    ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-32-546", &guests));
    ASSERT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(foreign.c_str()), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                    guests, nullptr, nullptr, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    LocalFree(guests);
    EXPECT_EQ(FindCachedInstaller(u"Setup.exe", entry), u"") << "owned by another account";
}

} // namespace
