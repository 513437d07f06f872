#!/usr/bin/env python3
"""Writes a type-rich benchmark program of N units, in Zorv or in TypeScript.

    genrich.py UNITS [--lang zorv|ts] [-o FILE]
    genrich.py UNITS --modules M [--lang zorv|ts] -o FOLDER

Each unit declares a generic class, an interface with two implementations, an
abstract base with two derived classes that override its methods, an
enumeration read in a switch, a class with nullable fields, a property with a
getter and a setter and an overloaded method, and a function that uses all of
them: calls through the interface and the abstract base, a closure passed to a
higher-order method, arrays, a dictionary, nullable fields read with ?? and
?., and string building. Every declaration is used, and each unit's function
also uses the unit before it. The main part calls every unit's function, folds
the length of each result into a checksum, and prints the last result and the
checksum. The same UNITS give the same program in both languages, statement
for statement, so that both compilers read programs of the same shape and
node prints the same two lines for the output of either. The text depends
only on the arguments.

With --modules the units are split evenly, in order, over M module files
(part0 ... partM-1; each imports the one before it, whose last unit its first
unit uses) and a main file (main) that imports them and holds the main part.
"""

import argparse
import os
import sys

# The unit template of each language. {i} is the unit number, {mul} a small factor;
# {pub} marks a declaration public (module files; TypeScript always exports, which
# keeps the one-file program a module); {before} is the use of the previous unit,
# empty in the first.
ZORV_UNIT = """\
  // Unit {i}: sizes, shapes, animals, a generic box, linked records and their use.
  {pub}enum Size{i} {{ SMALL, MEDIUM, LARGE }}

  {pub}interface Shape{i} {{
    int area();
    string name();
  }}

  {pub}class Square{i} : Shape{i} {{
    private int side;
    public Square{i}(int side) {{ this.side = side; }}
    public override int area() {{ return this.side * this.side; }}
    public override string name() {{ return "square{i}"; }}
  }}

  {pub}class Rect{i} : Shape{i} {{
    private int w;
    private int h;
    public Rect{i}(int w, int h) {{ this.w = w; this.h = h; }}
    public override int area() {{ return this.w * this.h + {mul}; }}
    public override string name() {{ return "rect{i}"; }}
  }}

  {pub}abstract class Animal{i} {{
    protected string label;
    public Animal{i}(string label) {{ this.label = label; }}
    public abstract int legs();
    public virtual string sound() {{ return "..."; }}
    public string describe() {{
      return this.label + "/" + this.legs().toString() + "/" + this.sound();
    }}
  }}

  {pub}class Dog{i} : Animal{i} {{
    public Dog{i}() {{ super("dog{i}"); }}
    public override int legs() {{ return 4; }}
    public override string sound() {{ return "woof"; }}
  }}

  {pub}class Bird{i} : Animal{i} {{
    public Bird{i}() {{ super("bird{i}"); }}
    public override int legs() {{ return 2; }}
  }}

  {pub}class Box{i}<T> {{
    private T[] items = [];
    private T fallback;
    public Box{i}(T fallback) {{ this.fallback = fallback; }}
    public void add(T item) {{ this.items.push(item); }}
    public T first() {{ return this.items[0] ?? this.fallback; }}
    public int count() {{ return this.items.length; }}
    public int total(int(T) weigh) {{
      int sum = 0;
      foreach (T item in this.items) {{
        sum += weigh(item);
      }}
      return sum;
    }}
  }}

  {pub}class Record{i} {{
    public Record{i}? next = null;
    public string? note = null;
    public int? extra = null;
    private int stored = 0;
    public property int value() {{ return this.stored; }}
    public property void value(int v) {{ this.stored = v < 0 ? 0 : v % 1000; }}
    public string show(int n) {{ return "n" + n.toString(); }}
    public string show(string s) {{ return "s" + s; }}
    public string show(int n, string s) {{ return s + n.toString(); }}
  }}

  {pub}string sizeName{i}(Size{i} size) {{
    switch (size) {{
      case Size{i}.SMALL:
        return "S";
      case Size{i}.MEDIUM:
        return "M";
      default:
        return "L";
    }}
  }}

  {pub}string run{i}(int seed) {{
    Box{i}<int> numbers = new Box{i}<int>(seed);
    Box{i}<string> words = new Box{i}<string>("none");
    for (int k = 0; k < 4; k++) {{
      numbers.add(k * {mul} + seed);
      words.add("w" + k.toString());
    }}
    int factor = {mul};
    int weighted = numbers.total(int(int v) {{ return v * factor; }});
    int letters = words.total(int(string w) {{ return w.length; }});
    Shape{i}[] shapes = [new Square{i}(seed + 1), new Rect{i}(seed + 2, factor)];
    string text = "";
    foreach (Shape{i} shape in shapes) {{
      weighted += shape.area();
      text += shape.name() + ";";
    }}
    Animal{i}[] animals = [new Dog{i}(), new Bird{i}()];
    foreach (Animal{i} animal in animals) {{
      text += animal.describe() + ";";
    }}
    Size{i}[] sizes = [Size{i}.SMALL, Size{i}.MEDIUM, Size{i}.LARGE];
    foreach (Size{i} size in sizes) {{
      text += sizeName{i}(size);
    }}
{before}\
    Record{i} head = new Record{i}();
    Record{i} tail = new Record{i}();
    head.next = tail;
    tail.note = words.first();
    head.value = weighted;
    tail.value = head.value + letters;
    head.extra = numbers.count();
    int extra = (head.extra ?? 0) + (tail.extra ?? 7);
    int noteLength = head.next?.note?.length ?? 0;
    int nextValue = tail.next?.value ?? -1;
    text += head.show(extra) + head.show(head.note ?? "x") + tail.show(noteLength, "t");
    Dictionary<int> counts = {{}};
    counts["area"] = weighted;
    counts["letters"] = letters;
    counts["area"] += 1;
    int fromCounts = 0;
    for (string key in counts) {{
      fromCounts += counts[key] ?? 0;
    }}
    int[] evens = [numbers.first(), tail.value, nextValue].filter(bool(int v) {{ return v % 2 == 0; }});
    return text + "|" + counts.keys().join(",") + "|" + fromCounts.toString() + "|" + evens.join(",");
  }}
"""

