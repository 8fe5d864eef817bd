#pragma once
// The registrar's log, win11menu.log: one time-stamped line per outcome, appended in shared mode
// (several registrars may run at once) and never trimmed. An elevated run writes it under
// %ProgramData%\Jaskel, a place the user cannot redirect, else under %LOCALAPPDATA%\Jaskel. Neither
// the folder nor the file may be a link, and the file may have no second name: such a log is not
// written at all.
#include <string>

void LogLine(const std::u16string& message);

// Whether this process runs elevated. The program asks its token (TokenIsElevated); tests choose.
using ElevationQuery = bool (*)();
void SetElevationQuery(ElevationQuery query);

// The token's own answer; a token that cannot be asked counts as elevated, the safer place.
bool TokenIsElevated();
