#!/usr/bin/env bash
# Formats every statement of the server's own test suite (Debian package mariadb-test-data, installed
# by scripts/setup: some 180,000 distinct statements) under the default options and two other
# option sets, and has the sandbox server read each statement and its formatted text: their
# statement digests and errors must agree (under the names' case option, the digests up to
# letter case). The test program's sampled check (600 statements) run over the whole set;
# it prints the statements that read otherwise. About ten minutes on a loaded machine.
#   bench/sqlformat_corpus.sh
# Environment: VLM_BENCH_BUILD (build folder, default build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${VLM_BENCH_BUILD:-$ROOT/build}
cmake --build "$BUILD" --target sqltext_format_digest_tests >/dev/null
"$ROOT/scripts/sandbox" start >/dev/null
eval "$("$ROOT/scripts/sandbox" env)"
start=$SECONDS
VLM_FORMAT_CORPUS=all "$BUILD/tests/sqltext/sqltext_format_digest_tests" \
  --gtest_filter='*Issue122_SuiteStatementsReadAsWritten' && verdict=met || verdict=MISSED
echo "every statement of the suite read alike after formatting, under three option sets: $verdict" \
  "($((SECONDS - start)) s, commit $(git -C "$ROOT" rev-parse --short HEAD))"
[ "$verdict" = met ]
