/*
 * Checks a downloaded installer before it is run: it is opened with read-only sharing, and then
 * its length and SHA-256, its Authenticode signature with the publisher pin, and its product
 * version resource are checked in that order. TrustState wraps one WinVerifyTrust verification and
 * its matching close. VerifyInstallerSignature runs that verification with cache-only revocation
 * first and repeats it without revocation only when the cache cannot answer. Each failure closes
 * the handle, logs a word, deletes the file and shows the fallback dialog through Refuse; success
 * returns the still-open handle, so the file stays locked.
 */
#include "update/installer_check_win.h"

#include <softpub.h>
#include <wintrust.h>

#include <cstring>
#include <vector>

#include "base/wide_win.h"
#include "i18n/i18n_win.h"
#include "update/endpoint.h"
#include "update/progress_win.h"
#include "update/sha256_win.h"
#include "update/upd_log.h"
#include "update/upd_log_win.h"

namespace {

constexpr DWORD kRdnValueChars = 512;

enum class Revocation { Cached, None };

// The verification state of one WinVerifyTrust call, released with WTD_STATEACTION_CLOSE. With
// Revocation::Cached every certificate of the chain is checked against what the machine already
// knows (CRLs and OCSP answers in its cache) and nothing is fetched, so that an offline machine is
// not held up or refused for want of a network.
class TrustState {
  public:
    // The verification runs in the constructor, and its state is kept in data_.hWVTStateData until
    // the destructor closes it. Because SignerCertificate reads that state, the certificate
    // pointer it returns is valid only while this object lives. pcwszFilePath and hFile point to
    // the caller's path and handle, which must outlive the object.
    TrustState(const std::u16string& path, HANDLE file, Revocation revocation) {
        fileInfo_.cbStruct = sizeof fileInfo_;
        fileInfo_.pcwszFilePath = Wide(path);
        fileInfo_.hFile = file;
        data_.cbStruct = sizeof data_;
        data_.dwUIChoice = WTD_UI_NONE;
        data_.fdwRevocationChecks = revocation == Revocation::Cached ? WTD_REVOKE_WHOLECHAIN : WTD_REVOKE_NONE;
        data_.dwProvFlags = revocation == Revocation::Cached ? WTD_CACHE_ONLY_URL_RETRIEVAL : 0;
        data_.dwUnionChoice = WTD_CHOICE_FILE;
        data_.pFile = &fileInfo_;
        data_.dwStateAction = WTD_STATEACTION_VERIFY;
        // WinVerifyTrust returns 0 on success and an HRESULT-style error otherwise; result_ starts
        // at -1, which Trusted also treats as failure.
        result_ = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
    }
    // The close call releases the provider state created by the verify call; without it every
    // check would leak that state.
    ~TrustState() {
        data_.dwStateAction = WTD_STATEACTION_CLOSE;
        WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
    }
    TrustState(const TrustState&) = delete;
    TrustState& operator=(const TrustState&) = delete;

    LONG Result() const { return result_; }
    bool Trusted() const { return result_ == 0; }
    // The first certificate of the first signer's chain, or null.
    PCCERT_CONTEXT SignerCertificate() const {
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data_.hWVTStateData);
        CRYPT_PROVIDER_SGNR* signer =
            provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        CRYPT_PROVIDER_CERT* cert = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
        return cert ? cert->pCert : nullptr;
    }

  private:
    GUID action_ = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_FILE_INFO fileInfo_ = {};
    WINTRUST_DATA data_ = {};
    LONG result_ = -1;
};

// SHA-256 of the certificate's SubjectPublicKeyInfo as DER, lower-case hex; empty on failure.
std::string PublicKeySha256(PCCERT_CONTEXT cert) {
    BYTE* encoded = nullptr;
    DWORD size = 0;
    // CRYPT_ENCODE_ALLOC_FLAG lets the function allocate the buffer, which is why it is released
    // with LocalFree once it has been hashed. A failure returns an empty string, and
    // PublisherPinAccepts never accepts an empty key hash.
    if (!CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &cert->pCertInfo->SubjectPublicKeyInfo,
                             CRYPT_ENCODE_ALLOC_FLAG, nullptr, &encoded, &size))
        return {};
    Sha256Hasher hasher;
    hasher.Update(encoded, size);
    LocalFree(encoded);
    return hasher.FinishHex();
}

