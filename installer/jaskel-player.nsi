; Jaskel Player setup: a per-machine install under Program Files, the update hand-off that the
; player's updater starts ("/AUTO"), the Windows 11 context-menu package, and the uninstaller.
; installer/build_installer.py passes the defines:
;   JK_VERSION          the program's version ("0.6.8"): the probe, the records, the uninstall entry
;   JK_PACKAGE_VERSION  the context-menu package's version ("0.6.8.0"), also its folder's name
;   JK_PACKAGE_NAME     the package's identity name
;   JK_PUBLISHER        the package's publisher, the signing certificate's subject
;   JK_PUBLISHER_NAME   the publisher as people read it
;   JK_STAGE            folder with the signed binaries, the signed package and media_types.nsh
;                       (JK_FOR_EACH_MEDIA_TYPE, JK_FOR_EACH_PLAYLIST_TYPE)
;   JK_ICON             the program's icon
;   JK_OUT              the installer file to write
;   JK_SIGN             (optional) a command that signs a file in place, given its path after it
;
; Before anything: one setup at a time on the whole machine (the "Global\" lock; a second one ends
; at once and writes nothing), and no older version over a newer one without /DOWNGRADE.
;
; What one run does, in order: give a program folder outside Program Files the protection Program
; Files has (or refuse a folder that holds anything else than this program); close the running
; player (asked to close by its window class, then waited for); mark the program folder with
; ".jk-installing"; unpack the new files beside the old ones (".jk-new"); move the old ones aside
; (".jk-old") and the new ones in; start the new program with "--jk-upd-probe VERSION" and read
; its ".jk-probe"; on success write the uninstall entry, the "Open with" entries, the shortcut and
; the context-menu package, on failure put the old files back; record the outcome in
; HKLM\Software\Jaskel\player\Update ("LastResult", "LastTarget"); remove the marker; with /AUTO
; start the program again. The words of "LastResult" are listed in README.md.

Unicode true
Target amd64-unicode
RequestExecutionLevel admin
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh
!include WordFunc.nsh
!include "${JK_STAGE}\media_types.nsh"

!define PRODUCT "Jaskel Player"
!define PLAYER_EXE "Jaskel Player.exe"
!define REGISTRAR_EXE "menu-registrar.exe"
!define LIBRARY_DLL "jaskel-player-win11.dll"
!define PACKAGE_FILE "jaskel-player-win11.msix"
!define UNINSTALLER "uninstall.exe"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\5e2a41d7-jaskel-player"
!define MENU_KEY "Software\Jaskel\Player\Win11Menu"
!define MENU_STATE_KEY "Software\Jaskel\Player\Win11Menu\State"
!define UPDATE_KEY "Software\Jaskel\player\Update"
!define PRODUCT_KEY "Software\Jaskel\Player"
!define CAPABILITIES_KEY "Software\Jaskel\Player\Capabilities"
!define PROGID "JaskelPlayer.Media"
!define PLAYLIST_PROGID "JaskelPlayer.Playlist"
!define PLAYER_CLASS "JaskelMFPlayer"
!define MENU_CLSID "{F5347F30-61EF-5F69-BC99-C6AC47C37593}"
!define LOGO_FILE "logo.png"
; In the "Global\" namespace, so that setups in other sessions (another person's, a remote one)
; see it too.
!define SETUP_MUTEX "Global\Jaskel.Player.Setup"
!define ERROR_ALREADY_EXISTS 183
!define SYNCHRONIZE 0x00100000
!define CLOSE_WAIT_MS 20000
!define PROBE_WAIT_MS 60000
!define MAX_CLOSE_ROUNDS 32
!define EXIT_FAILED 3
; Program Files' protection for a program folder elsewhere: owned by Administrators; full access for
; the system and Administrators, read and run for Users; inherited by everything inside; none of
; the parent folder's entries.
!define FOLDER_SDDL "O:BAG:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
; What is already in such a folder: owned by Administrators, with no entries but the folder's.
!define ENTRY_SDDL "O:BAD:AI"
!define SDDL_REVISION_1 1
!define SE_FILE_OBJECT 1
!define OWNER_GROUP_PROTECTED_DACL 0x80000007
!define OWNER_UNPROTECTED_DACL 0x20000005
!define FILE_ATTRIBUTE_DIRECTORY 0x10
!define FILE_ATTRIBUTE_REPARSE_POINT 0x400
!define DIRECTORY_OR_LINK 0x410
!define FILE_PERSISTENT_ACLS 0x8

