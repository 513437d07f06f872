#!/usr/bin/env python3
"""Times zorvc on generated programs; scripts/bench runs it.

The programs: the empty one; the plain classes of genprog.py, used one in ten
and, as (a), every class and method used; and (b), the type-rich units of
genrich.py. (a) and (b) are also split over 100 module files and a main file,
and (a) is written once more at a large size.

For every program and every stage it
runs the command several times in a fresh process and prints the median wall
time, CPU time, cores used (CPU time over wall time), lines per second and peak
resident set size (measured with GNU time, /usr/bin/time). A stage is one way
of running a compiler on a program: later phases of zorvc add theirs in
zorvc_stages(), and --with-tsc adds a full compile of the same program written
in TypeScript by two TypeScript compilers (the native one of version 7 and the
one of version 5 written in JavaScript): type checking and JavaScript written,
printed under the zorvc rows of each program with how many times slower or
faster than zorvc each is. The runs of the stages on one program alternate, so
that a change of the machine's load falls on all of them alike.

--instructions adds, per program, the instructions zorvc executes (callgrind's
Ir count, user space, independent of the machine's load) in total and per
compile phase (the inclusive cost of the driver's phase functions).

Every run is checked: zorvc must accept the program with no error and no
warning, and tsc with no diagnostic.

--check times nothing: it writes every generated program at small sizes (10
and 200 units, in one file and split over module files), compiles each with
zorvc and with both TypeScript compilers, runs every output in node and
fails unless all of them print the same text.
"""

import argparse
import os
import re
import shutil
import signal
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
import genrich  # noqa: E402

# The generated programs, by kind: "tenth" is genprog's program whose main part uses one
# class in ten, "all" (a) genprog's program with every class and method used, "rich" (b)
# genrich's type-rich program; None is the empty program.
KINDS = {
    "tenth": ("classes, one in ten used", lambda n, lang: genprog.program(n, lang, "tenth"),
              lambda n, m, lang: genprog.split_program(n, m, lang, "tenth")),
    "all": ("classes, all used", lambda n, lang: genprog.program(n, lang, "all"),
            lambda n, m, lang: genprog.split_program(n, m, lang, "all")),
    "rich": ("rich units", genrich.program, genrich.split_program),
}
# Module files of a split program: 100 and a main file, fewer when there are fewer units.
MODULES = 100


def programs(units, large_units):
    """The timed programs: (label, kind, units, large, module files). A large program runs
    --large-runs times and is left out of callgrind unless --instructions-all asks for it
    (it takes minutes there). A program with module files is split over that many files and
    a main file (--modules of the generators), the same split in both languages, and every
    file is given to the compiler."""
    split = min(MODULES, units)
    rows = [(None, 0, False, None), ("tenth", units, False, None),
            ("all", units, False, None), ("all", units, False, split),
            ("rich", units, False, None), ("rich", units, False, split),
            ("all", large_units, True, None)]
    return [(program_label(kind, n, modules), kind, n, large, modules) for kind, n, large, modules in rows]


def program_label(kind, units, modules):
    if kind is None:
        return "empty"
    label = f"{units:,} {KINDS[kind][0]}"
    return label if modules is None else f"{label}, {modules + 1} files"

GNU_TIME = "/usr/bin/time"
ANSI = re.compile(r"\x1b\[[0-9;]*m")
CLEAN = "(0) errors and (0) warnings"
# A run that takes longer than this is stopped and the benchmark fails: a hang,
# not a figure.
RUN_TIMEOUT = 1800


class BenchError(Exception):
    pass


def run_group(argv, cwd, timeout=RUN_TIMEOUT, **kwargs):
    """Runs argv in a process group of its own and waits for it. When the wait ends
    early (timeout, Ctrl-C) the whole group is killed, so that no compiler started
    below a wrapper (GNU time, valgrind, npm) is left running."""
    proc = subprocess.Popen(argv, cwd=cwd, start_new_session=True, **kwargs)
    try:
        out, err = proc.communicate(timeout=timeout)
    except BaseException as e:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.communicate()
        if isinstance(e, subprocess.TimeoutExpired):
            raise BenchError(f"{argv[0]} ran longer than {timeout} s: {' '.join(argv)}") from None
        raise
    return proc.returncode, out, err


