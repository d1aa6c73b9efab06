#!/usr/bin/env python3
"""Times orvane-merge against cat, a read/write loop and the simplest merge.

usage: bench_filter.py MERGE FLOOR PAGE ENCODING RUNS OUT_FOLDER [-o]

In each round, in turn and each writing a fresh OUT in OUT_FOLDER (a disk
or memory): `cat PAGE` (which copies inside the kernel), `dd bs=1M` (a plain
read()/write() loop with 1 MiB buffers), FLOOR (the simplest merge, one core,
no checks), and orvane-merge on all cores and on one. The report gives the
medians of the runs and of the paired ratios with their spread (lowest to
highest): the filter's wall time against cat's, its CPU time (user +
system) on one core against the floor's, and its CPU time on all cores
against one; and the filter's peak memory. With -o, orvane-merge writes
with -o OUT (synced before it replaces OUT) instead of to standard output.
The one-core runs take BENCH_CORE, by default the last core.
Each run goes through /usr/bin/time, which reads the peak of the program
itself, not of this interpreter.
"""
import os
import statistics
import subprocess
import sys
import time

TIME = "/usr/bin/time"


def run(command, out_path, peak_path, use_o):
    """Wall seconds, CPU seconds and peak KiB of one run writing a fresh out_path."""
    for path in (out_path, out_path + ".o"):
        if os.path.exists(path):
            os.unlink(path)
    os.sync()  # no dirty pages of the run before slow this one down
    with open(out_path, "wb") as out:
        start = time.perf_counter()
        child = subprocess.Popen([TIME, "-f", "%M", "-o", peak_path] + command, stdout=out,
                                 stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command} failed with status {status}")
    with open(peak_path) as f:
        peak = int(f.read().split()[-1])
    return wall, usage.ru_utime + usage.ru_stime, peak


def spread(values, digits=2):
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("-")]
    use_o = "-o" in sys.argv[1:]
    merge, floor, page, encoding, runs, out_folder = args[:6]
    out_path = os.path.join(out_folder, "bench-out")
    peak_path = out_path + ".peak"
    merge_command = [merge, f"--encoding={encoding}", "-q"] + (["-o", out_path + ".o"] if use_o else []) + [page]
    # One core for the one-core runs: BENCH_CORE, else the last one, which
    # the system's own work leaves alone more often than core 0.
    core = os.environ.get("BENCH_CORE", str(max(os.sched_getaffinity(0))))
    commands = {
        "cat": ["cat", page],
        "rw": ["dd", f"if={page}", "bs=1M", "status=none"],
        "floor": ["taskset", "-c", core, floor, page],
        "all": merge_command,
        "one": ["taskset", "-c", core] + merge_command,
    }
    results = {name: [] for name in commands}
    for _ in range(int(runs)):
        for name, command in commands.items():
            results[name].append(run(command, out_path, peak_path, use_o))
    for path in (out_path, out_path + ".o", peak_path):
        if os.path.exists(path):
            os.unlink(path)

    def ms(name):
        wall = statistics.median(r[0] for r in results[name]) * 1000
        cpu = statistics.median(r[1] for r in results[name]) * 1000
        return f"{wall:.0f}/{cpu:.0f}"

    def ratios(name, other, k):
        return [m[k] / max(y[k], 1e-3) for m, y in zip(results[name], results[other])]

    print(f"  ms, wall/CPU:  cat {ms('cat')}   dd bs=1M {ms('rw')}   floor {ms('floor')}   "
          f"orvane-merge{' -o' if use_o else ''}: all cores {ms('all')}, one core {ms('one')}   "
          f"peak {max(r[2] for r in results['all'] + results['one']) / 1024:.1f} MiB")
    print(f"  dd vs cat: wall {spread(ratios('rw', 'cat', 0))}x")
    print(f"  all cores vs cat: wall {spread(ratios('all', 'cat', 0))}x   "
          f"CPU vs one core: {spread(ratios('all', 'one', 1))}x")
    print(f"  one core vs cat: wall {spread(ratios('one', 'cat', 0))}x   "
          f"vs floor: CPU {spread(ratios('one', 'floor', 1))}x  wall {spread(ratios('one', 'floor', 0))}x")


if __name__ == "__main__":
    main()
