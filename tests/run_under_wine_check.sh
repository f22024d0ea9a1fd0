#!/bin/sh
# Checks when cmake/run_under_wine.sh starts a program again, with a stand-in
# for Wine that plays a scripted run per start: "silent:N" ends with status N
# and prints nothing (a program that never started), "says:N" prints a line
# and ends with N (a program that ran). Usage: run_under_wine_check.sh SCRIPT
set -eu
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-retry-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

mkdir "$work/bin"
# A server that is already running: the script starts nothing more for it.
printf '#!/bin/sh\nexit 1\n' > "$work/bin/wineserver"
cat > "$work/bin/wine" << 'EOF'
#!/bin/sh
# Plays the next scripted run; each start takes the next line of the plan.
count=$(($(cat "$WINE_PLAN.count" 2>/dev/null || echo 0) + 1))
echo "$count" > "$WINE_PLAN.count"
run=$(sed -n "${count}p" "$WINE_PLAN")
status=${run#*:}
case $run in
  says:*) echo "ran $* (start $count)" ;;
esac
exit "$status"
EOF
chmod +x "$work/bin/wine" "$work/bin/wineserver"

# check NAME PLAN EXPECTED_STATUS EXPECTED_STARTS EXPECTED_STDOUT EXPECTED_RETRY_LINES
check() {
  name=$1
  printf '%s\n' $2 > "$work/plan"
  rm -f "$work/plan.count"
  status=0
  WINE_PLAN="$work/plan" sh "$script" "$work/prefix" "$work/bin/wine" test.exe --flag \
    > "$work/stdout" 2> "$work/stderr" || status=$?
  starts=$(cat "$work/plan.count")
  retries=$(grep -c '^run_under_wine.sh: test.exe did not start (status [0-9]*, no output), attempt [0-9] of 3; starting it again$' \
    "$work/stderr" || true)
  expected_stdout=$(printf "$5")
  if [ "$status" != "$3" ] || [ "$starts" != "$4" ] || [ "$(cat "$work/stdout")" != "$expected_stdout" ] ||
    [ "$retries" != "$6" ]; then
    echo "FAIL: $name: status $status (want $3), starts $starts (want $4), retry lines $retries (want $6)"
    echo "  stdout: $(cat "$work/stdout")"
    echo "  stderr: $(cat "$work/stderr")"
    failures=$((failures + 1))
  fi
}

check "a program that runs and passes" "says:0" 0 1 'ran test.exe --flag (start 1)' 0
check "a program that runs and fails" "says:1" 1 1 'ran test.exe --flag (start 1)' 0
check "a silent start that passes is not started again" "silent:0" 0 1 '' 0
check "one start that never got going" "silent:53 says:0" 0 2 'ran test.exe --flag (start 2)' 1
check "three starts that never got going" "silent:53 silent:5 silent:41 says:0" 41 3 '' 2
check "a real failure after a failed start" "silent:53 says:3" 3 2 'ran test.exe --flag (start 2)' 1

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "run_under_wine.sh: every case passed"
