// Whole programs through the built zorvc: the written JavaScript byte for byte,
// the debug build with its source map, and programs run with -e.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/ZorvcProcess.h"

namespace fs = std::filesystem;

namespace {

using zorv::testing::executeFiles;
using zorv::testing::readFile;
using zorv::testing::runZorvc;
using zorv::testing::SourceFile;
using zorv::testing::TempDir;
using zorv::testing::withLineFeeds;
using zorv::testing::writeFile;
using zorv::testing::writtenProgram;

// Each expected text starts with this header, and its length is where the search for the end of
// the program's line begins.
const std::string& HEADER = zorv::testing::WRITTEN_HEADER;

TEST(ProgramOutput, WrittenPrograms) {
  // A '|' in a source stands for a line break, so the line continuation case has a backslash at a
  // line's end inside the literal. The operators case keeps the brackets of a+(b+c), since with
  // strings grouping matters: 1+(2+"x") is "12x" but (1+2)+"x" is "3x". The space in "a- -b" keeps
  // the two signs from becoming "--". In the last case the type is known at compile time, yet f()
  // stays in a comma expression for its side effect.
  const struct {
    const char* name;
    const char* source;
    const char* text;
  } cases[] = {
      {"empty file", "", "!function(){!function(){}();}();"},
      {"external call", "external console;|console.log(\"hi\");",
       "!function(){!function(){console.log(\"hi\");}();}();"},
      {"main-file function", "external console;|void print(external s) {|  console.log(s);|}|print(\"x\");",
       "!function(){!function(){function $print(s){console.log(s);}$print(\"x\");}();}();"},
      {"unused function", "external console;|void used() { console.log(1); }|void unused() { console.log(2); }|used();",
       "!function(){!function(){function used(){console.log(1);}used();}();}();"},
      {"operators",
       "external console, a, b, c, d;|console.log(a + (b + c), (a + b) + c, a * (b + c), a - -b, -a, a ? b : c ? d : "
       "a, "
       "(a, b), typeof a, typeof \"s\");",
       "!function(){!function(){console.log(a+(b+c),a+b+c,a*(b+c),a- -b, -a,a?b:(c?d:a),(a,b),typeof "
       "a,\"internal\");}();"
       "}();"},
      {"statements",
       "external console, o;|var a = 1, b = 0;|if (a) console.log(1); else console.log(2);|do console.log(a); while "
       "(b);|"
       "for (var i = 0; i < 3; ++i) console.log(i);|for (var k in o) console.log(k);|l: while (a) { break l; }|"
       "switch (a) { case 1: console.log(\"one\"); break; default: b = 2; }",
       "!function(){!function(){var a=1,b=0;if(a)console.log(1);else console.log(2);do console.log(a);while(b);"
       "for(var i=0;i<3; ++i)console.log(i);for(var k in o)console.log(k);l:while(a){break l;}"
       "switch(a){case 1:console.log(\"one\");break;default:b=2;}}();}();"},
      {"initialised external", "external console;|external unused = 5;|console.log(1);",
       "!function(){var unused=5;!function(){console.log(1);}();}();"},
      {"line continuation", "external console;|console.log(\"a\\|b\");",
       "!function(){!function(){console.log(\"ab\");}();}();"},
      {"typeof keeps the call", "external console;|int f() { console.log(\"f\"); return 1; }|console.log(typeof f());",
       "!function(){!function(){function f(){console.log(\"f\");return(1|0);}console.log((f(),\"internal\"));}();}();"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so that no case can read an out.js left by the one before.
    TempDir dir;
    EXPECT_EQ(writtenProgram(dir, {{"main.zorv", c.source}}, {"main.zorv", "-o", "out.js"}), HEADER + c.text);
  }
}

TEST(ProgramOutput, ModuleFileAndMainFile) {
  TempDir dir;
  // The module's functions go into an object literal, its external is assigned after that, and the
  // main file's statements run last in their own inner function, when M is complete.
  EXPECT_EQ(writtenProgram(
                dir,
                {{"mod/m.zorv", "external console;|module M {|  external e = 1;|  void f() { console.log(\"x\"); }|}"},
                 {"mod/main.zorv", "external console;|import M;|M.f();|console.log(M.e);"}},
                {"mod/m.zorv", "mod/main.zorv", "-o", "out.js"}),
            HEADER +
                "!function(){var M;M={f:function(){console.log(\"x\");}};M.e=1;!function(){M.f();console.log(M.e);}();}"
                "();");
}

TEST(ProgramOutput, DebugBuildWithSourceMap) {
  TempDir dir;
  // The expected texts contain the directory's full path, so links in it are resolved before the
  // compiler is started there.
  const fs::path d = fs::canonical(dir.path);
  writeFile(d / "hello.zorv", withLineFeeds("external console;|console.log(\"hi\");"));
  // Without -o the output takes the source's name with ".js" added, and the map that name with
  // ".map" added.
  const auto run = runZorvc(d, {"-d", "hello.zorv"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(readFile(d / "hello.zorv.js"), HEADER + "!function(){!function(){console.log(\"hi\"); }();}();\n" +
                                               "//# sourceMappingURL=" + d.string() + "/hello.zorv.js.map");
  // The whole map is compared, so the order of its fields and the form of its source path count
  // too.
  EXPECT_EQ(readFile(d / "hello.zorv.js.map"), "{\"version\":3,\"sources\":[\"" + d.string() +
                                                   "/hello.zorv\"],\"names\":[\"console\",\"log\"],\"mappings\":\";;"
                                                   "wBACAA,OAAOA,CAACC,GAAGA,CAAC,IAAI,CAAC,CAAC\"}");
}

TEST(ProgramOutput, DebugOutputDiffersOnlyBySpaces) {
  const struct {
    const char* name;
    std::vector<SourceFile> files;
    const char* text;
    const char* names;
  } cases[] = {
      {"function",
       {{"main.zorv", "external console;|void print(external s) {|  console.log(s);|}|print(\"x\");"}},
       "!function(){!function(){function $print(s){console.log(s); } $print(\"x\"); }();}();",
       "\"names\":[\"print\",\"s\",\"console\",\"log\"]"},
      {"module and external",
       {{"m.zorv", "external console;|module M { external e = 1; void f() { console.log(e); } }"},
        {"main.zorv", "import M;|M.f();"}},
       "!function(){var M;M={f:function(){console.log(M.e); } }; M.e=1; !function(){M.f(); }();}();",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args{"-d", "-o", "out.js"};
    // The files follow the options in the order listed, the module before the main file that
    // imports it.
    for (const auto& file : c.files) args.push_back(file.name);
    const std::string text = writtenProgram(dir, c.files, args);
    // The search starts after the header, so line breaks inside the header are passed over, and
    // the cut drops the source map comment that follows the program's line.
    EXPECT_EQ(text.substr(0, text.find('\n', HEADER.size())), HEADER + c.text);
    // A null leaves the map unread. The function case expects "print" there although the program
    // says $print: the map records the name from the source, not the written one.
    if (c.names != nullptr) {
      EXPECT_NE(readFile(dir.path / "out.js.map").find(c.names), std::string::npos);
    }
  }
}

// Without a source map the common identifiers (locals, parameters, fields named bare
// or through their class or an object) take a shorter way than with one: both must write the same
// names, so the two texts differ by spaces only.
TEST(ProgramOutput, IdentifiersWrittenAlikeWithAndWithoutASourceMap) {
  const struct {
    const char* name;
    const char* source;
  } cases[] = {
      {"fields, locals and parameters",
       "external console;|class Counter {|  private int count = 0;|  public static int made = 0;|"
       "  public Counter(int start) { count = start; made++; }|"
       "  public int step(int by) { int local = count + by; count = local; return local + made; }|}|"
       "Counter c = new Counter(2);|int total = c.step(3);|console.log(total, Counter.made, c.step(total));"},
      {"fields read and written through objects",
       "external console;|class Point {|  public int x = 0;|  public int y = 0;|  public static int made = 0;|"
       "  public Point(int x, int y) { this.x = x; this.y = y; Point.made++; }|"
       "  public int dot(Point other) { return this.x * other.x + this.y * other.y; }|}|"
       "Point p = new Point(1, 2);|p.x = p.y + 3;|console.log(p.dot(new Point(p.x, 4)), Point.made);"},
      {"loop variables and a parameter",
       "external console;|int sum(int n) { int total = 0; for (int i = 0; i < n; i++) { total += i; } return total; }|"
       "console.log(sum(4));"},
  };
  // The program's line, without the source map's comment after it.
  const auto withoutSpaces = [](const std::string& text) {
    // If there is no line break after the header, find gives npos and substr keeps the whole text.
    std::string line = text.substr(0, text.find('\n', HEADER.size()));
    // This also removes spaces that the syntax needs, turning "var c" into "varc", but it does so
    // on both sides, so the comparison covers all other characters.
    std::erase(line, ' ');
    return line;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir plainDir;
    TempDir debugDir;
    const std::string plain = writtenProgram(plainDir, {{"main.zorv", c.source}}, {"main.zorv", "-o", "out.js"});
    const std::string debug = writtenProgram(debugDir, {{"main.zorv", c.source}}, {"-d", "main.zorv", "-o", "out.js"});
    // Without this check, two outputs that hold nothing beyond the header would compare equal and
    // pass.
    ASSERT_GT(plain.size(), HEADER.size());
    EXPECT_EQ(withoutSpaces(plain), withoutSpaces(debug));
  }
}

// The files run with -e; the text of the uncaught error on the standard error
// tells how far the program came, and -e still exits with 0.
void expectExecutionError(const std::vector<SourceFile>& files, const std::string& err) {
  // The error text is compared whole, so any further line on the standard error fails the test as
  // well. The standard output is shown only when that comparison fails.
  const auto run = executeFiles(files);
  EXPECT_EQ(run.err, err) << run.out;
  EXPECT_EQ(run.code, 0);
}

TEST(ProgramOutput, UncaughtErrorsUnderExecute) {
  {
    SCOPED_TRACE("thrown in a method");
    expectExecutionError(
        {{"main.zorv",
          "external Error;|class Greeter { void hello() { throw new Error(\"hello\"); } }|new Greeter().hello();"}},
        "Execution Error: Error: hello\n");
  }
  {
    // The throw of "built" is the statement after new Z.B(), so this message shows that the
    // construction, with its super() call into the later declared A, completed. A failure in it
    // would end the program earlier with another text.
    SCOPED_TRACE("a module class declared before its base");
    expectExecutionError({{"z.zorv", "module Z {|  class B : A { B() { super(); } }|  class A { A() { } }|}"},
                          {"main.zorv", "external Error;|import Z;|new Z.B();|throw new Error(\"built\");"}},
                         "Execution Error: Error: built\n");
  }
}

// A down-cast or an optional unwrap that fails throws the library's cast
// exception before the statement that holds the cast.
TEST(ProgramOutput, FailedCastsUnderExecute) {
  // In the first row a holds a C, a sibling of B, so the cast fails even though the target is the
  // optional B?. In the row with G<A>.sconv<B> the class and the method get different type
  // arguments: casting to the class's A would succeed, so the message naming B shows that the
  // method's own argument was used.
  const std::pair<const char*, const char*> rows[] = {
      {"import System; class A { } class B : A { } class C : A { } A a = new C(); B? b = (B) a; Console.log(b == "
       "null);",
       "Execution Error: System.Exceptions.CastException: Failed to downcast `C' to `B'\n"},
      {"import System; int? n = null; int k = (int) n; Console.log(k);",
       "Execution Error: System.Exceptions.CastException: Failed to cast `null' to `int'\n"},
      // The target's name comes from the type information that a generic method,
      // or a static method of a generic class, receives.
      {"import System; class A { } class B : A { } class G { public static U sconv<U>(A x) { return (U) x; } }|"
       "B b = G.sconv<B>(new A());",
       "Execution Error: System.Exceptions.CastException: Failed to downcast `A' to `B'\n"},
      {"import System; class A { } class B : A { } class G<T> { public static U sconv<U>(A x) { return (U) x; } }|"
       "B b = G<A>.sconv<B>(new A());",
       "Execution Error: System.Exceptions.CastException: Failed to downcast `A' to `B'\n"},
      {"import System; class A { } class B : A { } class G<T> { public static T tconv(A x) { return (T) x; } }|"
       "B b = G<B>.tconv(new A());",
       "Execution Error: System.Exceptions.CastException: Failed to downcast `A' to `B'\n"},
      {"import System; class A { } class B : A { } class G { public U conv<U>(A x) { return (U) x; } }|"
       "B b = new G().conv<B>(new A());",
       "Execution Error: System.Exceptions.CastException: Failed to downcast `A' to `B'\n"},
  };
  for (const auto& [source, err] : rows) {
    // The rows have no names, so the source itself identifies a failing one.
    SCOPED_TRACE(source);
    expectExecutionError({{"main.zorv", source}}, err);
  }
}

// The end-to-end program of value semantics joins its string literals at compile
// time: the written program holds "abc", not the three parts.
TEST(ProgramOutput, StringLiteralsAreJoinedInTheWrittenProgram) {
  TempDir dir;
  const fs::path out = dir.path / "values.js";
  // The source is read from the source tree, but the output path points into the temporary
  // directory, so the run writes no file beside the source.
  const auto run =
      runZorvc(dir.path, {std::string(ZORV_SOURCE_DIR) + "/tests/e2e/value_semantics.zorv", "-o", out.string()});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const std::string js = readFile(out);
  // Finding "abc" alone would not rule out that the parts were written as well, so the next check
  // looks for the unjoined form, spelled without spaces as the release output writes operators.
  EXPECT_NE(js.find("abc"), std::string::npos) << js;
  EXPECT_EQ(js.find("\"a\"+\"b\""), std::string::npos) << js;
}

// Whether the text is the pattern with one JavaScript name in place of each "@".
bool matchesWithNames(const std::string& text, const std::string& pattern) {
  // t is the next unread position in text. A name takes the longest run of letters, digits, '_'
  // and '$' and never gives any back, so the pattern needs some other character after "@". With
  // "@(d,21)" and the text "$f(d,21)", "@" takes "$f" and stops at the bracket, and the rest is
  // compared one by one.
  size_t t = 0;
  for (const char p : pattern) {
    if (p != '@') {
      if (t >= text.size() || text[t] != p) return false;
      ++t;
      continue;
    }
    const size_t start = t;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // have for bytes outside ASCII.
    while (t < text.size() && (std::isalnum(static_cast<unsigned char>(text[t])) || text[t] == '_' || text[t] == '$')) {
      ++t;
    }
    // An empty name is no match, so "(d,21)" does not fit "@(d,21)".
    if (t == start) return false;
  }
  // Text left over after the pattern's end is a mismatch too.
  return t == text.size();
}

// A library method whose argument check cannot fail for the literal passed is
// written inline on the value itself: no wrapper object, no checked method. Any
// other argument calls the checked method directly with the value.
TEST(ProgramOutput, CheckedLibraryMethodsWithAcceptedLiteralsAreInlined) {
  // The rows sit on both sides of the limits: toFixed(20) is inlined while 21 and -1 are checked,
  // and base 36 is inlined while 37 is checked. The last row passes a variable, whose value is not
  // a literal, so it takes the checked way. toBase and toHex are both written as JavaScript's
  // toString, with 36 and 16 as the base.
  const std::pair<const char*, const char*> rows[] = {
      {"d.toFixed(2)", "d.toFixed(2)"},
      {"d.toFixed(20)", "d.toFixed(20)"},
      {"d.toPrecision(3)", "d.toPrecision(3)"},
      {"d.toString()", "\"\"+d"},
      {"i.toFixed(2)", "i.toFixed(2)"},
      {"i.toString(16)", "i.toString(16)"},
      {"i.toBase(36)", "i.toString(36)"},
      {"i.toHex()", "i.toString(16)"},
      {"s.substring(1, 2)", "s.substring(1,2)"},
      {"s.toUpperCase()", "s.toUpperCase()"},
      {"d.toFixed(21)", "@(d,21)"},
      {"d.toFixed(-1)", "@(d, -1)"},
      {"i.toString(37)", "@(i,37)"},
      {"i.toString(i)", "@(i,i)"},
  };
  for (const auto& [call, written] : rows) {
    SCOPED_TRACE(call);
    TempDir dir;
    const std::string js = writtenProgram(
        dir,
        {{"main.zorv", std::string("external console;|double d = 3.14159;|int i = 255;|string s = \"abc\";|") +
                           "console.log(" + call + ");"}},
        {"main.zorv", "-o", "out.js"});
    // The int is written with "|0" and the double without it, so this prefix also fixes how the
    // three declarations are written.
    const std::string start = "!function(){var d=3.14159;var i=255|0;var s=\"abc\";console.log(";
    // The last occurrence is taken, and the match below runs to the end of the output, so the main
    // program must be the final thing written. Whatever library code stands before it is not
    // compared.
    const size_t at = js.rfind(start);
    ASSERT_NE(at, std::string::npos) << js;
    EXPECT_TRUE(matchesWithNames(js.substr(at), start + written + ");}();}();")) << js.substr(at);
  }
}

TEST(ProgramOutput, ReadmeExampleRuns) {
  TempDir dir;
  const auto run = runZorvc(dir.path, {"-e", std::string(ZORV_SOURCE_DIR) + "/examples/hello.zorv"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  const std::string printed = "Hello, World!\nHello, Zorv!\n";
  // Only the end of the output is compared, as -e may print other text first. The size must be
  // checked before, since the subtraction below is unsigned and would wrap around for a shorter
  // output.
  ASSERT_GE(run.out.size(), printed.size()) << run.out;
  EXPECT_EQ(run.out.substr(run.out.size() - printed.size()), printed) << run.out;
}

// The call of who reaches B's override through the overriders recorded on A.who.
TEST(ProgramOutput, VirtualCallReachesTheOverride) {
  // run knows its argument only as an A, so the call must be resolved at run time. Calling A's own
  // method would give "Error: A" instead.
  expectExecutionError({{"main.zorv",
                         "external Error;|class A { virtual void who() { throw new Error(\"A\"); } }|"
                         "class B : A { override void who() { throw new Error(\"B\"); } }|void run(A a) { a.who(); }|"
                         "run(new B());"}},
                       "Execution Error: Error: B\n");
}

// A method used as a value is called through ".apply" with one array of
// arguments: the parameters before the variadic one lead the variadic array.
TEST(ProgramOutput, MethodValuesPassVariadicArgumentsOn) {
  // In the first row f(3) gets an empty xs, so t stays at k = 6 and 6 * 3 gives 18; f(2, 1, 1)
  // adds two ones, and 8 * 2 gives 16. Reading k also shows that the method value keeps its
  // object. The second row has two parameters ahead of the variadic one, and the third has none,
  // where an empty call must still give a length of 0.
  const std::pair<const char*, const char*> rows[] = {
      {"class B { int k = 6; public int sum(int s, ...int xs) { int t = k; foreach (int v in xs) t += v; return t * s; "
       "} }|"
       "int(int, ...int) f = new B().sum; Console.log(f(3)); Console.log(f(2, 1, 1));",
       "18\n16\n"},
      {"class B { public string cat(string a, string b, ...string xs) { return a + b + xs.join(\"\"); } }|"
       "string(string, string, ...string) f = new B().cat; Console.log(f(\"x\", \"y\")); Console.log(f(\"x\", \"y\", "
       "\"z\", \"w\"));",
       "xy\nxyzw\n"},
      {"class B { public int count(...int xs) { return xs.length; } }|"
       "int(...int) f = new B().count; Console.log(f()); Console.log(f(4, 5));",
       "0\n2\n"},
  };
  for (const auto& [source, printed] : rows) {
    SCOPED_TRACE(source);
    // The import goes on a line of its own before each row's source, which is why the rows can use
    // Console without it.
    const auto run = executeFiles({{"main.zorv", std::string("import System;|") + source}});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    // Escapes are removed first, because one standing between the compiler's summary and the
    // program's output would break the match.
    const std::string out = zorv::testing::withoutEscapes(run.out);
    // The wanted text begins with the end of the compiler's summary line, so the program's output
    // must follow it directly. An extra line printed by the program before the expected ones would
    // fail.
    const std::string wanted = std::string(" warnings\n") + printed;
    ASSERT_GE(out.size(), wanted.size()) << out;
    EXPECT_EQ(out.substr(out.size() - wanted.size()), wanted) << out;
  }
}

}  // namespace
