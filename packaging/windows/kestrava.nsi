; The per-user installer of Kestrava for Windows: no administrator rights, the program into
; %LOCALAPPDATA%\Programs\Kestrava, the catalogue in %LOCALAPPDATA%\Kestrava (the working
; folder of its shortcuts), an uninstaller in Apps & features that keeps the catalogue unless
; the user ticks otherwise. Texts in Japanese.
; Built by scripts/windows-installer.sh:
;   makensis -INPUTCHARSET UTF8 -DSTAGE=<folder holding kestrava.exe> -DVERSION=<x.y.z>
;     -DSIZE_KB=<size of STAGE> -DICON=<the program's .ico> -DOUTFILE=<exe>

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"

!define APP "Kestrava"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrava"

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Kestrava"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1041 "ProductName" "${APP}"
VIAddVersionKey /LANG=1041 "FileDescription" "${APP} セットアップ"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "${APP}"

!define MUI_ABORTWARNING
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEPAGE_TEXT "Kestrava をこのユーザーのためにインストールします。管理者の権限は要りません。$\r$\n$\r$\n\
  カタログ (タグ・星・サムネイル) は $LOCALAPPDATA\Kestrava に作られ、アンインストールしても残ります。$\r$\n$\r$\n\
  「次へ」をクリックして続けてください。"
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Kestrava をアンインストールします。カタログ ($LOCALAPPDATA\Kestrava) は、次の画面でチェックしない限り残ります。"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\kestrava.exe"
!define MUI_FINISHPAGE_RUN_FUNCTION StartFromCatalogueFolder
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Japanese"

; The catalogue's folder: where the shortcuts start the program, so app.db lives there
; whatever folder the program itself is in.
!define CATALOGUE "$LOCALAPPDATA\Kestrava"

Function StartFromCatalogueFolder
  SetOutPath "${CATALOGUE}"
  Exec '"$INSTDIR\kestrava.exe"'
FunctionEnd

Section "Kestrava 本体" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${CATALOGUE}"
  SetOutPath "${CATALOGUE}"   ; the working folder of the shortcut made next
  CreateShortcut "$SMPROGRAMS\Kestrava.lnk" "$INSTDIR\kestrava.exe" "" "$INSTDIR\kestrava.exe" 0 \
    SW_SHOWNORMAL "" "動画カタログ Kestrava"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kestrava.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section /o "デスクトップにショートカットを作る" SecDesktop
  SetOutPath "${CATALOGUE}"
  CreateShortcut "$DESKTOP\Kestrava.lnk" "$INSTDIR\kestrava.exe" "" "$INSTDIR\kestrava.exe" 0 \
    SW_SHOWNORMAL "" "動画カタログ Kestrava"
SectionEnd

; Only what the installer put there goes: a folder chosen by the user may hold other files.
Section "un.Kestrava 本体" UnSecProgram
  SectionIn RO
  Delete "$SMPROGRAMS\Kestrava.lnk"
  Delete "$DESKTOP\Kestrava.lnk"
  Delete "$INSTDIR\kestrava.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\お読みください.txt"
  RMDir /r "$INSTDIR\frontend"
  RMDir /r "$INSTDIR\licenses"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Last, so that the program's folder gone means the uninstall is done.
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd

Section /o "un.カタログ (タグ・星・サムネイル) も削除する" UnSecCatalogue
  RMDir /r "${CATALOGUE}"
SectionEnd
