#!/usr/bin/env python3
"""Times orvane-merge against `cat FILE > OUT` on the same page.

usage: bench_filter.py MERGE PAGE ENCODING [RUNS] [--cores=LIST] [-o]

Runs of the filter and of cat take turns, each writing a fresh OUT; the
report gives the median of the paired ratios of wall time and of CPU time
(user + system), and the filter's peak memory.
"""
import os
import statistics
import subprocess
import sys
import time


def run(command, out_path):
    """Wall seconds, CPU seconds and peak KiB of one run writing out_path."""
    if os.path.exists(out_path):
        os.unlink(out_path)
    os.sync()  # no dirty pages of the run before slow this one down
    with open(out_path, "wb") as out:
        start = time.perf_counter()
        child = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command[0]} failed with status {status}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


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
    cat = prefix + ["cat", page]
    filt = prefix + [merge, f"--encoding={encoding}", "-q"]
    if use_o:
        filt += ["-o", out_path + ".o"]
    filt.append(page)

    wall_ratios, cpu_ratios, peaks, cat_walls, merge_walls = [], [], [], [], []
    for _ in range(runs):
        cat_wall, cat_cpu, _ = run(cat, out_path)
        if use_o and os.path.exists(out_path + ".o"):
            os.unlink(out_path + ".o")
        merge_wall, merge_cpu, peak = run(filt, out_path)
        wall_ratios.append(merge_wall / cat_wall)
        cpu_ratios.append(merge_cpu / max(cat_cpu, 1e-3))
        peaks.append(peak)
        cat_walls.append(cat_wall)
        merge_walls.append(merge_wall)
    for path in (out_path, out_path + ".o"):
        if os.path.exists(path):
            os.unlink(path)
    print(f"  cat {statistics.median(cat_walls) * 1000:6.0f} ms   orvane-merge{' -o' if use_o else ''} "
          f"{statistics.median(merge_walls) * 1000:6.0f} ms   wall {statistics.median(wall_ratios):4.2f}x cat   "
          f"CPU {statistics.median(cpu_ratios):4.2f}x cat   peak {max(peaks) / 1024:5.1f} MiB")


if __name__ == "__main__":
    main()