Name "${PRODUCT}"
OutFile "${JK_OUT}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An update goes where the last installation went; /D= still overrides it.
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${JK_VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${JK_PACKAGE_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${JK_PUBLISHER_NAME}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${JK_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${JK_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${JK_PUBLISHER_NAME}"

!ifdef JK_SIGN
  !finalize `${JK_SIGN} "%1"`
  !uninstfinalize `${JK_SIGN} "%1"`
!endif

!define MUI_ICON "${JK_ICON}"
!define MUI_UNICON "${JK_ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartPlayer
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var Auto        ; 1 when started by the updater with /AUTO
Var Result      ; the word recorded in "LastResult"
Var HadPrevious ; 1 when a previous program was in place before this run
Var MenuDir     ; the context-menu package's folder: the external location of the package
Var Closed      ; 1 when this run closed the running player (or none was running)

; ---------------------------------------------------------------------------------------------
; Shared by the installer and the uninstaller.

; Asks every running player window to close, then waits for its process to end. $0 = "ok" or
; "not-closed". The person is told first when a window shows; a silent run proceeds at once and
; gives up on a player that does not end in time rather than ending it by force.
!macro DEFINE_CLOSE_PLAYERS UN
Function ${UN}ClosePlayers
  StrCpy $0 "ok"
  System::Call 'user32::FindWindowW(w "${PLAYER_CLASS}", p 0) p .r1'
  ${If} $1 P= 0
    Return
  ${EndIf}
  MessageBox MB_OKCANCEL|MB_ICONINFORMATION "${PRODUCT} is open and will be closed now." /SD IDOK IDOK ask_to_close
  StrCpy $0 "not-closed"
  Return
ask_to_close:
  StrCpy $3 0
  ${Do}
    System::Call 'user32::FindWindowW(w "${PLAYER_CLASS}", p 0) p .r1'
    ${If} $1 P= 0
      StrCpy $0 "ok"
      ${Break}
    ${EndIf}
    IntOp $3 $3 + 1
    ${If} $3 > ${MAX_CLOSE_ROUNDS}
      StrCpy $0 "not-closed"
      ${Break}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p r1, *i .r2)'
    System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i r2) p .r4'
    System::Call 'user32::PostMessageW(p r1, i ${WM_CLOSE}, p 0, p 0)'
    ${If} $4 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r4, i ${CLOSE_WAIT_MS}) i .r5'
      System::Call 'kernel32::CloseHandle(p r4)'
    ${Else}
      Sleep 1000
    ${EndIf}
    System::Call 'user32::IsWindow(p r1) i .r5'
    ${If} $5 <> 0
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} did not close. Close it, then choose Retry." \
        /SD IDCANCEL IDRETRY retry_close
      StrCpy $0 "not-closed"
      ${Break}
    retry_close:
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_PLAYERS ""
!insertmacro DEFINE_CLOSE_PLAYERS "un."

; One setup or uninstaller at a time on the whole machine; the lock is held until this process
; ends. A second one changes nothing, not even the records: they belong to the run that holds the
; lock, whose outcome they would otherwise hide. A lock that exists but cannot be opened counts as
; held.
!macro DEFINE_TAKE_SETUP_LOCK UN
Function ${UN}TakeSetupLock
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${SETUP_MUTEX}") p .r0 ?e'
  Pop $1
  ${If} $1 = ${ERROR_ALREADY_EXISTS}
  ${OrIf} $0 P= 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "${PRODUCT} Setup is already running." /SD IDOK
    SetErrorLevel ${EXIT_FAILED}
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DEFINE_TAKE_SETUP_LOCK ""
!insertmacro DEFINE_TAKE_SETUP_LOCK "un."

; ---------------------------------------------------------------------------------------------
; Installer

Function .onInit
  SetRegView 64
  StrCpy $Auto 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AUTO" $R1
  ${IfNot} ${Errors}
    ; The person agreed in the player's update window; the player shows the progress.
    StrCpy $Auto 1
    SetSilent silent
  ${EndIf}
  Call TakeSetupLock
  Call RefuseDowngrade
FunctionEnd

