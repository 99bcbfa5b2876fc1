; Setup for Windows: sszek.scr and zekdll2.dll go into the 64-bit system
; folder, where the Screen Saver Settings dialog lists screen savers; zek.exe
; (with its own copy of the library, which it loads only from its folder) and
; the uninstaller go into Program Files.
;
; The build passes the files and the version, e.g.
;   makensis -DVERSION=1.0.0 -DFILE_VERSION=1.0.0.0 -DDLL=.../zekdll2.dll -DZEK=.../zek.exe
;            [-DSCR=.../sszek.scr] [-DICON=.../sszek.ico] -DLICENSE=.../LICENSE
;            -DOUTFILE=.../sszek-setup.exe sszek.nsi
;
; Switches: /S silent, /D=DIR the folder for zek.exe and the uninstaller
; (last, unquoted), /SETCURRENT=yes|no whether ZEK becomes this user's screen
; saver (default yes, silent or not). Exit status 2 for a bad switch, 740 when
; not run as an administrator.

!ifndef VERSION | FILE_VERSION | DLL | ZEK | LICENSE | OUTFILE
  !error "sszek.nsi needs VERSION, FILE_VERSION, DLL, ZEK, LICENSE and OUTFILE defined"
!endif

; 64-bit like the programs: it runs under Wine without 32-bit support, and
; Windows itself says so on a 32-bit machine.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
OutFile "${OUTFILE}"

!define PRODUCT "SSZEK"
!define PUBLISHER "the SSZEK developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\SSZEK"
; Per user, as the settings themselves are: the screen saver that was current
; before ZEK and whether one was on (PreviousScreenSaveActive, absent when it
; was not set at all; ScreenSaveActiveSaved says it was looked at), given
; back on uninstall.
!define USER_KEY "Software\SSZEK"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATE_AND_SEND 3
!define ERROR_ELEVATION_REQUIRED 740
!define EXIT_USAGE 2

Name "${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

; A version resource for the file's properties.
VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include FileFunc.nsh
!include x64.nsh
!include WinMessages.nsh

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(FolderText)"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef SCR
  !define MUI_FINISHPAGE_RUN
  !define MUI_FINISHPAGE_RUN_NOTCHECKED
  !define MUI_FINISHPAGE_RUN_TEXT "$(OpenSettings)"
  !define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!endif
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the fallback; Windows' UI language picks the other.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString SaverName ${LANG_ENGLISH} "ZEK screen saver"
LangString SaverName ${LANG_JAPANESE} "ZEK スクリーン セーバー"
LangString SaverText ${LANG_ENGLISH} "sszek.scr and its aphorism library zekdll2.dll in the system folder; the Screen Saver Settings list it as ZEK."
LangString SaverText ${LANG_JAPANESE} "sszek.scr と格言ライブラリ zekdll2.dll をシステム フォルダーに入れます。[スクリーン セーバーの設定] に「ZEK」として表示されます。"
LangString ZekName ${LANG_ENGLISH} "zek command"
LangString ZekName ${LANG_JAPANESE} "zek コマンド"
LangString ZekText ${LANG_ENGLISH} "zek.exe, which prints aphorisms, in the destination folder."
LangString ZekText ${LANG_JAPANESE} "格言を表示する zek.exe をインストール先フォルダーに入れます。"
LangString FolderText ${LANG_ENGLISH} "The screen saver goes into the Windows system folder, where the Screen Saver Settings find it. zek.exe and the uninstaller go into the folder below; to choose another, click Browse. Click Install to start the installation."
LangString FolderText ${LANG_JAPANESE} "スクリーン セーバーは [スクリーン セーバーの設定] が見つける Windows のシステム フォルダーに入ります。zek.exe とアンインストーラーは次のフォルダーに入ります。別のフォルダーにするには [参照] をクリックしてください。[インストール] をクリックするとインストールを始めます。"
LangString CurrentName ${LANG_ENGLISH} "Make ZEK the current screen saver"
LangString CurrentName ${LANG_JAPANESE} "ZEK を現在のスクリーン セーバーにする"
LangString CurrentText ${LANG_ENGLISH} "Your screen saver becomes ZEK; uninstalling gives the previous one back."
LangString CurrentText ${LANG_JAPANESE} "スクリーン セーバーを ZEK にします。アンインストールすると元に戻ります。"
LangString OpenSettings ${LANG_ENGLISH} "Open the Screen Saver Settings"
LangString OpenSettings ${LANG_JAPANESE} "[スクリーン セーバーの設定] を開く"
LangString NeedsAdmin ${LANG_ENGLISH} "${PRODUCT} Setup needs an administrator: run it again as an administrator."
LangString NeedsAdmin ${LANG_JAPANESE} "${PRODUCT} のセットアップには管理者権限が必要です。管理者として実行し直してください。"
LangString Needs64 ${LANG_ENGLISH} "${PRODUCT} runs on 64-bit Windows only; this Windows is 32-bit."
LangString Needs64 ${LANG_JAPANESE} "${PRODUCT} は 64 ビット版 Windows 専用です。この Windows は 32 ビット版です。"
LangString BadSetCurrent ${LANG_ENGLISH} "${PRODUCT} Setup: /SETCURRENT takes yes or no; run it again with /SETCURRENT=yes or /SETCURRENT=no."
LangString BadSetCurrent ${LANG_JAPANESE} "${PRODUCT} Setup: /SETCURRENT には yes か no を指定してください (/SETCURRENT=yes または /SETCURRENT=no)。"

