#!/usr/bin/env python3
"""Writes a benchmark program of N classes, in Zorv or in TypeScript.

    genprog.py CLASSES [--lang zorv|ts] [-o FILE]

Every class has fields, a constructor, methods with loops, calls into the
previous class, string building and array use; the main part at the end makes
an object of every tenth class and prints a figure. The same CLASSES give the
same program in both languages, statement for statement, so that both
compilers read programs of the same shape. The text depends only on the
arguments.
"""

import argparse
import sys

# The class template of each language. {i} is the class number, {mul} a small
# factor, {ratio} a double; {stepParams}, {stepInit} and {parts} differ for the
# first class, which has no previous class to call.
ZORV_CLASS = """\
  // Node {i}: a counter with a history of values and a label.
  class Node{i} {{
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
  export class Node{i} {{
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
    },
    "ts": {
        "class": TS_CLASS,
        "param": "other: Node{p}",
        "open": "",
        "main": ["let checksum: number = 0;", "console.log(\"checksum \" + checksum.toString());"],
    },
}


def program(classes, lang):
    forms = LANGUAGES[lang]
    out = [f"// Generated benchmark program: {classes} classes.", forms["open"]]
    for i in range(classes):
        first = i == 0
        out.append(forms["class"].format(
            i=i, mul=i % 13 + 1, ratio=f"{i % 97}.5",
            stepParams="" if first else forms["param"].format(p=i - 1),
            stepInit="this.count" if first else "this.count + other.sum()",
            parts='this.describe("a")' if first else 'this.describe("a"), other.describe("b")'))
    out.append("")
    out.append(forms["main"][0])
    for i in range(0, classes, 10):
        out.append(f"checksum += new Node{i}({i % 5}).sum();")
    out.append(forms["main"][1])
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description="Writes a generated benchmark program.")
    parser.add_argument("classes", type=int)
    parser.add_argument("--lang", choices=sorted(LANGUAGES), default="zorv")
    parser.add_argument("-o", "--output")
    args = parser.parse_args()
    if args.classes < 0:
        parser.error("the number of classes cannot be negative")
    text = program(args.classes, args.lang)
    if args.output:
        with open(args.output, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
