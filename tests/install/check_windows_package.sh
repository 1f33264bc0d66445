#!/bin/bash
# usage: check_windows_package.sh CPACK CPACK_CONFIG SCRATCH_DIR WINE PROBE SOURCE_DIR
# Makes the ZIP and the installer as `make windows-package` does, checks the ZIP's contents (the
# dates of its entries, the read-me, the program's version resource), then installs silently in
# the wine prefix WINEPREFIX names, checks the per-user install, uninstalls silently and checks
# that everything installed is gone while the user's settings file stays. While the program
# runs, the installer and the uninstaller must refuse and change nothing. PROBE
# (tests/install/package_probe.cpp) waits for and closes the program's window and reads the
# version resource.
set -u
cpack_program=$1 cpack_config=$2 scratch=$3 wine=$4 probe=$5 source_dir=$6
cmake_program=$(dirname "$cpack_program")/cmake
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Wine writes desktop menu entries for new shortcuts into the Unix home; not for a test.
export WINEDEBUG=-all WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"

rm -rf "$scratch"
mkdir -p "$scratch"
if ! "$cpack_program" --config "$cpack_config" -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
zip=$(echo "$scratch"/package/kelvara-*-win64.zip)
installer=$(echo "$scratch"/package/kelvara-*-win64.exe)
[ -f "$zip" ] && [ -f "$installer" ] || { ls "$scratch/package"; echo "FAIL: no ZIP or installer"; exit 1; }

# The ZIP: one folder named after the package, holding exactly the program and its two texts.
top=$(basename "$zip" .zip)
expected="$top/LICENSE.txt
$top/README.txt
$top/kelvara.exe"
listing=$("$cmake_program" -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)
[ "$listing" = "$expected" ] || { fail "the ZIP holds other files:"; diff <(echo "$expected") <(echo "$listing"); }
mkdir -p "$scratch/zip" && (cd "$scratch/zip" && "$cmake_program" -E tar xf "$zip")
for text in README.txt LICENSE.txt; do
  grep -q $'[^\r]$' "$scratch/zip/$top/$text" && fail "$text has a line without CR LF"
done
# The entries are dated from the sources: SOURCE_DATE_EPOCH when given, else the last commit, else
# (outside git) the top-level CMakeLists.txt.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null)}
epoch=${epoch:-$(stat -c %Y "$source_dir/CMakeLists.txt")}
for file in kelvara.exe README.txt LICENSE.txt; do
  dated=$(stat -c %Y "$scratch/zip/$top/$file")
  [ "$dated" = "$epoch" ] || fail "$file in the ZIP is dated $(date -ud "@$dated"), not $(date -ud "@$epoch")"
done
# The read-me is one for Windows users: where the settings file is and what it holds, and no
# building.
for phrase in kelvara.exe kelvara.ini '[Edits]' Edit1= Edit2= Uninstall.exe 'Start menu'; do
  grep -qF "$phrase" "$scratch/zip/$top/README.txt" || fail "README.txt does not mention $phrase"
done
grep -qE 'apt-get|cmake|make test' "$scratch/zip/$top/README.txt" && fail "README.txt is the developers' read-me"
# The program's version resource, as the file's Properties show it.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$cpack_config")
major_minor=$(sed -n 's/^set(CPACK_PACKAGE_VERSION_\(MAJOR\|MINOR\) "\(.*\)")$/\2/p' "$cpack_config" | paste -sd.)
properties=$("$wine" "$probe" version "$scratch/zip/$top/kelvara.exe" | tr -d '\r')
while IFS= read -r line; do
  grep -qxF "$line" <<<"$properties" || fail "the program's version resource lacks: $line"
done <<EOF
ProductName=kelvara
ProductVersion=$version
FileVersion=$version
OriginalFilename=kelvara.exe
LegalCopyright=$(grep -m1 '^Copyright ' "$source_dir/LICENSE")
EOF
grep -q "^FileVersion#=${major_minor//./\\.}\." <<<"$properties" ||
  fail "the program's file version is not $major_minor: $properties"
grep -q '^FileDescription=..' <<<"$properties" || fail "the program has no description"
# The stock installer script asks for administrator rights; ours must not.
grep -aq 'requestedExecutionLevel level="asInvoker"' "$installer" || fail "the installer asks for more than the user's rights"

