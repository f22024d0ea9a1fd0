#!/bin/sh
# Runs a Windows program of the build under Wine: run_under_wine.sh PREFIX WINE
# PROGRAM [ARGUMENTS...]. The prefix's wineserver is started here, once, and
# kept for ten seconds after its last client, with its output detached from
# the caller's: started by a test instead (Debian's wineserver ends the moment
# its last client does), it and Wine's own system processes keep that test's
# output pipe open, so CTest waits on the test until the server ends, and a
# server that is ending as the next test starts is a race between the two.
#
# With many processes starting at once, Wine now and then fails to start one
# at all. A program that ran has written to standard output: every test binary
# and both programs print before they can fail. So a run that ends with a
# failure status and not one byte on standard output never started; it is
# tried again, up to three times in all, and each new try is said on standard
# error. Any other failure is the program's own and is passed on as it is.
prefix=$1
wine=$2
shift 2
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=$(dirname "$(command -v "$wine")")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
mkdir -p "$prefix"
(
  flock 9
  # An exit status of 0 means a new server: Wine's system processes start now,
  # detached as well, rather than under the first program. Neither may keep
  # the lock (descriptor 9) once this block is done.
  if "$wineserver" -p10 < /dev/null > /dev/null 2>&1 9>&-; then
    "$wine" cmd /c exit 0 < /dev/null > /dev/null 2>&1 9>&- || true
  fi
) 9> "$prefix/.server-lock"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvex-wine-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
attempts=3
attempt=1
while :; do
  # Standard output still reaches the caller as it comes; the copy only
  # tells whether there was any. Standard error is left alone.
  { "$wine" "$@"; echo $? > "$scratch/status"; } | tee "$scratch/output"
  status=$(cat "$scratch/status")
  if [ "$status" -eq 0 ] || [ -s "$scratch/output" ] || [ "$attempt" -ge "$attempts" ]; then
    exit "$status"
  fi
  echo "run_under_wine.sh: $1 did not start (status $status, no output), attempt $attempt of $attempts; starting it again" >&2
  attempt=$((attempt + 1))
done