ZORV_BEFORE = """\
    Shape{p} before = new Square{p}(seed + 3);
    weighted += before.area();
    text += sizeName{p}(Size{p}.LARGE);
"""

TS_UNIT = """\
  // Unit {i}: sizes, shapes, animals, a generic box, linked records and their use.
  {pub}enum Size{i} {{ SMALL, MEDIUM, LARGE }}

  {pub}interface Shape{i} {{
    area(): number;
    name(): string;
  }}

  {pub}class Square{i} implements Shape{i} {{
    private side: number;
    public constructor(side: number) {{ this.side = side; }}
    public area(): number {{ return this.side * this.side; }}
    public name(): string {{ return "square{i}"; }}
  }}

  {pub}class Rect{i} implements Shape{i} {{
    private w: number;
    private h: number;
    public constructor(w: number, h: number) {{ this.w = w; this.h = h; }}
    public area(): number {{ return this.w * this.h + {mul}; }}
    public name(): string {{ return "rect{i}"; }}
  }}

  {pub}abstract class Animal{i} {{
    protected label: string;
    public constructor(label: string) {{ this.label = label; }}
    public abstract legs(): number;
    public sound(): string {{ return "..."; }}
    public describe(): string {{
      return this.label + "/" + this.legs().toString() + "/" + this.sound();
    }}
  }}

  {pub}class Dog{i} extends Animal{i} {{
    public constructor() {{ super("dog{i}"); }}
    public override legs(): number {{ return 4; }}
    public override sound(): string {{ return "woof"; }}
  }}

  {pub}class Bird{i} extends Animal{i} {{
    public constructor() {{ super("bird{i}"); }}
    public override legs(): number {{ return 2; }}
  }}

  {pub}class Box{i}<T> {{
    private items: T[] = [];
    private fallback: T;
    public constructor(fallback: T) {{ this.fallback = fallback; }}
    public add(item: T): void {{ this.items.push(item); }}
    public first(): T {{ return this.items[0] ?? this.fallback; }}
    public count(): number {{ return this.items.length; }}
    public total(weigh: (item: T) => number): number {{
      let sum: number = 0;
      for (const item of this.items) {{
        sum += weigh(item);
      }}
      return sum;
    }}
  }}

  {pub}class Record{i} {{
    public next: Record{i} | null = null;
    public note: string | null = null;
    public extra: number | null = null;
    private stored: number = 0;
    public get value(): number {{ return this.stored; }}
    public set value(v: number) {{ this.stored = v < 0 ? 0 : v % 1000; }}
    public show(n: number): string;
    public show(s: string): string;
    public show(n: number, s: string): string;
    public show(a: number | string, s?: string): string {{
      if (typeof a === "string") {{ return "s" + a; }}
      if (s !== undefined) {{ return s + a.toString(); }}
      return "n" + a.toString();
    }}
  }}

  {pub}function sizeName{i}(size: Size{i}): string {{
    switch (size) {{
      case Size{i}.SMALL:
        return "S";
      case Size{i}.MEDIUM:
        return "M";
      default:
        return "L";
    }}
  }}

  {pub}function run{i}(seed: number): string {{
    const numbers: Box{i}<number> = new Box{i}<number>(seed);
    const words: Box{i}<string> = new Box{i}<string>("none");
    for (let k: number = 0; k < 4; k++) {{
      numbers.add(k * {mul} + seed);
      words.add("w" + k.toString());
    }}
    const factor: number = {mul};
    let weighted: number = numbers.total((v: number): number => {{ return v * factor; }});
    const letters: number = words.total((w: string): number => {{ return w.length; }});
    const shapes: Shape{i}[] = [new Square{i}(seed + 1), new Rect{i}(seed + 2, factor)];
    let text: string = "";
    for (const shape of shapes) {{
      weighted += shape.area();
      text += shape.name() + ";";
    }}
    const animals: Animal{i}[] = [new Dog{i}(), new Bird{i}()];
    for (const animal of animals) {{
      text += animal.describe() + ";";
    }}
    const sizes: Size{i}[] = [Size{i}.SMALL, Size{i}.MEDIUM, Size{i}.LARGE];
    for (const size of sizes) {{
      text += sizeName{i}(size);
    }}
{before}\
    const head: Record{i} = new Record{i}();
    const tail: Record{i} = new Record{i}();
    head.next = tail;
    tail.note = words.first();
    head.value = weighted;
    tail.value = head.value + letters;
    head.extra = numbers.count();
    const extra: number = (head.extra ?? 0) + (tail.extra ?? 7);
    const noteLength: number = head.next?.note?.length ?? 0;
    const nextValue: number = tail.next?.value ?? -1;
    text += head.show(extra) + head.show(head.note ?? "x") + tail.show(noteLength, "t");
    const counts: {{ [key: string]: number }} = {{}};
    counts["area"] = weighted;
    counts["letters"] = letters;
    counts["area"] += 1;
    let fromCounts: number = 0;
    for (const key in counts) {{
      fromCounts += counts[key] ?? 0;
    }}
    const evens: number[] = [numbers.first(), tail.value, nextValue].filter((v: number): boolean => {{ return v % 2 == 0; }});
    return text + "|" + Object.keys(counts).join(",") + "|" + fromCounts.toString() + "|" + evens.join(",");
  }}
"""

