#!/bin/bash
# usage: check_installed_tree.sh CMAKE BUILD_DIR SCRATCH_DIR
# Installs BUILD_DIR with prefix /usr into a new folder beside SCRATCH_DIR (SCRATCH_DIR.XXXXXX)
# and checks what landed there. A check whose validator is not installed is skipped with a
# message; `make deps` installs them all. Each run has a folder of its own, so that two runs on
# one build tree at once never check each other's files; it is removed when the checks pass.
set -u
cmake_program=$1 build_dir=$2
rm -rf "$3" "$3.log" # left by earlier versions of this check
mkdir -p "$(dirname "$3")" || exit 1
scratch=$(mktemp -d "$3.XXXXXX") && [ -d "$scratch" ] || { echo "FAIL: no scratch folder beside $3"; exit 1; }
root=$scratch/usr
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIPPED: $1 is not installed; $2 not checked"; }
have() { command -v "$1" >/dev/null 2>&1; }

if ! DESTDIR=$scratch "$cmake_program" --install "$build_dir" --prefix /usr >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

# Exactly these files: nothing missing, and no test program, header or library slipping in.
expected="bin/kelvara
bin/kelvara-modsim
share/applications/kelvara.desktop
share/doc/kelvara/LICENSE
share/doc/kelvara/README.md
share/doc/kelvara/changelog.Debian.gz
share/doc/kelvara/copyright
share/icons/hicolor/128x128/apps/kelvara.png
share/icons/hicolor/16x16/apps/kelvara.png
share/icons/hicolor/256x256/apps/kelvara.png
share/icons/hicolor/32x32/apps/kelvara.png
share/icons/hicolor/48x48/apps/kelvara.png
share/icons/hicolor/64x64/apps/kelvara.png
share/icons/hicolor/scalable/apps/kelvara.svg
share/man/man1/kelvara-modsim.1.gz
share/man/man1/kelvara.1.gz
share/metainfo/io.github.kelvara.kelvara.metainfo.xml"
actual=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  fail "installed files differ from the expected list:"
  diff <(echo "$expected") <(echo "$actual")
fi

# Programs: executable, every shared library found, no run path back into the build tree.
for program in kelvara kelvara-modsim; do
  path=$root/bin/$program
  [ -x "$path" ] || { fail "$program is not executable"; continue; }
  if ldd "$path" | grep -q 'not found'; then fail "$program: $(ldd "$path" | grep 'not found')"; fi
  if have readelf && readelf -d "$path" | grep -Eq 'RPATH|RUNPATH'; then
    fail "$program carries a run path: $(readelf -d "$path" | grep -E 'RPATH|RUNPATH')"
  fi
done

# The installed simulator starts, announces its port and ends cleanly on SIGTERM.
fifo=$scratch/modsim.out
mkfifo "$fifo"
"$root/bin/kelvara-modsim" --port 0 >"$fifo" 2>"$scratch/modsim.err" &
modsim=$!
exec 3<"$fifo"
# The time limit only keeps a hung program from hanging the test; the line comes at once.
if read -r -t 60 announcement <&3 && [[ $announcement == "modsim: listening on 127.0.0.1:"* ]]; then
  kill -TERM "$modsim"
  wait "$modsim"
  status=$?
  [ "$status" = 0 ] || fail "kelvara-modsim ended with status $status after SIGTERM"
else
  kill -KILL "$modsim" 2>/dev/null
  wait "$modsim" 2>/dev/null
  fail "kelvara-modsim did not announce its port: '${announcement:-}' $(cat "$scratch/modsim.err")"
fi
exec 3<&-

# Desktop entry: valid, and it names the installed program and icon.
desktop=$root/share/applications/kelvara.desktop
if have desktop-file-validate; then
  output=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
  [ -z "$output" ] || fail "desktop-file-validate: $output"
else
  skip desktop-file-validate "the desktop entry"
fi
grep -qx 'Exec=kelvara' "$desktop" || fail "the desktop entry does not start kelvara"
grep -qx 'Icon=kelvara' "$desktop" || fail "the desktop entry does not name the kelvara icon"

# Icons: each PNG is a PNG of the size its folder promises; the SVG is well-formed.
for size in 16 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/kelvara.png
  [ -f "$png" ] || continue
  signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
  [ "$signature" = 89504e470d0a1a0a ] || { fail "$png is not a PNG"; continue; }
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [ "$width x $height" = "$size x $size" ] || fail "$png is $width x $height, not $size x $size"
done
svg=$root/share/icons/hicolor/scalable/apps/kelvara.svg
if have xmllint; then
  xmllint --noout "$svg" || fail "kelvara.svg is not well-formed"
else
  skip xmllint "the SVG icon"
fi

# Manual pages: no warnings from man or groff, and a NAME line that whatis can index.
for page in kelvara kelvara-modsim; do
  file=$root/share/man/man1/$page.1.gz
  gzip -t "$file" || { fail "$page.1.gz is not a gzip file"; continue; }
  if have man; then
    output=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
    [ -z "$output" ] || fail "man --warnings $page.1: $output"
  else
    skip man "the manual page $page.1"
  fi
  if have lexgrog; then
    lexgrog "$file" | grep -q "$page - " || fail "$page.1 has no NAME line for whatis: $(lexgrog "$file")"
  else
    skip lexgrog "the NAME line of $page.1"
  fi
done

# AppStream metadata: valid without network, and its launchable is the installed desktop entry.
metainfo=$root/share/metainfo/io.github.kelvara.kelvara.metainfo.xml
if have appstreamcli; then
  appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$scratch/appstream.log")"
else
  skip appstreamcli "the AppStream metadata"
fi
grep -q '<launchable type="desktop-id">kelvara.desktop</launchable>' "$metainfo" ||
  fail "the metadata does not launch kelvara.desktop"

gzip -t "$root/share/doc/kelvara/changelog.Debian.gz" || fail "changelog.Debian.gz is not a gzip file"

if [ "$failures" != 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
rm -rf "$scratch"
echo "installed tree checked"
