#!/bin/sh
# usage: make-ico.sh OUTPUT.ico SQUARE.png...
# Packs square RGBA PNGs into one icon file, each stored as PNG as Windows reads them since Vista,
# so no image converter is needed. A size of 256 is written as 0, as the format wants.
set -eu
out=$1
shift
le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
# The width and height stand big-endian at bytes 16..23 of a PNG's header chunk.
png_width() { od -An -tu1 -j16 -N4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }
{
  le16 0
  le16 1
  le16 $#
  offset=$((6 + 16 * $#))
  for png; do
    width=$(png_width "$png")
    size=$(wc -c <"$png")
    le16 $((width % 256 * 257))
    le16 0
    le16 1
    le16 32
    le32 "$size"
    le32 "$offset"
    offset=$((offset + size))
  done
  cat "$@"
} >"$out"
