#!/bin/sh
# The whole conversion of a 1920 x 1080 photograph into 240 x 135 cells,
# Quillmere's Shape method (fine) against Debian's chafa on the same file, on
# one thread and on all of them, in one run. Prints each time (the best of
# the rounds, the least disturbed by whatever else the machine runs) and the
# two ratios. Needs the Release build of the benchmarks
# in build-bench/ (make bench, or cmake with -DQUILLMERE_BENCH=ON).
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
sh "$root/cmake/deps.sh" "$root/deps/bench-packages.txt"
photo="${QUILLMERE_BENCH_PHOTO:-/usr/share/backgrounds/mate/abstract/Elephants.jpg}"
bench="$root/build-bench/bench/convert_bench"
rounds="${ROUNDS:-7}"
[ -x "$bench" ] || { echo "no $bench: build the benchmarks first" >&2; exit 1; }

# chafa assumes cells twice as tall as wide; the built-in font's are square,
# so --font-ratio 1 makes it fill the same 240 x 135 cells.
chafa_ms() {
  start=$(date +%s%N)
  chafa --format symbols --colors full --size 240x135 --font-ratio 1 --threads "$1" "$photo" >/dev/null
  echo $(( ($(date +%s%N) - start) / 1000000 ))
}

# Milliseconds of one conversion: the best of three single iterations.
quill_ms() {
  QUILLMERE_BENCH_PHOTO="$photo" "$bench" --benchmark_filter="BM_WholePhoto/method:0/fine:1/threads:$1/" \
    --benchmark_min_time=0 --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null |
    awk -F, '/WholePhoto/ && !/_mean|_median|_stddev|_cv/ { printf "%d\n", $3 + 0.5 }' | best
}

best() { sort -n | head -1; }

log=$(mktemp)
for r in $(seq "$rounds"); do
  echo "c1 $(chafa_ms 1)" >>"$log"
  echo "q1 $(quill_ms 1)" >>"$log"
  echo "ca $(chafa_ms -1)" >>"$log"
  echo "qa $(quill_ms 0)" >>"$log"
done
pick() { awk -v k="$1" '$1 == k { print $2 }' "$log" | best; }
c1=$(pick c1); q1=$(pick q1); ca=$(pick ca); qa=$(pick qa)
rm -f "$log"
echo "photo: $photo (best of $rounds rounds)"
echo "one thread:  quillmere Shape fine $q1 ms, chafa $c1 ms"
echo "all threads: quillmere Shape fine $qa ms, chafa $ca ms"
awk -v q="$q1" -v c="$c1" 'BEGIN { printf "ratio one thread  (quillmere / chafa): %.2f (goal at most 0.80)\n", q / c }'
awk -v q="$qa" -v c="$ca" 'BEGIN { printf "ratio all threads (quillmere / chafa): %.2f (goal at most 1.00)\n", q / c }'