# Where this user's folders are in the prefix, as Unix paths.
IFS=$'\n' read -r -d '' local_app_data app_data profile < <("$wine" cmd /c 'echo %LOCALAPPDATA%&echo %APPDATA%&echo %USERPROFILE%' | tr -d '\r')
IFS=$'\n' read -r -d '' instdir shortcut documents profile_unix < <("$wine" winepath -u \
  "$local_app_data\\Programs\\kelvara" "$app_data\\Microsoft\\Windows\\Start Menu\\Programs\\kelvara.lnk" \
  "$profile\\Documents" "$profile" 2>/dev/null | tr -d '\r')
instdir_windows="$local_app_data\\Programs\\kelvara"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\kelvara'
users_root=$(dirname "$profile_unix")
[ -n "$instdir" ] && [ -n "$shortcut" ] && [ -d "$documents" ] || { echo "FAIL: no user folders in $WINEPREFIX"; exit 1; }

# A prefix used before may hold an install left by a failed run.
if [ -e "$instdir" ] || [ -e "$shortcut" ]; then
  rm -rf "$instdir" "$shortcut"
  "$wine" reg delete "$key" /f >/dev/null 2>&1
fi
# The user's settings file: one already there is the user's own and is only compared.
settings=$documents/kelvara.ini
made_settings=
program_pid=
# A program started by the test ends with it.
trap '[ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null; [ -n "$made_settings" ] && rm -f "$settings"' EXIT
trap 'exit 1' INT TERM
if [ -e "$settings" ]; then
  settings_before=$(cksum <"$settings")
else
  printf '[Edits]\r\nEdit1=192.168.4.1\r\n' >"$settings"
  settings_before=$(cksum <"$settings")
  made_settings=yes
fi
# The users' folders, less the temporary files and the links into the Unix home.
snapshot() { (cd "$users_root" && find . -path '*/Temp' -prune -o -print | LC_ALL=C sort); }
before=$(snapshot)

# A running copy of the program, found by its main window's class
# (platform/vcl/win32/TForm.cpp), started in a folder of the test's own, where it writes its
# settings file when closed. Each step waits for the window or the end of the process.
window_class=KelvaraForm
mkdir -p "$scratch/running"
start_program() {
  (cd "$scratch/running" && exec "$wine" "$1" >/dev/null 2>&1) &
  program_pid=$!
  "$wine" "$probe" wait-window "$window_class" 60 || fail "no window of $1 came up"
}
stop_program() {
  "$wine" "$probe" close "$window_class" 60 || fail "the program's window did not close"
  for _ in $(seq 600); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after its window closed"
  program_pid=
}
# The installer while the program runs: it ends with an error and installs nothing. Run
# interactively, it asks the user to close the program: Retry while the program still runs asks
# again, Cancel ends it (exit code 1).
start_program "$scratch/zip/$top/kelvara.exe"
"$wine" "$installer" /S && fail "the installer succeeded while the program ran"
"$wine" "$installer" &
installer_pid=$!
if "$wine" "$probe" answer "is running" retry 30 && "$wine" "$probe" answer "is running" cancel 30; then
  wait "$installer_pid"
  code=$?
  [ "$code" = 1 ] || fail "the installer ended with code $code when cancelled"
else
  fail "the installer did not ask to close the program"
  kill "$installer_pid"
fi
[ -e "$instdir" ] && fail "the installer made $instdir while the program ran"
"$wine" reg query "$key" >/dev/null 2>&1 && fail "the installer made the uninstall entry while the program ran"
[ "$(snapshot)" = "$before" ] ||
  { fail "the installer changed the users' folders while the program ran:"; diff <(echo "$before") <(snapshot); }
stop_program

