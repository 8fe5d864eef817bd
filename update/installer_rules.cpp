/*
 * Holds the platform-independent decisions of installer checking: the names and age of scratch
 * folders, the size-and-hash match against a manifest entry, the publisher pin, and the comparison
 * of a version resource with the manifest version. The Windows code computes hashes, certificate
 * facts and version parts, then passes them in here, so these functions do no I/O.
 */
#include "update/installer_rules.h"

#include <algorithm>

#include "update/transfer_rules.h"
#include "update/upd_version.h"

// Six random bytes become 12 lower-case hex digits after the prefix, so for example bytes 0a 1b 2c
// 3d 4e 5f give "jkpc-upd-0a1b2c3d4e5f".
std::u16string UpdScratchDirName(std::span<const std::uint8_t, 6> random) {
    std::u16string name(kUpdScratchPrefix);
    for (const char c : UpdLowerHex(random))
        name.push_back(static_cast<char16_t>(c));
    return name;
}

bool IsUpdScratchDirName(std::u16string_view name) {
    if (name.size() != kUpdScratchPrefix.size() + 12 || !name.starts_with(kUpdScratchPrefix))
        return false;
    for (const char16_t c : name.substr(kUpdScratchPrefix.size())) {
        // Upper-case hex digits are refused because UpdScratchDirName never produces them.
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

bool UpdScratchDirIsStale(std::int64_t nowSeconds, std::int64_t lastWriteSeconds) {
    // The comparison is strictly greater: a difference of 86399 seconds is not stale, and 86400
    // is.
    return nowSeconds - lastWriteSeconds > kUpdScratchStaleSeconds;
}

bool UpdInstallerMatches(std::string_view computedHex, std::int64_t length, const UpdManifestEntry& entry) {
    // The length is compared first, so a file of the wrong size is refused without any hash
    // comparison.
    return length == entry.size && UpdHashMatches(computedHex, entry.sha256);
}

std::string UpdUpperHex(std::span<const std::uint8_t> bytes) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const std::uint8_t b : bytes) {
        // The high nibble comes first: byte 0xA7 gives "A7".
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

bool PublisherPinAccepts(std::string_view keySha256Hex, std::span<const std::string_view> pinnedKeys,
                         const PublisherNameTests& names) {
    const bool keyPinned =
        !keySha256Hex.empty() && std::find(pinnedKeys.begin(), pinnedKeys.end(), keySha256Hex) != pinnedKeys.end();
    return keyPinned && names.subjectCommonName && names.subjectOrganisation && names.subjectRegistration &&
           names.issuerCommonName;
}

bool InstallerVersionIs(const std::array<std::uint32_t, 4>& parts, std::string_view latest) {
    UpdVersion version;
    // The version is parsed with false as the platform flag. "2.5.1" accepts only the parts {2, 5,
    // 1, 0}, and {2, 5, 1, 3} is refused. If latest fails to parse, every installer is refused.
    return ParseUpdVersion(latest, false, version) && parts[0] == static_cast<std::uint32_t>(version.major) &&
           parts[1] == static_cast<std::uint32_t>(version.minor) &&
           parts[2] == static_cast<std::uint32_t>(version.patch) && parts[3] == 0;
}

std::string InstallerVersionText(const std::array<std::uint32_t, 4>& parts) {
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
           std::to_string(parts[3]);
}
