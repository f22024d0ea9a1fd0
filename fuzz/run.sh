#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) and runs each for
# the given number of seconds, seeded from generated levels, the real levels
# and the shared fuzz corpus beside the repository. An input that breaks a
# target is left in the work folder and the script fails; minimise it with
# -minimize_crash=1 and keep it in fuzz/regressions/<target>/, which the
# ordinary tests replay.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET] [WORK_DIR]; FUZZ_SEED picks the mutation
# seed (1 by default, so that a CI run repeats; 0 lets libFuzzer choose),
# FUZZ_BUILD_JOBS the build's parallel jobs, KORVEX_WERROR=ON makes warnings
# errors. A non-zero status of libFuzzer or any file it leaves (crash-,
# leak-, timeout-, oom-, slow-unit-) fails the run.
# The targets' own scratch folders (korvex-fuzz-*: the input as a file, the
# map or level written from it) are made in a scratch folder of this script,
# in memory (/dev/shm) where the system has it, else in the work folder. A
# work folder this script made is removed when it ends well, and the scratch
# folder always then; when it fails, or is stopped, both are kept and their
# places printed. A WORK_DIR given by the caller is always kept.
# Each target's inputs per second are printed with the load average, so a
# slower run shows; a korvex input is five runs (three dialects, the two for
# compilers again with --seal).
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
# Every run writes its input and its output there, and replaces the output
# as the programs do, synced first: on a disk that is most of a small run's
# time, in memory nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/korvex-fuzz-run.XXXXXX)
else
  scratch="$work/scratch"
  mkdir -p "$scratch"
fi
finish() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "fuzz/run.sh failed (status $status); its work folder is kept: $work"
    echo "and its scratch folder: $scratch"
  else
    rm -rf "$scratch"
    if [ "$made_work" = true ]; then rm -rf "$work"; fi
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
# The shared folder beside the checkout, or beside its folder of worktrees,
# where the test build looks for it too.
shared=""
for candidate in ../shared ../../shared; do
  if [ -d "$candidate" ]; then
    shared=$(cd "$candidate" && pwd)
    break
  fi
done
if [ -n "$shared" ] && [ -d "$shared/levels" ]; then cp "$shared/levels"/*.bsp "$levels/"; fi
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
  seed_folders=("$seeds")
  # The corpus of earlier long runs is read where it lies.
  if [ -n "$shared" ] && [ -d "$shared/fuzz-corpus/$target" ]; then seed_folders+=("$shared/fuzz-corpus/$target"); fi
  echo "=== fuzz_$target for ${seconds}s"
  # Each target runs in an empty folder of its own: "\$include" names are
  # relative to the working directory.
  fuzz_status=0
  load_before=$(cut -d ' ' -f 1-3 /proc/loadavg 2> /dev/null || echo unknown)
  started=$SECONDS
  (cd "$run" &&
    TMPDIR="$scratch" ASAN_OPTIONS=detect_leaks=1 "$root/build/fuzz/fuzz/fuzz_$target" \
      -max_total_time="$seconds" -seed="${FUZZ_SEED:-1}" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
      -print_final_stats=1 -dict="$root/fuzz/$dict" -artifact_prefix="$run/" "$corpus" "${seed_folders[@]}") \
    > "$log" 2>&1 || fuzz_status=$?
  elapsed=$((SECONDS - started))
  load_after=$(cut -d ' ' -f 1-3 /proc/loadavg 2> /dev/null || echo unknown)
  grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|==.*ERROR|SUMMARY|artifact_prefix|Test unit written)" "$log" || true
  # Over the whole run, loading the corpus included, so runs of the same
  # length compare.
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ -n "$executed" ] && [ "$elapsed" -gt 0 ]; then
    each=""
    if [ "$target" = korvex ]; then each=" (each input five runs)"; fi
    echo "fuzz_$target: $executed inputs in ${elapsed}s, $((executed / elapsed)) inputs per second$each;" \
      "load average $load_before before, $load_after after"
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
