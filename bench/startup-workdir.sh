# shellcheck shell=sh
# Sourced by the start-up scripts: the program reads ./kelvara.ini, so the runs start in a
# directory of their own, removed on exit; $work names it.
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvara-startup-XXXXXX")
trap 'rm -rf "$work"' EXIT
printf '[Edits]\r\nEdit1=192.168.4.1\r\nEdit2=23\r\n' >"$work/kelvara.ini"
cd "$work" || exit
