#include "app/startup_win.h"

#include <windows.h>

// The application manifest selects UTF-8 as the active code page, so these arguments are UTF-8.
// Libraries loaded later come from the system folder only, never from the program's folder or the
// working folder, where someone could have put a library of the same name.
int main(int argc, char** argv) {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return RunPlayer(argc, argv);
}