; An older version never replaces a newer one unless asked to with /DOWNGRADE: an old installer,
; validly signed, must not bring back what a newer version fixed. The installed version is the
; uninstall entry's, which only administrators can write; the program file's version resource
; could come from a folder that someone without those rights can change. An equal version is a
; reinstall. Nothing but the records is touched, not even a running player.
Function RefuseDowngrade
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/DOWNGRADE" $R1
  ${IfNot} ${Errors}
    Return
  ${EndIf}
  ReadRegStr $1 HKLM "${UNINST_KEY}" "DisplayVersion"
  ${If} $1 == ""
    Return
  ${EndIf}
  ${VersionCompare} "$1" "${JK_VERSION}" $2
  ${If} $2 = 1 ; the installed version is the newer one
    StrCpy $Result "downgrade-refused"
    Call WriteRecords
    MessageBox MB_OK|MB_ICONEXCLAMATION "${PRODUCT} $1 is installed, which is newer than ${JK_VERSION}. To install ${JK_VERSION} in its place, start Setup with /DOWNGRADE." /SD IDOK
    SetErrorLevel ${EXIT_FAILED}
    Quit
  ${EndIf}
FunctionEnd

; The program folder is the default one in Program Files (its full path compared, without regard
; to case). $0 = 1 or 0.
Function IsDefaultFolder
  StrCpy $0 0
  System::Call 'kernel32::GetFullPathNameW(w "$INSTDIR", i ${NSIS_MAX_STRLEN}, w .r1, p 0) i .r2'
  ${If} $2 <> 0
  ${AndIf} $1 == "$PROGRAMFILES64\${PRODUCT}"
    StrCpy $0 1
  ${EndIf}
FunctionEnd

; The volume keeps access lists (FAT and exFAT do not: there every person could change the
; program). $0 = 1 or 0.
Function VolumeKeepsPermissions
  StrCpy $0 0
  System::Call 'kernel32::GetVolumePathNameW(w "$INSTDIR", w .r1, i ${NSIS_MAX_STRLEN}) i .r2'
  ${If} $2 = 0
    Return
  ${EndIf}
  System::Call 'kernel32::GetVolumeInformationW(w r1, p 0, i 0, p 0, p 0, *i .r3, p 0, i 0) i .r2'
  IntOp $3 $3 & ${FILE_PERSISTENT_ACLS}
  ${If} $2 <> 0
  ${AndIf} $3 <> 0
    StrCpy $0 1
  ${EndIf}
FunctionEnd

; $1 is the name of something this program keeps in its folder. $0 = 1 or 0.
Function IsProgramEntry
  StrCpy $0 0
  ${If} $1 == "${PLAYER_EXE}"
  ${OrIf} $1 == "${REGISTRAR_EXE}"
  ${OrIf} $1 == "${UNINSTALLER}"
  ${OrIf} $1 == "win11menu"
  ${OrIf} $1 == ".jk-installing"
  ${OrIf} $1 == ".jk-probe"
  ${OrIf} $1 == ".jk-new"
  ${OrIf} $1 == ".jk-old"
    StrCpy $0 1
  ${EndIf}
FunctionEnd

; An existing folder is taken only when it is a plain folder (no link that could lead elsewhere)
; holding nothing but what an earlier installation of this program left, none of it a link.
; $0 = "ok" or "folder-unsafe"; nothing is changed.
Function CheckExistingFolder
  StrCpy $0 "folder-unsafe"
  System::Call 'kernel32::GetFileAttributesW(w "$INSTDIR") i .r2'
  IntOp $2 $2 & ${DIRECTORY_OR_LINK}
  ${If} $2 <> ${FILE_ATTRIBUTE_DIRECTORY}
    Return
  ${EndIf}
  StrCpy $3 "ok"
  FindFirst $4 $1 "$INSTDIR\*.*"
  ${DoWhile} $1 != ""
    ${If} $1 != "."
    ${AndIf} $1 != ".."
      Call IsProgramEntry
      System::Call 'kernel32::GetFileAttributesW(w "$INSTDIR\$1") i .r2'
      IntOp $2 $2 & ${FILE_ATTRIBUTE_REPARSE_POINT}
      ${If} $0 <> 1
      ${OrIf} $2 <> 0
        DetailPrint "Not part of ${PRODUCT}: $INSTDIR\$1"
        StrCpy $3 "folder-unsafe"
      ${EndIf}
    ${EndIf}
    FindNext $4 $1
  ${Loop}
  FindClose $4
  StrCpy $0 $3
FunctionEnd

