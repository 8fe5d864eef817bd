#pragma once
// Catches the calls a loaded library makes through its import table. While a trap is set, each
// chosen import of the library leads to a stand-in that counts the call and answers 0 without
// reaching the system; the library's own entries come back when the trap goes.
#include <windows.h>

#include <functional>
#include <utility>
#include <vector>

class ImportTrap {
  public:
    using Choice = std::function<bool(const char* libraryName, const char* functionName)>;
    ImportTrap(HMODULE module, const Choice& chosen);
    ~ImportTrap();
    ImportTrap(const ImportTrap&) = delete;
    ImportTrap& operator=(const ImportTrap&) = delete;

    // How many imports the trap holds, and how many calls reached them since it was set.
    size_t Imports() const { return saved_.size(); }
    long Calls() const;

  private:
    std::vector<std::pair<ULONG_PTR*, ULONG_PTR>> saved_; // import slot, the library's own entry
};

// The imports that reach files or the registry: every function of KERNEL32 or ADVAPI32 whose name
// holds "File" or "Directory" or starts with "Reg".
bool ReachesFilesOrRegistry(const char* libraryName, const char* functionName);
