#!/usr/bin/env bash
# scripts/slowest-tests reads the log of a real ctest run and prints the ten slowest tests with
# their limits, slowest first, marking each past a quarter of its limit, and after them any other
# test past a quarter of its own.
#   slowest_tests_test.sh <source dir>
set -uo pipefail
SRC=$1
WORK=$(mktemp -d /tmp/vlmslowest.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Nine tests of four seconds far inside their limits and one past its limit (the ten slowest), two
# quick ones that are not among the ten, a quick one with a short limit (past a quarter of it, so
# named though not among the ten) and a skipped one; one of the nine has a name with blanks.
# The one past its limit starts first with three times the others' time, and the short one sleeps
# a third of its limit and a quarter of the others' time, so that a loaded machine keeps the order.
{
  echo "add_test([=[Over.Limit]=] sleep 60)"
  echo "set_tests_properties([=[Over.Limit]=] PROPERTIES TIMEOUT 12)"
  for i in 01 02 03 04 05 06 07 08; do
    echo "add_test([=[Slow.S$i]=] sleep 4)"
    echo "set_tests_properties([=[Slow.S$i]=] PROPERTIES TIMEOUT 600)"
  done
  echo "add_test([=[P/Slow.S/1  # GetParam() = 2]=] sleep 4)"
  echo "set_tests_properties([=[P/Slow.S/1  # GetParam() = 2]=] PROPERTIES TIMEOUT 600)"
  echo "add_test([=[Quick.Q1]=] true)"
  echo "add_test([=[Quick.Q2]=] true)"
  echo "set_tests_properties([=[Quick.Q1]=] [=[Quick.Q2]=] PROPERTIES TIMEOUT 600)"
  echo "add_test([=[Short.Limit]=] sleep 1)"
  echo "set_tests_properties([=[Short.Limit]=] PROPERTIES TIMEOUT 3)"
  echo "add_test([=[Skip.Me]=] sh -c [=[sleep 7; exit 77]=])"
  echo "set_tests_properties([=[Skip.Me]=] PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)"
} >"$WORK/CTestTestfile.cmake"
(cd "$WORK" && ctest -j16 >"$WORK/log" 2>&1)
out=$(python3 "$SRC/scripts/slowest-tests" "the pass" "$WORK" <"$WORK/log")
body=$(grep '^  ' <<<"$out")

grep -q '^test: the 10 slowest in the pass, with their limits and 1 more past a quarter of theirs:$' <<<"$out" ||
  fail "no heading: $out"
[ "$(grep -c 'Slow\.S' <<<"$body")" = 9 ] || fail "not every slow test is among the ten: $out"
grep -q 'P/Slow.S/1  # GetParam() = 2$' <<<"$body" || fail "a name with blanks is cut: $out"
grep -q 'Quick\|Skip' <<<"$out" && fail "a quick or skipped test is shown: $out"
# Slowest first: the one past its limit, then the ten, then the quick one past a quarter.
[ "$(sed -n 1p <<<"$body" | grep -c 'Over.Limit  PAST A QUARTER  (Timeout)$')" = 1 ] ||
  fail "the test past its limit is not first, marked: $out"
[ "$(sed -n 11p <<<"$body" | grep -c 'Short.Limit  PAST A QUARTER$')" = 1 ] ||
  fail "the quick test past a quarter of its limit is not last, marked: $out"
grep 'Slow\.S' <<<"$body" | grep -q 'PAST' && fail "a test inside a quarter of its limit is marked: $out"
grep -q '^ *[0-9.]* s of   600 s  *[0-9] %  Slow.S01$' <<<"$body" || fail "a test's limit or share is not shown: $out"
awk '{print $1}' <<<"$body" | sort -g -r -c 2>/dev/null ||
  fail "the times are not in falling order: $out"
grep -q '^test: 2 tests took more than a quarter of their limit in the pass$' <<<"$out" ||
  fail "the closing count of tests past a quarter is missing: $out"

# On a loaded machine ctest can print a timed-out test's time shorter than the limit that stopped
# it (6.2 s for a limit of 8 s was seen): it still ran its whole limit and still comes first,
# even printed shorter than the tests inside their limits.
short=$(sed -E 's/(Over\.Limit \.*\*\*\*Timeout +)[0-9.]+ sec/\13.19 sec/' "$WORK/log" |
  python3 "$SRC/scripts/slowest-tests" "the pass" "$WORK" | grep '^  ')
grep -q 'Timeout *3.19 sec' < <(sed -E 's/(Over\.Limit \.*\*\*\*Timeout +)[0-9.]+ sec/\13.19 sec/' "$WORK/log") ||
  fail "the shortened-timeout fixture did not apply: $(grep Over.Limit "$WORK/log")"
[ "$(sed -n 1p <<<"$short" | grep -c '^ *12.0 s of    12 s  100 %  Over.Limit  PAST A QUARTER  (Timeout)$')" = 1 ] ||
  fail "a timeout printed shorter than its limit is not counted at its limit, first: $short"

# A log with no test result prints nothing.
printf 'nothing ran\n' | python3 "$SRC/scripts/slowest-tests" x "$WORK" | grep -q . && fail "an empty log prints something"

if ((failures)); then
  echo "--- log"; cat "$WORK/log"
  exit 1
fi
echo "slowest-tests: all cases hold"
