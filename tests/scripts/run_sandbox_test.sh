#!/usr/bin/env bash
# scripts/run --sandbox stops the server it started when the program ends, and leaves alone one
# that was running before. Runs the real script against a sandbox of its own.
#   run_sandbox_test.sh <source dir> <build dir>
set -uo pipefail
SRC=$1 BUILD=$2
# The sandbox lives on a memory file system where there is one: the test is about the server's
# lifetime, not its disk, and on a loaded machine the syncs of creating and starting a server on
# disk took most of the test's time (67 s against 13 s for the same start in memory).
base=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
WORK=$(mktemp -d "$base/vlmrun.XXXXXX")
export VLM_SANDBOX_DIR=$WORK/sb VLM_BUILD_DIR=$BUILD QT_QPA_PLATFORM=offscreen VLM_RUN_NO_BUILD=1
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
unset MYSQL_UNIX_PORT MYSQL_TCP_PORT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cleanup() { "$SRC/scripts/sandbox" stop >/dev/null 2>&1; rm -rf "$WORK"; }
trap cleanup EXIT

server_pid() { cat "$VLM_SANDBOX_DIR/mysqld.pid" 2>/dev/null; }

# Starts scripts/run --sandbox, waits for the program it starts, ends the program as a window
# manager's close would, and waits for the script.
run_and_end_program() {
  "$SRC/scripts/run" --sandbox >"$WORK/run.log" 2>&1 &
  local script=$! prog=""
  for _ in $(seq 1 600); do
    prog=$(pgrep -P "$script" -x velmora || true)
    [ -n "$prog" ] && break
    kill -0 "$script" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$prog" ]; then
    fail "the program never started"; cat "$WORK/run.log"; return
  fi
  kill -0 "$(server_pid)" 2>/dev/null || fail "the server is not running while the program runs"
  kill -TERM "$prog"
  wait "$script"
}

# A server the script started ends with the program.
run_and_end_program
pid=$(server_pid)
if "$SRC/scripts/sandbox" status >/dev/null 2>&1; then
  fail "the sandbox server still runs after the program ended"
fi
grep -q "stopped the sandbox server" "$WORK/run.log" || fail "the script did not say it stopped the server"

# A server that ran before is left running.
"$SRC/scripts/sandbox" start >/dev/null || { echo "FAIL: sandbox start"; exit 1; }
before=$(server_pid)
run_and_end_program
"$SRC/scripts/sandbox" status >/dev/null 2>&1 || fail "a server that ran before was stopped"
[ "$(server_pid)" = "$before" ] || fail "the server was restarted"
grep -q "stopped the sandbox server" "$WORK/run.log" && fail "the script claims to have stopped a server it did not start"

[ $failures = 0 ] && echo "run_sandbox_test: passed"
exit $((failures > 0))