; Applies the descriptor whose SDDL is in $1 to the path in $2 with the SECURITY_INFORMATION
; flags in $3. $0 = the Win32 error, 0 when applied.
Function ApplySecurity
  StrCpy $0 1
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w r1, i ${SDDL_REVISION_1}, *p .r5, p 0) i .r6'
  ${If} $6 = 0
    Return
  ${EndIf}
  System::Call 'advapi32::GetSecurityDescriptorOwner(p r5, *p .r6, *i .r9)'
  System::Call 'advapi32::GetSecurityDescriptorGroup(p r5, *p .r7, *i .r9)'
  System::Call 'advapi32::GetSecurityDescriptorDacl(p r5, *i .r9, *p .r8, *i .r9)'
  System::Call 'advapi32::SetNamedSecurityInfoW(w r2, i ${SE_FILE_OBJECT}, i r3, p r6, p r7, p r8, p 0) i .r0'
  System::Call 'kernel32::LocalFree(p r5)'
FunctionEnd

; A folder made here is made with the protection, so that nothing can be put in before it has
; it; its parents are made as Windows makes folders. $0 = "ok" or "folder-unsafe".
Function CreateProtectedFolder
  StrCpy $0 "folder-unsafe"
  ${GetParent} "$INSTDIR" $1
  CreateDirectory "$1"
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${FOLDER_SDDL}", i ${SDDL_REVISION_1}, *p .r5, p 0) i .r6'
  ${If} $6 = 0
    Return
  ${EndIf}
  ; SECURITY_ATTRIBUTES: nLength, padding, lpSecurityDescriptor, bInheritHandle, padding.
  System::Call '*(i 24, i 0, p r5, i 0, i 0) p .r7'
  ; Fails as well when the folder appeared in the meantime: then it was not made here.
  System::Call 'kernel32::CreateDirectoryW(w "$INSTDIR", p r7) i .r6'
  System::Free $7
  System::Call 'kernel32::LocalFree(p r5)'
  ${If} $6 <> 0
    StrCpy $0 "ok"
  ${EndIf}
FunctionEnd

; The folder's protection, then that of each thing in it, which keeps only what it inherits: an
; installation made before its folder was protected may hold files that their maker can still
; change. $0 = "ok" or "folder-unsafe".
Function ProtectExistingFolder
  StrCpy $1 "${FOLDER_SDDL}"
  StrCpy $2 "$INSTDIR"
  StrCpy $3 ${OWNER_GROUP_PROTECTED_DACL}
  Call ApplySecurity
  ${If} $0 <> 0
    DetailPrint "The folder's protection could not be set (error $0)."
    StrCpy $0 "folder-unsafe"
    Return
  ${EndIf}
  StrCpy $R2 "ok"
  FindFirst $R3 $R4 "$INSTDIR\*.*"
  ${DoWhile} $R4 != ""
    ${If} $R4 != "."
    ${AndIf} $R4 != ".."
      StrCpy $1 "${ENTRY_SDDL}"
      StrCpy $2 "$INSTDIR\$R4"
      StrCpy $3 ${OWNER_UNPROTECTED_DACL}
      Call ApplySecurity
      ${If} $0 <> 0
        DetailPrint "The protection of $INSTDIR\$R4 could not be set (error $0)."
        StrCpy $R2 "folder-unsafe"
      ${EndIf}
    ${EndIf}
    FindNext $R3 $R4
  ${Loop}
  FindClose $R3
  StrCpy $0 $R2
FunctionEnd

; A program folder outside Program Files gets the protection Program Files gives, before anything
; is written in it: otherwise a person without administrator rights could change the program that
; this elevated setup starts for its probe, or put a library beside it. A folder that holds
; anything else, that is a link, or that is on a volume without access lists is refused, and
; nothing is written. The default folder is left to Program Files. $0 = "ok" or "folder-unsafe".
Function SecureInstallFolder
  Call IsDefaultFolder
  ${If} $0 = 1
    StrCpy $0 "ok"
    Return
  ${EndIf}
  Call VolumeKeepsPermissions
  ${If} $0 <> 1
    DetailPrint "$INSTDIR is on a volume that keeps no permissions."
    StrCpy $0 "folder-unsafe"
    Return
  ${EndIf}
  System::Call 'kernel32::GetFileAttributesW(w "$INSTDIR") i .r2'
  ${If} $2 = -1
    Call CreateProtectedFolder
    Return
  ${EndIf}
  Call CheckExistingFolder
  ${If} $0 == "ok"
    Call ProtectExistingFolder
  ${EndIf}