; Both the installer and the uninstaller need the machine's own views: the
; 64-bit registry and, around the system folder, the real System32.
!macro RequireAdminOn64
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "$(Needs64)" /SD IDOK
    SetErrorLevel 1
    Quit
  ${EndIf}
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_ICONSTOP "$(NeedsAdmin)" /SD IDOK
    SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    Quit
  ${EndIf}
  SetRegView 64
!macroend

; Whether the current screen saver (in $0) is ours, by its long or short path.
!macro IsOurSaver un
  Function ${un}IsOurSaver
    Exch $0
    Push $1
    ${DisableX64FSRedirection}
    GetFullPathName /SHORT $1 "$SYSDIR\sszek.scr"
    ${EnableX64FSRedirection}
    ${If} $0 == "$SYSDIR\sszek.scr"
      StrCpy $0 1
    ${ElseIf} $1 != ""
    ${AndIf} $0 == $1
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
    Pop $1
    Exch $0
  FunctionEnd
!macroend
!ifdef SCR
  !insertmacro IsOurSaver ""
!endif
!insertmacro IsOurSaver "un."

Section "!$(SaverName)" SecSaver
  SectionIn RO
  ${DisableX64FSRedirection}
  SetOutPath "$SYSDIR"
!ifdef SCR
  File "${SCR}"
!endif
  File "${DLL}"
  ${EnableX64FSRedirection}
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
SectionEnd

Section "$(ZekName)" SecZek
  SetOutPath "$INSTDIR"
  File "${ZEK}"
  File "${DLL}"
SectionEnd

!ifdef SCR
Section "$(CurrentName)" SecCurrent
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  Push $0
  Call IsOurSaver
  Pop $1
  ; Installed again over itself, what to give back stays what was there first.
  ${If} $1 == 0
    ${If} $0 == ""
      DeleteRegValue HKCU "${USER_KEY}" "PreviousScreenSaver"
    ${Else}
      WriteRegStr HKCU "${USER_KEY}" "PreviousScreenSaver" $0
    ${EndIf}
  ${EndIf}
  ClearErrors
  ReadRegDWORD $2 HKCU "${USER_KEY}" "ScreenSaveActiveSaved"
  ${If} $1 == 0
  ${OrIf} $2 != 1
    ; An absent value reads as an error with nothing; one of another type
    ; reads as an error too, with its number.
    ClearErrors
    ReadRegStr $2 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    ${If} ${Errors}
    ${AndIf} $2 == ""
      DeleteRegValue HKCU "${USER_KEY}" "PreviousScreenSaveActive"
    ${Else}
      WriteRegStr HKCU "${USER_KEY}" "PreviousScreenSaveActive" $2
    ${EndIf}
    WriteRegDWORD HKCU "${USER_KEY}" "ScreenSaveActiveSaved" 1
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\sszek.scr"
  ; Windows writes ScreenSaveActive itself and tells the running programs.
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATE_AND_SEND})'
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
SectionEnd
!endif