def run_measured(argv, cwd):
    """Runs argv once under GNU time; returns (wall seconds, CPU seconds, peak RSS in KiB,
    exit code, output). GNU time forks the command from its own small process, so the
    peak RSS is the command's alone (a process started straight from Python would
    report Python's own footprint as its peak)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        start = time.perf_counter()
        rc, out, _ = run_group([GNU_TIME, "-q", "-o", report.name, "-f", "%M %U %S"] + argv, cwd,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        wall = time.perf_counter() - start
        fields = report.read().split()
    if len(fields) < 3:
        raise BenchError(f"GNU time gave no figures for {' '.join(argv)}")
    maxrss, user, system = int(fields[-3]), float(fields[-2]), float(fields[-1])
    return wall, user + system, maxrss, rc, out.decode("utf-8", "replace")


class Stage:
    """One command measured on every program. command(program files, scratch folder)
    gives the argv; check(exit code, output) tells whether it accepted the program cleanly."""

    def __init__(self, name, lang, command, check, prefix=None):
        self.name, self.lang, self.command, self.check = name, lang, command, check
        self.prefix = prefix  # a tsc's command without its options, for --check


def zorvc_check(rc, out):
    return rc == 0 and CLEAN in ANSI.sub("", out)


def zorvc_command(zorvc, options=()):
    # A full compile: the library is reloaded and every phase runs up to the written JavaScript.
    return lambda srcs, tmp: [zorvc, *options, *srcs, "-o", os.path.join(tmp, "out.js")]


def zorvc_stages(zorvc):
    return [Stage("zorvc full compile", "zorv", zorvc_command(zorvc), zorvc_check)]


# The TypeScript compilers timed with --with-tsc: (scratch subfolder, npm package, how it
# runs). The native compiler of version 7 is a program of its own that the package's
# node script starts; the stage runs that program directly, so no node start-up is
# timed with it. ES2015 is its lowest target; both compilers write ES2015.
TSC_COMPILERS = [("ts7", "typescript@7", "native"), ("ts5", "typescript@5", "node")]
TSC_FLAGS = ["--strict", "--target", "es2015"]


def npm_install(folder, package):
    if shutil.which("npm") is None:
        raise BenchError("--with-tsc needs npm")
    print(f"Installing {package} into {folder} ...", flush=True)
    os.makedirs(folder, exist_ok=True)
    try:
        rc, out, _ = run_group(["npm", "install", "--prefix", folder, "--no-save", "--no-audit", "--no-fund",
                                "--loglevel=error", package], folder, timeout=600,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    except BenchError as e:
        raise BenchError(f"npm install {package} did not finish: {e}") from None
    if rc != 0:
        raise BenchError(f"npm install {package} failed (exit code {rc}) in {folder}:\n"
                         + out.decode("utf-8", "replace").rstrip())


def node_eval(script, module=False):
    argv = ["node"] + (["--input-type=module"] if module else []) + ["-e", script]
    proc = subprocess.run(argv, capture_output=True, text=True, timeout=60)
    if proc.returncode != 0:
        raise BenchError(f"node -e {script!r} failed:\n{proc.stderr.rstrip()}")
    return proc.stdout.strip()


def tsc_stage(scratch, subfolder, package, kind):
    """Installs package into scratch/subfolder (outside the repository) unless the major
    version it names is there already, and gives the stage that compiles a program in full
    with its tsc: type checking and JavaScript written into the scratch folder of the run,
    like zorvc's full compile."""
    folder = os.path.join(scratch, subfolder)
    tsdir = os.path.join(folder, "node_modules", "typescript")
    major = package.rsplit("@", 1)[1]

    def installed_version():
        manifest = os.path.join(tsdir, "package.json")
        if not os.path.isfile(manifest):
            return None
        return node_eval(f"console.log(require({manifest!r}).version)")

    version = installed_version()
    if version is None or version.split(".")[0] != major:
        npm_install(folder, package)
        version = installed_version()
        if version is None or version.split(".")[0] != major:
            raise BenchError(f"npm installed typescript {version} into {folder}, not {package}")
    if kind == "native":
        # The package finds the program of this platform (an optional dependency) itself.
        getter = os.path.join(tsdir, "lib", "getExePath.js")
        if not os.path.isfile(getter):
            raise BenchError(f"{package} in {folder} has no lib/getExePath.js to find its native tsc")
        exe = node_eval(f"import g from {getter!r}; console.log(g())", module=True)
        if not os.access(exe, os.X_OK):
            raise BenchError(f"the native tsc of {package} is not an executable: {exe}")
        prefix = [exe]
        reported = subprocess.run(prefix + ["--version"], capture_output=True, text=True, timeout=60).stdout.strip()
        print(f"{package}: {reported or version} ({exe})", flush=True)
    else:
        prefix = ["node", os.path.join(tsdir, "bin", "tsc")]
        print(f"{package}: Version {version} (node {node_eval('console.log(process.version)')})", flush=True)

    def command(srcs, tmp):
        return prefix + TSC_FLAGS + ["--outDir", os.path.join(tmp, f"{subfolder}-out"), *srcs]

    return Stage(f"tsc {version} full compile", "ts", command, tsc_check, prefix)