FunctionEnd

; Starts the program as the person's own shell would, so that it does not inherit this
; process's administrator rights: Explorer starts it when given its path.
Function StartPlayer
  ${If} ${FileExists} "$WINDIR\explorer.exe"
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\${PLAYER_EXE}"'
  ${Else}
    Exec '"$INSTDIR\${PLAYER_EXE}"'
  ${EndIf}
FunctionEnd

; Runs the command line in $1 and waits at most PROBE_WAIT_MS. $2 = its exit code, "timeout"
; (it was ended) or "no-start".
Function RunAndWait
  System::Alloc 104 ; STARTUPINFOW
  Pop $5
  System::Call '*$5(i 104)'
  System::Alloc 24 ; PROCESS_INFORMATION
  Pop $6
  System::Call 'kernel32::CreateProcessW(p 0, w r1, p 0, p 0, i 0, i 0, p 0, p 0, p r5, p r6) i .r7'
  ${If} $7 = 0
    StrCpy $2 "no-start"
  ${Else}
    System::Call '*$6(p .r8, p .r9)'
    System::Call 'kernel32::WaitForSingleObject(p r8, i ${PROBE_WAIT_MS}) i .r7'
    ${If} $7 = 0
      System::Call 'kernel32::GetExitCodeProcess(p r8, *i .r2)'
    ${Else}
      System::Call 'kernel32::TerminateProcess(p r8, i 1)'
      System::Call 'kernel32::WaitForSingleObject(p r8, i 5000)'
      StrCpy $2 "timeout"
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r8)'
    System::Call 'kernel32::CloseHandle(p r9)'
  ${EndIf}
  System::Free $5
  System::Free $6
FunctionEnd

