#!/usr/bin/env bash
# The cross-host check: the same levels go through korvex and pellix of the
# native, the big-endian s390x and the Windows build, and every target must
# give the same exit status, standard output and output files. Level
# files must match byte for byte; text (standard output, the map) too, except
# that the Windows build stores each "\n" as "\r\n" and must differ by nothing else.
#
#   tests/cross_host_check.sh NATIVE_BUILD S390X_BUILD WINDOWS_BUILD [REAL_LEVELS]
#
# The levels are the sample level, the generated ones of make_test_levels and,
# when they are there, the real levels in REAL_LEVELS (by default
# ../shared/levels beside the repository, or ../../shared/levels).
# Each cross build runs its programs through the emulator it was configured with.
set -euo pipefail

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: $0 NATIVE_BUILD S390X_BUILD WINDOWS_BUILD [REAL_LEVELS]" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "$1" && pwd)
targets=(native s390x windows)
declare -A build_of=([native]="$native" [s390x]=$(cd "$2" && pwd) [windows]=$(cd "$3" && pwd))

work=$(mktemp -d "${TMPDIR:-/tmp}/cross-host-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The program of a build, with or without the .exe of Windows; empty if absent.
program_of() {
  local build=$1 name=$2
  for candidate in "$build/$name/$name" "$build/$name/$name.exe"; do
    if [ -f "$candidate" ]; then echo "$candidate"; return; fi
  done
}

# The emulator a cross build was configured with, one word per line.
launcher_of() {
  local value
  value=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$1/CMakeCache.txt")
  if [ -n "$value" ]; then tr ';' '\n' <<<"$value"; fi
}

# What a text-mode stream of the target stores for text written on Linux.
expected_text_of() {
  if [ "$1" = windows ]; then perl -pe 's/\n/\r\n/' "$2"; else cat "$2"; fi
}

programs=(korvex pellix)
declare -A program launcher_words
for target in "${targets[@]}"; do
  for name in "${programs[@]}"; do
    program[$target.$name]=$(program_of "${build_of[$target]}" "$name")
    if [ -z "${program[$target.$name]}" ]; then
      echo "FAIL: the $target build in ${build_of[$target]} has no $name" >&2
      exit 1
    fi
  done
  launcher_words[$target]=""
  [ "$target" = native ] || launcher_words[$target]=$(launcher_of "${build_of[$target]}")
done

levels="$work/levels"
mkdir -p "$levels"
"$native/testing/make_sample_level" "$levels/sample.bsp"
"$native/testing/make_test_levels" "$levels"
# Without REAL_LEVELS the folder is looked for where the build looks for it:
# beside the repository, or one level further up for a worktree in a folder
# of its own.
if [ $# -ge 4 ]; then
  shared_levels=$4
else
  shared_levels=$source_dir/../shared/levels
  for candidate in "$source_dir/../shared/levels" "$source_dir/../../shared/levels"; do
    if [ -d "$candidate" ]; then shared_levels=$candidate; break; fi
  done
fi
if compgen -G "$shared_levels/*.bsp" >/dev/null; then
  cp "$shared_levels"/*.bsp "$levels/"
else
  echo "no real levels in $shared_levels: only generated levels are checked"
fi

# run TARGET FOLDER PROGRAM ARGUMENT...: runs one program of a target inside
# FOLDER with relative paths, keeping its standard output and exit status.
run() {
  local target=$1 folder=$2 name=$3
  shift 3
  local -a launcher=()
  if [ -n "${launcher_words[$target]}" ]; then mapfile -t launcher <<<"${launcher_words[$target]}"; fi
  local status=0
  (cd "$folder" && "${launcher[@]}" "${program[$target.$name]}" "$@" </dev/null >"$name.stdout") || status=$?
  echo "$status" >"$folder/$name.status"
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# compare LEVEL TARGET FILE KIND: KIND is text (line ends may differ on
# Windows) or binary (byte for byte everywhere).
compare() {
  local level=$1 target=$2 file=$3 kind=$4
  local mine="$work/$target/$level/$file" reference="$work/native/$level/$file"
  if [ ! -e "$reference" ] && [ ! -e "$mine" ]; then return; fi
  if [ ! -e "$reference" ] || [ ! -e "$mine" ]; then
    fail "$level: $file exists on one of native and $target only"
    return
  fi
  if [ "$kind" = text ]; then
    if ! cmp -s <(expected_text_of "$target" "$reference") "$mine"; then
      fail "$level: $file differs on $target"
      diff <(expected_text_of "$target" "$reference" | od -c) <(od -c "$mine") | head -20 || true
    fi
  elif ! cmp -s "$reference" "$mine"; then
    fail "$level: $file differs on $target"
    cmp -l "$reference" "$mine" | head -10 || true
  fi
}

checked=0
for level_path in "$levels"/*.bsp; do
  level=$(basename "$level_path" .bsp)
  for target in "${targets[@]}"; do
    folder="$work/$target/$level"
    mkdir -p "$folder"
    cp "$level_path" "$folder/in.bsp"
    run "$target" "$folder" korvex in.bsp out.map
    run "$target" "$folder" pellix in.bsp protected.bsp
    # The protected level goes through the same target's korvex.
    if [ -f "$folder/protected.bsp" ]; then
      mkdir -p "$folder/protected"
      cp "$folder/protected.bsp" "$folder/protected/in.bsp"
      run "$target" "$folder/protected" korvex in.bsp out.map
    fi
  done
  for target in s390x windows; do
    for name in "${programs[@]}"; do
      compare "$level" "$target" "$name.status" binary
      compare "$level" "$target" "$name.stdout" text
    done
    compare "$level" "$target" out.map text
    compare "$level" "$target" protected.bsp binary
    compare "$level" "$target" protected/korvex.status binary
    compare "$level" "$target" protected/korvex.stdout text
    compare "$level" "$target" protected/out.map text
  done
  checked=$((checked + 1))
  echo "$level: korvex exit $(cat "$work/native/$level/korvex.status"), pellix exit $(cat "$work/native/$level/pellix.status")"
done

if [ "$failures" -gt 0 ]; then
  echo "cross-host check: $failures difference(s) over $checked levels"
  exit 1
fi
echo "cross-host check: ${programs[*]} give the same results on native, s390x and windows for $checked levels"
