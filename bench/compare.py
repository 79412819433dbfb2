#!/usr/bin/env python3
"""Two builds of qel_bench side by side: runs them in turn ROUNDS times (so that both see the same
load on a shared machine), takes the median of each benchmark's CPU time and counters over the
rounds, and prints them with the ratio before / after and the load average.

Usage: bench/compare.py QEL_BENCH_BEFORE QEL_BENCH_AFTER [ROUNDS] [FILTER]
(ROUNDS default 3; FILTER a --benchmark_filter regex). Both read the game data of $QEL_DATA_DIR.
"""
import json
import statistics
import subprocess
import sys


def run(binary, flt):
    args = [binary, "--benchmark_format=json"]
    if flt:
        args.append("--benchmark_filter=" + flt)
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    before, after = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    flt = sys.argv[4] if len(sys.argv) > 4 else ""
    seen = {"before": {}, "after": {}}
    order = []
    loads = []
    for _ in range(rounds):
        for side, binary in (("before", before), ("after", after)):
            with open("/proc/loadavg") as f:
                loads.append(float(f.read().split()[0]))
            for b in run(binary, flt):
                name = b["name"]
                if name not in order:
                    order.append(name)
                row = seen[side].setdefault(name, {})
                row.setdefault("cpu_" + b["time_unit"], []).append(b["cpu_time"])
                for key, value in b.items():
                    if isinstance(value, (int, float)) and key not in (
                            "cpu_time", "real_time", "iterations", "repetitions", "repetition_index",
                            "threads", "family_index", "per_family_instance_index"):
                        row.setdefault(key, []).append(value)
    print(f"{rounds} interleaved rounds, load average {min(loads):.1f} to {max(loads):.1f}")
    for name in order:
        b, a = seen["before"].get(name, {}), seen["after"].get(name, {})
        for key in sorted(set(b) | set(a)):
            mb = statistics.median(b[key]) if key in b else None
            ma = statistics.median(a[key]) if key in a else None
            ratio = f"{mb / ma:.2f}x" if mb and ma else "-"
            show = lambda v: "-" if v is None else f"{v:.4g}"
            print(f"{name:48} {key:28} {show(mb):>10} {show(ma):>10}  before/after {ratio}")


if __name__ == "__main__":
    main()