; A fresh ".jk-installing" (the player's start refuses while it is younger than 30 minutes).
; $0 = "ok" or "stage-failed".
Function WriteInstallingMarker
  CreateDirectory "$INSTDIR"
  ClearErrors
  FileOpen $9 "$INSTDIR\.jk-installing" w
  ${If} ${Errors}
    StrCpy $0 "stage-failed"
    Return
  ${EndIf}
  FileWrite $9 "${JK_VERSION}$\r$\n"
  FileClose $9
  StrCpy $0 "ok"
FunctionEnd

; Unpacks the new program files into ".jk-new"; nothing in use is touched yet. A ".jk-new" that
; stays after its removal was not made by this run, and what it holds could be changed by whoever
; made it before the probe starts it: the run stops there.
Function StageNewFiles
  RMDir /r "$INSTDIR\.jk-new"
  ${If} ${FileExists} "$INSTDIR\.jk-new"
    StrCpy $0 "stage-failed"
    Return
  ${EndIf}
  ClearErrors
  CreateDirectory "$INSTDIR\.jk-new"
  SetOutPath "$INSTDIR\.jk-new"
  File "${JK_STAGE}\${PLAYER_EXE}"
  File "${JK_STAGE}\${REGISTRAR_EXE}"
  WriteUninstaller "$INSTDIR\.jk-new\${UNINSTALLER}"
  SetOutPath "$INSTDIR"
  StrCpy $0 "ok"
  ${If} ${Errors}
    StrCpy $0 "stage-failed"
  ${EndIf}
FunctionEnd

; Renames work on files that are still mapped, and each one is undone by another rename.
!macro SWAP_IN NAME
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    Rename "$INSTDIR\${NAME}" "$INSTDIR\.jk-old\${NAME}"
  ${EndIf}
  Rename "$INSTDIR\.jk-new\${NAME}" "$INSTDIR\${NAME}"
!macroend

!macro PUT_BACK NAME
  ${If} ${FileExists} "$INSTDIR\.jk-old\${NAME}"
    Delete "$INSTDIR\${NAME}"
    Rename "$INSTDIR\.jk-old\${NAME}" "$INSTDIR\${NAME}"
  ${EndIf}
!macroend

; Puts the files moved aside back. $0 = "ok" or "restore-failed".
Function PutBackPreviousFiles
  ClearErrors
  !insertmacro PUT_BACK "${PLAYER_EXE}"
  !insertmacro PUT_BACK "${REGISTRAR_EXE}"
  !insertmacro PUT_BACK "${UNINSTALLER}"
  StrCpy $0 "ok"
  ${If} ${Errors}
    StrCpy $0 "restore-failed"
  ${EndIf}
FunctionEnd

; Moves the previous files to ".jk-old" and the new ones into place. $0 = "ok", or
; "stage-failed" after the previous files were put back, or "restore-failed" when that failed.
Function SwapInNewFiles
  RMDir /r "$INSTDIR\.jk-old"
  CreateDirectory "$INSTDIR\.jk-old"
  StrCpy $HadPrevious 0
  ${If} ${FileExists} "$INSTDIR\${PLAYER_EXE}"
    StrCpy $HadPrevious 1
  ${EndIf}
  ClearErrors
  !insertmacro SWAP_IN "${PLAYER_EXE}"
  !insertmacro SWAP_IN "${REGISTRAR_EXE}"
  !insertmacro SWAP_IN "${UNINSTALLER}"
  ${IfNot} ${Errors}
    StrCpy $0 "ok"
    Return
  ${EndIf}
  Call PutBackPreviousFiles
  ${If} $0 == "ok"
    StrCpy $0 "stage-failed"
  ${EndIf}
FunctionEnd

; Starts the new program in probe mode: it proves it starts and paints, and answers in
; ".jk-probe" with exactly "ok VERSION" and a line feed. $0 = "ok" or "probe-failed".
Function ProbeNewProgram
  Delete "$INSTDIR\.jk-probe"
  StrCpy $1 '"$INSTDIR\${PLAYER_EXE}" --jk-upd-probe ${JK_VERSION}'
  Call RunAndWait
  DetailPrint "Probe of the new program: exit $2"
  StrCpy $0 "probe-failed"
  ${If} $2 S== "0"
    ClearErrors
    FileOpen $3 "$INSTDIR\.jk-probe" r
    ${IfNot} ${Errors}
      FileRead $3 $4
      ClearErrors
      FileRead $3 $5
      ${If} ${Errors} ; nothing after the one line
      ${AndIf} $4 S== "ok ${JK_VERSION}$\n"
        StrCpy $0 "ok"
      ${EndIf}
      FileClose $3
    ${EndIf}
  ${EndIf}
  Delete "$INSTDIR\.jk-probe"
FunctionEnd

; After a failed probe. $0 = "reverted", "restore-failed", or "revert-unsafe" when there was no
; previous program to go back to (the new files then stay).
Function RollBack
  ${If} $HadPrevious <> 1
    StrCpy $0 "revert-unsafe"
    Return
  ${EndIf}
  Call PutBackPreviousFiles
  ${If} $0 == "ok"
    StrCpy $0 "reverted"
  ${EndIf}
FunctionEnd

Function WriteUninstallEntry
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${JK_VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${JK_PUBLISHER_NAME}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${PLAYER_EXE},0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $1
FunctionEnd

; "Open with" for every accepted type, and the player among the default-app choices; the
; types' own defaults stay as they are.
!macro OFFER_TYPE_AS EXT CLASS
  WriteRegStr HKLM "Software\Classes\${EXT}\OpenWithProgids" "${CLASS}" ""
  WriteRegStr HKLM "Software\Classes\Applications\${PLAYER_EXE}\SupportedTypes" "${EXT}" ""
  WriteRegStr HKLM "${CAPABILITIES_KEY}\FileAssociations" "${EXT}" "${CLASS}"
!macroend
!macro OFFER_TYPE EXT
  !insertmacro OFFER_TYPE_AS "${EXT}" "${PROGID}"
!macroend
; Playlists open in the player too (their entries are played); Explorer names them as playlists.
!macro OFFER_PLAYLIST_TYPE EXT
  !insertmacro OFFER_TYPE_AS "${EXT}" "${PLAYLIST_PROGID}"
!macroend

!macro WRITE_CLASS CLASS DESCRIPTION
  WriteRegStr HKLM "Software\Classes\${CLASS}" "" "${DESCRIPTION}"
  WriteRegStr HKLM "Software\Classes\${CLASS}\DefaultIcon" "" "$INSTDIR\${PLAYER_EXE},0"
  WriteRegStr HKLM "Software\Classes\${CLASS}\shell\open\command" "" '"$INSTDIR\${PLAYER_EXE}" "%1"'
!macroend

Function WriteOpenWith
  !insertmacro WRITE_CLASS "${PROGID}" "Media file (${PRODUCT})"
  !insertmacro WRITE_CLASS "${PLAYLIST_PROGID}" "Playlist (${PRODUCT})"
  WriteRegStr HKLM "Software\Classes\Applications\${PLAYER_EXE}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKLM "Software\Classes\Applications\${PLAYER_EXE}\shell\open\command" "" \
    '"$INSTDIR\${PLAYER_EXE}" "%1"'
  WriteRegStr HKLM "${CAPABILITIES_KEY}" "ApplicationName" "${PRODUCT}"
  WriteRegStr HKLM "${CAPABILITIES_KEY}" "ApplicationDescription" "Plays video and audio files."
  !insertmacro JK_FOR_EACH_MEDIA_TYPE OFFER_TYPE
  !insertmacro JK_FOR_EACH_PLAYLIST_TYPE OFFER_PLAYLIST_TYPE
  WriteRegStr HKLM "Software\RegisteredApplications" "${PRODUCT}" "${CAPABILITIES_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)' ; SHCNE_ASSOCCHANGED
FunctionEnd

; Runs the registrar in the program folder with the arguments in $1; $2 = its exit code.
Function RunRegistrar
  ExecWait '"$INSTDIR\${REGISTRAR_EXE}" $1' $2
  DetailPrint "menu-registrar $1: $2"
FunctionEnd

; The context-menu package: its folder is made (or found) locked for administrators before the
; library goes in, then the registrar learns where things are and registers the package for
; the installing person (every other person's player does it at its next start). Old version
; folders that nothing registered uses go. A failure leaves the earlier values in place.
Function InstallContextMenu
  StrCpy $MenuDir "$INSTDIR\win11menu\${JK_PACKAGE_VERSION}"
  CreateDirectory "$INSTDIR\win11menu"
  StrCpy $1 'stoplock "${MENU_CLSID}"'
  Call RunRegistrar
  StrCpy $1 'secure "$MenuDir"'
  Call RunRegistrar
  ${If} $2 <> 0
    ; A folder of this version that is not locked is not trusted: make it anew.
    RMDir /r "$MenuDir"
    Call RunRegistrar
  ${EndIf}
  ${If} $2 <> 0
    DetailPrint "The context-menu folder could not be secured; the menu entry is left as it was."
    Return
  ${EndIf}
  ClearErrors
  SetOutPath "$MenuDir"
  File "${JK_STAGE}\${LIBRARY_DLL}"
  File "${JK_STAGE}\${PACKAGE_FILE}"
  ; Every file that the package's manifest names must be in its external location, or Windows
  ; does not register it: the application's executable (the registrar, which does nothing without
  ; a command) and the logo.
  File "${JK_STAGE}\${REGISTRAR_EXE}"
  File "${JK_STAGE}\package\${LOGO_FILE}"
  SetOutPath "$INSTDIR"
  ${If} ${Errors}
    DetailPrint "The context-menu library could not be written; the menu entry is left as it was."
    Return
  ${EndIf}
  System::Call 'ole32::CoCreateGuid(g .r3)'
  StrCpy $4 "${JK_PACKAGE_NAME}|${JK_PUBLISHER}|${JK_PACKAGE_VERSION}|$MenuDir\${PACKAGE_FILE}|$MenuDir|${MENU_STATE_KEY}|$3"
  WriteRegStr HKLM "${MENU_KEY}" "Ctl" "$INSTDIR\${REGISTRAR_EXE}"
  WriteRegStr HKLM "${MENU_KEY}" "Cfg" "$4"
  StrCpy $1 'register "$4"'
  Call RunRegistrar
  StrCpy $1 'prune "$4" "${JK_PACKAGE_VERSION}"'
  Call RunRegistrar
FunctionEnd

Function WriteRecords
  WriteRegStr HKLM "${UPDATE_KEY}" "LastResult" "$Result"
  WriteRegStr HKLM "${UPDATE_KEY}" "LastTarget" "${JK_VERSION}"
  DetailPrint "Result: $Result"
FunctionEnd

; Replaces the program files and proves the new program. $Result = the outcome word.
Function ReplaceProgram
  Call WriteInstallingMarker
  ${If} $0 != "ok"
    StrCpy $Result $0
    Return
  ${EndIf}
  Call StageNewFiles
  ${If} $0 == "ok"
    Call SwapInNewFiles
  ${EndIf}
  ${If} $0 != "ok"
    StrCpy $Result $0
    Return
  ${EndIf}
  Call ProbeNewProgram
  ${If} $0 == "ok"
    StrCpy $Result "ok"
    Return
  ${EndIf}
  Call RollBack
  StrCpy $Result $0
FunctionEnd

Section "-Install"
  SetRegView 64
  SetShellVarContext all
  StrCpy $Closed 0
  Call SecureInstallFolder
  ${If} $0 == "ok"
    Call ClosePlayers
    ${If} $0 == "ok"
      StrCpy $Closed 1
    ${EndIf}
  ${EndIf}
  ${If} $0 != "ok"
    StrCpy $Result $0
  ${Else}
    Call ReplaceProgram
    RMDir /r "$INSTDIR\.jk-new"
    ; Previous files that could not be put back stay where they are, for whoever repairs this.
    ${If} $Result != "restore-failed"
      RMDir /r "$INSTDIR\.jk-old"
    ${EndIf}
  ${EndIf}
  ${If} $Result == "ok"
    Call WriteUninstallEntry
    Call WriteOpenWith
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PLAYER_EXE}"
    Call InstallContextMenu
  ${EndIf}
  Call WriteRecords
  ; A refused folder is not this program's: nothing in it is touched.
  ${If} $Result != "folder-unsafe"
    Delete "$INSTDIR\.jk-installing"
  ${EndIf}
  ; The player was closed for this run: bring it back, new or restored.
  ${If} $Auto = 1
  ${AndIf} $Closed = 1
  ${AndIf} ${FileExists} "$INSTDIR\${PLAYER_EXE}"
    Call StartPlayer
  ${EndIf}
  ${If} $Result != "ok"
    SetErrorLevel ${EXIT_FAILED}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} ${JK_VERSION} could not be installed ($Result)." /SD IDOK
    Abort
  ${EndIf}