bool RevokedResult(LONG result) {
    return result == static_cast<LONG>(CERT_E_REVOKED) || result == static_cast<LONG>(CRYPT_E_REVOKED);
}

// What the cache cannot tell (no CRL or OCSP answer cached, none named): not a refusal.
bool RevocationUnknownResult(LONG result) {
    return result == static_cast<LONG>(CRYPT_E_REVOCATION_OFFLINE) ||
           result == static_cast<LONG>(CRYPT_E_NO_REVOCATION_CHECK) ||
           result == static_cast<LONG>(CERT_E_REVOCATION_FAILURE);
}

PublisherNameTests NameTests(PCCERT_CONTEXT cert) {
    const CERT_NAME_BLOB& subject = cert->pCertInfo->Subject;
    PublisherNameTests tests;
    tests.subjectCommonName = NameHasSingleValue(subject, kOidCommonName, kPinnedSubjectCommonName);
    tests.subjectOrganisation = NameHasSingleValue(subject, kOidOrganisation, kPinnedSubjectOrganisation);
    tests.subjectRegistration = NameHasSingleValue(subject, kOidSerialNumber, kPinnedSubjectRegistration);
    tests.issuerCommonName =
        NameHasSingleValue(cert->pCertInfo->Issuer, kOidCommonName, kPinnedIssuerCommonName);
    return tests;
}

// The caller must close its handle first: the file was opened without delete sharing, so
// DeleteFileW would fail while the handle is still open.
void Refuse(const std::u16string& path, const char* word, std::string_view detail,
            const std::u16string& title, const wchar_t* reason) {
    UpdLog(word, detail);
    DeleteFileW(Wide(path));
    ShowUpdFallback(title, U16(I18nText(reason)));
}

} // namespace

bool NameHasSingleValue(const CERT_NAME_BLOB& name, const char* oid, std::string_view expected) {
    CERT_NAME_INFO* info = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_NAME, name.pbData, name.cbData, CRYPT_DECODE_ALLOC_FLAG,
                             nullptr, &info, &size))
        return false;
    int found = 0;
    bool matches = false;
    // Counts matching attributes across every RDN of the name, including multi-valued ones. A
    // subject with two common names therefore fails even if one of them matches, because found
    // ends at 2.
    for (DWORD i = 0; i < info->cRDN; ++i) {
        const CERT_RDN& rdn = info->rgRDN[i];
        for (DWORD j = 0; j < rdn.cRDNAttr; ++j) {
            const CERT_RDN_ATTR& attribute = rdn.rgRDNAttr[j];
            if (attribute.pszObjId == nullptr || std::strcmp(attribute.pszObjId, oid) != 0)
                continue;
            // The value is converted into a buffer of at most kRdnValueChars wide characters and
            // then compared as UTF-8 with the expected text.
            wchar_t value[kRdnValueChars] = {};
            CertRDNValueToStrW(attribute.dwValueType, const_cast<CERT_RDN_VALUE_BLOB*>(&attribute.Value),
                               value, kRdnValueChars);
            ++found;
            matches = Utf8FromWide(value) == expected;
        }
    }
    LocalFree(info);
    return found == 1 && matches;
}

namespace {

// The order matters: the chain must be trusted before the certificate is even read, and only then
// are the key pin and the four name tests applied.
InstallerCheckResult JudgeSigner(const TrustState& trust) {
    if (!trust.Trusted())
        return InstallerCheckResult::TrustFailed;
    PCCERT_CONTEXT cert = trust.SignerCertificate();
    if (cert == nullptr)
        return InstallerCheckResult::NoSigner;
    return PublisherPinAccepts(PublicKeySha256(cert), CompiledUpdEndpoint().publisherKeyPins, NameTests(cert))
               ? InstallerCheckResult::Accepted
               : InstallerCheckResult::NotPinned;
}

} // namespace