def tsc_check(rc, out):
    # tsc prints nothing and exits with 0 when the program has no error.
    return rc == 0 and out.strip() == ""


def output_folder():
    """A scratch folder for the compilers' JavaScript, in memory when the machine has a
    RAM-backed /dev/shm. Each run empties the file the run before wrote, and on a disk
    mounted with online discard that waits for the device (several ms for every
    compiler alike), which would be timed as part of the compile."""
    shm = "/dev/shm"
    if os.path.isdir(shm) and os.access(shm, os.W_OK):
        return tempfile.mkdtemp(prefix="zorv-bench-out-", dir=shm)
    return tempfile.mkdtemp(prefix="zorv-bench-out-")


def write_program(folder, kind, units, lang, modules=None):
    """Writes the program; returns (its files, its lines)."""
    ext = "zorv" if lang == "zorv" else "ts"
    if modules is not None:
        split = os.path.join(folder, f"{kind}{units}-{modules}-{ext}")
        os.makedirs(split, exist_ok=True)
        paths, lines = [], 0
        for name, text in KINDS[kind][2](units, modules, lang):
            paths.append(os.path.join(split, name))
            with open(paths[-1], "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
            lines += text.count("\n")
        return paths, lines
    path = os.path.join(folder, f"{kind}{units}.{ext}" if kind else f"empty.{ext}")
    text = "" if kind is None else KINDS[kind][1](units, lang)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return [path], text.count("\n")


def fmt_rate(lines, seconds):
    if not lines or seconds <= 0:
        return "-"
    rate = lines / seconds
    if rate >= 1e6:
        return f"{rate / 1e6:.2f} M"
    return f"{rate / 1e3:.0f} k" if rate >= 1e4 else f"{rate:.0f}"


def fmt_ratio(wall, base):
    """How many times slower or faster than zorvc a wall time is."""
    if wall >= base:
        return f"{wall / base:.2f}x slower"
    return f"{base / wall:.2f}x faster"


# The driver's phase functions (their symbols in the release binary) and the phase each
# one's inclusive cost stands for. The library is loaded inside parse: parsing is
# parse less the library load. Both dead-code runs fall under one function.
PHASES = [
    ("parse", "CompilerImpl::parse("),
    ("library", "Loader::StdLib::getBuiltInAsts("),
    ("link", "CompilerImpl::linkPrograms("),
    ("check", "TypeCheckerImpl::check("),
    ("semantic", "SemanticAnalysisImpl::analyze("),
    ("init", "InitializationValidatorImpl::validate("),
    ("lower", "CompilerImpl::lower("),
    ("dce", "Dce::markAllUsedFunctions("),
    ("post-dce", "CompilerImpl::lowerAfterDce("),
    ("codegen", "CompilerImpl::writeJavaScript("),
]
ANNOTATE_LINE = re.compile(r"^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(.*)$")


def count_instructions(zorvc, srcs, folder):
    """Runs zorvc on srcs under callgrind; returns (total instructions, {phase: instructions
    or None when the phase function is not a symbol of this build}). zorvc parses on one
    thread there, so that every phase's cost falls under its function."""
    out_file = os.path.join(folder, "callgrind.out")
    rc, out, _ = run_group(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}", "--"]
                           + zorvc_command(zorvc, ["-j", "1"])(srcs, folder), folder,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    text = out.decode("utf-8", "replace")
    if rc != 0 or not zorvc_check(0, text):
        raise BenchError(f"zorvc under callgrind did not accept {' '.join(srcs)} cleanly:\n{text}")
    total = None
    with open(out_file, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                total = int(line.split()[1])
    if total is None:
        raise BenchError(f"callgrind wrote no total into {out_file}")
    proc = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out_file],
                          capture_output=True, text=True, timeout=600)
    os.remove(out_file)
    if proc.returncode != 0:
        raise BenchError(f"callgrind_annotate failed:\n{proc.stderr.rstrip()}")
    phases = dict.fromkeys(name for name, _ in PHASES)
    for line in proc.stdout.splitlines():
        match = ANNOTATE_LINE.match(line)
        if not match:
            continue
        for name, symbol in PHASES:
            if symbol in match.group(2):
                cost = int(match.group(1).replace(",", ""))
                phases[name] = max(phases[name] or 0, cost)
    if phases["parse"] is not None and phases["library"] is not None:
        phases["parse"] -= phases["library"]
    return total, phases


