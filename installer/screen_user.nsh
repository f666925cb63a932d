; The user sitting at the screen, for the installer and the uninstaller; included by
; quorvane.nsi.
;
; Why: both run elevated. When a standard user starts them and an administrator types their own
; account's credentials into the elevation prompt ("over-the-shoulder" elevation), they run as
; that administrator, so HKCU is the administrator's hive. The screen saver is a setting of the
; person at the screen, and so is everything the installer keeps beside it.
;
; How: elevation keeps a program in the Remote Desktop Services session it was started from, so
; the user logged on to the installer's own session is the one at the screen:
; ProcessIdToSessionId of this process, WTSQuerySessionInformationW for that session's user and
; domain name, LookupAccountNameW for the account's SID, ConvertSidToStringSidW. This needs no
; access to another account's objects. (The other way, the owner of the shell window's process,
; needs a running shell (GetShellWindow is NULL without one) and the right to open another
; account's process and token, whose default DACL comes from that account's own token.)
; The SID is compared with this process's own token user:
;   same       HKCU, exactly as before (an administrator who approved the prompt themselves)
;   different  HKEY_USERS\<SID>: the user's own hive, loaded while they are logged on
;   not found  (session 0, a lookup failing, no loaded hive) nobody's values are touched
;
; Test builds only: makensis -DTEST_SCREEN_USER=by-sid takes the HKEY_USERS\<SID> way even for the
; installer's own user, and -DTEST_SCREEN_USER=missing acts as if nobody were found.
; tests/e2e/installer.sh uses them, because under Wine the two users are always the same.
; Releases (tools/release.sh) never define it.

!define WTS_CURRENT_SERVER_HANDLE 0
!define WTSUserName 5
!define WTSDomainName 7
!define TOKEN_QUERY 8
!define TokenUser 1
; Bytes: a TOKEN_USER (the SID's address and attributes) followed by the SID, at most 68 bytes.
!define TOKEN_USER_BUFFER 256
!define SECURITY_MAX_SID_SIZE 68

Var ScreenUserHive ; HKCU, HKU or "" (nobody found): where the screen user's values are
Var ScreenUserSid  ; that user's SID, used when ScreenUserHive is HKU

; Every function exists twice, for the installer and (with "un.") for the uninstaller.
!macro SCREEN_USER_FUNCTIONS UN

; Pushes the text form ("S-1-5-21-...") of the SID at address $0, or "" on failure.
Function ${UN}SidText
    System::Store S
    StrCpy $9 ""
    System::Call 'advapi32::ConvertSidToStringSidW(p r0, *p .r1) i .r2'
    ${If} $2 <> 0
        System::Call 'kernel32::lstrcpynW(w .r9, p r1, i ${NSIS_MAX_STRLEN})'
        System::Call 'kernel32::LocalFree(p r1)'
    ${EndIf}
    Push $9
    System::Store L
FunctionEnd

; Pushes text $1 of session $0 (a WTS_INFO_CLASS string such as WTSUserName), or "".
Function ${UN}SessionText
    System::Store S
    StrCpy $9 ""
    System::Call 'wtsapi32::WTSQuerySessionInformationW(p ${WTS_CURRENT_SERVER_HANDLE}, i r0, i r1, *p .r2, *i .r3) i .r4'
    ${If} $4 <> 0
        System::Call 'kernel32::lstrcpynW(w .r9, p r2, i ${NSIS_MAX_STRLEN})'
        System::Call 'wtsapi32::WTSFreeMemory(p r2)'
    ${EndIf}
    Push $9
    System::Store L
FunctionEnd

; Pushes the SID of the user logged on to this process's session, or "" when there is none (in
; session 0, where services and deployment tools running as SYSTEM live, the name is empty) or it
; cannot be looked up.
Function ${UN}SessionUserSid
    System::Store S
    StrCpy $9 ""
    StrCpy $5 ""
    System::Call 'kernel32::GetCurrentProcessId() i .r0'
    System::Call 'kernel32::ProcessIdToSessionId(i r0, *i .r0) i .r1'
    ${If} $1 <> 0
        StrCpy $1 ${WTSUserName}
        Call ${UN}SessionText
        Pop $5
        StrCpy $1 ${WTSDomainName}
        Call ${UN}SessionText
        Pop $6
    ${EndIf}
    ${If} $5 != ""
        System::Alloc ${SECURITY_MAX_SID_SIZE}
        Pop $0
        ; "domain\user", so the account is looked up where it lives (see LookupAccountNameW).
        ; Passed in a register: a name may hold characters System::Call would parse, such as ")".
        StrCpy $7 "$6\$5"
        System::Call 'advapi32::LookupAccountNameW(p 0, w r7, p r0, *i ${SECURITY_MAX_SID_SIZE}, w .r2, *i ${NSIS_MAX_STRLEN}, *i .r3) i .r1'
        ${If} $1 <> 0
            Call ${UN}SidText
            Pop $9
        ${EndIf}
        System::Free $0
    ${EndIf}
    Push $9
    System::Store L