InstallerCheckResult VerifyInstallerSignature(const std::u16string& path, HANDLE file) {
    // withRevocation stays alive until the function returns, so during the fallback path two
    // verification states are open on the same handle at once.
    const TrustState withRevocation(path, file, Revocation::Cached);
    if (RevokedResult(withRevocation.Result()))
        return InstallerCheckResult::Revoked;
    if (!RevocationUnknownResult(withRevocation.Result()))
        return JudgeSigner(withRevocation);
    // The cache could not say: the signature and chain are judged without revocation.
    const TrustState plain(path, file, Revocation::None);
    return JudgeSigner(plain);
}

// Reads the fixed product version, not the file version. Each DWORD holds two 16-bit parts: for
// example dwProductVersionMS 0x00020005 and LS 0x00010000 give {2, 5, 1, 0}. The fixed info is
// rejected unless it is complete and carries VS_FFI_SIGNATURE.
std::optional<std::array<std::uint32_t, 4>> InstallerVersion(const std::u16string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(Wide(path), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<BYTE> block(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(Wide(path), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
        length < sizeof *info || info->dwSignature != VS_FFI_SIGNATURE)
        return std::nullopt;
    return std::array<std::uint32_t, 4>{HIWORD(info->dwProductVersionMS), LOWORD(info->dwProductVersionMS),
                                        HIWORD(info->dwProductVersionLS), LOWORD(info->dwProductVersionLS)};
}

bool InstallerVersionMatches(const std::u16string& path, std::string_view latest, std::string& found) {
    const auto version = InstallerVersion(path);
    found = version ? InstallerVersionText(*version) : std::string("none");
    return version && InstallerVersionIs(*version, latest);
}

UpdHandle LockAndVerifyInstaller(const std::u16string& path, const UpdManifestEntry& entry,
                                 const std::u16string& title) {
    // From here until the handle closes no other process can change or replace the file.
    UpdHandle file(CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        UpdLog(upd_word::kLockFailed, std::to_string(GetLastError()));
        ShowUpdFallback(title, U16(I18nText(L"설치 프로그램을 시작할 수 없습니다.")));
        return {};
    }
    std::string hex;
    std::int64_t length = 0;
    const LARGE_INTEGER start = {};
    // The hash is taken from the locked handle itself rather than from a fresh open, so the
    // checked bytes are the ones that will run. The pointer is then moved back to 0 because
    // hashing left it at the end and the signature check is given the same handle.
    if (!Sha256OfOpenFile(file.Get(), hex, length) || !UpdInstallerMatches(hex, length, entry) ||
        !SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN)) {
        // Closing comes before Refuse so that the deletion inside Refuse can succeed.
        file.Close();
        Refuse(path, upd_word::kRelockSha, {}, title,
               L"새 버전을 내려받지 못했습니다(연결이 끊겼거나 파일이 완전하지 않습니다).");
        return {};
    }
    const InstallerCheckResult result = VerifyInstallerSignature(path, file.Get());
    if (result != InstallerCheckResult::Accepted) {
        file.Close();
        // The detail logged is the numeric InstallerCheckResult, one of 3001 to 3004.
        Refuse(path, upd_word::kBadSignature, std::to_string(static_cast<int>(result)), title,
               L"내려받은 파일에 Jaskel의 서명이 없어 설치하지 않았습니다.");
        return {};
    }
    // A signed installer of another version (an old one with a known hole, served in place of the
    // new one) is not started.
    std::string found;
    if (!InstallerVersionMatches(path, entry.latest, found)) {
        file.Close();
        Refuse(path, upd_word::kInstallerVersion, found, title, L"설치 프로그램을 시작할 수 없습니다.");
        return {};
    }
    return file;
}