TS_BEFORE = """\
    const before: Shape{p} = new Square{p}(seed + 3);
    weighted += before.area();
    text += sizeName{p}(Size{p}.LARGE);
"""

LANGUAGES = {
    "zorv": {
        "unit": ZORV_UNIT,
        "before": ZORV_BEFORE,
        "open": "import System;",
        # The main part: its declarations, the lines per unit and the closing lines.
        "main": (["int checksum = 0;", "string line = \"\";"],
                 ["line = run{i}({seed});", "checksum = (checksum * 7 + line.length) % 1000003;"],
                 ["System.Console.log(line);", "System.Console.log(\"checksum \" + checksum.toString());"]),
        "ext": "zorv",
        # In a module file the unit's declarations are public and the module is opened and closed.
        "export": "public ",
        "module": ("module Part{k} {{", "}}"),
        "import": "import Part{k};",
    },
    "ts": {
        "unit": TS_UNIT,
        "before": TS_BEFORE,
        "open": "",
        "main": (["let checksum: number = 0;", "let line: string = \"\";"],
                 ["line = run{i}({seed});", "checksum = (checksum * 7 + line.length) % 1000003;"],
                 ["console.log(line);", "console.log(\"checksum \" + checksum.toString());"]),
        "ext": "ts",
        "export": "export ",
        "module": ("", ""),
        "import": "import {{ {names} }} from \"./part{k}\";",
    },
}

