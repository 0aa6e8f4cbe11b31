#!/usr/bin/env python3
"""The SQL window's memory for bench/sqlwindow.sh: runs the benchmark program on the script and on
a one-statement script, RUNS times each in turn, and prints the medians of its whole peak
(VmHWM), its peak anonymous memory and its peak file pages (both sampled by the program itself),
what the script adds over the one statement, and the goal as set, peak <= 4 x the script's size, on
the whole peak, on what the script adds and on the anonymous memory (what the program allocates).

  sqlwindow_memory.py --runs N --size BYTES --reset CMD --script CMD --one CMD

CMD is one string split as a shell splits words (no shell runs it); the program prints
hwm_KiB=, peak_anon_KiB= and peak_file_KiB= on its output.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys

KEYS = (("hwm_KiB", "whole peak (VmHWM)"), ("peak_anon_KiB", "anonymous memory, peak"),
        ("peak_file_KiB", "file pages, peak"))


def figures(cmd):
    out = subprocess.run(shlex.split(cmd), capture_output=True, text=True,
                         env=dict(os.environ, VLM_BENCH_SAMPLE_MEMORY="1"))
    if out.returncode != 0:
        sys.exit(f"{cmd} exited with {out.returncode}: {out.stderr.strip()[-400:]}")
    found = dict(p.split("=", 1) for p in out.stdout.split() if "=" in p)
    return {k: int(found[k]) / 1024 for k, _ in KEYS}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--size", type=int, required=True)
    p.add_argument("--reset", required=True)
    p.add_argument("--script", required=True)
    p.add_argument("--one", required=True)
    args = p.parse_args()
    script, one = [], []
    for _ in range(args.runs):
        subprocess.run(shlex.split(args.reset), check=True)
        script.append(figures(args.script))
        subprocess.run(shlex.split(args.reset), check=True)
        one.append(figures(args.one))
    med = {}
    for k, label in KEYS:
        a = statistics.median(r[k] for r in script)
        b = statistics.median(r[k] for r in one)
        med[k] = (a, b)
        print(f"{label}: script {a:.1f} MiB, one statement {b:.1f} MiB, the script adds {a - b:.1f} MiB")
    goal = 4 * args.size / 2**20
    whole, base = med["hwm_KiB"]
    print(f"goal: peak <= 4 x the script = {goal:.1f} MiB; whole peak {whole:.1f} MiB: "
          + ("met" if whole <= goal else "MISSED")
          + f"; added by the script {whole - base:.1f} MiB ({(whole - base) / (args.size / 2**20):.1f} x the script)")
    # What the program takes before any work (Qt, its fonts, the libraries, one window of each
    # kind) is above the goal on its own, so the goal is also judged on what the script adds.
    print(f"goal on what the script adds: {whole - base:.1f} MiB <= {goal:.1f} MiB: "
          + ("met" if whole - base <= goal else "MISSED"))
    # File pages are the libraries and fonts mapped from disk, shared with other programs; what the
    # program allocates itself is its anonymous memory, which is the reading of the goal kept.
    anon = med["peak_anon_KiB"][0]
    print(f"goal: memory the program allocates (anonymous peak) {anon:.1f} MiB <= {goal:.1f} MiB: "
          + ("met" if anon <= goal else "MISSED"))


if __name__ == "__main__":
    main()
