#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) and runs each for
# the given number of seconds, seeded from generated levels and the real
# levels beside the repository. An input that breaks a target is left in the
# work folder and the script fails; minimise it with -minimize_crash=1 and keep
# it in fuzz/regressions/<target>/, which the ordinary tests replay.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET] [WORK_DIR]; FUZZ_SEED picks the mutation
# seed (1 by default, so that a CI run repeats; 0 lets libFuzzer choose).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=${2:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
root=$PWD

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz -j "$(nproc)" > /dev/null
cmake --preset default > /dev/null
cmake --build --preset default -j "$(nproc)" --target make_sample_level make_test_levels > /dev/null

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
  mkdir -p "$corpus" "$work/run/$target"
  if [ "$target" = entities ]; then seeds=$texts; dict=entities.dict; else seeds=$levels; dict=level.dict; fi
  echo "=== fuzz_$target for ${seconds}s"
  # Each target runs in an empty folder of its own: "\$include" names are
  # relative to the working directory.
  if ! (cd "$work/run/$target" &&
        ASAN_OPTIONS=detect_leaks=1 "$root/build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -seed="${FUZZ_SEED:-1}" \
          -max_len=65536 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 -dict="$root/fuzz/$dict" \
          -artifact_prefix="$work/run/$target/" "$corpus" "$seeds" 2>&1 |
          grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|==.*ERROR|SUMMARY|artifact_prefix|Test unit written)"); then
    :
  fi
  if ls "$work/run/$target"/crash-* "$work/run/$target"/timeout-* "$work/run/$target"/oom-* > /dev/null 2>&1; then
    echo "fuzz_$target found a failing input in $work/run/$target"
    status=1
  fi
done
exit $status
