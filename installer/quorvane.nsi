; Quorvane's Windows installer: QuorvaneSetup.exe.
;
; What it does
;   - Puts Quorvane.exe (the main program) and Quorvane.scr (the screen saver Windows runs) into
;     the 64-bit Windows system directory, where the screen saver expects the main program and
;     where the Screen Saver settings look for .scr files.
;   - Optionally (component "make Quorvane the current screen saver", on by default) chooses
;     Quorvane as the screen saver of the user signed in to Windows, the one at the screen:
;     Control Panel\Desktop, SCRNSAVE.EXE = <system directory>\Quorvane.scr and
;     ScreenSaveActive = "1". The choice it replaced is remembered under the product's key,
;     subkey "Setup", so the uninstaller can put it back. These are that user's values even when
;     an administrator's account approved the elevation (screen_user.nsh): HKCU when the
;     installer runs as that user, HKEY_USERS\<their SID> when it runs as another account. When
;     that user cannot be found nobody's saver changes, and the finish page says how to choose
;     Quorvane by hand. The uninstaller finds the user the same way for what it puts back and
;     deletes.
;   - Writes an uninstaller to $PROGRAMFILES64\Quorvane\uninstall.exe and registers it under
;     HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane.
;   - English or Russian, chosen in a dialog at start (silent runs use the system's language if
;     it is one of the two, else English).
;
; Command line
;   QuorvaneSetup.exe [/S] [/NOSETSAVER] [/D=folder of the uninstaller]
;     /S            silent install; the screen saver is chosen unless /NOSETSAVER is given
;     /NOSETSAVER   leave the current screen-saver choice alone (also unticks the component)
;   uninstall.exe [/S] [/REMOVESETTINGS]
;     /S               silent uninstall
;     /REMOVESETTINGS  also delete the user's Quorvane settings (kept by default; interactive
;                      runs offer a check box instead)
;   An uninstaller copies itself to the temporary folder and returns at once; callers that must
;   wait for it either wait for that copy or pass _?=<its folder> (which then leaves
;   uninstall.exe and its folder behind).
;
; Build (tools/release.sh does this)
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DVERSION_QUAD=1.0.0.0 -DPROGRAMS_DIR=<bin>
;            -DICON_FILE=<quorvane.ico> -DOUTFILE=<QuorvaneSetup.exe>
;            -DCOMPANY=<company> -DPRODUCT=<product> -DCOPYRIGHT=<copyright>
;            [-DCOMPRESSOR=zlib] [-DSIGN_COMMAND=<tools/sign.sh>]
;            installer/quorvane.nsi
;   (Test builds of tests/e2e/installer.sh also pass -DTEST_SCREEN_USER; see screen_user.nsh.)
;
; Bitness
;   The programs are 64-bit only, and so is this installer (Target amd64-unicode): this build
;   machine's Wine cannot run a 32-bit one to test it. The script still keeps a 32-bit build
;   right: file-system redirection is turned off around every system-directory access (so
;   $SYSDIR means the real System32, not SysWOW64), the registry is used in its 64-bit view, and a
;   32-bit Windows is refused. $SYSDIR (what GetSystemDirectory reports) is used rather than a
;   literal $WINDIR\System32 because it is exactly the folder the screen saver asks the system
;   for when it starts the main program.

Unicode true
!ifndef TARGET
  !define TARGET amd64-unicode
!endif
Target ${TARGET}
ManifestDPIAware true
; Releases use solid LZMA (smallest); checks may pass -DCOMPRESSOR=zlib to build in a few
; seconds instead of most of a minute.
!ifdef COMPRESSOR
  SetCompressor ${COMPRESSOR}
!else
  SetCompressor /SOLID lzma
!endif

!macro RequireDefine NAME
  !ifndef ${NAME}
    !error "define ${NAME} on the makensis command line (see the header of quorvane.nsi)"
  !endif
!macroend
!insertmacro RequireDefine VERSION
!insertmacro RequireDefine VERSION_QUAD
!insertmacro RequireDefine PROGRAMS_DIR
!insertmacro RequireDefine ICON_FILE
!insertmacro RequireDefine OUTFILE
!insertmacro RequireDefine COMPANY
!insertmacro RequireDefine PRODUCT
!insertmacro RequireDefine COPYRIGHT

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include nsDialogs.nsh
!include x64.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
!define DESKTOP_KEY "Control Panel\Desktop"
; The settings store's key (settings/settings_store.cpp) and the maker key above it.
!define MAKER_KEY "Software\Tessquill Interactive"
!define PRODUCT_KEY "${MAKER_KEY}\Quorvane Screensaver"
; The installer's own per-user notes: the screen-saver choice it replaced.
!define SETUP_KEY "${PRODUCT_KEY}\Setup"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_SENDCHANGE 2

