# Sourced by the benchmark scripts once they have set BENCH (the program, relative to the
# project's root or absolute):
#   . "$(dirname "$0")/benchsetup.sh" <database name prefix>
# Moves to the project's root, stops unless the program is built, sets RUNS (VLM_BENCH_RUNS, 5),
# reads the sandbox's settings, defines sql (the mariadb client as the sandbox's administrator)
# and names a scratch database $DB that the EXIT trap drops, together with the folder $WORK
# when the script made one.
cd "$(dirname "$0")/.."
[ -x "$BENCH" ] || { echo "$(basename "$0"): $BENCH not built (configure with -DVELMORA_BENCH=ON)" >&2; exit 2; }
RUNS=${VLM_BENCH_RUNS:-5}
eval "$(scripts/sandbox env)"
CNF=$VLM_SANDBOX_DIR/client.cnf
DB=$1_$RANDOM$RANDOM
sql() { mariadb --defaults-extra-file="$CNF" "$@"; }
trap 'sql -e "DROP DATABASE IF EXISTS $DB" || true; [ -z "${WORK:-}" ] || rm -rf "$WORK"' EXIT
