#pragma once
// Helpers shared by the context-menu and registrar tests.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/wine/test_support_win.h"

// The build tree's deliverables, seen from a test program in tests/wine/menu.
std::wstring BuiltShellLibrary();
std::wstring BuiltRegistrar();
std::wstring BuiltMenuTestHelper();

void WriteTextFile(const std::wstring& path, const char* text = "x");

// Whether this program runs elevated; a registrar it starts runs with the same token (under Wine
// always elevated).
bool ProcessRunsElevated();

// "<ProgramData>\Jaskel", where an elevated registrar keeps its log.
std::wstring ProgramDataLogFolder();

// The log of a registrar this program starts with LOCALAPPDATA set to the given folder: under
// ProgramData when it runs elevated, else under that folder.
std::wstring RegistrarLogFile(const std::wstring& localAppData);

// The lines of a log file, without their line ends.
std::vector<std::string> LogFileLines(const std::wstring& file);

// The lines of RegistrarLogFile(localAppData).
std::vector<std::string> LogLines(const std::wstring& localAppData);

// Removes both places' logs and the folders that hold them.
void RemoveRegistrarLogs(const std::wstring& localAppData);

// Each line starts with the local time stamp "YYYY-MM-DD hh:mm:ss ".
bool AllStamped(const std::vector<std::string>& lines);

// The lines without their time stamps.
std::vector<std::string> Messages(const std::vector<std::string>& lines);

// A folder link that leads elsewhere: a junction (mount point) made through the file system. On
// failure the last error says why (Wine 8 answers ERROR_NOT_SUPPORTED: it cannot make junctions).
bool MakeJunction(const std::wstring& link, const std::wstring& target);
// A folder link that the program sees as a directory reparse point: a junction, or under Wine,
// which cannot make junctions, a Unix symbolic link, which Wine shows as one.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);

// Removes a folder link itself, never what it leads to.
void RemoveFolderLink(const std::wstring& link);

// Removes a folder with its plain files and subfolders (links are removed, not entered).
void RemoveTree(const std::wstring& folder);
