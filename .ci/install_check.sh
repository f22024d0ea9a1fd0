#!/usr/bin/env bash
# Installs a release build into a temporary prefix, stripped, runs the
# installed programs on the sample level, checks the Debian package's contents
# and lints the manual pages (any warning fails); then packages the Windows
# build as a zip and checks what it holds. Every installed or packaged program
# must be stripped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# The objdump a build was configured with: the cross one for a cross build.
objdump_of() { sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$1/CMakeCache.txt"; }

# A stripped program has no debug section and no symbol table; objdump says
# the same of both formats, ELF and PE.
check_stripped() {
  local objdump=$1 program=$2 sections symbols
  sections=$("$objdump" -h "$program")
  symbols=$("$objdump" -t "$program")
  if grep -q ' \.debug' <<< "$sections"; then
    echo "$program holds debug information:"
    grep ' \.debug' <<< "$sections"
    exit 1
  fi
  if ! grep -qx 'no symbols' <<< "$symbols"; then
    echo "$program keeps its symbol table"
    exit 1
  fi
}

mandoc -Tlint -W warning man/korvex.1 man/pellix.1

cmake --preset release -DKORVEX_WERROR="${KORVEX_WERROR:-OFF}" > /dev/null
cmake --build --preset release -j "$(nproc)" > /dev/null
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
# A file of another package in a folder the install shares, which the
# uninstall must leave.
mkdir "$prefix/bin"
echo 'another program' > "$prefix/bin/other-tool"
cmake --install build/release --prefix "$prefix" --strip > /dev/null
objdump=$(objdump_of build/release)
check_stripped "$objdump" "$prefix/bin/korvex"
check_stripped "$objdump" "$prefix/bin/pellix"

build/release/testing/make_sample_level "$work/sample.bsp"
"$prefix/bin/korvex" "$work/sample.bsp" "$work/sample.map" > "$work/korvex.out"
"$prefix/bin/pellix" "$work/sample.bsp" "$work/protected.bsp" > "$work/pellix.out"
grep -q '^"classname" "worldspawn"$' "$work/sample.map"
grep -q 'unique texinfos from' "$work/pellix.out"
"$prefix/bin/korvex" "$work/protected.bsp" "$work/protected.map" > /dev/null
test -s "$work/protected.map"
"$prefix/bin/korvex" -q "$work/sample.bsp" - | cmp - "$work/sample.map"
version=$(sed -n 's/^project(korvex_pellix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
test "$("$prefix/bin/korvex" --version)" = "korvex $version"
test "$("$prefix/bin/pellix" --version)" = "pellix $version"
for page in korvex pellix; do
  gzip -t "$prefix/share/man/man1/$page.1.gz"
  gzip -dc "$prefix/share/man/man1/$page.1.gz" | grep -q "^\.Os korvex-pellix $version\$"
done
grep -q '^License: Expat' "$prefix/share/doc/korvex-pellix/copyright"

(cd build/release && rm -f ./*.deb && cpack > /dev/null)
contents=$(dpkg-deb -c build/release/*.deb)
for file in ./usr/bin/korvex ./usr/bin/pellix ./usr/share/man/man1/korvex.1.gz ./usr/share/man/man1/pellix.1.gz \
  ./usr/share/doc/korvex-pellix/copyright; do
  grep -q " $file\$" <<< "$contents" || { echo "package lacks $file"; exit 1; }
done
dpkg-deb -x build/release/*.deb "$work/deb"
check_stripped "$objdump" "$work/deb/usr/bin/korvex"
check_stripped "$objdump" "$work/deb/usr/bin/pellix"
echo "install check passed: $(ls build/release/*.deb)"

# The uninstall, after cpack has rewritten install_manifest.txt with its own
# paths: exactly the installed files and the folders the install made go;
# the other package's file, its folder and the prefix stay.
grep -q -- "$prefix" build/release/install_manifest.txt && { echo "cpack left the prefix's manifest"; exit 1; }
targets=$(cmake --build build/release --target help)
grep -q '^\.\.\. uninstall$' <<< "$targets"
cmake -D PREFIX="$prefix" -P build/release/uninstall.cmake > /dev/null
left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
test "$left" = "./bin ./bin/other-tool " || { echo "the uninstall left or removed the wrong files: $left"; exit 1; }
echo "uninstall check passed"

# The Windows zip, from the windows preset's build (CI builds it first).
if [ -f build/windows/CMakeCache.txt ] || [ "${CI:-}" = true ]; then
  cmake --build --preset windows -j "$(nproc)" > /dev/null
  (cd build/windows && rm -f ./*.zip && cpack -G ZIP > /dev/null)
  zip=$(ls build/windows/*.zip)
  listing=$(cmake -E tar tf "$zip")
  for file in korvex.exe pellix.exe korvex.txt pellix.txt LICENSE.txt; do
    grep -q "/$file\$" <<< "$listing" || { echo "zip lacks $file"; exit 1; }
  done
  mkdir "$work/zip"
  (cd "$work/zip" && cmake -E tar xf "$root/$zip")
  for program in korvex.exe pellix.exe; do
    check_stripped "$(objdump_of build/windows)" "$(find "$work/zip" -name "$program")"
  done
  echo "zip check passed: $zip"
fi
