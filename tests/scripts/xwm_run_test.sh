#!/usr/bin/env bash
# tests/support/xwm-run gives each run an X display of its own that no connection can lose: the
# server never resets between clients, runs side by side get displays of their own, and a start
# that fails is retried whole and says what it saw.
#   xwm_run_test.sh <source dir>
set -uo pipefail
XWM=$1/tests/support/xwm-run
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# An X server that resets when its last client leaves forgets the root window's properties, and
# drops a client connecting meanwhile. A property set by one client is still there for the next.
out=$("$XWM" --no-wm sh -c 'xprop -root -f _VLM_PROBE 8s -set _VLM_PROBE kept && xprop -root _VLM_PROBE' 2>&1)
[[ $out == *'_VLM_PROBE(STRING) = "kept"'* ]] || fail "the bare server reset between two clients: $out"
out=$("$XWM" sh -c 'xprop -root -f _VLM_PROBE 8s -set _VLM_PROBE kept && xprop -root _VLM_PROBE _NET_SUPPORTING_WM_CHECK' 2>&1)
[[ $out == *'"kept"'* && $out == *'window id'* ]] || fail "no window manager, or the server reset: $out"
out=$("$XWM" --no-wm xprop -root _NET_SUPPORTING_WM_CHECK 2>&1)
[[ $out != *'window id'* ]] || fail "--no-wm started a window manager: $out"

# Runs started at once each get a display of their own, with its own window manager.
for i in 1 2 3 4 5 6; do
  "$XWM" sh -c 'echo "$DISPLAY" >"$1"; xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' _ "$WORK/d$i" \
    2>"$WORK/e$i" &
done
for job in $(jobs -p); do wait "$job" || fail "a run side by side failed: $(cat "$WORK"/e*)"; done
[ "$(cat "$WORK"/d* | sort -u | wc -l)" = 6 ] || fail "runs shared a display: $(cat "$WORK"/d* | tr '\n' ' ')"

# A window manager that fails to start: the run starts again with a new server (the mark the
# first attempt left on its root window is gone) and a new window manager, and prints what the
# failed one said.
mkdir "$WORK/bin"
cat >"$WORK/bin/openbox" <<SHIM
#!/usr/bin/env bash
if [ ! -e "$WORK/failed-once" ]; then
  touch "$WORK/failed-once"
  xprop -root -f _VLM_ATTEMPT 8s -set _VLM_ATTEMPT first
  echo "Openbox-Message: made to fail once"
  exit 1
fi
xprop -root _VLM_ATTEMPT >"$WORK/second-root" 2>&1
PATH=${PATH#"$WORK/bin:"} exec openbox "\$@"
SHIM
chmod +x "$WORK/bin/openbox"
PATH=$WORK/bin:$PATH "$XWM" xprop -root _NET_SUPPORTING_WM_CHECK >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" = 0 ] && grep -q 'window id' "$WORK/out" || fail "the retried start did not run the command under a window manager (exit $status): $(cat "$WORK/out" "$WORK/err")"
grep -q 'attempt 1 of 5' "$WORK/err" && grep -q 'openbox: Openbox-Message: made to fail once' "$WORK/err" \
  || fail "the failed attempt was not told: $(cat "$WORK/err")"
grep -q 'first' "$WORK/second-root" 2>/dev/null && fail "the second attempt kept the first attempt's server"
[ -e "$WORK/second-root" ] || fail "the window manager was not started again"

echo "$failures failure(s)"
[ "$failures" = 0 ]
