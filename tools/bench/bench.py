#!/usr/bin/env python3
"""Times zorvc on generated programs; scripts/bench runs it.

For every program (the empty one and the generated sizes) and every stage it
runs the command several times in a fresh process and prints the median wall
time, CPU time, lines per second and peak resident set size (measured with GNU
time, /usr/bin/time). A stage is one way of running a
compiler on a program: later phases of zorvc add theirs in zorvc_stages(), and
--with-tsc adds the TypeScript compiler's parser on the same program written
in TypeScript, for comparison.

Every generated program is checked first: zorvc must accept it with no error
and no warning (and tsc must accept the TypeScript version with --with-tsc).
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
    gives the argv; parse_time(stdout) may give the time the program itself
    reports instead of the process's wall time."""

    def __init__(self, name, lang, command, check, parse_time=None):
        self.name, self.lang, self.command, self.check, self.parse_time = name, lang, command, check, parse_time


def zorvc_check(rc, out):
    return rc == 0 and CLEAN in ANSI.sub("", out)


def zorvc_stages(zorvc):
    # A full compile: the library is reloaded and every phase runs up to the written JavaScript.
    return [Stage("zorvc full compile", "zorv", lambda src, tmp: [zorvc, src, "-o", os.path.join(tmp, "out.js")],
                  zorvc_check)]


# The TypeScript compiler written in JavaScript (its parser runs in the JIT).
TSC_PACKAGE = "typescript@5"

TSC_PARSE = r"""
const ts = require(process.argv[2]);
const text = require('fs').readFileSync(process.argv[3], 'utf8');
const start = process.hrtime.bigint();
const file = ts.createSourceFile(process.argv[3], text, ts.ScriptTarget.ES2020, true);
const end = process.hrtime.bigint();
if (file.parseDiagnostics.length !== 0) { console.log('diagnostics ' + file.parseDiagnostics.length); process.exit(1); }
console.log('parse-seconds ' + Number(end - start) / 1e9);
"""


def tsc_stage(scratch):
    """Installs the typescript package into scratch (outside the repository) once."""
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
    script = os.path.join(scratch, "parse.js")
    with open(script, "w") as f:
        f.write(TSC_PARSE)

    def parse_time(out):
        m = re.search(r"parse-seconds ([0-9.e-]+)", out)
        return float(m.group(1)) if m else None

    return Stage(f"tsc {version} parser", "ts", lambda src, tmp: ["node", script, tsdir, src],
                 lambda rc, out: rc == 0 and "parse-seconds" in out, parse_time), tsdir


def tsc_typecheck(tsdir, src):
    """True when tsc accepts the TypeScript program with no diagnostic."""
    tsc = os.path.join(tsdir, "bin", "tsc")
    r = subprocess.run(["node", tsc, "--noEmit", "--strict", "--target", "es2020", src],
                       capture_output=True, text=True)
    if r.returncode != 0:
        print(r.stdout[-2000:])
    return r.returncode == 0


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
    return f"{rate / 1e6:.2f} M" if rate >= 1e6 else f"{rate / 1e3:.0f} k"


def main():
    parser = argparse.ArgumentParser(prog="scripts/bench", description="Times zorvc on generated programs.")
    parser.add_argument("--runs", type=int, default=5, help="runs of each measurement (default 5)")
    parser.add_argument("--zorvc", default=os.path.join(ROOT, "build", "release", "zorvc"),
                        help="the zorvc to time (default: the release build)")
    parser.add_argument("--with-tsc", action="store_true", help="also time the TypeScript parser")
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
    tsdir = None
    if args.with_tsc:
        stage, tsdir = tsc_stage(args.tsc_dir)
        stages.append(stage)

    folder = args.keep or tempfile.mkdtemp(prefix="zorv-bench-")
    os.makedirs(folder, exist_ok=True)
    try:
        print(f"{'program':<15} {'lines':>7}  {'stage':<22} {'wall':>9} {'CPU':>9} {'lines/s':>9} {'peak RSS':>9}")
        for label, classes in PROGRAMS:
            for stage in stages:
                src, lines = write_program(folder, classes, stage.lang)
                if stage.lang == "ts" and classes is not None and not tsc_typecheck(tsdir, src):
                    sys.exit(f"bench: tsc reports errors for {src}")
                walls, cpus, rss = [], [], []
                for _ in range(args.runs):
                    wall, cpu, maxrss, rc, out = run_measured(stage.command(src, folder), folder)
                    if not stage.check(rc, out):
                        sys.exit(f"bench: {stage.name} did not accept {src} cleanly:\n{out}")
                    if stage.parse_time:
                        wall = cpu = stage.parse_time(out)
                    walls.append(wall)
                    cpus.append(cpu)
                    rss.append(maxrss)
                median = statistics.median(walls)
                cpu = statistics.median(cpus)
                print(f"{label:<15} {lines:>7}  {stage.name:<22} {median * 1000:>6.1f} ms {cpu * 1000:>6.0f} ms"
                      f" {fmt_rate(lines, median):>9}"
                      f" {statistics.median(rss) / 1024:>6.1f} MB", flush=True)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
    print(f"(medians of {args.runs} runs; wall and CPU (user + system, 10 ms steps) time and peak RSS of the"
          " whole process; lines per second by wall time"
          + ("; the tsc rows time createSourceFile inside a fresh node process" if args.with_tsc else "") + ")")


if __name__ == "__main__":
    main()
