#!/usr/bin/env bash
# scripts/check-layers passes the tree as it is and refuses an include that runs up or sideways.
#   check_layers_test.sh <source dir>
set -uo pipefail
SRC=$1
WORK=$(mktemp -d /tmp/vlmlayers.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$SRC/scripts/check-layers" "$SRC" || fail "the project's own tree is refused"

# A tree of the project's layer declarations and the named files of src/ alone: all the check
# reads of a case (a fresh copy of the whole src/ per case made this test take minutes on a
# busy machine).
case_tree() {
  rm -rf "$WORK/src" && mkdir -p "$WORK/src"
  cp "$SRC/src/CMakeLists.txt" "$WORK/src/"
  local f
  for f in "$@"; do
    mkdir -p "$WORK/src/${f%/*}" && cp "$SRC/src/$f" "$WORK/src/$f"
  done
}

# Each case: a file and the include added to it.
while read -r file include; do
  case_tree "$file" "$include"
  printf '#include "%s"\n' "$include" >>"$WORK/src/$file"
  if out=$("$SRC/scripts/check-layers" "$WORK" 2>&1); then
    fail "$file including $include passed"
  elif ! grep -q "src/$file:[0-9]*: includes $include" <<<"$out"; then
    fail "$file including $include: the report does not name the line: $out"
  fi
done <<'CASES'
sqltext/vlformat.cpp core/vloption.h
db/connection.h sqltext/vlkeyword.h
core/vlmsg.cpp ui/vlforms.h
connections/fobject.h mainwin/fmain.h
CASES

# A folder with sources but no layer of its own cannot hide from the check.
case_tree sqlexec/fsql.cpp mainwin/fmain.h
printf '#include "mainwin/fmain.h"\n' >"$WORK/src/sqlexec/fsql.cpp"
"$SRC/scripts/check-layers" "$WORK" 2>/dev/null && fail "a source in a folder without a layer passed"

[ $failures = 0 ] && echo "all cases passed"
exit $((failures > 0))