def fmt_instr(n):
    if n is None:
        return "-"
    return f"{n / 1e9:.3f} G" if n >= 1e9 else f"{n / 1e6:.1f} M"


def print_instructions(rows):
    print()
    print("zorvc instructions (callgrind, user space; phases: inclusive cost of the driver's phase functions, M)")
    names = [name for name, _ in PHASES]
    w = max(len("program"), *(len(row[0]) for row in rows))
    print(f"{'program':<{w}} {'lines':>7} {'total':>9} {'per line':>9} " + " ".join(f"{n:>8}" for n in names)
          + f" {'other':>8}")
    for label, lines, total, phases in rows:
        known = [v for v in phases.values() if v is not None]
        other = total - sum(known) if len(known) == len(phases) else None
        per_line = f"{total / lines / 1e3:.1f} k" if lines else "-"
        cells = [f"{v / 1e6:>8.1f}" if v is not None else f"{'-':>8}" for v in phases.values()]
        print(f"{label:<{w}} {lines:>7} {fmt_instr(total):>9} {per_line:>9} " + " ".join(cells)
              + (f" {other / 1e6:>8.1f}" if other is not None else f" {'-':>8}"))
        if total:
            print(f"{'':<{w}} {'':>7} {'':>9} {'':>9} "
                  + " ".join(f"{v / total * 100:>7.1f}%" if v is not None else f"{'':>8}" for v in phases.values())
                  + (f" {other / total * 100:>7.1f}%" if other is not None else ""))
    print("(parse excludes the library load; dce is both runs; other is start-up, reading and writing files"
          " and the rest outside the phases)")


# --check: the sizes written, and the module files of each when split.
CHECK_UNITS = [10, 200]
# tsc's output runs in node as CommonJS modules, which find their imports without the
# file extension that the generated TypeScript imports leave out.
CHECK_TSC_FLAGS = TSC_FLAGS + ["--module", "commonjs"]


