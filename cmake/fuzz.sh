#!/bin/bash
# Runs every fuzz target of a fuzz build (build-fuzz/fuzz_targets.txt) for
# the given seconds, starting from its seeds, and fails when any target
# finds a crash, a leak, a timeout or an out-of-memory. Each target keeps its
# corpus, log and findings in build-fuzz/fuzz/NAME/.
# Usage: fuzz.sh BUILD_DIR [SECONDS] [TARGETS_AT_ONCE]
set -u
build="$1"
seconds="${2:-60}"
at_once="${3:-1}"
list="$build/fuzz_targets.txt"
[ -s "$list" ] || { echo "fuzz: no targets listed in $list"; exit 1; }

run_target() {
  local name="$1" program="$2"
  shift 2
  local work="$build/fuzz/$name"
  mkdir -p "$work/corpus" "$work/findings"
  local seeds=()
  for folder in "$@"; do [ -d "$folder" ] && seeds+=("$folder"); done
  # One input may take a while under both sanitizers (a whole outline font),
  # never 30 seconds; 2 GiB is well above any reader's own limits.
  "$program" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/findings/" "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1
  local rc=$?
  local runs coverage
  runs="$(awk '/stat::number_of_executed_units/{print $2}' "$work/log")"
  coverage="$(grep -o 'cov: [0-9]*' "$work/log" | tail -n 1)"
  if [ "$rc" -eq 0 ]; then
    echo "fuzz: $name: ${runs:-?} runs in ${seconds} s, ${coverage:-cov: ?}, clean"
  else
    echo "fuzz: $name: FAILED (exit $rc) after ${runs:-?} runs; see $work/log and $work/findings/"
    grep -m 3 -E "ERROR|SUMMARY|runtime error|Timeout|out-of-memory" "$work/log" | sed 's/^/  /'
  fi
  return "$rc"
}

failed=0
running=0
while read -r name program seeds; do
  [ -n "$name" ] || continue
  # shellcheck disable=SC2086
  run_target "$name" "$program" $seeds &
  running=$((running + 1))
  if [ "$running" -ge "$at_once" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done <"$list"
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" -eq 0 ] && echo "fuzz: every target ran clean" || echo "fuzz: FAILED"
exit "$failed"
