#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) and runs each for
# the given number of seconds, seeded from generated levels and the real
# levels beside the repository. An input that breaks a target is left in the
# work folder and the script fails; minimise it with -minimize_crash=1 and keep
# it in fuzz/regressions/<target>/, which the ordinary tests replay.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET] [WORK_DIR]; FUZZ_SEED picks the mutation
# seed (1 by default, so that a CI run repeats; 0 lets libFuzzer choose),
# FUZZ_BUILD_JOBS the build's parallel jobs, KORVEX_WERROR=ON makes warnings
# errors. A non-zero status of libFuzzer or any file it leaves (crash-,
# leak-, timeout-, oom-, slow-unit-) fails the run.
# The targets' own scratch folders (korvex-fuzz-*) are made inside the work
# folder. A work folder this script made is removed when it ends well; when it
# fails, or is stopped, the folder is kept and its place printed. A WORK_DIR
# given by the caller is always kept.
# Each target's executions per second are printed, so a slower run shows.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if [ $# -ge 2 ]; then
  work=$2
  made_work=false
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/korvex-fuzz-run.XXXXXX")
  made_work=true
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
root=$PWD
finish() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "fuzz/run.sh failed (status $status); its work folder is kept: $work"
  elif [ "$made_work" = true ]; then
    rm -rf "$work"
  fi
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

jobs=${FUZZ_BUILD_JOBS:-$(nproc)}
werror=${KORVEX_WERROR:-OFF}
cmake --preset fuzz -DKORVEX_WERROR="$werror" > /dev/null
cmake --build --preset fuzz -j "$jobs" > /dev/null
cmake --preset default -DKORVEX_WERROR="$werror" > /dev/null
cmake --build --preset default -j "$jobs" --target make_sample_level make_test_levels > /dev/null

levels="$work/seeds/levels"
texts="$work/seeds/entities"
mkdir -p "$levels" "$texts"
build/default/testing/make_sample_level "$levels/sample.bsp"
build/default/testing/make_test_levels "$levels"
if [ -d ../shared/levels ]; then cp ../shared/levels/*.bsp "$levels/"; fi
cp fuzz/regressions/pellix/* fuzz/regressions/korvex/* "$levels/" 2> /dev/null || true
cp fuzz/regressions/entities/* "$texts/" 2> /dev/null || true
# The entity text of every seed level seeds the entity parser.
for level in "$levels"/*.bsp; do
  offset=$(od -An -t d4 -j 8 -N 4 "$level" | tr -d ' ')
  length=$(od -An -t d4 -j 12 -N 4 "$level" | tr -d ' ')
  if [ "${length:-0}" -gt 0 ]; then
    tail -c +$((offset + 1)) "$level" | head -c "$length" > "$texts/$(basename "$level" .bsp).txt"
  fi
done

status=0
for target in entities korvex pellix; do
  corpus="$work/corpus/$target"
  run="$work/run/$target"
  log="$work/run/$target.log"
  mkdir -p "$corpus" "$run"
  if [ "$target" = entities ]; then seeds=$texts; dict=entities.dict; else seeds=$levels; dict=level.dict; fi
  echo "=== fuzz_$target for ${seconds}s"
  # Each target runs in an empty folder of its own: "\$include" names are
  # relative to the working directory.
  fuzz_status=0
  mkdir -p "$run/tmp"
  started=$SECONDS
  (cd "$run" &&
    TMPDIR="$run/tmp" ASAN_OPTIONS=detect_leaks=1 "$root/build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" \
      -seed="${FUZZ_SEED:-1}" -max_len=65536 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
      -dict="$root/fuzz/$dict" -artifact_prefix="$run/" "$corpus" "$seeds") > "$log" 2>&1 || fuzz_status=$?
  elapsed=$((SECONDS - started))
  grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|==.*ERROR|SUMMARY|artifact_prefix|Test unit written)" "$log" || true
  # Over the whole run, loading the corpus included, so runs of the same
  # length compare.
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ -n "$executed" ] && [ "$elapsed" -gt 0 ]; then
    echo "fuzz_$target: $executed executions in ${elapsed}s, $((executed / elapsed)) per second"
  else
    echo "fuzz_$target: no execution count in $log"
    status=1
  fi
  # A leak report, a sanitizer finding or a crash ends libFuzzer with a
  # non-zero status; a slow unit only leaves a file behind. Either fails.
  if [ "$fuzz_status" -ne 0 ]; then
    echo "fuzz_$target ended with status $fuzz_status; its output is in $log"
    status=1
  fi
  artifacts=$(find "$run" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' \) | sort)
  if [ -n "$artifacts" ]; then
    echo "fuzz_$target left failing inputs:"
    echo "$artifacts"
    status=1
  fi
done
exit $status
