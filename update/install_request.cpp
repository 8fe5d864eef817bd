/*
 * Builds and checks the command line through which the player asks the elevated step to install an
 * update, and names the step's exit codes for the log. FormatUpdInstallArguments writes the switch
 * and then source, hash, size, version and player id in that order, and ParseUpdInstallArguments
 * reads them back from the same positions, so the two must change together. Parsing accepts a
 * request only when all five values pass strict checks: a plain drive path, 64 lower-case hex
 * digits, a bounded size, a version that ParseUpdVersion accepts and a non-zero player id.
 */
#include "update/install_request.h"

#include <charconv>

#include "base/utf.h"
#include "update/upd_version.h"

namespace {

constexpr std::size_t kMaxPathChars = 32767;

// ASCII-only case-insensitive comparison: only A to Z are folded (adding 32 gives the lower-case
// letter), so "--JK-Upd-Install" matches the switch and any other character must be equal exactly.
bool SameSwitch(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Parses an unsigned decimal text that must be the whole argument. A sign is refused up front
// because from_chars accepts '-' for signed T. Input longer than 19 characters is refused, and
// from_chars reports overflow of T as an error. For example "4096" gives 4096, while "4096 " and
// "" give nullopt.
template <typename T>
std::optional<T> Number(std::u16string_view text) {
    const std::string ascii = Utf16ToUtf8(std::u16string(text));
    if (ascii.empty() || ascii.size() > 19 || ascii.front() == '-' || ascii.front() == '+')
        return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // A trailing character that is not a digit leaves end short of the text's end, so "12x" is
    // refused rather than read as 12.
    if (error != std::errc() || end != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

bool IsLowerHex64(std::string_view text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A full local path: "X:\..." without control characters or quotes.
bool IsPlainFullPath(std::u16string_view path) {
    if (path.size() < 4 || path.size() > kMaxPathChars || path[1] != u':' || path[2] != u'\\')
        return false;
    const char16_t drive = path[0];
    if (!((drive >= u'A' && drive <= u'Z') || (drive >= u'a' && drive <= u'z')))
        return false;
    for (const char16_t c : path) {
        if (c < 0x20 || c == u'"')
            return false;
    }
    return true;
}

} // namespace

std::vector<std::u16string> FormatUpdInstallArguments(const UpdInstallRequest& request) {
    return {std::u16string(kUpdInstallSwitch),      request.source,
            Utf8ToUtf16(request.sha256),            Utf8ToUtf16(std::to_string(request.size)),
            Utf8ToUtf16(request.version),           Utf8ToUtf16(std::to_string(request.playerId))};
}

// Decides only from the first argument, so a start with the switch and malformed values still
// counts as an install start.
bool IsUpdInstallStart(const std::vector<std::u16string>& args) {
    return !args.empty() && SameSwitch(args[0], kUpdInstallSwitch);
}

std::optional<UpdInstallRequest> ParseUpdInstallArguments(const std::vector<std::u16string>& args) {
    // Exactly six arguments, and the path is checked before anything is stored.
    if (args.size() != 6 || !IsUpdInstallStart(args) || !IsPlainFullPath(args[1]))
        return std::nullopt;
    UpdInstallRequest request;
    request.source = args[1];
    request.sha256 = Utf16ToUtf8(args[2]);
    request.version = Utf16ToUtf8(args[4]);
    const auto size = Number<std::int64_t>(args[3]);
    const auto player = Number<std::uint32_t>(args[5]);
    // ParseUpdVersion is called only for its accept or refuse answer, with false as the platform
    // flag; the parsed value is discarded and the version is kept as text.
    UpdVersion ignored;
    // The sizes are bounded on both sides: 0 and anything above kUpdMaxInstallerSize are refused.
    // A player id of 0 parses successfully but is refused here.
    if (!IsLowerHex64(request.sha256) || !size || *size < 1 || *size > kUpdMaxInstallerSize || !player ||
        *player == 0 || !ParseUpdVersion(request.version, false, ignored))
        return std::nullopt;
    request.size = *size;
    request.playerId = *player;
    return request;
}

// Unknown codes fall to "step-failed". The range 3001 to 3004 covers the InstallerCheckResult
// refusals (TrustFailed through Revoked), which a step can return as its exit code, and all four
// are logged as "bad-signature".
const char* UpdStepWord(std::uint32_t exitCode) {
    switch (exitCode) {
    case static_cast<std::uint32_t>(UpdStepResult::BadRequest):
        return "step-refused";
    case static_cast<std::uint32_t>(UpdStepResult::NoProtectedFolder):
        return "no-protected-dir";
    case static_cast<std::uint32_t>(UpdStepResult::CopyFailed):
        return "copy-failed";
    case static_cast<std::uint32_t>(UpdStepResult::HashMismatch):
        return "relock-sha";
    case static_cast<std::uint32_t>(UpdStepResult::VersionMismatch):
        return "installer-version";
    case static_cast<std::uint32_t>(UpdStepResult::StartFailed):
        return "run-failed";
    default:
        return exitCode >= 3001 && exitCode <= 3004 ? "bad-signature" : "step-failed";
    }
}
