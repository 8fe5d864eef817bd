#pragma once
// The elevated side of starting the installer. Run as an administrator from the installation
// folder, it copies the installer from the user's scratch folder into a fresh folder under
// %ProgramData%\Jaskel\Update that only administrators and SYSTEM can write, checks size, SHA-256,
// Authenticode publisher and version resource there, keeps the copy locked while it starts it with
// the system folder as working folder, and hands the installer's process to the waiting player.
// Nothing the user can write is ever run elevated, and nothing next to it can be loaded into it.
#include <windows.h>

#include <cstdint>
#include <string>

#include "update/install_request.h"

// The exit code for the step's process (see UpdStepResult and kUpdStepStartedFlag).
std::uint32_t RunUpdInstallStep(const UpdInstallRequest& request);

// The protected folder's security: owner Administrators, only SYSTEM and Administrators may do
// anything, nothing inherited from above.
inline constexpr wchar_t kUpdProtectedFolderSddl[] = L"O:BAG:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// %ProgramData%\Jaskel\Update, made or made safe (owner and access reset, never a link); empty on
// failure.
std::u16string PrepareProtectedUpdateFolder();
