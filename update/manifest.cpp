/*
 * Verifies and reads the signed update manifest. Its first line is the magic text followed by a
 * base64 Ed25519 signature and a bare LF; the signature covers exactly the bytes after that line.
 * After verification, ScanBody walks the JSON body once, enforcing "v" equal to 1, the all-or-none
 * signed times and key id, and a single entry for the requested app. ParseUpdManifestBody then
 * turns that entry into an UpdManifestEntry and validates it. Both ParseUpdManifest forms clear
 * out first and leave it empty on every failure. The key-ring form also requires a claimed key id
 * to name the key that actually verified.
 */
#include "update/manifest.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "update/base64.h"
#include "update/ed25519.h"
#include "update/json_reader.h"
#include "update/upd_version.h"

namespace {

constexpr std::size_t kSignatureBytes = 64;

// What the body yields: "v" seen, the signed times and key id if given, and the entry for the
// asked app if there was one.
struct BodyScan {
    // versionSeen only records that "v" appeared; its value is checked where it is read.
    bool versionSeen = false;
    std::optional<std::int64_t> issued;
    std::optional<std::int64_t> expires;
    std::optional<std::string> keyId;
    std::optional<UpdJsonEntry> entry;
};

// A signed time: a positive integer, given once.
bool ReadTime(UpdJsonReader& reader, std::optional<std::int64_t>& out) {
    std::int64_t value = 0;
    // A repeated member fails because out is already set. The value must be an integer greater
    // than 0, so 0 or a string is refused.
    if (out || !reader.PeekNumberStart() || !reader.ReadInteger(value) || value <= 0)
        return false;
    out = value;
    return true;
}

bool ReadKeyId(UpdJsonReader& reader, std::optional<std::string>& out) {
    std::string id;
    if (out || !reader.ReadString(id) || !UpdKeyIdIsValid(id))
        return false;
    out = std::move(id);
    return true;
}

// The three travel together, and a manifest is valid from the time it was issued on.
bool SignedTimesAreConsistent(const BodyScan& scan) {
    const bool any = scan.issued || scan.expires || scan.keyId;
    const bool all = scan.issued && scan.expires && scan.keyId;
    // Either none of issued, expires and key_id appear, or all three do with issued <= expires:
    // issued 100 with expires 50 fails, and issued alone fails.
    return !any || (all && *scan.issued <= *scan.expires);
}

// Signature bytes from the first line, or nullopt when size, magic, line end or encoding is wrong.
// bodyStart is set to the first byte after the line feed.
std::optional<std::vector<std::uint8_t>> ReadSignatureLine(std::string_view text, std::size_t& bodyStart) {
    if (text.size() > kUpdManifestMaxBytes || text.size() < kUpdManifestMagic.size() ||
        !text.starts_with(kUpdManifestMagic))
        return std::nullopt;
    const std::size_t lf = text.find('\n');
    // A CRLF line end is refused, so the body starts at a single well-defined byte.
    if (lf == std::string_view::npos || text[lf - 1] == '\r')
        return std::nullopt;
    const std::size_t start = kUpdManifestMagic.size();
    // The signature text must be strict base64 that decodes to exactly 64 bytes.
    auto signature = lf >= start ? DecodeStrictBase64(text.substr(start, lf - start)) : std::nullopt;
    if (!signature || signature->size() != kSignatureBytes)
        return std::nullopt;
    bodyStart = lf + 1;
    return signature;
}

// "apps": an object of entry objects; the entry named appName is kept, a second one fails.
bool ReadApps(UpdJsonReader& reader, std::string_view appName, BodyScan& scan) {
    if (!reader.Consume('{'))
        return false;
    reader.SkipWhitespace();
    if (reader.Consume('}'))
        return true;
    for (;;) {
        std::string name;
        reader.SkipWhitespace();
        if (!reader.ReadString(name))
            return false;
        reader.SkipWhitespace();
        UpdJsonEntry entry;
        // Entries for other apps are fully parsed too, so a malformed entry anywhere in "apps"
        // fails the whole manifest.
        if (!reader.Consume(':') || !ReadUpdJsonEntry(reader, entry))
            return false;
        if (name == appName) {
            // A second entry with the same name fails, which also covers a second "apps" member
            // repeating the app.
            if (scan.entry)
                return false;
            scan.entry = std::move(entry);
        }
        reader.SkipWhitespace();
        if (reader.Consume('}'))
            return true;
        if (!reader.Consume(','))
            return false;
    }
}

bool ReadTopMember(UpdJsonReader& reader, std::string_view appName, BodyScan& scan) {
    std::string name;
    if (!reader.ReadString(name))
        return false;
    reader.SkipWhitespace();
    if (!reader.Consume(':'))
        return false;
    reader.SkipWhitespace();
    if (name == "v") {
        std::int64_t v = 0;
        scan.versionSeen = true;
        // "v" may appear more than once, but each occurrence must be the integer 1.
        return reader.ReadInteger(v) && v == 1;
    }
    if (name == "apps")
        return ReadApps(reader, appName, scan);
    if (name == "issued")
        return ReadTime(reader, scan.issued);
    if (name == "expires")
        return ReadTime(reader, scan.expires);
    if (name == "key_id")
        return ReadKeyId(reader, scan.keyId);
    // Unknown top-level members are skipped as whole values, so extra fields do not break older
    // readers.
    return reader.SkipValue(1);
}

bool ScanBody(std::string_view body, std::string_view appName, BodyScan& scan) {
    UpdJsonReader reader(body);
    reader.SkipWhitespace();
    if (!reader.Consume('{'))
        return false;
    reader.SkipWhitespace();
    if (!reader.Consume('}')) {
        for (;;) {
            reader.SkipWhitespace();
            if (!ReadTopMember(reader, appName, scan))
                return false;
            reader.SkipWhitespace();
            if (reader.Consume('}'))
                break;
            if (!reader.Consume(','))
                return false;
        }
    }
    reader.SkipWhitespace();
    // Anything after the closing brace other than whitespace fails the scan.
    return reader.AtEnd();
}

std::string TextOf(const UpdJsonEntry& entry, const char* name) {
    const auto it = entry.texts.find(name);
    return it == entry.texts.end() ? std::string() : it->second;
}

bool IsLowerHex(std::string_view text, std::size_t length) {
    if (text.size() != length)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool IsAsciiAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool InstallerNameIsValid(std::string_view name, bool mac) {
    // The first character must be an ASCII letter or digit, so ".exe" alone or a name starting
    // with a space or a dot is refused. After that only letters, digits, space, '-', '.' and '_'
    // are allowed.
    if (name.empty() || name.size() > kUpdMaxInstallerNameBytes || !name.ends_with(mac ? ".dmg" : ".exe"))
        return false;
    if (!IsAsciiAlnum(name.front()))
        return false;
    for (const char c : name) {
        if (!IsAsciiAlnum(c) && c != ' ' && c != '-' && c != '.' && c != '_')
            return false;
    }
    return true;
}

} // namespace

// Maps the numeric manifest results to log words; any number outside 0 to 6 gives "?".
const char* UpdResultName(int result) {
    switch (result) {
    case 0:
        return "ok";
    case 1:
        return "bad-format";
    case 2:
        return "bad-manifest-sig";
    case 3:
        return "bad-json";
    case 4:
        return "no-app";
    case 5:
        return "bad-entry";
    case 6:
        return "unknown-key";
    default:
        return "?";
    }
}

bool UpdKeyIdIsValid(std::string_view id) {
    if (id.empty() || id.size() > kUpdMaxKeyIdBytes)
        return false;
    for (const char c : id) {
        if (!IsAsciiAlnum(c) && c != '-' && c != '_' && c != '.')
            return false;
    }
    return true;
}

bool IsMacApp(std::string_view appName) {
    return appName.ends_with("-mac");
}

// The platform comes from the app name: a "-mac" suffix means versions are parsed for the Mac and
// installers must end in ".dmg", otherwise ".exe". The key must be the app name, a '/', and a
// valid installer name, so for app "app" the key "app/Setup.exe" passes and "app2/Setup.exe"
// fails.
bool UpdEntryIsValid(const UpdManifestEntry& entry, std::string_view appName) {
    const bool mac = IsMacApp(appName);
    UpdVersion ignored;
    if (!ParseUpdVersion(entry.latest, mac, ignored) || !ParseUpdVersion(entry.minSupported, mac, ignored))
        return false;
    const std::string_view key = entry.key;
    if (key.size() <= appName.size() || !key.starts_with(appName) || key[appName.size()] != '/')
        return false;
    if (!InstallerNameIsValid(key.substr(appName.size() + 1), mac))
        return false;
    return IsLowerHex(entry.sha256, 64) && entry.size >= 1 && entry.size <= kUpdMaxInstallerSize;
}

UpdManifestResult ParseUpdManifest(std::string_view text, const UpdPublicKey& publicKey,
                                   std::string_view appName, UpdManifestEntry& out) {
    out = {};
    std::size_t bodyStart = 0;
    const auto signature = ReadSignatureLine(text, bodyStart);
    if (!signature)
        return UpdManifestResult::BadFormat;
    const std::string_view body = text.substr(bodyStart);
    // The signature is checked against the raw body bytes before any JSON is read, so unverified
    // text is never parsed here.
    if (!VerifyEd25519(std::span<const std::uint8_t, 64>(signature->data(), 64), publicKey, body))
        return UpdManifestResult::BadManifestSig;
    return ParseUpdManifestBody(body, appName, out);
}

namespace {

// The key id an unverified body names, only to word a refusal; empty when it names none readably.
std::string ClaimedKeyId(std::string_view body) {
    BodyScan scan;
    ScanBody(body, "", scan);
    return scan.keyId.value_or(std::string());
}

bool RingHasId(std::span<const UpdKey> keys, std::string_view id) {
    return std::any_of(keys.begin(), keys.end(), [id](const UpdKey& k) { return k.id == id; });
}

} // namespace

UpdManifestResult ParseUpdManifest(std::string_view text, std::span<const UpdKey> keys, std::string_view appName,
                                   UpdManifestEntry& out) {
    out = {};
    std::size_t bodyStart = 0;
    const auto signature = ReadSignatureLine(text, bodyStart);
    if (!signature)
        return UpdManifestResult::BadFormat;
    const std::string_view body = text.substr(bodyStart);
    const std::span<const std::uint8_t, 64> signatureBytes(signature->data(), 64);
    // The first key in the ring whose verification succeeds is the signer; ids play no part in
    // finding it.
    const auto signer = std::find_if(keys.begin(), keys.end(), [&](const UpdKey& k) {
        return VerifyEd25519(signatureBytes, k.key, body);
    });
    if (signer == keys.end()) {
        const std::string claimed = ClaimedKeyId(body);
        // UnknownKey is returned only when the body names a readable id that is not in the ring.
        // Otherwise, including a known id whose key failed to verify, the result is
        // BadManifestSig.
        return !claimed.empty() && !RingHasId(keys, claimed) ? UpdManifestResult::UnknownKey
                                                             : UpdManifestResult::BadManifestSig;
    }
    const UpdManifestResult result = ParseUpdManifestBody(body, appName, out);
    // The id check applies only to an entry that carries signed times, so a body without key_id is
    // accepted from any ring key.
    if (result == UpdManifestResult::Ok && out.HasSignedTimes() && out.keyId != signer->id) {
        out = {};
        return UpdManifestResult::BadManifestSig; // signed by one key, claiming another
    }
    return result;
}

UpdManifestResult ParseUpdManifestBody(std::string_view body, std::string_view appName,
                                       UpdManifestEntry& out) {
    out = {};
    BodyScan scan;
    if (!ScanBody(body, appName, scan) || !scan.versionSeen || !SignedTimesAreConsistent(scan))
        return UpdManifestResult::BadJson;
    if (!scan.entry)
        return UpdManifestResult::NoApp;
    UpdManifestEntry entry{TextOf(*scan.entry, "latest"), TextOf(*scan.entry, "min_supported"),
                           TextOf(*scan.entry, "key"), TextOf(*scan.entry, "sha256"), 0};
    if (const auto it = scan.entry->numbers.find("size"); it != scan.entry->numbers.end())
        entry.size = it->second;
    if (!UpdEntryIsValid(entry, appName))
        return UpdManifestResult::BadEntry;
    // These are set after validation; without signed times they stay 0 and empty.
    entry.issued = scan.issued.value_or(0);
    entry.expires = scan.expires.value_or(0);
    entry.keyId = scan.keyId.value_or(std::string());
    out = std::move(entry);
    return UpdManifestResult::Ok;
}

bool DecodeUpdPublicKey(std::string_view base64, UpdPublicKey& out) {
    const auto bytes = DecodeStrictBase64(base64);
    // The decoded length must equal the fixed key size exactly, and out is left unchanged on
    // failure.
    if (!bytes || bytes->size() != out.size())
        return false;
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return true;
}
