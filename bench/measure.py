#!/usr/bin/env python3
"""Runs commands side by side, alternating, and reports median wall time, CPU time (user + system,
steadier than wall time on a busy machine) and peak memory ratios.

Usage: measure.py RUNS NAME=COMMAND [NAME=COMMAND ...]   (the first is the reference)
CORES=N runs every command on N of the machine's cores (default 2, the machine the figures are
for; 0: all of them); CPUSET=1 holds them there with a cpuset as well.
"""
import atexit
import os
import shlex
import statistics
import sys
import time


def cores():
    """The cores the commands run on; the machine's threads and codecs count only these."""
    mine = sorted(os.sched_getaffinity(0))
    wanted = int(os.environ.get("CORES", "2"))
    return mine[:wanted] if 0 < wanted < len(mine) else mine


CPUSETS = "/sys/fs/cgroup/cpuset"


def cpuset(chosen):
    """A cpuset holding the chosen cores, where this user may make one: x265 sets its threads'
    affinity to every core of the machine itself, which a cpuset does not let it leave, even when
    the chosen cores are all this script may run on. Only where asked: a short job with many
    threads pays some milliseconds inside one."""
    if not os.access(CPUSETS, os.W_OK):
        print("measure.py: no cpuset can be made here; x265 may leave the chosen cores",
              file=sys.stderr)
        return None
    path = os.path.join(CPUSETS, f"reelcast-bench-{os.getpid()}")
    try:
        os.makedirs(path, exist_ok=True)
        with open(os.path.join(CPUSETS, "cpuset.mems")) as mems:
            parent_mems = mems.read().strip()
        with open(os.path.join(path, "cpuset.cpus"), "w") as f:
            f.write(",".join(str(c) for c in chosen))
        with open(os.path.join(path, "cpuset.mems"), "w") as f:
            f.write(parent_mems)
    except OSError:
        return None
    atexit.register(lambda: os.path.isdir(path) and os.rmdir(path))
    return os.path.join(path, "tasks")


_cpuset = {}


def run_once(command, hold=None):
    chosen = cores()
    key = tuple(chosen)
    if hold is None:
        hold = os.environ.get("CPUSET") == "1"
    if hold and key not in _cpuset:
        _cpuset[key] = cpuset(chosen)
    tasks = _cpuset.get(key) if hold else None
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        if tasks:
            with open(tasks, "w") as f:
                f.write(str(os.getpid()))
        os.sched_setaffinity(0, chosen)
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
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss  # KiB


def main():
    runs = int(sys.argv[1])
    entries = [arg.split("=", 1) for arg in sys.argv[2:]]
    results = {name: ([], [], []) for name, _ in entries}
    for _ in range(runs):
        for name, command in entries:
            for figures, value in zip(results[name], run_once(shlex.split(command))):
                figures.append(value)
    ref_wall, ref_cpu, ref_rss = (statistics.median(f) for f in results[entries[0][0]])
    for name, _ in entries:
        wall, cpu, rss = (statistics.median(f) for f in results[name])
        print(f"{name:>24}: median {wall:7.3f} s ({wall / ref_wall:5.2f}x)  "
              f"cpu {cpu:7.3f} s ({cpu / ref_cpu:5.2f}x)  "
              f"peak {rss / 1024:7.1f} MiB ({rss / ref_rss:5.2f}x)")


if __name__ == "__main__":
    main()
