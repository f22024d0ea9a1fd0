#!/usr/bin/env bash
# Builds in Release and times korvex and pellix on the benchmark levels (1/8,
# 1/4, 1/2 and full capacity) against the I/O floor of the same files.
# Usage: bench/run.sh [RUNS]   (default 5 runs per measurement)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
cmake --preset release > /dev/null
cmake --build --preset release -j "$(nproc)" > /dev/null
bin=build/release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
ln -s "$PWD/$bin/korvex/korvex" "$PWD/$bin/pellix/pellix" "$PWD/$bin/bench/make_bench_level" \
  "$PWD/$bin/bench/io_floor" "$work/bin/"
"$bin/bench/bench_runner" "$work/bin" "$work" "$runs" both 8,4,2,1

# --- Start-up and batch rows -------------------------------------------------
# Levels are mostly small and run in loops of hundreds, so process start-up is
# most of a batch's time: each program on the 4 KB real level (median of at
# least 51 runs), then every real level in one timed loop, against the floor.
# REAL_LEVELS names another folder of real levels, for a checkout elsewhere.
real_levels=${REAL_LEVELS:-../shared/levels}
if [ -f "$real_levels/level01.bsp" ]; then
  echo
  "$bin/bench/startup_runner" "$work/bin" "$work/startup" "$runs" startup "$real_levels/level01.bsp"
  "$bin/bench/startup_runner" "$work/bin" "$work/batch" "$runs" batch "$real_levels"/*.bsp | tail -n +2
else
  echo "no real levels in $real_levels: start-up and batch rows skipped"
fi
# --- end of the start-up and batch rows ---------------------------------------
"$bin/bench/hostile_inputs" "$PWD/$bin/korvex/korvex" "$work/hostile"
