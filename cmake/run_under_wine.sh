#!/bin/sh
# Runs a Windows program of the build under Wine: run_under_wine.sh PREFIX WINE
# PROGRAM [ARGUMENTS...]. The prefix's wineserver is started here, once, and
# kept for ten seconds after its last client, with its output detached from
# the caller's: started by a test instead (Debian's wineserver ends the moment
# its last client does), it and Wine's own system processes keep that test's
# output pipe open, so CTest waits on the test until the server ends, and a
# server that is ending as the next test starts is a race between the two.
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
exec "$wine" "$@"