Name "Quorvane"
OutFile "${OUTFILE}"

; Signing, when the release has a key: the installer once makensis has written it, and the
; uninstaller as it is made (it is written out at install time, so it is signed here).
!ifdef SIGN_COMMAND
  !finalize '"${SIGN_COMMAND}" "%1"' = 0
  !uninstfinalize '"${SIGN_COMMAND}" "%1"' = 0
!endif
InstallDir "$PROGRAMFILES64\Quorvane"
RequestExecutionLevel admin
BrandingText "Quorvane ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

Var RemoveSettings
Var RemoveSettingsBox
Var SaverNotChosen ; 1 when the saver component found nobody to choose it for
Var FinishText

;--------------------------------
; Interface

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
; Remember the language for the uninstaller; the key goes away with the uninstall entry.
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "Installer Language"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
; The finish page says how to choose the saver by hand when the installer could not.
!define MUI_PAGE_CUSTOMFUNCTION_PRE FinishPagePre
!define MUI_FINISHPAGE_TEXT "$FinishText"
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.OptionsPage un.OptionsLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_RESERVEFILE_LANGDLL

!include "strings.nsh"
!include "screen_user.nsh"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
; The same company and product as the programs' version resources (resources/identity.h).
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Quorvane Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"

;--------------------------------
; Install

Section "!$(SecProgramName)" SecProgram
    SectionIn RO
    ${DisableX64FSRedirection}
    SetOutPath "$SYSDIR"
    File "${PROGRAMS_DIR}/Quorvane.exe"
    File "${PROGRAMS_DIR}/Quorvane.scr"
    ${EnableX64FSRedirection}
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    Call WriteUninstallEntry
SectionEnd