# Install.
"$wine" "$installer" /S || fail "the installer ended with code $?"
# Uninstall.exe starts the uninstaller proper, hidden beside it.
expected="LICENSE.txt
README.txt
Uninstall.exe
kelvara.exe
uninstall-kelvara.exe"
actual=$(cd "$instdir" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || { fail "installed files differ:"; diff <(echo "$expected") <(echo "$actual"); }
for file in kelvara.exe README.txt LICENSE.txt; do
  cmp -s "$scratch/zip/$top/$file" "$instdir/$file" || fail "$file differs from the ZIP's"
done
# The shortcut: the program as its target (a path in the system's code page) and the documents
# folder as its working directory (a UTF-16 string).
hex() { od -An -tx1 -v | tr -d ' \n'; }
if [ -f "$shortcut" ]; then
  grep -aqF "$instdir_windows\\kelvara.exe" "$shortcut" || fail "the shortcut does not start $instdir_windows\\kelvara.exe"
  [[ $(hex <"$shortcut") == *$(printf '%s' "$profile\\Documents" | iconv -t UTF-16LE | hex)* ]] ||
    fail "the shortcut does not start in $profile\\Documents"
else
  fail "no shortcut $shortcut"
fi
for elsewhere in "$WINEPREFIX/drive_c/Program Files/kelvara" "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/kelvara.lnk"; do
  [ -e "$elsewhere" ] && fail "installed outside the user's folders: $elsewhere"
done
# The entry in the user's list of programs.
registry=$("$wine" reg query "$key" 2>/dev/null | tr -d '\r' | sed -E 's/^ +//; s/ {4}/|/g')
while IFS= read -r line; do
  grep -qxF "$line" <<<"$registry" || fail "uninstall entry lacks: $line"
done <<EOF
DisplayName|REG_SZ|kelvara
DisplayVersion|REG_SZ|$version
DisplayIcon|REG_SZ|$instdir_windows\\kelvara.exe
Publisher|REG_SZ|The kelvara developers
InstallLocation|REG_SZ|$instdir_windows
UninstallString|REG_SZ|"$instdir_windows\\Uninstall.exe"
QuietUninstallString|REG_SZ|"$instdir_windows\\Uninstall.exe" /S
NoModify|REG_DWORD|0x1
NoRepair|REG_DWORD|0x1
EOF
size=$(sed -n 's/^EstimatedSize|REG_DWORD|//p' <<<"$registry")
[ -n "$size" ] && [ $((size)) -ge $(($(stat -c %s "$instdir/kelvara.exe") / 1024)) ] ||
  fail "EstimatedSize '$size' is less than the program's size in KiB"

"$wine" cmd /c attrib "$instdir_windows\\uninstall-kelvara.exe" | grep -q '^ *[A-Z ]*H' ||
  fail "the uninstaller proper is not hidden"

# The uninstaller while the installed program runs: it ends with an error and removes nothing.
# Uninstall.exe answers itself; the uninstaller proper, which checks again, runs in place (_?=),
# as NSIS documents for a caller that wants its exit code; otherwise it would run on from a
# copy of itself and return at once. Run interactively, it asks the user to close the program,
# and Cancel leaves everything.
installed() {
  (cd "$instdir" && find . -type f -exec cksum {} + | LC_ALL=C sort; cksum <"$shortcut") 2>&1
  "$wine" reg query "$key" 2>&1
}
installed_before=$(installed)
users_before=$(snapshot)
start_program "$instdir/kelvara.exe"
"$wine" "$instdir/Uninstall.exe" /S && fail "the uninstaller succeeded while the program ran"
"$wine" "$instdir/uninstall-kelvara.exe" /S "_?=$instdir_windows" &&
  fail "the uninstaller proper succeeded while the program ran"
"$wine" "$instdir/Uninstall.exe" || fail "Uninstall.exe did not start the uninstaller"
"$wine" "$probe" answer "is running" cancel 30 || fail "the uninstaller did not ask to close the program"
[ "$(installed)" = "$installed_before" ] ||
  { fail "the uninstaller changed the install while the program ran:"; diff <(echo "$installed_before") <(installed); }
[ "$(snapshot)" = "$users_before" ] ||
  { fail "the uninstaller changed the users' folders while the program ran:"; diff <(echo "$users_before") <(snapshot); }
stop_program

# Uninstall. The uninstaller runs on from a copy of itself and returns at once; removing the
# program's folder is its last step.
"$wine" "$instdir/Uninstall.exe" /S || fail "the uninstaller ended with code $?"
for _ in $(seq 300); do [ -e "$instdir" ] || break; sleep 0.1; done
[ -e "$instdir" ] && fail "left after uninstalling: $(cd "$instdir" && find . -mindepth 1)"
[ -e "$shortcut" ] && fail "the shortcut is left after uninstalling"
"$wine" reg query "$key" >/dev/null 2>&1 && fail "the uninstall entry is left after uninstalling"
# The installer may have made the user's programs folder, a folder of the system's own.
after=$(snapshot | grep -vx './[^/]*/AppData/Local/Programs')
before=$(grep -vx './[^/]*/AppData/Local/Programs' <<<"$before")
[ "$after" = "$before" ] || { fail "the users' folders differ after uninstalling:"; diff <(echo "$before") <(echo "$after"); }
[ "$(cksum <"$settings" 2>/dev/null)" = "$settings_before" ] || fail "the settings file in Documents was changed or removed"

[ "$failures" = 0 ] && echo "installer: $(stat -c %s "$installer") bytes, ZIP: $(stat -c %s "$zip") bytes"
exit $((failures > 0))