; Last, so that the size counts every chosen part.
Section "-Register"
  ${IfNot} ${SectionIsSelected} ${SecZek}
    ; Left out on a new install over an old one: the old copy goes.
    Delete "$INSTDIR\zek.exe"
    Delete "$INSTDIR\zekdll2.dll"
  ${EndIf}
  SectionGetSize ${SecSaver} $0
  ${If} ${SectionIsSelected} ${SecZek}
    SectionGetSize ${SecZek} $1
    IntOp $0 $0 + $1
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
!ifdef SCR
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\sszek.scr,0"
!else
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe,0"
!endif
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecSaver} "$(SaverText)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecZek} "$(ZekText)"
!ifdef SCR
  !insertmacro MUI_DESCRIPTION_TEXT ${SecCurrent} "$(CurrentText)"
!endif
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  !insertmacro RequireAdminOn64
  ; /D= sets the folder before this runs; otherwise an earlier install's
  ; folder, otherwise Program Files.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SETCURRENT=" $1
  ${IfNot} ${Errors}
!ifdef SCR
    ${If} $1 == "no"
      !insertmacro UnselectSection ${SecCurrent}
    ${ElseIf} $1 != "yes"
!else
    ${If} $1 != "yes"
    ${AndIf} $1 != "no"
!endif
      MessageBox MB_ICONSTOP "$(BadSetCurrent)" /SD IDOK
      SetErrorLevel ${EXIT_USAGE}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

!ifdef SCR
Function OpenScreenSaverSettings
  ; The 64-bit control panel: the 32-bit one would look for savers in SysWOW64.
  ${DisableX64FSRedirection}
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
  ${EnableX64FSRedirection}
FunctionEnd
!endif

Function un.onInit
  !insertmacro RequireAdminOn64
FunctionEnd

Section "Uninstall"
  ; This user's screen saver first, while the file is there to name.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  Push $0
  Call un.IsOurSaver
  Pop $1
  ${If} $1 == 1
    ReadRegStr $2 HKCU "${USER_KEY}" "PreviousScreenSaver"
    ${DisableX64FSRedirection}
    ${If} $2 != ""
    ${AndIf} ${FileExists} $2
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $2
    ${Else}
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${EndIf}
    ${EnableX64FSRedirection}
    ; Whether a saver is on, as it was before the installer turned it on.
    ReadRegDWORD $3 HKCU "${USER_KEY}" "ScreenSaveActiveSaved"
    ${If} $3 == 1
      ClearErrors
      ReadRegStr $4 HKCU "${USER_KEY}" "PreviousScreenSaveActive"
      ${If} ${Errors}
        DeleteRegValue HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} ${SPI_SETSCREENSAVEACTIVE} 0 /TIMEOUT=2000
      ${Else}
        ; Windows takes the change and tells the running programs; the
        ; value itself goes back as it was written.
        IntOp $5 $4 + 0
        System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i $5, p 0, i ${SPIF_UPDATE_AND_SEND})'
        WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" $4
      ${EndIf}
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKCU "${USER_KEY}"

  ; A running show keeps its files until the next start.
  ${DisableX64FSRedirection}
  Delete /REBOOTOK "$SYSDIR\sszek.scr"
  Delete /REBOOTOK "$SYSDIR\zekdll2.dll"
  ${EnableX64FSRedirection}
  ; Only our own files: the folder may have been one the user chose.
  Delete /REBOOTOK "$INSTDIR\zek.exe"
  Delete /REBOOTOK "$INSTDIR\zekdll2.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
