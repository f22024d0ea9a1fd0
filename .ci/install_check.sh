#!/usr/bin/env bash
# Installs a release build into a temporary prefix, runs the installed
# programs on the sample level, checks the Debian package's contents and lints
# the manual pages (any warning fails).
set -euo pipefail
cd "$(dirname "$0")/.."

mandoc -Tlint -W warning man/korvex.1 man/pellix.1

cmake --preset release -DKORVEX_WERROR="${KORVEX_WERROR:-OFF}" > /dev/null
cmake --build --preset release -j "$(nproc)" > /dev/null
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
cmake --install build/release --prefix "$prefix" > /dev/null

build/release/testing/make_sample_level "$work/sample.bsp"
"$prefix/bin/korvex" "$work/sample.bsp" "$work/sample.map" > "$work/korvex.out"
"$prefix/bin/pellix" "$work/sample.bsp" "$work/protected.bsp" > "$work/pellix.out"
grep -q '^"classname" "worldspawn"$' "$work/sample.map"
grep -q 'unique texinfos from' "$work/pellix.out"
"$prefix/bin/korvex" "$work/protected.bsp" "$work/protected.map" > /dev/null
test -s "$work/protected.map"
test -f "$prefix/share/man/man1/korvex.1"
test -f "$prefix/share/man/man1/pellix.1"

(cd build/release && rm -f ./*.deb && cpack > /dev/null)
contents=$(dpkg-deb -c build/release/*.deb)
for file in ./usr/bin/korvex ./usr/bin/pellix ./usr/share/man/man1/korvex.1 ./usr/share/man/man1/pellix.1; do
  grep -q " $file\$" <<< "$contents" || { echo "package lacks $file"; exit 1; }
done
echo "install check passed: $(ls build/release/*.deb)"
