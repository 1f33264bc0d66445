; The program's Uninstall.exe, built by the installer script (NSIS.template.in) and installed
; beside the uninstaller proper. An NSIS uninstaller runs on from a copy of itself and ends at
; once with exit code 0, whatever the copy then does; so a silent uninstall could not report that
; it refused because kelvara runs. This small program stands in front of it: run with /S while
; kelvara runs, it ends with exit code 2 and changes nothing; otherwise it starts the uninstaller
; proper with its own arguments and ends, as the uninstaller would (which checks again, and asks
; the user to close the program when run interactively).
; Defines: PRODUCT, VERSION, VERSION_NUMBERS (a.b.c.d), VENDOR, ICON, OUTFILE, UNINSTALLER (the
; uninstaller proper's file name, beside this one), WINDOW_CLASS (the program's main window's
; class).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SilentInstall silent
SetCompressor /SOLID lzma

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${ICON}"

VIProductVersion "${VERSION_NUMBERS}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} uninstaller"
VIAddVersionKey "CompanyName" "${VENDOR}"
VIAddVersionKey "LegalCopyright" "${VENDOR}, MIT License"

!include "FileFunc.nsh"
!include "LogicLib.nsh"

Section
  ${GetParameters} $0
  ClearErrors
  ${GetOptionsS} $0 "/S" $1
  ${IfNot} ${Errors}
    FindWindow $1 "${WINDOW_CLASS}"
    ${If} $1 <> 0
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
  ClearErrors
  Exec '"$EXEDIR\${UNINSTALLER}" $0'
  ${If} ${Errors}
    SetErrorLevel 2
  ${EndIf}
SectionEnd
