#!/bin/sh
# Puts 17 of the 18 built-in big-text fonts into data/figlet/ from Debian's
# figlet and toilet-fonts packages, with each package's copyright file beside
# them (data/figlet/LICENCES says which font each covers). The packages are
# downloaded and unpacked only; nothing is installed or run.
# standard.flf is not Debian's: it is the revision of FIGlet's source from
# 2012 that adds U+0CA0, 28,521 bytes, kept in the repository with that
# source's LICENSE as COPYING.standard. This script leaves both alone.
# Usage: tools/fetch_figlet_fonts.sh [repo-root]
set -eu

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
out="$root/data/figlet"
work=$(mktemp -d /tmp/figlet-fonts.XXXXXX)
trap 'rm -rf "$work"' EXIT

cd "$work"
apt-get download figlet toilet-fonts
for deb in ./*.deb; do dpkg-deb -x "$deb" unpacked; done
src="$work/unpacked/usr/share/figlet"

mkdir -p "$out"
# Each pair: the name shipped in the package, the name the program uses.
for pair in \
  big.flf:big.flf slant.flf:slant.flf \
  small.flf:small.flf block.flf:block.flf banner.flf:banner.flf \
  lean.flf:lean.flf shadow.flf:shadow.flf smslant.flf:smslant.flf \
  smshadow.flf:smshadow.flf script.flf:script.flf smscript.flf:smscript.flf \
  mini.flf:mini.flf bubble.flf:bubble.flf digital.flf:digital.flf \
  future.tlf:future.tlf pagga.tlf:pebble.tlf smblock.tlf:smblock.tlf
do
  from=${pair%%:*}
  to=${pair#*:}
  if [ -f "$src/$from" ]; then
    cp "$src/$from" "$out/$to"
  elif [ -f "$src/$from.gz" ]; then
    gzip -dc "$src/$from.gz" > "$out/$to"
  else
    echo "missing $from in the packages" >&2
    exit 1
  fi
  printf '%-14s %6s bytes\n' "$to" "$(wc -c < "$out/$to")"
done
cp "$work/unpacked/usr/share/doc/figlet/copyright" "$out/COPYING.figlet"
cp "$work/unpacked/usr/share/doc/toilet-fonts/copyright" "$out/COPYING.toilet-fonts"
