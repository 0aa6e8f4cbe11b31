#!/usr/bin/env bash
# scripts/failed-tests reads a log of a real ctest run and names each test that did not pass with
# the lines that say why, and none that passed or was skipped.
#   failed_tests_test.sh <source dir>
set -uo pipefail
SRC=$1
WORK=$(mktemp -d /tmp/vlmfailed.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Names as the test programs register them: a parameterised case goes on past a space.
cat >"$WORK/CTestTestfile.cmake" <<'CTEST'
add_test([=[A.Fails]=] sh -c "echo '[ RUN      ] A.Fails'; echo 'x.cpp:3: Failure'; echo 'Expected equality of these values:'; echo noise; exit 1")
add_test([=[B/P.Passes/1  # GetParam() = 8-byte object <01-00 ... 00>]=] sh -c "echo x.cpp:9: Failure inside a passing output; exit 0")
add_test([=[C.Skipped]=] sh -c "echo skipping; exit 77")
set_tests_properties([=[C.Skipped]=] PROPERTIES SKIP_RETURN_CODE 77)
add_test([=[D.Crashes]=] sh -c "echo 'ERROR: AddressSanitizer: heap-use-after-free'; kill -SEGV \$\$")
CTEST
(cd "$WORK" && ctest --output-on-failure -j3 >"$WORK/log" 2>&1)
out=$(python3 "$SRC/scripts/failed-tests" "the pass" <"$WORK/log")

grep -q '^test: did not pass in the pass:$' <<<"$out" || fail "no heading: $out"
grep -q '^  A.Fails  (Failed)$' <<<"$out" || fail "the failing test is not named: $out"
grep -q '^      x.cpp:3: Failure$' <<<"$out" || fail "the failure's line is missing: $out"
grep -q 'noise' <<<"$out" && fail "a line that says nothing of the failure is kept: $out"
grep -q '^  D.Crashes  (.*)$' <<<"$out" || fail "the crashed test is not named: $out"
grep -q 'heap-use-after-free' <<<"$out" || fail "the sanitizer's line is missing: $out"
grep -q 'Passes\|Skipped' <<<"$out" && fail "a test that passed or was skipped is named: $out"

# A run where all passed prints nothing.
grep -v 'A.Fails\|D.Crashes' "$WORK/log" | python3 "$SRC/scripts/failed-tests" x | grep -q . && fail "a clean log prints something"

if ((failures)); then
  echo "--- log"; cat "$WORK/log"
  exit 1
fi
echo "failed-tests: all cases hold"
