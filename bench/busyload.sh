# Sourced by a benchmark script, after it has set its EXIT trap, for its loaded row:
#   . "$(dirname "$0")/busyload.sh"
# VLM_BENCH_BUSY=N (0) busy loops run until the script exits, held to N cores (VLM_BENCH_CPUS,
# "0-(N-1)" by default). PIN is the prefix that holds a timed command to those same cores, so that
# both sides of a comparison share them with the load alike (empty without load): run timed
# commands as ${PIN[@]+"${PIN[@]}"} command ...
BUSY=${VLM_BENCH_BUSY:-0}
PIN=()
if [ "$BUSY" -gt 0 ]; then
  CPUS=${VLM_BENCH_CPUS:-0-$((BUSY - 1))}
  PIN=(taskset -c "$CPUS")
  BUSY_LOOPS=()
  for _ in $(seq "$BUSY"); do
    "${PIN[@]}" sh -c 'while :; do :; done' &
    BUSY_LOOPS+=($!)
  done
  # The loops stop before whatever the script's own trap does.
  eval "set -- $(trap -p EXIT)"
  trap "kill ${BUSY_LOOPS[*]} 2>/dev/null; ${3:-}" EXIT
  set --
  echo "load: $BUSY busy loops on cores $CPUS, where every timed process runs too"
fi
