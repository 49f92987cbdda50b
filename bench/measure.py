#!/usr/bin/env python3
"""Runs commands side by side, alternating, and reports median wall time and peak memory ratios.

Usage: measure.py RUNS NAME=COMMAND [NAME=COMMAND ...]   (the first is the reference)
"""
import os
import shlex
import statistics
import sys
import time


def run_once(command):
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {shlex.join(command)}")
    return wall, usage.ru_maxrss  # KiB


def main():
    runs = int(sys.argv[1])
    entries = [arg.split("=", 1) for arg in sys.argv[2:]]
    results = {name: ([], []) for name, _ in entries}
    for _ in range(runs):
        for name, command in entries:
            wall, rss = run_once(shlex.split(command))
            results[name][0].append(wall)
            results[name][1].append(rss)
    ref = entries[0][0]
    ref_wall = statistics.median(results[ref][0])
    ref_rss = statistics.median(results[ref][1])
    for name, _ in entries:
        wall = statistics.median(results[name][0])
        rss = statistics.median(results[name][1])
        print(f"{name:>24}: median {wall:7.3f} s ({wall / ref_wall:5.2f}x)  "
              f"peak {rss / 1024:7.1f} MiB ({rss / ref_rss:5.2f}x)")


if __name__ == "__main__":
    main()
