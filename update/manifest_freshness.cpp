#include "update/manifest_freshness.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kSeenVersionTag = "v1";

bool ParseCount(std::string_view text, std::int64_t& out) {
    if (text.empty() || text.size() > 19 || text.front() == '-' || text.front() == '+')
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

} // namespace

UpdSeenRecord ParseUpdSeenRecord(std::string_view text) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos)
        return {};
    const std::string_view line = text.substr(0, lf);
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos || line.substr(0, first) != kSeenVersionTag)
        return {};
    UpdSeenRecord record;
    if (!ParseCount(line.substr(first + 1, second - first - 1), record.newestIssued) ||
        !ParseCount(line.substr(second + 1), record.lastFresh))
        return {};
    return record;
}

std::string FormatUpdSeenRecord(const UpdSeenRecord& record) {
    return std::string(kSeenVersionTag) + "\t" + std::to_string(record.newestIssued) + "\t" +
           std::to_string(record.lastFresh) + "\n";
}

const char* UpdFreshnessWord(UpdFreshness freshness) {
    switch (freshness) {
    case UpdFreshness::Fresh:
        return "fresh";
    case UpdFreshness::Stale:
        return "stale-manifest";
    case UpdFreshness::Expired:
        return "expired-manifest";
    case UpdFreshness::Legacy:
        return "legacy-manifest";
    }
    return "?";
}

UpdFreshness JudgeManifestFreshness(const UpdManifestEntry& manifest, const UpdSeenRecord& seen, std::int64_t now,
                                    bool legacyAccepted) {
    if (!manifest.HasSignedTimes()) {
        if (seen.newestIssued > 0)
            return UpdFreshness::Stale;
        return legacyAccepted ? UpdFreshness::Fresh : UpdFreshness::Legacy;
    }
    if (manifest.issued < seen.newestIssued)
        return UpdFreshness::Stale;
    if (now > manifest.expires)
        return UpdFreshness::Expired;
    return UpdFreshness::Fresh;
}

UpdSeenRecord RecordFreshManifest(const UpdSeenRecord& seen, const UpdManifestEntry& manifest, std::int64_t now) {
    return {std::max(seen.newestIssued, manifest.issued), now};
}

std::int64_t DaysWithoutFreshManifest(const UpdSeenRecord& seen, std::int64_t now) {
    if (seen.lastFresh <= 0 || now - seen.lastFresh <= kUpdFreshnessWarningSeconds)
        return -1;
    return (now - seen.lastFresh) / 86400;
}
