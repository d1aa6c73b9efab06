#!/usr/bin/env python3
"""Times orvane-merge against `cat FILE > OUT` and a read/write loop.

usage: bench_filter.py MERGE PAGE ENCODING [RUNS] [--cores=LIST] [-o]

Runs of cat, of the read/write loop (`dd bs=2M`: cat itself copies in the
kernel, with copy_file_range) and of the filter take turns, each writing a
fresh OUT. The report gives the medians of the runs and of the filter's
paired ratios of wall time and of CPU time (user + system) to each
yardstick, with their spread (lowest to highest), and the filter's peak
memory. Each run goes through /usr/bin/time, which reads the peak of the
program itself: a child forked from this interpreter would count the
interpreter's pages (a floor of about 14 MiB), time's own is about 1 MiB.
"""
import os
import statistics
import subprocess
import sys
import time

TIME = "/usr/bin/time"


def run(command, out_path, peak_path):
    """Wall seconds, CPU seconds and peak KiB of one run writing out_path."""
    if os.path.exists(out_path):
        os.unlink(out_path)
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
    flags = [a for a in sys.argv[1:] if a.startswith("-")]
    merge, page, encoding = args[:3]
    runs = int(args[3]) if len(args) > 3 else 11
    prefix = []
    for flag in flags:
        if flag.startswith("--cores="):
            prefix = ["taskset", "-c", flag.split("=", 1)[1]]
    use_o = "-o" in flags
    out_path = os.path.join(os.path.dirname(page), "bench-out")
    peak_path = out_path + ".peak"
    commands = {
        "cat": prefix + ["cat", page],
        "rw": prefix + ["dd", f"if={page}", "bs=2M", "status=none"],
        "merge": prefix + [merge, f"--encoding={encoding}", "-q"] + (["-o", out_path + ".o"] if use_o else []) + [page],
    }
    results = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            if os.path.exists(out_path + ".o"):
                os.unlink(out_path + ".o")
            results[name].append(run(command, out_path, peak_path))
    for path in (out_path, out_path + ".o", peak_path):
        if os.path.exists(path):
            os.unlink(path)

    def median_ms(name, k):
        return statistics.median(r[k] for r in results[name]) * 1000

    def ratios(name, k):
        return [m[k] / max(y[k], 1e-3) for m, y in zip(results["merge"], results[name])]

    print(f"  ms, wall/CPU:  cat {median_ms('cat', 0):.0f}/{median_ms('cat', 1):.0f}   "
          f"dd {median_ms('rw', 0):.0f}/{median_ms('rw', 1):.0f}   "
          f"orvane-merge{' -o' if use_o else ''} {median_ms('merge', 0):.0f}/{median_ms('merge', 1):.0f}   "
          f"peak {max(r[2] for r in results['merge']) / 1024:.1f} MiB")
    print(f"  vs cat: wall {spread(ratios('cat', 0))}x  CPU {spread(ratios('cat', 1))}x   "
          f"vs dd: wall {spread(ratios('rw', 0))}x  CPU {spread(ratios('rw', 1))}x")


if __name__ == "__main__":
    main()