# The names of a unit that the next unit uses (imported by the next module file in TypeScript).
USED_BY_NEXT = ["Shape{i}", "Square{i}", "Size{i}", "sizeName{i}"]


def unit_text(forms, i, export):
    before = "" if i == 0 else forms["before"].format(p=i - 1)
    return forms["unit"].format(i=i, mul=i % 13 + 2, pub=export, before=before)


def main_lines(forms, units):
    declarations, per_unit, closing = forms["main"]
    lines = list(declarations)
    for i in range(units):
        lines += [line.format(i=i, seed=i % 9) for line in per_unit]
    return lines + closing


def program(units, lang):
    forms = LANGUAGES[lang]
    # TypeScript declarations are exported in the one-file program too: that keeps it a module.
    export = forms["export"] if lang == "ts" else ""
    out = [f"// Generated type-rich benchmark program: {units} units.", forms["open"]]
    for i in range(units):
        out.append(unit_text(forms, i, export))
    out += main_lines(forms, units)
    return "\n".join(out) + "\n"


def import_line(forms, k, names):
    return forms["import"].format(k=k, names=", ".join(names))


def split_program(units, modules, lang):
    """The program split over module files and a main file: a list of (file name, text),
    the module files in order and the main file last."""
    forms = LANGUAGES[lang]
    ext = forms["ext"]
    bounds = [units * k // modules for k in range(modules + 1)]
    files = []
    for k in range(modules):
        first, end = bounds[k], bounds[k + 1]
        out = [f"// Generated type-rich benchmark program: units {first} to {end - 1} of {units},"
               f" module {k} of {modules}."]
        if forms["open"]:
            out.append(forms["open"])  # Zorv: the dictionaries of the units need System
        if first > 0:
            out.append(import_line(forms, k - 1, [name.format(i=first - 1) for name in USED_BY_NEXT]))
        opening, closing = forms["module"]
        if opening:
            out.append(opening.format(k=k))
        for i in range(first, end):
            out.append(unit_text(forms, i, forms["export"]))
        if closing:
            out.append(closing.format(k=k))
        files.append((f"part{k}.{ext}", "\n".join(out) + "\n"))
    out = [f"// Generated type-rich benchmark program: the main file of {units} units in {modules} modules."]
    if forms["open"]:
        out.append(forms["open"])
    for k in range(modules):
        out.append(import_line(forms, k, [f"run{i}" for i in range(bounds[k], bounds[k + 1])]))
    out.append("")
    out += main_lines(forms, units)
    files.append((f"main.{ext}", "\n".join(out) + "\n"))
    return files


def main():
    parser = argparse.ArgumentParser(description="Writes a generated type-rich benchmark program.")
    parser.add_argument("units", type=int)
    parser.add_argument("--lang", choices=sorted(LANGUAGES), default="zorv")
    parser.add_argument("--modules", type=int, help="split the units over this many module files")
    parser.add_argument("-o", "--output", help="the file to write (with --modules: the folder)")
    args = parser.parse_args()
    if args.units < 0:
        parser.error("the number of units cannot be negative")
    if args.modules is not None:
        if args.modules < 1 or args.modules > max(args.units, 1):
            parser.error("--modules must be from 1 to the number of units")
        if not args.output:
            parser.error("--modules needs -o FOLDER")
        os.makedirs(args.output, exist_ok=True)
        for name, text in split_program(args.units, args.modules, args.lang):
            with open(os.path.join(args.output, name), "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
        return
    text = program(args.units, args.lang)
    if args.output:
        with open(args.output, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
