#!/usr/bin/env python3
"""Paired whole-process runs of two commands that do the same work, for bench/sqlwindow.sh and
bench/execscript.sh.

Each command is timed from its start to its exit as the operating system accounts it (wall
clock, user + system CPU, peak resident memory of the process), after a reset command and
followed by a check command whose output must equal --expect: a run whose work did not happen
fails the benchmark. One untimed round of each comes first, then A B A B ...; the ratio A/B is
taken pair by pair and its median printed with the goal, and a missed goal says so. The 1-minute
load average is printed beside each pair and each verdict, with the busy loops the caller runs
(--busy, bench/busyload.sh). --warmup 0 leaves the untimed round out (a side that runs for
minutes warms nothing a second run would not find warm). With --server-pid the server's own CPU
time over each run is printed beside it: where both sides wait for the server, it tells whether
the server did more work for one of them or only got less of the cores.

  sqlwindow_pairs.py --runs N --goal RATIO [--peak-goal BYTES] [--busy N] [--warmup 0|1] [--server-pid PID] --reset CMD --check CMD
                     --expect TEXT --a CMD --b CMD [--b-stdin FILE]

CMD is one string split as a shell splits words (no shell runs it).
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time


SERVER_PID = 0


def server_cpu():
    """The server process's user + system CPU seconds so far (0 without --server-pid)."""
    if not SERVER_PID:
        return 0.0
    with open(f"/proc/{SERVER_PID}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_timed(argv, stdin_path):
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    try:
        server = server_cpu()
        start = time.monotonic()
        proc = subprocess.Popen(argv, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # wait4 gives the finished child's own accounting; communicate() would reap it first.
        err = proc.stderr.read()
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.monotonic() - start
        server = server_cpu() - server
        proc.returncode = os.waitstatus_to_exitcode(status)
    finally:
        if stdin_path:
            stdin.close()
    if proc.returncode != 0:
        sys.exit(f"{argv[0]} exited with {proc.returncode}: {err.decode(errors='replace').strip()[-400:]}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024, server


def checked(args, side):
    out = subprocess.run(shlex.split(args.check), capture_output=True, text=True, check=True).stdout.strip()
    if out != args.expect:
        sys.exit(f"{side}: the work did not happen (check gave {out!r}, expected {args.expect!r})")


def one(args, side):
    subprocess.run(shlex.split(args.reset), check=True)
    figures = run_timed(shlex.split(args.a if side == "A" else args.b), None if side == "A" else args.b_stdin)
    checked(args, side)
    return figures


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--goal", type=float, required=True)
    p.add_argument("--peak-goal", type=int, default=0)
    p.add_argument("--busy", type=int, default=0)
    p.add_argument("--warmup", type=int, default=1)
    p.add_argument("--server-pid", type=int, default=0)
    p.add_argument("--reset", required=True)
    p.add_argument("--check", required=True)
    p.add_argument("--expect", required=True)
    p.add_argument("--a", required=True)
    p.add_argument("--b", required=True)
    p.add_argument("--b-stdin")
    args = p.parse_args()
    global SERVER_PID
    SERVER_PID = args.server_pid

    start_load = load()
    if args.warmup:
        one(args, "A")
        one(args, "B")
    a, b = [], []
    for i in range(args.runs):
        before = load()
        a.append(one(args, "A"))
        b.append(one(args, "B"))
        server = f"; server CPU A {a[-1][3]:.1f} s, B {b[-1][3]:.1f} s" if SERVER_PID else ""
        print(f"run {i + 1}: A {a[-1][0]:.2f} s ({a[-1][1]:.2f} s CPU, {a[-1][2] / 2**20:.0f} MiB)"
              f"  B {b[-1][0]:.2f} s ({b[-1][1]:.2f} s CPU, {b[-1][2] / 2**20:.0f} MiB)"
              f"  A/B {a[-1][0] / b[-1][0]:.2f}  (load {before}–{load()}{server})", flush=True)
    med = statistics.median
    ratio = med(x[0] / y[0] for x, y in zip(a, b))
    cpu = med(x[1] / y[1] for x, y in zip(a, b))
    for name, rows in (("A", a), ("B", b)):
        print(f"median {name}: wall {med(r[0] for r in rows):.2f} s, CPU {med(r[1] for r in rows):.2f} s, "
              f"peak {med(r[2] for r in rows) / 2**20:.1f} MiB")
    where = f"(load {start_load} at the start, {load()} at the end, {args.busy} busy loops)"
    # Four places, so that a ratio just above the goal does not print as the goal itself.
    print(f"wall A/B {ratio:.4f} (median of {args.runs} pairs; CPU A/B {cpu:.2f}); goal <= {args.goal:.2f}: "
          + ("met" if ratio <= args.goal else "MISSED") + f" {where}")
    if args.peak_goal:
        peak = med(r[2] for r in a)
        print(f"peak A {peak / 2**20:.1f} MiB; goal <= {args.peak_goal / 2**20:.1f} MiB: "
              + ("met" if peak <= args.peak_goal else "MISSED") + f" {where}")


if __name__ == "__main__":
    main()
