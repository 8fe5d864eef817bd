#include "registrar/package_cleanup_win.h"

#include <windows.h>

#include <optional>

#include "base/path_text.h"
#include "base/wide_win.h"
#include "registrar/com_apartment_win.h"
#include "registrar/held_folder_win.h"
#include "registrar/registrar_command.h"
#include "registrar/registrar_log_win.h"
#include "registrar/registrar_rules.h"

namespace {

// Removes each package; nullopt when one did not complete (the command then stops at once).
std::optional<int> RemoveAll(const MenuCfg& cfg, bool allUsers, DeploymentService& deployment) {
    for (const auto& package : deployment.FindPackages(cfg.name, cfg.publisher, allUsers)) {
        const DeploymentOutcome outcome = deployment.RemovePackage(package.fullName, allUsers);
        if (!outcome.completed) {
            LogLine(u"unregister timeout " + cfg.name);
            return kRegistrarFailed;
        }
        if (outcome.extendedError < 0)
            LogLine(u"unregister fail " + cfg.name + u" hr=" + UnsignedCode(outcome.extendedError));
    }
    return std::nullopt;
}

int UnregisterOrThrow(const MenuCfg& cfg, bool allUsers, DeploymentService& deployment) {
    if (const auto stopped = RemoveAll(cfg, allUsers, deployment))
        return *stopped;
    const size_t left = deployment.FindPackages(cfg.name, cfg.publisher, allUsers).size();
    if (left == 0) {
        LogLine(u"unregister ok " + cfg.name + (allUsers ? u" (all users)" : u""));
        return kRegistrarDone;
    }
    LogLine(u"unregister left " + DecimalText(left) + u" " + cfg.name);
    return kRegistrarFailed;
}

constexpr EntryOpening kVersionFolderOpening{DELETE | FILE_LIST_DIRECTORY, kShareHeld, false, true};
// Sharing as DeleteFile grants it: a file another program holds without sharing deletion stays.
constexpr EntryOpening kVersionFileOpening{DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           false, false};

// Deletes one listed plain file of a held version folder through its own handle.
void RemoveFile(HANDLE versionFolder, const FolderEntry& entry) {
    const OwnedHandle file = OpenInFolder(versionFolder, entry.name, kVersionFileOpening);
    const auto facts = file ? FactsOf(file.Get()) : std::nullopt;
    if (facts && OpenedAsListed(entry.facts, *facts))
        DeleteWhenClosed(file.Get());
}

// Deletes the plain files directly inside a listed version folder, then the folder itself; a
// folder that keeps a subfolder or a link stays. The folder is held meanwhile, and neither it nor
// anything in it is reached through a link: a link could lead out of the versions' parent folder.
bool RemoveVersionFolder(HANDLE parent, const FolderEntry& entry) {
    const OwnedHandle folder = OpenInFolder(parent, entry.name, kVersionFolderOpening);
    const auto facts = folder ? FactsOf(folder.Get()) : std::nullopt;
    if (!facts || !OpenedAsListed(entry.facts, *facts))
        return false;
    const auto files = ListFolder(folder.Get());
    if (!files)
        return false;
    for (const auto& file : *files) {
        if (PruneRemovesFile(file))
            RemoveFile(folder.Get(), file);
    }
    // The files' names are gone once their handles closed; the folder goes when this one closes.
    return DeleteWhenClosed(folder.Get());
}

std::vector<std::u16string> RegisteredVersions(const MenuCfg& cfg, DeploymentService& deployment) {
    std::vector<std::u16string> versions;
    for (const auto& package : deployment.FindPackages(cfg.name, cfg.publisher, true))
        versions.push_back(package.version);
    return versions;
}

// The versions' parent folder listed while it is held; nullopt, with the reason logged, when it is
// a link or cannot be opened or listed.
std::optional<std::vector<FolderEntry>> ListHeldParent(const HeldFolder& parent, const std::u16string& path) {
    if (parent.outcome == FolderHold::Link) {
        LogLine(u"prune REFUSED (not a plain folder) " + path);
        return std::nullopt;
    }
    auto entries = parent.outcome == FolderHold::Held ? ListFolder(parent.handle.Get()) : std::nullopt;
    if (!entries)
        LogLine(u"prune: cannot open " + path);
    return entries;
}

} // namespace

int Unregister(const MenuCfg& cfg, bool allUsers, DeploymentService& deployment) {
    MultithreadedApartment apartment;
    try {
        return UnregisterOrThrow(cfg, allUsers, deployment);
    } catch (const DeploymentError& error) {
        LogLine(u"unregister exception " + cfg.name + u" " + error.message);
        return kRegistrarFailed;
    }
}

int Prune(const MenuCfg& cfg, const std::vector<std::u16string>& keep, DeploymentService& deployment) {
    MultithreadedApartment apartment;
    std::vector<std::u16string> versions;
    try {
        versions = RegisteredVersions(cfg, deployment);
    } catch (const DeploymentError&) {
        LogLine(u"prune: cannot list packages " + cfg.name);
        return kRegistrarFailed;
    }
    const std::u16string parentPath = FolderPart(WithoutTrailingSeparators(cfg.externalLocation));
    if (parentPath.empty())
        return kRegistrarFailed;
    const HeldFolder parent = HoldPlainFolder(std::wstring(Wide(parentPath)), FILE_LIST_DIRECTORY);
    if (parent.outcome == FolderHold::Missing)
        return kRegistrarDone; // nothing was ever placed there
    const auto entries = ListHeldParent(parent, parentPath);
    if (!entries)
        return kRegistrarFailed;
    unsigned long long removed = 0;
    for (const auto& entry : *entries) {
        if (PruneRemovesFolder(entry, keep, versions) && RemoveVersionFolder(parent.handle.Get(), entry))
            ++removed;
    }
    LogLine(u"prune " + cfg.name + u" removed=" + DecimalText(removed));
    return kRegistrarDone;
}
