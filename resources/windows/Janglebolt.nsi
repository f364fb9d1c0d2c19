; The Windows installer: the VST3 plug-in into the common VST3 folder, the
; standalone program with a Start-menu shortcut and the command-line renderer
; into Program Files, and an uninstaller listed in "Apps & features".
; Built by scripts/package-windows, which stages the files and passes:
;   VERSION  the project version (0.1.1)
;   STAGE    the folder holding Janglebolt.vst3, Janglebolt.exe,
;            janglebolt-render.exe, janglebolt.ico, LICENSE.txt and
;            wizard.bmp (the welcome page's picture)
;   OUTFILE  the installer to write
; Everything is installed for all users, so the installer asks for
; administrator rights: the common VST3 folder and Program Files need them.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "Janglebolt"
!define PUBLISHER "Pellmoor Works"
!define WEBSITE "https://pellmoorworks.com"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Janglebolt"
!define UNINSTALLER "Uninstall Janglebolt.exe"
!define VST3_BUNDLE "$COMMONFILES64\VST3\Janglebolt.vst3"
!define SHORTCUT "$SMPROGRAMS\Janglebolt.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PUBLISHER}\${PRODUCT}"
; An update goes where the last install went, unless the user picks another folder.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PUBLISHER}"
ShowInstDetails show
ShowUninstDetails show

; The installer's own file properties.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}. GNU General Public License, version 3 or later."

!define MUI_ICON "${STAGE}\janglebolt.ico"
!define MUI_UNICON "${STAGE}\janglebolt.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${STAGE}\wizard.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${STAGE}\wizard.bmp"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${VERSION}, the contact-distortion effect by ${PUBLISHER}: the VST3 plug-in for your audio host, the standalone program and the command-line renderer.$\r$\n$\r$\nIf ${PRODUCT} is installed already, Setup replaces it; your User Presets stay.$\r$\n$\r$\nClose your audio host before you continue, so that it does not hold the plug-in.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
; The GPL governs copying and changing the program, not using it: nothing
; to accept, so the page only asks to go on.
!define MUI_PAGE_HEADER_TEXT "Licence"
!define MUI_PAGE_HEADER_SUBTEXT "${PRODUCT} is free software under the GNU General Public License, version 3 or later."
!define MUI_LICENSEPAGE_TEXT_TOP "Press Page Down to see the rest of the licence."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You need not accept this licence to install or use ${PRODUCT}; it sets your rights to copy, change and share it. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup will install the ${PRODUCT} program and the renderer in the following folder. The VST3 plug-in always goes into the common VST3 folder ($COMMONFILES64\VST3), where every host looks for it. To install in a different folder, click Browse and select another folder. $_CLICK"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT} ${VERSION} is installed.$\r$\n$\r$\nRescan plug-ins in your audio host to find the VST3 plug-in. The standalone program is in the Start menu.$\r$\n$\r$\nClick Finish to close Setup."
!define MUI_FINISHPAGE_LINK "${WEBSITE}"
!define MUI_FINISHPAGE_LINK_LOCATION "${WEBSITE}"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; The maker's folder above an install folder goes once it is empty, but
; never a folder the user chose that happens to hold the install.
!macro RemoveEmptyMakerFolder FOLDER
    ${GetParent} "${FOLDER}" $R8
    ${GetFileName} "$R8" $R9
    ${If} $R9 == "${PUBLISHER}"
        RMDir "$R8"
    ${EndIf}
!macroend

Function .onInit
    SetShellVarContext all
    SetRegView 64
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
        MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} is installed for all users of this computer and needs administrator rights. Run Setup again as an administrator." /SD IDOK
        SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
        Quit
    ${EndIf}
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

; An earlier install is removed by its own uninstaller first, so files of
; components not chosen this time go, and one entry stays in Apps & features.
Section "-Remove the earlier install"
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
        DetailPrint "Removing the earlier install in $0"
        ; _?= runs it in place and waits for it; it cannot delete itself then.
        ExecWait '"$0\${UNINSTALLER}" /S _?=$0' $1
        ${If} $1 != 0
            Abort "The earlier install in $0 could not be removed (its uninstaller returned $1)."
        ${EndIf}
        Delete "$0\${UNINSTALLER}"
        RMDir "$0"
        !insertmacro RemoveEmptyMakerFolder "$0"
    ${EndIf}
