#pragma once
// The hand-off from the player to its own elevated copy: the player starts the program in the
// installation folder (which only administrators can write) elevated with
//   --jk-upd-install <scratch installer path> <sha256> <size> <version> <player process id>
// and that elevated step copies the installer into a folder only administrators can write, checks
// it again there and starts it. The arguments come from a process of the user and are checked as
// untrusted: the step believes none of them beyond what it verifies itself (hash, size, signature,
// version resource).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/manifest.h"

inline constexpr std::u16string_view kUpdInstallSwitch = u"--jk-upd-install";

struct UpdInstallRequest {
    std::u16string source;      // the verified installer in the user's scratch folder
    std::string sha256;         // 64 lower-case hex digits
    std::int64_t size = 0;      // 1 to kUpdMaxInstallerSize
    std::string version;        // the manifest's "latest"
    std::uint32_t playerId = 0; // the process that waits for the installer

    bool operator==(const UpdInstallRequest&) const = default;
};

// The arguments after the program's name, each one argument; the request follows the switch.
std::vector<std::u16string> FormatUpdInstallArguments(const UpdInstallRequest& request);

// The request when args (after the program's name) are exactly the switch and five valid values;
// nullopt for anything else. The switch is compared without regard to case.
std::optional<UpdInstallRequest> ParseUpdInstallArguments(const std::vector<std::u16string>& args);

// True when args begin with the switch, valid or not: such a start does nothing else.
bool IsUpdInstallStart(const std::vector<std::u16string>& args);

// How the elevated step ends. Started: the installer runs and the step's exit code carries the
// handle of the installer's process duplicated into the player (kUpdStepStartedFlag | handle / 4).
enum class UpdStepResult : std::uint32_t {
    BadRequest = 1,
    NoProtectedFolder = 2,
    CopyFailed = 3,
    HashMismatch = 4,
    VersionMismatch = 5,
    StartFailed = 6,
    StartedUnwatched = 7, // started, but its process could not be handed to the player
    // InstallerCheckResult values (3001 ...) for a refused signature
};
inline constexpr std::uint32_t kUpdStepStartedFlag = 0x40000000u;

// The updater log's word for a step's exit code that is not a start.
const char* UpdStepWord(std::uint32_t exitCode);
