; Velsora's installer: per user (no administrator rights), into
; %LOCALAPPDATA%\Programs\Velsora, with a Start-menu entry and an
; uninstaller in "Apps & features". The game's data sit in data\ below the
; program, so the installed game keeps its scores, replay and settings in
; %APPDATA%\Velsora, which the uninstaller leaves alone.
; makensis -DVERSION=1.0.0 -DVERSION_QUAD=1.0.0.0 -DSTAGE=<staged folder> -DOUTFILE=<setup.exe>
;          -DHOMEPAGE=<the project's address> [-DSIGN=<sign.sh>] installer.nsi
; With SIGN, the uninstaller is signed as makensis writes it (the installer
; carries it inside, so it cannot be signed afterwards).
; A 64-bit installer for the 64-bit game (runs where the game runs).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "FileFunc.nsh"

!define APPNAME "Velsora"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velsora"

Name "${APPNAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velsora"
InstallDirRegKey HKCU "Software\Velsora" "InstallDir"
Icon "${ICON}"
UninstallIcon "${ICON}"
VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APPNAME} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 The Velsora developers"

!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"'
!endif

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Velsora"
  SetOutPath "$INSTDIR"
  File "${STAGE}\zenvalo.exe"
  File "${STAGE}\*.dll"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  File /r "${STAGE}\licenses"
  SetOutPath "$INSTDIR\data"
  File /r "${STAGE}\resource"
  File /r "${STAGE}\BGM"
  File /nonfatal /r "${STAGE}\fonts"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Velsora.lnk" "$INSTDIR\zenvalo.exe" "" "$INSTDIR\zenvalo.exe" 0
  WriteRegStr HKCU "Software\Velsora" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayName" "${APPNAME}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTKEY}" "Publisher" "The Velsora developers"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\zenvalo.exe"
  WriteRegStr HKCU "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTKEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr HKCU "${UNINSTKEY}" "HelpLink" "${HOMEPAGE}"
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoRepair" 1
  ; What "Apps & features" shows as its size: the installed folder, in KiB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTKEY}" "EstimatedSize" "$0"
SectionEnd

; Removes what the installer put there, by name; the scores, the replay and
; the settings in %APPDATA%\Velsora stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\Velsora.lnk"
  Delete "$INSTDIR\zenvalo.exe"
  Delete "$INSTDIR\SDL2.dll"
  Delete "$INSTDIR\SDL2_image.dll"
  Delete "$INSTDIR\SDL2_mixer.dll"
  Delete "$INSTDIR\SDL2_ttf.dll"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  RMDir /r "$INSTDIR\licenses"
  RMDir /r "$INSTDIR\data"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTKEY}"
  DeleteRegKey HKCU "Software\Velsora"
SectionEnd
