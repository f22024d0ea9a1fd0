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
# Other work on the machine shows in the times: the load when they start goes
# with the README's rows.
load=$(cut -d ' ' -f 1 /proc/loadavg 2>/dev/null || echo unknown)
"$bin/bench/bench_runner" "$work/bin" "$work" "$runs" both 8,4,2,1 | tee "$work/table.txt"

# --- The README's rows --------------------------------------------------------
# What the dialects cost against classic on the full-capacity level, from the
# table above, with the date and the machine, ready to paste into the README.
machine="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)"
machine="${machine:-$(uname -m)}, $(nproc) processors, load $load"
echo
echo "README rows (full-capacity level, median of $runs runs):"
echo "| dialect | time against classic | extra peak memory | measured |"
echo "|---|---|---|---|"
# Every korvex:DIALECT row of the table, in its order: the runner takes the
# dialects from korvex's own help.
awk -v measured="$(date -u +%Y-%m-%d), $machine" '
  $2 == "1/1" { ms[$1] = $4; kib[$1] = $NF }
  $2 == "1/1" && $1 ~ /^korvex:/ { variants[++count] = $1 }
  END {
    if (!("korvex" in ms)) { print "no full-capacity korvex row" > "/dev/stderr"; exit 1 }
    for (i = 1; i <= count; ++i) {
      v = variants[i]
      printf "| %s | %.2fx | %+.1f MiB | %s |\n", substr(v, 8), ms[v] / ms["korvex"],
             (kib[v] - kib["korvex"]) / 1024, measured
    }
  }' "$work/table.txt"
# --- end of the README rows ----------------------------------------------------

# --- Start-up and batch rows -------------------------------------------------
# Levels are mostly small and run in loops of hundreds, so process start-up is
# most of a batch's time: each program on the 4 KB real level (median of at
# least 51 runs), then every real level in one timed loop, against the floor.
# KORVEX_REAL_LEVELS_DIR names another folder of real levels, for a checkout
# elsewhere: the same name as the CMake option the tests read it from.
# Without it, the folder is looked for where the tests look: beside the
# checkout, or one folder further up for a worktree.
real_levels=${KORVEX_REAL_LEVELS_DIR:-../shared/levels}
if [ -z "${KORVEX_REAL_LEVELS_DIR:-}" ] && [ ! -d "$real_levels" ] && [ -d ../../shared/levels ]; then
  real_levels=../../shared/levels
fi
if [ -f "$real_levels/level01.bsp" ]; then
  echo
  "$bin/bench/startup_runner" "$work/bin" "$work/startup" "$runs" startup "$real_levels/level01.bsp"
  "$bin/bench/startup_runner" "$work/bin" "$work/batch" "$runs" batch "$real_levels"/*.bsp | tail -n +2
else
  echo "no real levels in $real_levels: start-up and batch rows skipped"
fi
# --- end of the start-up and batch rows ---------------------------------------

# --- Batch mode row ----------------------------------------------------------
# About 60 levels (the real levels, copied) through one batch (-d, as many
# levels at a time as there are processors) against one run per level under
# xargs -P with the same processors; the median of RUNS runs of each, taken
# in turns, every run into an empty folder.
if [ -f "$real_levels/level01.bsp" ]; then
  many="$work/many"
  mkdir -p "$many"
  count=0
  while [ "$count" -lt 60 ]; do
    for level in "$real_levels"/*.bsp; do
      cp "$level" "$many/copy$count-${level##*/}"
      count=$((count + 1))
    done
  done
  processors=$(nproc)
  now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
  median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  batch_load=$(cut -d ' ' -f 1 /proc/loadavg 2>/dev/null || echo unknown)
  for program in korvex pellix; do
    suffix=.map; [ "$program" = pellix ] && suffix=.bsp
    : > "$work/batch-times"; : > "$work/xargs-times"
    for run in $(seq "$runs"); do
      rm -rf "$work/out"; start=$(now_ms)
      "$work/bin/$program" -q -d "$work/out" "$many" > /dev/null
      echo $(( $(now_ms) - start )) >> "$work/batch-times"
      rm -rf "$work/out"; mkdir "$work/out"; start=$(now_ms)
      for level in "$many"/*.bsp; do name=${level##*/}; printf '%s\0%s\0' "$level" "$work/out/${name%.bsp}$suffix"; done |
        xargs -0 -n 2 -P "$processors" "$work/bin/$program" -q
      echo $(( $(now_ms) - start )) >> "$work/xargs-times"
    done
    b=$(median < "$work/batch-times"); x=$(median < "$work/xargs-times")
    printf 'batch mode, %s: %d levels, %s -d: %s ms, xargs -P %d: %s ms, ratio %.2f (median of %d, load %s)\n' \
      "$program" "$count" "$program" "$b" "$processors" "$x" "$(echo "$b $x" | awk '{ print $1 / $2 }')" "$runs" "$batch_load"
  done
fi
# --- end of the batch mode row -----------------------------------------------
"$bin/bench/hostile_inputs" "$PWD/$bin/korvex/korvex" "$work/hostile"
# pellix holds the bytes that several lumps name once, and refuses a level too
# long to write before reading a lump: the README's memory figure.
"$bin/bench/carried_lumps_memory" "$PWD/$bin/pellix/pellix" "$work/carried"