Section "$(SecSaverName)" SecSaver
    Call FindScreenUser
    ${If} $ScreenUserHive == ""
        ; Not the administrator's saver instead: the finish page says how to choose it.
        StrCpy $SaverNotChosen 1
        DetailPrint "$(SaverNotChosenDetail)"
        Return
    ${EndIf}
    Call RememberSaverChoice
    ${ScreenUserWriteStr} "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\Quorvane.scr"
    ${ScreenUserWriteStr} "${DESKTOP_KEY}" "ScreenSaveActive" "1"
    ; The registry holds the choice; this tells the running session at once (an elevated
    ; program stays in the session it was started from, the screen user's).
    System::Call "user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_SENDCHANGE})"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(SecProgramDescription)
    !insertmacro MUI_DESCRIPTION_TEXT ${SecSaver} $(SecSaverDescription)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function WriteUninstallEntry
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quorvane"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\Quorvane.scr,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    ; In KiB, as Add or Remove Programs expects: the two programs (the uninstaller is small).
    SectionGetSize ${SecProgram} $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
FunctionEnd

; Keeps the screen user's choice from before the first install. A reinstall finds the notes
; already there and keeps them, since what is chosen now is Quorvane itself.
Function RememberSaverChoice
    ${ScreenUserReadStr} $0 "${SETUP_KEY}" "Recorded"
    ${If} $0 == "1"
        Return
    ${EndIf}
    ClearErrors
    ${ScreenUserReadStr} $0 "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${IfNot} ${Errors}
    ${AndIf} $0 != "$SYSDIR\Quorvane.scr"
        ${ScreenUserWriteStr} "${SETUP_KEY}" "PreviousScreenSaver" $0
    ${EndIf}
    ClearErrors
    ${ScreenUserReadStr} $0 "${DESKTOP_KEY}" "ScreenSaveActive"
    ${IfNot} ${Errors}
        ${ScreenUserWriteStr} "${SETUP_KEY}" "PreviousScreenSaveActive" $0
    ${EndIf}
    ${ScreenUserWriteStr} "${SETUP_KEY}" "Recorded" "1"
FunctionEnd

; The finish page's text: Modern UI's own, or, when the saver was not chosen, how to choose it.
Function FinishPagePre
    ${If} $SaverNotChosen == 1
        StrCpy $FinishText "$(FinishSaverNotChosen)"
    ${Else}
        StrCpy $FinishText "$(MUI_TEXT_FINISH_INFO_TEXT)"
    ${EndIf}
FunctionEnd

Function .onInit
    ; First, so the remembered language is read from the same registry view it was written to.
    SetRegView 64
    !insertmacro MUI_LANGDLL_DISPLAY
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "$(Need64Bit)" /SD IDOK
        Abort
    ${EndIf}
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
        MessageBox MB_OK|MB_ICONSTOP "$(NeedAdmin)" /SD IDOK
        SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
        Abort
    ${EndIf}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/NOSETSAVER" $1
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${SecSaver}
    ${EndIf}
FunctionEnd

;--------------------------------
; Uninstall

Section "Uninstall"
    ; The same user's values as the install chose (screen_user.nsh), or nobody's.
    Call un.FindScreenUser
    ${If} $ScreenUserHive == ""
        DetailPrint "$(UnScreenUserNotFound)"
    ${EndIf}
    Call un.ResetSaverChoice
    ${DisableX64FSRedirection}
    ; A saver run in progress holds its files; they then go at the next restart.
    Delete /REBOOTOK "$SYSDIR\Quorvane.exe"
    Delete /REBOOTOK "$SYSDIR\Quorvane.scr"
    ${EnableX64FSRedirection}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${If} $RemoveSettings == 1
        ${ScreenUserDeleteKey} "" "${PRODUCT_KEY}"
    ${Else}
        ${ScreenUserDeleteKey} "" "${SETUP_KEY}"
        ${ScreenUserDeleteKey} /ifempty "${PRODUCT_KEY}"
    ${EndIf}
    ${ScreenUserDeleteKey} /ifempty "${MAKER_KEY}"
SectionEnd

; Pushes 1 when `path` names this installation's Quorvane.scr, in its long or its 8.3 form
; (both are found in SCRNSAVE.EXE on real systems), else 0. Call before the file is deleted: a
; short name exists only for an existing file.
Function un.IsQuorvaneSaver
    Exch $0
    Push $1
    ${DisableX64FSRedirection}
    GetFullPathName /SHORT $1 "$SYSDIR\Quorvane.scr"
    ${EnableX64FSRedirection}
    ${If} $0 == "$SYSDIR\Quorvane.scr"
    ${OrIf} $0 == $1
        StrCpy $0 1
    ${Else}
        StrCpy $0 0
    ${EndIf}
    Pop $1
    Exch $0
FunctionEnd

; Puts back the screen user's screen-saver choice from before the install, but only while Quorvane
; is still the chosen one: a user who picked another saver since keeps it.
Function un.ResetSaverChoice
    ClearErrors
    ${ScreenUserReadStr} $0 "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${If} ${Errors}
        Return
    ${EndIf}
    Push $0
    Call un.IsQuorvaneSaver
    Pop $0
    ${If} $0 != 1
        Return
    ${EndIf}
    ClearErrors
    ${ScreenUserReadStr} $0 "${SETUP_KEY}" "PreviousScreenSaver"
    ${If} ${Errors}
        ${ScreenUserDeleteValue} "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${Else}
        ${ScreenUserWriteStr} "${DESKTOP_KEY}" "SCRNSAVE.EXE" $0
    ${EndIf}
    ${ScreenUserReadStr} $0 "${SETUP_KEY}" "Recorded"
    ${If} $0 != "1"
        Return ; chosen by the user, not by this installer: no earlier state to put back
    ${EndIf}
    ClearErrors
    ${ScreenUserReadStr} $0 "${SETUP_KEY}" "PreviousScreenSaveActive"
    ${If} ${Errors}
        ${ScreenUserDeleteValue} "${DESKTOP_KEY}" "ScreenSaveActive"
        StrCpy $0 0
    ${Else}
        ${ScreenUserWriteStr} "${DESKTOP_KEY}" "ScreenSaveActive" $0
    ${EndIf}
    ${If} $0 != "1"
        StrCpy $0 0
    ${EndIf}
    System::Call "user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i r0, p 0, i ${SPIF_SENDCHANGE})"
FunctionEnd

Function un.OptionsPage
    !insertmacro MUI_HEADER_TEXT "$(UnOptionsTitle)" "$(UnOptionsSubtitle)"
    nsDialogs::Create 1018
    Pop $0
    ${If} $0 == error
        Abort
    ${EndIf}
    ${NSD_CreateLabel} 0 0 100% 36u "$(UnOptionsText)"
    Pop $0
    ${NSD_CreateCheckbox} 0 44u 100% 12u "$(UnRemoveSettings)"
    Pop $RemoveSettingsBox
    ${If} $RemoveSettings == 1
        ${NSD_Check} $RemoveSettingsBox
    ${EndIf}
    nsDialogs::Show
FunctionEnd

Function un.OptionsLeave
    ${NSD_GetState} $RemoveSettingsBox $0
    ${If} $0 == ${BST_CHECKED}
        StrCpy $RemoveSettings 1
    ${Else}
        StrCpy $RemoveSettings 0
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    !insertmacro MUI_UNGETLANGUAGE
    StrCpy $RemoveSettings 0
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVESETTINGS" $1
    ${IfNot} ${Errors}
        StrCpy $RemoveSettings 1
    ${EndIf}
FunctionEnd