SectionEnd

; ---------------------------------------------------------------------------------------------
; Uninstaller

!macro WITHDRAW_TYPE EXT
  DeleteRegValue HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
!macroend
!macro WITHDRAW_PLAYLIST_TYPE EXT
  DeleteRegValue HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PLAYLIST_PROGID}"
!macroend

Function un.onInit
  SetRegView 64
  Call un.TakeSetupLock
FunctionEnd

Function un.RunRegistrar
  ExecWait '"$INSTDIR\${REGISTRAR_EXE}" $1' $2
  DetailPrint "menu-registrar $1: $2"
FunctionEnd

; The package goes for every person, the surrogates that hold the library end, and the version
; folders that nothing registered uses go; whatever the platform refused is removed below.
Function un.RemoveContextMenu
  ReadRegStr $4 HKLM "${MENU_KEY}" "Cfg"
  ${If} $4 != ""
    StrCpy $1 'unregister "$4" --all-users'
    Call un.RunRegistrar
  ${EndIf}
  StrCpy $1 'stoplock "${MENU_CLSID}"'
  Call un.RunRegistrar
  ${If} $4 != ""
    StrCpy $1 'prune "$4"'
    Call un.RunRegistrar
  ${EndIf}
  RMDir /r "$INSTDIR\win11menu"
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Call un.ClosePlayers
  ${If} $0 != "ok"
    SetErrorLevel ${EXIT_FAILED}
    Abort "${PRODUCT} is still open."
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\${REGISTRAR_EXE}"
    Call un.RemoveContextMenu
  ${EndIf}
  Delete "$INSTDIR\${PLAYER_EXE}"
  Delete "$INSTDIR\${REGISTRAR_EXE}"
  Delete "$INSTDIR\.jk-installing"
  Delete "$INSTDIR\.jk-probe"
  RMDir /r "$INSTDIR\.jk-old"
  RMDir /r "$INSTDIR\.jk-new"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  !insertmacro JK_FOR_EACH_MEDIA_TYPE WITHDRAW_TYPE
  !insertmacro JK_FOR_EACH_PLAYLIST_TYPE WITHDRAW_PLAYLIST_TYPE
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  DeleteRegKey HKLM "Software\Classes\${PLAYLIST_PROGID}"
  DeleteRegKey HKLM "Software\Classes\Applications\${PLAYER_EXE}"
  DeleteRegValue HKLM "Software\RegisteredApplications" "${PRODUCT}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  ; The menu values, the capabilities and the update records all live under the product's key.
  DeleteRegKey HKLM "${PRODUCT_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Jaskel"
  DeleteRegKey HKCU "${MENU_STATE_KEY}"
  DeleteRegKey /ifempty HKCU "${MENU_KEY}"
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