SectionEnd

Section "VST3 plug-in" SectionVst3
    SetOutPath "${VST3_BUNDLE}\Contents\x86_64-win"
    File "${STAGE}\Janglebolt.vst3\Contents\x86_64-win\Janglebolt.vst3"
SectionEnd

Section "Standalone program" SectionProgram
    SetOutPath "$INSTDIR"
    File "${STAGE}\Janglebolt.exe"
    ; The program carries no icon of its own; the shortcut shows the product's.
    CreateShortcut "${SHORTCUT}" "$INSTDIR\Janglebolt.exe" "" "$INSTDIR\janglebolt.ico" 0 \
        SW_SHOWNORMAL "" "Contact-distortion effect: play your sound through Janglebolt"
SectionEnd

Section "Command-line renderer" SectionRenderer
    SetOutPath "$INSTDIR"
    File "${STAGE}\janglebolt-render.exe"
SectionEnd

Section "-Uninstaller"
    SetOutPath "$INSTDIR"
    File "${STAGE}\janglebolt.ico"
    File "${STAGE}\LICENSE.txt"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    ; What this install put where, for the uninstaller.
    StrCpy $0 ""
    ${If} ${SectionIsSelected} ${SectionVst3}
        StrCpy $0 "$0vst3 "
    ${EndIf}
    ${If} ${SectionIsSelected} ${SectionProgram}
        StrCpy $0 "$0program "
    ${EndIf}
    ${If} ${SectionIsSelected} ${SectionRenderer}
        StrCpy $0 "$0renderer "
    ${EndIf}

    StrCpy $0 $0 -1 ; the trailing space

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\janglebolt.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstalledComponents" "$0"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

    ; The size Apps & features shows, in KiB: the files as installed.
    ${GetSize} "$INSTDIR" "/S=0B" $1 $2 $3
    ${If} ${SectionIsSelected} ${SectionVst3}
        ${GetSize} "${VST3_BUNDLE}" "/S=0B" $4 $2 $3
        IntOp $1 $1 + $4
    ${EndIf}
    ${If} ${SectionIsSelected} ${SectionProgram}
        ${GetSize} "$SMPROGRAMS" "/M=Janglebolt.lnk /S=0B /G=0" $4 $2 $3
        IntOp $1 $1 + $4
    ${EndIf}
    IntOp $1 $1 / 1024
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionVst3} "The plug-in for VST3 hosts (Cubase, Reaper, Bitwig, ...), in the common VST3 folder."
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} "Plays Janglebolt through your audio device, with a Start-menu shortcut."
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionRenderer} "janglebolt-render.exe: renders audio files through the effect from a command prompt."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Removes only what the install recorded. The User Presets and the program's
; settings live in the user's own folders and stay.
Section "Uninstall"
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstalledComponents"

    StrCpy $1 "vst3"
    Call un.HasComponent
    ${If} $2 == 1
        Delete "${VST3_BUNDLE}\Contents\x86_64-win\Janglebolt.vst3"
        RMDir "${VST3_BUNDLE}\Contents\x86_64-win"
        RMDir "${VST3_BUNDLE}\Contents"
        RMDir "${VST3_BUNDLE}"
        ; The common folder itself stays when other plug-ins live in it.
        RMDir "$COMMONFILES64\VST3"
    ${EndIf}

    StrCpy $1 "program"
    Call un.HasComponent
    ${If} $2 == 1
        Delete "${SHORTCUT}"
        Delete "$INSTDIR\Janglebolt.exe"
    ${EndIf}

    StrCpy $1 "renderer"
    Call un.HasComponent
    ${If} $2 == 1
        Delete "$INSTDIR\janglebolt-render.exe"
    ${EndIf}

    Delete "$INSTDIR\janglebolt.ico"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    !insertmacro RemoveEmptyMakerFolder "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

; $2 = 1 when the word in $1 is in the recorded component list $0.
Function un.HasComponent
    StrCpy $2 0
    StrCpy $5 0
    StrLen $6 $1
    ${Do}
        StrCpy $7 $0 $6 $5
        ${If} $7 == ""
            ${ExitDo}
        ${EndIf}
        ${If} $7 == $1
            StrCpy $2 1
            ${ExitDo}
        ${EndIf}
        IntOp $5 $5 + 1
    ${Loop}
FunctionEnd
