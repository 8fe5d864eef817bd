// menu-registrar.exe: no window, one command per run, reporting through its exit code and log.
#include <windows.h>
#include <shellapi.h>

#include "base/no_throw.h"
#include "base/wide_win.h"
#include "registrar/platform_deployment_win.h"
#include "registrar/registrar_command.h"
#include "registrar/run_registrar_win.h"
#include "registrar/skip_reason_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The installer starts this program elevated, from a current folder the user may control:
    // libraries loaded by name from here on (by COM, the shell, the package manager) come from
    // System32 only, never from the current folder or from beside a copy of the program.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return CallNoThrow<int>(kRegistrarFailed, [] {
        const auto deployment = PlatformDeployment();
        RegistrarServices services{*deployment, SystemSkipReason};
        return RunRegistrar(ProcessArguments(), services);
    });
}
