#!/usr/bin/env python3
"""Whole-process wall and CPU times of `maploom render` on the generated grids, paired in one
run with `gzip -1 -c` of the same model file (and, when given, another maploom such as the
main branch's build): the wireframe of the 1M grid at 4096², the baked 1M grid at 4096² and
8192², and the wireframe of the 4M grid at 4096². The commands of one case take turns, run
after run, so that the machine's load falls on all of them alike; the medians of wall time
and of CPU seconds (user + system, of the process and its children) are printed beside the
load average, with the ratios to gzip's and to the baseline's.

  python3 bench/paired_cpu_timings.py MAPLOOM [BASELINE] [--cores 0,1] [--runs 5]
                                      [--folder /tmp/maploom-timings]

--cores pins every command to those cores (taskset); without it they run on all cores
(gzip uses one either way). The grids are written into the folder once by
bench/make_grid_obj.py."""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = [  # name, model, side, extra options
    ("wireframe 1M 4096", "grid1m.obj", 4096, []),
    ("baked 1M 4096", "grid1m_tex.obj", 4096, ["--no-overlay-wireframe"]),
    ("baked 1M 8192", "grid1m_tex.obj", 8192, ["--no-overlay-wireframe"]),
    ("wireframe 4M 4096", "grid4m.obj", 4096, []),
]


def make_grids(folder):
    os.makedirs(folder, exist_ok=True)
    grids = {"grid1m.obj": [], "grid1m_tex.obj": ["--texture"], "grid4m.obj": ["--columns", "2000", "--rows", "1000"]}
    for name, options in grids.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            subprocess.run([sys.executable, os.path.join(HERE, "make_grid_obj.py"), path] + options, check=True)


def timed(command):
    """Wall seconds and CPU seconds (user + system, children included) of one run."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        sys.exit("failed (%d): %s" % (status, " ".join(command)))
    return wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("maploom")
    parser.add_argument("baseline", nargs="?")
    parser.add_argument("--cores", help="pin to these cores, e.g. 0,1")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--folder", default="/tmp/maploom-timings")
    args = parser.parse_args()
    make_grids(args.folder)
    pin = ["taskset", "-c", args.cores] if args.cores else []
    out = os.path.join(args.folder, "paired-out.png")
    for name, model, side, extra in CASES:
        path = os.path.join(args.folder, model)
        commands = {"gzip -1": pin + ["sh", "-c", 'gzip -1 -c "$0" > /dev/null', path]}
        programs = [("maploom", args.maploom)] + ([("baseline", args.baseline)] if args.baseline else [])
        for label, program in programs:
            commands[label] = pin + [program, "render", path, "-o", out, "--width", str(side), "--height",
                                     str(side), "--yes", "--quiet"] + extra
        load = open("/proc/loadavg").read().split()[:3]
        times = {label: [] for label in commands}
        for run in range(args.runs + 1):  # the first round warms the caches and is dropped
            for label, command in commands.items():
                measured = timed(command)
                if run > 0:
                    times[label].append(measured)
        print("== %s (%s; load %s)" % (name, "cores " + args.cores if args.cores else "all cores", " ".join(load)))
        median = {label: (statistics.median(w for w, _ in t), statistics.median(c for _, c in t))
                  for label, t in times.items()}
        for label, (wall, cpu) in median.items():
            line = "  %-8s wall %.3f s  cpu %.3f s" % (label, wall, cpu)
            if label != "gzip -1":
                line += "  (%.2f x gzip's wall, %.2f x its cpu" % (wall / median["gzip -1"][0], cpu / median["gzip -1"][1])
                if label == "maploom" and "baseline" in median:
                    line += "; %.2f x the baseline's wall, %.2f x its cpu" % (
                        wall / median["baseline"][0], cpu / median["baseline"][1])
                line += ")"
            print(line)
    if os.path.exists(out):
        os.remove(out)


if __name__ == "__main__":
    main()