FunctionEnd

; Pushes the SID of the account this process runs as, or "" on failure.
Function ${UN}OwnUserSid
    System::Store S
    StrCpy $9 ""
    System::Call 'kernel32::GetCurrentProcess() p .r0'
    System::Call 'advapi32::OpenProcessToken(p r0, i ${TOKEN_QUERY}, *p .r1) i .r2'
    ${If} $2 <> 0
        System::Alloc ${TOKEN_USER_BUFFER}
        Pop $3
        System::Call 'advapi32::GetTokenInformation(p r1, i ${TokenUser}, p r3, i ${TOKEN_USER_BUFFER}, *i .r4) i .r2'
        ${If} $2 <> 0
            System::Call '*$3(p .r0)' ; TOKEN_USER.User.Sid
            Call ${UN}SidText
            Pop $9
        ${EndIf}
        System::Free $3
        System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    Push $9
    System::Store L
FunctionEnd

; Sets ScreenUserHive and ScreenUserSid (see the top of this file).
Function ${UN}FindScreenUser
    Push $0
    Push $1
    Call ${UN}SessionUserSid
    Pop $ScreenUserSid
    Call ${UN}OwnUserSid
    Pop $0
    !ifdef TEST_SCREEN_USER
        !if "${TEST_SCREEN_USER}" == "by-sid"
            StrCpy $0 "" ; as if this process ran as another account
        !else if "${TEST_SCREEN_USER}" == "missing"
            StrCpy $ScreenUserSid ""
        !else
            !error "TEST_SCREEN_USER is by-sid or missing"
        !endif
    !endif
    StrCpy $ScreenUserHive ""
    ${If} $ScreenUserSid == ""
        ; nobody found
    ${ElseIf} $ScreenUserSid == $0
        StrCpy $ScreenUserHive HKCU
    ${Else}
        ClearErrors
        EnumRegKey $1 HKU $ScreenUserSid 0
        ${IfNot} ${Errors}
            StrCpy $ScreenUserHive HKU
        ${EndIf}
    ${EndIf}
    Pop $1
    Pop $0
FunctionEnd

!macroend
!insertmacro SCREEN_USER_FUNCTIONS ""
!insertmacro SCREEN_USER_FUNCTIONS "un."

; The screen user's registry values, where FindScreenUser found them. NSIS takes a root key only
; as written in the script, so each macro names both; with nobody found they do nothing (a read
; sets the error flag), so the administrator's own values are never touched by mistake.
!macro ScreenUserWriteStr KEY NAME VALUE
    ${If} $ScreenUserHive == HKCU
        WriteRegStr HKCU "${KEY}" "${NAME}" "${VALUE}"
    ${ElseIf} $ScreenUserHive == HKU
        WriteRegStr HKU "$ScreenUserSid\${KEY}" "${NAME}" "${VALUE}"
    ${EndIf}
!macroend
!define ScreenUserWriteStr "!insertmacro ScreenUserWriteStr"

!macro ScreenUserReadStr OUT KEY NAME
    ${If} $ScreenUserHive == HKCU
        ReadRegStr ${OUT} HKCU "${KEY}" "${NAME}"
    ${ElseIf} $ScreenUserHive == HKU
        ReadRegStr ${OUT} HKU "$ScreenUserSid\${KEY}" "${NAME}"
    ${Else}
        StrCpy ${OUT} ""
        SetErrors
    ${EndIf}
!macroend
!define ScreenUserReadStr "!insertmacro ScreenUserReadStr"

!macro ScreenUserDeleteValue KEY NAME
    ${If} $ScreenUserHive == HKCU
        DeleteRegValue HKCU "${KEY}" "${NAME}"
    ${ElseIf} $ScreenUserHive == HKU
        DeleteRegValue HKU "$ScreenUserSid\${KEY}" "${NAME}"
    ${EndIf}
!macroend
!define ScreenUserDeleteValue "!insertmacro ScreenUserDeleteValue"

; OPTION: "" or /ifempty, as for DeleteRegKey.
!macro ScreenUserDeleteKey OPTION KEY
    ${If} $ScreenUserHive == HKCU
        DeleteRegKey ${OPTION} HKCU "${KEY}"
    ${ElseIf} $ScreenUserHive == HKU
        DeleteRegKey ${OPTION} HKU "$ScreenUserSid\${KEY}"
    ${EndIf}
!macroend
!define ScreenUserDeleteKey "!insertmacro ScreenUserDeleteKey"
