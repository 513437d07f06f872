#!/usr/bin/env python3
"""Times zorvc on generated programs; scripts/bench runs it.

For every program (the empty one and the generated sizes) and every stage it
runs the command several times in a fresh process and prints the median wall
time, CPU time, lines per second and peak resident set size (measured with GNU
time, /usr/bin/time). A stage is one way of running a
compiler on a program: later phases of zorvc add theirs in zorvc_stages(), and
--with-tsc adds a full compile of the same program written in TypeScript by the
TypeScript compiler (type checking and JavaScript written), printed under the
zorvc rows of each program with its wall time relative to zorvc's.

Every run is checked: zorvc must accept the program with no error and no
warning, and tsc with no diagnostic.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # leaves no cache folder in the source tree
import genprog  # noqa: E402

# Programs: (label, number of classes); None is the empty program.
PROGRAMS = [("empty", None), ("100 classes", 100), ("2,500 classes", 2500)]

GNU_TIME = "/usr/bin/time"
ANSI = re.compile(r"\x1b\[[0-9;]*m")
CLEAN = "(0) errors and (0) warnings"


def run_measured(argv, cwd):
    """Runs argv once under GNU time; returns (wall seconds, CPU seconds, peak RSS in KiB,
    exit code, output). GNU time forks the command from its own small process, so the
    peak RSS is the command's alone (a process started straight from Python would
    report Python's own footprint as its peak)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        start = time.perf_counter()
        proc = subprocess.run([GNU_TIME, "-q", "-o", report.name, "-f", "%M %U %S"] + argv, cwd=cwd,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        wall = time.perf_counter() - start
        fields = report.read().split()
    maxrss, user, system = int(fields[-3]), float(fields[-2]), float(fields[-1])
    return wall, user + system, maxrss, proc.returncode, proc.stdout.decode("utf-8", "replace")


class Stage:
    """One command measured on every program. command(program file, scratch folder)
    gives the argv; check(exit code, output) tells whether it accepted the program cleanly."""

    def __init__(self, name, lang, command, check):
        self.name, self.lang, self.command, self.check = name, lang, command, check


def zorvc_check(rc, out):
    return rc == 0 and CLEAN in ANSI.sub("", out)


def zorvc_stages(zorvc):
    # A full compile: the library is reloaded and every phase runs up to the written JavaScript.
    return [Stage("zorvc full compile", "zorv", lambda src, tmp: [zorvc, src, "-o", os.path.join(tmp, "out.js")],
                  zorvc_check)]


# The TypeScript compiler written in JavaScript (it runs in node's JIT).
TSC_PACKAGE = "typescript@5"


def tsc_stage(scratch):
    """Installs the typescript package into scratch (outside the repository) once and gives
    the stage that compiles a program in full with tsc: type checking and JavaScript written
    into the scratch folder of the run, like zorvc's full compile."""
    tsdir = os.path.join(scratch, "node_modules", "typescript")
    if not os.path.isdir(tsdir):
        if shutil.which("npm") is None:
            sys.exit("bench: --with-tsc needs npm")
        print(f"Installing typescript into {scratch} ...", flush=True)
        os.makedirs(scratch, exist_ok=True)
        subprocess.run(["npm", "install", "--prefix", scratch, "--no-save", "--no-audit", "--no-fund",
                        "--loglevel=error", TSC_PACKAGE], check=True)
    version = subprocess.run(["node", "-p", f"require('{tsdir}').version"], capture_output=True,
                             text=True, check=True).stdout.strip()
    tsc = os.path.join(tsdir, "bin", "tsc")

    def command(src, tmp):
        return ["node", tsc, "--strict", "--target", "es2020", "--outDir", os.path.join(tmp, "tsc-out"), src]

    # tsc prints nothing and exits with 0 when the program has no error.
    return Stage(f"tsc {version} full compile", "ts", command, lambda rc, out: rc == 0 and out.strip() == "")


def write_program(folder, classes, lang):
    ext = "zorv" if lang == "zorv" else "ts"
    path = os.path.join(folder, f"prog{classes if classes is not None else 'empty'}.{ext}")
    text = "" if classes is None else genprog.program(classes, lang)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return path, text.count("\n")


def fmt_rate(lines, seconds):
    if not lines or seconds <= 0:
        return "-"
    rate = lines / seconds
    if rate >= 1e6:
        return f"{rate / 1e6:.2f} M"
    return f"{rate / 1e3:.0f} k" if rate >= 1e4 else f"{rate:.0f}"


def main():
    parser = argparse.ArgumentParser(prog="scripts/bench", description="Times zorvc on generated programs.")
    parser.add_argument("--runs", type=int, default=5, help="runs of each measurement (default 5)")
    parser.add_argument("--zorvc", default=os.path.join(ROOT, "build", "release", "zorvc"),
                        help="the zorvc to time (default: the release build)")
    parser.add_argument("--with-tsc", action="store_true", help="also time a full tsc compile of the same program in TypeScript")
    parser.add_argument("--tsc-dir", default=os.path.join(tempfile.gettempdir(), "zorv-bench-tsc"),
                        help="scratch folder for the typescript package (outside the repository)")
    parser.add_argument("--keep", help="write the programs into this folder and keep them")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("bench: needs GNU time (Debian package time) at /usr/bin/time")
    if not os.access(args.zorvc, os.X_OK):
        sys.exit(f"bench: {args.zorvc} not found; build it with scripts/build")
    if os.path.realpath(args.tsc_dir).startswith(ROOT + os.sep):
        sys.exit("bench: --tsc-dir must be outside the repository")

    stages = zorvc_stages(os.path.abspath(args.zorvc))
    if args.with_tsc:
        stages.append(tsc_stage(args.tsc_dir))

    folder = args.keep or tempfile.mkdtemp(prefix="zorv-bench-")
    os.makedirs(folder, exist_ok=True)
    try:
        print(f"{'program':<15} {'lines':>7}  {'stage':<24} {'wall':>9} {'CPU':>9} {'lines/s':>9} {'peak RSS':>9}"
              f" {'wall/zorvc':>10}")
        for label, classes in PROGRAMS:
            first = None  # median wall time of the first stage (zorvc) on this program
            for stage in stages:
                src, lines = write_program(folder, classes, stage.lang)
                walls, cpus, rss = [], [], []
                for _ in range(args.runs):
                    wall, cpu, maxrss, rc, out = run_measured(stage.command(src, folder), folder)
                    if not stage.check(rc, out):
                        sys.exit(f"bench: {stage.name} did not accept {src} cleanly:\n{out}")
                    walls.append(wall)
                    cpus.append(cpu)
                    rss.append(maxrss)
                median = statistics.median(walls)
                cpu = statistics.median(cpus)
                first = first or median
                print(f"{label:<15} {lines:>7}  {stage.name:<24} {median * 1000:>6.1f} ms {cpu * 1000:>6.0f} ms"
                      f" {fmt_rate(lines, median):>9}"
                      f" {statistics.median(rss) / 1024:>6.1f} MB {median / first:>9.2f}x", flush=True)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
    print(f"(medians of {args.runs} runs; wall and CPU (user + system, 10 ms steps) time and peak RSS of the"
          " whole process; lines per second by wall time"
          + ("; the tsc rows run tsc --strict --target es2020 with --outDir in a fresh node process"
             if args.with_tsc else "") + ")")


if __name__ == "__main__":
    main()
