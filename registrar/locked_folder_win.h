#pragma once
// Folders only Administrators and the system may change: owned by Administrators, with a protected
// access list that lets Users read and list.
#include <string>

// Creates the folder so locked; false with the system's last error when it was not created
// (ERROR_ALREADY_EXISTS for a folder or file already there).
bool CreateLockedFolder(const std::wstring& path);
