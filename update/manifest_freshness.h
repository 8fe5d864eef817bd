#pragma once
// Whether a verified manifest is fresh: a signature alone does not stop a network attacker from
// replaying an older signed manifest (to hold a machine on a version with a known hole) or one
// that was withdrawn. Manifests carry signed "issued" and "expires" times; the updater keeps the
// newest "issued" it has accepted ("manifest-seen.txt" in the data folder: "v1\tISSUED\tFRESH\n")
// and refuses anything older, and anything past its "expires".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "update/manifest.h"

inline constexpr std::u16string_view kUpdSeenFileName = u"manifest-seen.txt";
inline constexpr std::size_t kUpdSeenReadLimit = 256;

// After this long without an accepted manifest the log says so at every check: a machine kept
// from its updates (blocked server, replayed manifests) should be seen.
inline constexpr std::int64_t kUpdFreshnessWarningSeconds = 30 * 86400;

// Manifests signed before the times existed carry none. This version still reads them, but only
// until it has once accepted a manifest with times: a server that signs times never goes back,
// so a manifest without them after that is a replay. A later version turns this off.
inline constexpr bool kUpdLegacyManifestsAccepted = true;

struct UpdSeenRecord {
    std::int64_t newestIssued = 0; // the newest "issued" accepted; 0: none yet
    std::int64_t lastFresh = 0;    // when a manifest was last accepted (or the first check); 0: never

    bool operator==(const UpdSeenRecord&) const = default;
};

// Any broken rule gives the empty record, as a missing file does.
UpdSeenRecord ParseUpdSeenRecord(std::string_view text);
std::string FormatUpdSeenRecord(const UpdSeenRecord& record);

enum class UpdFreshness {
    Fresh,   // accepted
    Stale,   // "stale-manifest": issued before the newest one seen, or without times after one with them
    Expired, // "expired-manifest": now is past its "expires"
    Legacy,  // "legacy-manifest": without times while the compiled policy no longer reads such
};

const char* UpdFreshnessWord(UpdFreshness freshness);

UpdFreshness JudgeManifestFreshness(const UpdManifestEntry& manifest, const UpdSeenRecord& seen, std::int64_t now,
                                    bool legacyAccepted = kUpdLegacyManifestsAccepted);

// The record after a manifest was accepted at now.
UpdSeenRecord RecordFreshManifest(const UpdSeenRecord& seen, const UpdManifestEntry& manifest, std::int64_t now);

// At a check that accepted no manifest: the whole days since the last accepted one when that is
// more than kUpdFreshnessWarningSeconds ago, else -1.
std::int64_t DaysWithoutFreshManifest(const UpdSeenRecord& seen, std::int64_t now);
