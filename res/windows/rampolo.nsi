; Rampolo's installer: for the current user, without elevation.
; makensis -DVERSION=... -DFILES=<folder with the programs> -DICON=... -DOUTFILE=...
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Rampolo"
!define PROGID "Rampolo.Profile"
!define KEEPER_SHORTCUT "Rampolo calibration keeper.lnk"

Name "Rampolo"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\Rampolo"
BrandingText "Rampolo ${VERSION}"
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "Rampolo"
VIAddVersionKey "FileDescription" "Rampolo ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "Rampolo"
VIAddVersionKey "LegalCopyright" "Rampolo developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Rampolo"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${FILES}\rampolo.exe"
  File "${FILES}\rampolo-cli.exe"
  File "${FILES}\rampolo.html"
  File "${FILES}\help-*.png"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Rampolo.lnk" "$INSTDIR\rampolo.exe" "" "$INSTDIR\rampolo.exe" 0 \
    SW_SHOWNORMAL "" "Show the video-card gamma table of an ICC profile"

  ; "Open with Rampolo" for .icc and .icm: offered beside whatever opens
  ; them now, never in its place.
  WriteRegStr HKCU "Software\Classes\${PROGID}" "" "ICC colour profile"
  WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\rampolo.exe,0"
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\rampolo.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\.icc\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "Software\Classes\.icm\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "Software\Classes\Applications\rampolo.exe" "FriendlyAppName" "Rampolo"
  WriteRegStr HKCU "Software\Classes\Applications\rampolo.exe\shell\open\command" "" '"$INSTDIR\rampolo.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\Applications\rampolo.exe\SupportedTypes" ".icc" ""
  WriteRegStr HKCU "Software\Classes\Applications\rampolo.exe\SupportedTypes" ".icm" ""

  ; Apps & features.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Rampolo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Rampolo developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\rampolo.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; SHCNE_ASSOCCHANGED: Explorer reads the associations again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; The keeper stopped and its Startup shortcut (keep --install) removed;
  ; the user's assignments stay.
  nsExec::Exec '"$INSTDIR\rampolo-cli.exe" keep --uninstall'
  Pop $0
  Delete "$SMSTARTUP\${KEEPER_SHORTCUT}"
  Delete "$INSTDIR\rampolo.exe"
  Delete "$INSTDIR\rampolo-cli.exe"
  Delete "$INSTDIR\rampolo.html"
  Delete "$INSTDIR\help-*.png"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Rampolo.lnk"

  DeleteRegKey HKCU "Software\Classes\${PROGID}"
  DeleteRegValue HKCU "Software\Classes\.icc\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "Software\Classes\.icc\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "Software\Classes\.icc"
  DeleteRegValue HKCU "Software\Classes\.icm\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "Software\Classes\.icm\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "Software\Classes\.icm"
  DeleteRegKey HKCU "Software\Classes\Applications\rampolo.exe"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