def node_output(script, folder):
    rc, out, err = run_group(["node", script], folder, timeout=300, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if rc != 0:
        raise BenchError(f"node {script} exited with {rc}:\n{err.decode('utf-8', 'replace').rstrip()}")
    return out.decode("utf-8", "replace")


def check_programs(zorvc, tscs, folder):
    """Compiles every generated program at the check sizes with zorvc and every tsc, runs
    each output in node and fails unless each compiler accepts the program cleanly and
    every output prints the same non-empty text."""
    w = max(len(program_label(kind, units, None if split else min(MODULES, units)))
            for kind in KINDS for units in CHECK_UNITS for split in (False, True))
    print(f"{'program':<{w}} {'lines':>7}  compilers and node output")
    for kind in KINDS:
        for units in CHECK_UNITS:
            for modules in (None, min(MODULES, units)):
                label = program_label(kind, units, modules)
                place = os.path.join(folder, "check", f"{kind}{units}-{modules or 1}")
                os.makedirs(place, exist_ok=True)
                srcs, lines = write_program(place, kind, units, "zorv", modules)
                js = os.path.join(place, "zorv-out.js")
                rc, out, _ = run_group([zorvc, *srcs, "-o", js], place,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                text = out.decode("utf-8", "replace")
                if not zorvc_check(rc, text):
                    raise BenchError(f"{label}: zorvc did not accept {' '.join(srcs)} cleanly (exit code {rc}):\n"
                                     + text)
                expected = node_output(js, place)
                if not expected.strip():
                    raise BenchError(f"{label}: zorvc's output printed nothing")
                ts_srcs, _ = write_program(place, kind, units, "ts", modules)
                for tsc in tscs:
                    out_dir = os.path.join(place, f"{tsc.name.split()[1]}-out")
                    rc, out, _ = run_group(tsc.prefix + CHECK_TSC_FLAGS + ["--outDir", out_dir, *ts_srcs], place,
                                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                    if not tsc_check(rc, out.decode("utf-8", "replace")):
                        raise BenchError(f"{label}: {tsc.name} did not accept {' '.join(ts_srcs)} cleanly"
                                         f" (exit code {rc}):\n" + out.decode("utf-8", "replace"))
                    # The main file (the one file, or main.ts) is the last one given.
                    entry = os.path.join(out_dir, os.path.splitext(os.path.basename(ts_srcs[-1]))[0] + ".js")
                    got = node_output(entry, place)
                    if got != expected:
                        raise BenchError(f"{label}: node prints different text for the outputs of zorvc and of"
                                         f" {tsc.name}:\nzorvc:\n{expected}{tsc.name}:\n{got}")
                checksum = next((line for line in expected.splitlines() if line.startswith("checksum")), "")
                print(f"{label:<{w}} {lines:>7}  zorvc and {len(tscs)} tsc accept it; node prints the same"
                      f" ({checksum})", flush=True)


def load_average():
    try:
        return f"{os.getloadavg()[0]:.1f}"
    except OSError:
        return "?"


def stop(signum, _frame):
    raise KeyboardInterrupt(f"signal {signum}")


def main():
    # Ctrl-C and a termination stop the run in progress (its whole process group) and
    # remove the scratch folder, also when the shell started this in the background.
    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGTERM, stop)
    parser = argparse.ArgumentParser(prog="scripts/bench", description="Times zorvc on generated programs.")
    parser.add_argument("--runs", type=int, default=5, help="runs of each measurement (default 5)")
    parser.add_argument("--large-runs", type=int, default=1,
                        help="runs of each measurement on the large program (default 1; 0 leaves it out)")
    parser.add_argument("--units", type=int, default=2500,
                        help="classes or units of the generated programs (default 2,500)")
    parser.add_argument("--large-units", type=int, default=10000,
                        help="classes of the large program (default 10,000)")
    parser.add_argument("--zorvc", default=os.path.join(ROOT, "build", "release", "zorvc"),
                        help="the zorvc to time (default: the release build)")
    parser.add_argument("--with-tsc", action="store_true",
                        help="also time full compiles of the same program in TypeScript by tsc 7 and tsc 5")
    parser.add_argument("--tsc-dir", default=os.path.join(tempfile.gettempdir(), "zorv-bench-tsc"),
                        help="scratch folder for the typescript packages (outside the repository)")
    parser.add_argument("--instructions", action="store_true",
                        help="also count zorvc's instructions with callgrind (on the programs in one file"
                        " but the large one)")
    parser.add_argument("--instructions-all", action="store_true",
                        help="like --instructions, also on the split programs and the large one (minutes)")
    parser.add_argument("--check", action="store_true",
                        help="time nothing: check at small sizes that zorvc and both tsc accept every generated"
                        " program and that node prints the same for every output")
    parser.add_argument("--keep", help="write the programs into this folder and keep them")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    if args.large_runs < 0:
        parser.error("--large-runs cannot be negative")
    if args.units < 1 or args.large_units < 1:
        parser.error("--units and --large-units must be at least 1")
    if not args.check and not os.access(GNU_TIME, os.X_OK):
        sys.exit("bench: needs GNU time (Debian package time) at /usr/bin/time")
    if not os.access(args.zorvc, os.X_OK):
        sys.exit(f"bench: {args.zorvc} not found; build it with scripts/build")
    if os.path.realpath(args.tsc_dir).startswith(ROOT + os.sep):
        sys.exit("bench: --tsc-dir must be outside the repository")
    count = args.instructions or args.instructions_all
    if count and (shutil.which("valgrind") is None or shutil.which("callgrind_annotate") is None):
        sys.exit("bench: --instructions needs valgrind and callgrind_annotate")

    zorvc = os.path.abspath(args.zorvc)
    folder = args.keep or tempfile.mkdtemp(prefix="zorv-bench-")
    os.makedirs(folder, exist_ok=True)
    outputs = folder if args.keep else output_folder()
    try:
        stages = zorvc_stages(zorvc)
        if args.with_tsc or args.check:
            stages += [tsc_stage(args.tsc_dir, *compiler) for compiler in TSC_COMPILERS]
        if args.check:
            if shutil.which("node") is None:
                raise BenchError("--check needs node")
            check_programs(zorvc, stages[1:], folder)
            return
        rows = programs(args.units, args.large_units)
        w = max(len(row[0]) for row in rows)
        print(f"Machine: {os.cpu_count()} cores, load average {load_average()} at the start", flush=True)
        print(f"{'program':<{w}} {'lines':>7}  {'stage':<24} {'wall':>9} {'CPU':>9} {'cores':>5} {'lines/s':>9}"
              f" {'peak RSS':>9}  {'vs zorvc':<13}")
        counted = []
        for label, kind, units, large, modules in rows:
            runs = args.large_runs if large else args.runs
            if runs == 0:
                continue
            sources = [write_program(folder, kind, units, stage.lang, modules) for stage in stages]
            samples = [([], [], []) for _ in stages]
            for _ in range(runs):
                for stage, (srcs, _), (walls, cpus, rss) in zip(stages, sources, samples):
                    wall, cpu, maxrss, rc, out = run_measured(stage.command(srcs, outputs), folder)
                    if not stage.check(rc, out):
                        raise BenchError(f"{stage.name} did not accept {' '.join(srcs)} cleanly"
                                         f" (exit code {rc}):\n{out}")
                    walls.append(wall)
                    cpus.append(cpu)
                    rss.append(maxrss)
            base = None  # median wall time of the first stage (zorvc) on this program
            for stage, (_, lines), (walls, cpus, rss) in zip(stages, sources, samples):
                median = statistics.median(walls)
                cpu = statistics.median(cpus)
                base = base or median
                ratio = "" if stage is stages[0] else fmt_ratio(median, base)
                print(f"{label:<{w}} {lines:>7}  {stage.name:<24} {median * 1000:>6.0f} ms {cpu * 1000:>6.0f} ms"
                      f" {cpu / median:>5.1f} {fmt_rate(lines, median):>9}"
                      f" {statistics.median(rss) / 1024:>6.1f} MB  {ratio}", flush=True)
            if count and ((not large and modules is None) or args.instructions_all):
                srcs, lines = sources[0]
                counted.append((label, lines) + count_instructions(zorvc, srcs, folder))
        large_note = (f"{args.large_runs} on the large program" if args.large_runs
                      else "the large program left out")
        print(f"(medians of {args.runs} runs, {large_note}, the stages alternating;"
              " wall and CPU (user + system, 10 ms steps) time and peak RSS of the whole process; cores is CPU time"
              " over wall time; lines per second by wall time"
              + ("; the tsc rows run tsc " + " ".join(TSC_FLAGS) + " with --outDir in a fresh process"
                 if args.with_tsc else "") + ")")
        if counted:
            print_instructions(counted)
        print(f"Load average {load_average()} at the end (other processes share the cores: prefer the instruction"
              " counts to compare zorvc with itself)")
    except BenchError as e:
        sys.exit(f"bench: {e}")
    except KeyboardInterrupt as e:
        print(f"bench: stopped ({e or 'interrupted'})", file=sys.stderr)
        sys.exit(130)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
            shutil.rmtree(outputs, ignore_errors=True)


if __name__ == "__main__":
    main()
