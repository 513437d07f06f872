#!/usr/bin/env python3
"""Writes a benchmark program of N classes, in Zorv or in TypeScript.

    genprog.py CLASSES [--used tenth|all] [--lang zorv|ts] [-o FILE]
    genprog.py CLASSES --modules M [--used tenth|all] [--lang zorv|ts] -o FOLDER

Every class has fields, a constructor, methods with loops, calls into the
previous class, string building and array use; the main part at the end makes
an object of every tenth class and prints a figure. With --used all it makes
an object of every class instead and calls its methods, each object's step
taking the object of the class before, so that every class and every method is
used (in functions of 100 classes each, since tsc refuses one body of 2,000 classes'
uses as too large for its control-flow analysis); it prints the figure and the count
of the last class's objects. The same
CLASSES give the
same program in both languages, statement for statement, so that both
compilers read programs of the same shape. The text depends only on the
arguments.

With --modules the classes are split evenly, in order, over M module files
(part0 ... partM-1; each imports the one before it, whose last class its first
class calls) and a main file (main) that imports them and holds the main part.
"""

import argparse
import os
import sys

# The class template of each language. {i} is the class number, {mul} a small
# factor, {ratio} a double; {stepParams}, {stepInit} and {parts} differ for the
# first class, which has no previous class to call.
ZORV_CLASS = """\
  // Node {i}: a counter with a history of values and a label.
  {export}class Node{i} {{
    private int count = 0;
    private string label = "node{i}";
    private int[] values = [];
    private double ratio = {ratio};
    public static int created = 0;
    public Node{i}(int start) {{
      this.count = start;
      Node{i}.created++;
      for (int k = 0; k < start; k++) {{
        this.values.push(k * {mul});
      }}
    }}
    public int sum() {{
      int total = 0;
      foreach (int v in this.values) {{
        total += v;
      }}
      return total;
    }}
    public string describe(string prefix) {{
      string text = prefix + this.label + ": " + this.count.toString();
      if (text.length > 40 && this.ratio > 1.0) {{
        text = text.substring(0, 40);
      }}
      return text;
    }}
    public int step({stepParams}) {{
      int n = {stepInit};
      while (n > 0 && n % 7 != 0) {{
        n--;
      }}
      string[] parts = [{parts}];
      return n + parts.join(",").length;
    }}
  }}
"""

TS_CLASS = """\
  // Node {i}: a counter with a history of values and a label.
  {export}class Node{i} {{
    private count: number = 0;
    private label: string = "node{i}";
    private values: number[] = [];
    private ratio: number = {ratio};
    public static created: number = 0;
    public constructor(start: number) {{
      this.count = start;
      Node{i}.created++;
      for (let k: number = 0; k < start; k++) {{
        this.values.push(k * {mul});
      }}
    }}
    public sum(): number {{
      let total: number = 0;
      for (const v of this.values) {{
        total += v;
      }}
      return total;
    }}
    public describe(prefix: string): string {{
      let text: string = prefix + this.label + ": " + this.count.toString();
      if (text.length > 40 && this.ratio > 1.0) {{
        text = text.substring(0, 40);
      }}
      return text;
    }}
    public step({stepParams}): number {{
      let n: number = {stepInit};
      while (n > 0 && n % 7 != 0) {{
        n--;
      }}
      const parts: string[] = [{parts}];
      return n + parts.join(",").length;
    }}
  }}
"""

LANGUAGES = {
    "zorv": {
        "class": ZORV_CLASS,
        "param": "Node{p} other",
        "open": "import System;",
        "main": ["int checksum = 0;", "System.Console.log(\"checksum \" + checksum.toString());"],
        # The main part of --used all: an object of class {i} and the use of all its methods.
        "use": ["Node{i} n{i} = new Node{i}({start});", "checksum += n{i}.sum() + n{i}.step({other});"],
        # --used all puts the uses in functions of USES_PER_FUNCTION classes, each given the
        # last object of the one before.
        "use_open": "Node{last} use{c}({param}) {{",
        "use_param": "Node{p} n{p}",
        "use_call": "Node{last} last{c} = use{c}({arg});",
        "count": "System.Console.log(\"created \" + Node{i}.created.toString());",
        "ext": "zorv",
        # In a module file: the module's classes are public and the module is opened and closed.
        "export": "public ",
        "module": ("module Part{k} {{", "}}"),
        "import": "import Part{k};",
    },
    "ts": {
        "class": TS_CLASS,
        "param": "other: Node{p}",
        "open": "",
        "main": ["let checksum: number = 0;", "console.log(\"checksum \" + checksum.toString());"],
        "use": ["const n{i}: Node{i} = new Node{i}({start});", "checksum += n{i}.sum() + n{i}.step({other});"],
        "use_open": "function use{c}({param}): Node{last} {{",
        "use_param": "n{p}: Node{p}",
        "use_call": "const last{c}: Node{last} = use{c}({arg});",
        "count": "console.log(\"created \" + Node{i}.created.toString());",
        "ext": "ts",
        "export": "export ",
        "module": ("", ""),
        "import": "import {{ {names} }} from \"./part{k}\";",
    },
}


