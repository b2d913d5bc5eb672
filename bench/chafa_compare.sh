#!/bin/sh
# The conversion of each photograph of the set into 240 x 135 cells,
# Quillmere's Shape method (fine) beside Debian's chafa, like with like:
# in-process on the same decoded pixels (libchafa) and whole-process on the
# same file (bench's convert_photo against the chafa command), on one thread
# and on every core, in one run; per-photo ratios, the median and the worst.
# Needs the Release build of the benchmarks in build-bench/ (make bench).
# ROUNDS sets the rounds (5), PIN a CPU for the one-thread parts.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
sh "$root/cmake/deps.sh" "$root/deps/bench-packages.txt"
compare="$root/build-bench/bench/photo_compare"
[ -x "$compare" ] || { echo "no $compare: build the benchmarks first" >&2; exit 1; }
photos="$root/build-bench/photos"
mkdir -p "$photos"

# Each photo at its own size, cut to its central 1920 x 1080; one smaller
# than that on either side is first scaled up to cover it.
backgrounds=/usr/share/backgrounds/mate
for src in abstract/Elephants nature/Aqua nature/Blinds nature/Dune nature/FreshFlower nature/Garden \
           nature/GreenMeadow nature/RainDrops nature/Wood nature/YellowFlower; do
  out="$photos/$(basename "$src").jpg"
  [ -s "$out" ] && continue
  size=$(identify -format '%w %h' "$backgrounds/$src.jpg")
  w=${size% *}; h=${size#* }
  if [ "$w" -eq 1920 ] && [ "$h" -eq 1080 ]; then cp "$backgrounds/$src.jpg" "$out"; continue; fi
  grow=""
  [ "$w" -lt 1920 ] || [ "$h" -lt 1080 ] && grow="-resize 1920x1080^"
  # shellcheck disable=SC2086
  /usr/bin/convert "$backgrounds/$src.jpg" $grow -gravity center -crop 1920x1080+0+0 +repage -quality 92 "$out"
done

set -- "$photos" --rounds "${ROUNDS:-5}"
[ -n "$PIN" ] && set -- "$@" --pin "$PIN"
"$compare" "$@"