def class_text(forms, i, export):
    first = i == 0
    return forms["class"].format(
        i=i, mul=i % 13 + 1, ratio=f"{i % 97}.5", export=export,
        stepParams="" if first else forms["param"].format(p=i - 1),
        stepInit="this.count" if first else "this.count + other.sum()",
        parts='this.describe("a")' if first else 'this.describe("a"), other.describe("b")')


# What the main part uses: "tenth" makes an object of every tenth class and sums it,
# "all" uses every class and every method.
USED = ("tenth", "all")
# With "all", the classes used by one function of the main part: tsc refuses a body too
# large for its control-flow analysis (2,000 classes' uses in one body).
USES_PER_FUNCTION = 100


def used_classes(classes, used):
    """The classes that the main part names, in order."""
    return list(range(classes)) if used == "all" else list(range(0, classes, 10))


def main_lines(forms, classes, used):
    lines = [forms["main"][0]]
    if used == "all":
        calls = []
        for c, first in enumerate(range(0, classes, USES_PER_FUNCTION)):
            last = min(first + USES_PER_FUNCTION, classes) - 1
            param = "" if first == 0 else forms["use_param"].format(p=first - 1)
            lines.append(forms["use_open"].format(c=c, last=last, param=param))
            for i in range(first, last + 1):
                lines += ["  " + line.format(i=i, start=i % 5, other="" if i == 0 else f"n{i - 1}")
                          for line in forms["use"]]
            lines += [f"  return n{last};", "}"]
            calls.append(forms["use_call"].format(c=c, last=last, arg="" if c == 0 else f"last{c - 1}"))
        lines += calls
    else:
        for i in range(0, classes, 10):
            lines.append(f"checksum += new Node{i}({i % 5}).sum();")
    lines.append(forms["main"][1])
    if used == "all" and classes:
        lines.append(forms["count"].format(i=classes - 1))
    return lines


def program(classes, lang, used="tenth"):
    forms = LANGUAGES[lang]
    # TypeScript classes are exported in the one-file program too: that keeps it a module.
    export = forms["export"] if lang == "ts" else ""
    out = [f"// Generated benchmark program: {classes} classes.", forms["open"]]
    for i in range(classes):
        out.append(class_text(forms, i, export))
    out.append("")
    out += main_lines(forms, classes, used)
    return "\n".join(out) + "\n"


def import_line(forms, k, names):
    return forms["import"].format(k=k, names=", ".join(f"Node{i}" for i in names))


def split_program(classes, modules, lang, used="tenth"):
    """The program split over module files and a main file: a list of (file name, text),
    the module files in order and the main file last."""
    forms = LANGUAGES[lang]
    ext = forms["ext"]
    bounds = [classes * k // modules for k in range(modules + 1)]
    files = []
    for k in range(modules):
        first, end = bounds[k], bounds[k + 1]
        out = [f"// Generated benchmark program: classes {first} to {end - 1} of {classes}, module {k} of {modules}."]
        if first > 0:
            out.append(import_line(forms, k - 1, [first - 1]))
        opening, closing = forms["module"]
        if opening:
            out.append(opening.format(k=k))
        for i in range(first, end):
            out.append(class_text(forms, i, forms["export"]))
        if closing:
            out.append(closing.format(k=k))
        files.append((f"part{k}.{ext}", "\n".join(out) + "\n"))
    out = [f"// Generated benchmark program: the main file of {classes} classes in {modules} modules."]
    if forms["open"]:
        out.append(forms["open"])
    for k in range(modules):
        names = [i for i in used_classes(classes, used) if bounds[k] <= i < bounds[k + 1]]
        if lang == "zorv" or names:
            out.append(import_line(forms, k, names))
    out.append("")
    out += main_lines(forms, classes, used)
    files.append((f"main.{ext}", "\n".join(out) + "\n"))
    return files


def main():
    parser = argparse.ArgumentParser(description="Writes a generated benchmark program.")
    parser.add_argument("classes", type=int)
    parser.add_argument("--lang", choices=sorted(LANGUAGES), default="zorv")
    parser.add_argument("--modules", type=int, help="split the classes over this many module files")
    parser.add_argument("--used", choices=USED, default="tenth",
                        help="what the main part uses: every tenth class (default) or every class and method")
    parser.add_argument("-o", "--output", help="the file to write (with --modules: the folder)")
    args = parser.parse_args()
    if args.classes < 0:
        parser.error("the number of classes cannot be negative")
    if args.modules is not None:
        if args.modules < 1 or args.modules > max(args.classes, 1):
            parser.error("--modules must be from 1 to the number of classes")
        if not args.output:
            parser.error("--modules needs -o FOLDER")
        os.makedirs(args.output, exist_ok=True)
        for name, text in split_program(args.classes, args.modules, args.lang, args.used):
            with open(os.path.join(args.output, name), "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
        return
    text = program(args.classes, args.lang, args.used)
    if args.output:
        with open(args.output, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
