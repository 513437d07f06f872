// The inliner through the whole pipeline: a user file and a small library module
// compiled as standard-library code, compared as the written JavaScript (names
// the compiler chooses matched by pattern) and run in the embedded engine; and
// the real library's marked functions as the inliner finds them.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/driver/Compiler.h"
#include "compiler/driver/JsExecutor.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/LoweringHarness.h"

namespace zorv::testing {
namespace {

using namespace parser;

// Forced and conditional inlining, a one-value wrapper with a pure-setting
// constructor, and a class without instance fields.
const char* const LIBRARY = R"(
import System;

module Lib {
    public class Fx {
        public static int LIMIT = (FORCE_INLINE, 42);
        public static int twice(int p) { FORCE_INLINE; DONT_CAUSE_SPLIT; return p + p; }
        public static int inc(int x) { FORCE_INLINE; DONT_CAUSE_SPLIT; return x + 1; }
        public static int first(int a, int b) { FORCE_INLINE; DONT_CAUSE_SPLIT; return a; }
        public static int minus(int a, int b) { FORCE_INLINE; DONT_CAUSE_SPLIT; return b - a; }
        public static int plain(int x) { return x * 3; }
        public static int keep(int p) { FORCE_INLINE; DONT_CAUSE_SPLIT; return p * 7; }
        public static int count(...int xs) { FORCE_INLINE; DONT_CAUSE_SPLIT; return xs.length; }
        public static int rec(int n) { FORCE_INLINE; DONT_CAUSE_SPLIT; return n <= 0 ? 0 : Fx.rec(n - 1) + 1; }
        public static int local(int n) {
            FORCE_INLINE;
            DONT_CAUSE_SPLIT;
            var k = n * 2;
            return k + 1;
        }
        public static int checked(int n) {
            CONDITIONAL_INLINE;
            DONT_CAUSE_SPLIT;
            if (n < 0 || n > 20) {
                throw new System.Exception("checked expects 0 to 20");
            }
            return n * 10;
        }
    }

    public class Box {
        private int value;
        public Box() { this.value = 0; }
        public Box(int v) {
            PURE_SET_CONSTRUCTOR;
            this.value = v;
        }
        public Box(int a, int b) { this.value = a + b; }
        public int m(int k) { return this.value + k; }
        public int get() { FORCE_INLINE; DONT_CAUSE_SPLIT; return this.value; }
        public int twiceValue() { FORCE_INLINE; DONT_CAUSE_SPLIT; return this.value + this.value; }
        public int plusSelf() { FORCE_INLINE; DONT_CAUSE_SPLIT; return this.value + Box.valueOfBox(this); }
        public static int valueOfBox(Box box) { return box.value; }
        public static int read(Box box) { FORCE_INLINE; DONT_CAUSE_SPLIT; return box.value; }
        public static int seven(int k) { FORCE_INLINE; DONT_CAUSE_SPLIT; return new Box(7).value + k; }
        public int plusOther(Box other) { FORCE_INLINE; DONT_CAUSE_SPLIT; return this.value + other.value; }
        public int summed(int k) {
            FORCE_INLINE;
            DONT_CAUSE_SPLIT;
            int t = this.value + k;
            return t + 1;
        }
        public int same(Box other) { return this.value - other.value; }
        public int bump(int k) {
            this.value = this.value + k;
            return this.value;
        }
        public void reset() { this.value = 0; }
        public int all(...int xs) { return this.value + xs.length; }
        public int keepSelf(int k) {
            Box other = this;
            return other.value + k;
        }
        public int viaSelf(int k) { return this.keepSelf(k) + 1; }
        public int ping(int n) { return n <= 0 ? this.value : this.pong(n - 1); }
        public int pong(int n) { return n <= 0 ? 0 - this.value : this.ping(n - 1); }
        public int scaled(int k) {
            CONDITIONAL_INLINE;
            DONT_CAUSE_SPLIT;
            if (k < 0 || k > 20) {
                throw new System.Exception("scaled expects 0 to 20");
            }
            return this.value * k;
        }
    }

    public class NoFields {
        public NoFields() {}
        public int outer() { FORCE_INLINE; DONT_CAUSE_SPLIT; return this.inner() + 1; }
        public int inner() { return 2; }
    }
}
)";

// Marks Box's one-argument constructor as a pure setter of its field, as the
// optimisation marker does.
void markPureSetting(LoweringHarness& harness) {
  // Box has to be in the program named "lib", because the field and the constructors below are
  // both looked up there.
  Program* library = harness.program("lib");
  // Takes the first declarator named `value` in the whole library. In LIBRARY that is Box's field,
  // and a declarator of the same name placed before Box would be picked instead and marked by
  // mistake.
  auto* field = firstNodeOf<VariableDeclarator>(library, "value");
  for (auto* constructor : nodesOf<ConstructorDeclaration>(library)) {
    // A constructor is not asked for its class directly. The walk climbs the parents to the
    // nearest class declaration and ends at null if there is none, which the test below treats as
    // not Box.
    Node* enclosing = constructor->parent;
    while (enclosing != nullptr && !isa<ClassDeclaration>(enclosing)) enclosing = enclosing->parent;
    // Of Box's three constructors only the one with a single parameter passes. The empty one
    // stores a constant and the one with two parameters stores a sum, and the row "other
    // constructors keep the object" relies on both staying unmarked.
    if (enclosing == nullptr || nameOf(static_cast<ClassDeclaration*>(enclosing)) != "Box" ||
        constructor->params.size() != 1) {
      continue;
    }
    // Ties the constructor to the symbol of the field it stores its argument in. This mark is what
    // lets `new Box(6).get()` shrink to `6|0` in the rows, instead of building a Box and reading
    // it.
    compiler::transformation_annotation::markPureSetting(constructor, 0, field->symbol);
  }
}

// What one call of `compile` yields: the written text for pattern matching and the printed output
// for comparing results. Tests pick the narrowest of the two texts that still holds what their
// patterns name.
struct Compiled {
  // Needed where a pattern spans a library function and the call to it, since the two stand in
  // different parts of the program.
  std::string js;       // the whole written program
  // Matching against this part keeps the library's own text from satisfying a pattern by accident.
  // It equals `js` when no function wrapper is found.
  std::string main;     // the main file's function, the last one in the program
  // Holds "failed: " and the engine's error text when the run did not succeed, so a comparison
  // with the expected output fails and shows the reason in the same message.
  std::string printed;  // what running it printed
};

// Compiles the main file with the library (LIBRARY with Box's constructor marked
// pure-setting); `beforeInlining` may change marks right before the inliner runs.
Compiled compile(const std::string& mainText, const std::function<void(LoweringHarness&)>& beforeInlining = {},
                 const char* library = LIBRARY) {
  // The third value of the "lib" entry has that module compiled as standard-library code. It
  // matters for the rows: a marked library function is inlined, while the user function `dbl`
  // stays a call even when it is marked.
  LoweringHarness harness({{"main", mainText}, {"lib", library, true}});
  // The hook must be registered before `runAll`, which is what calls it. It captures by reference,
  // which holds because the harness and `beforeInlining` both outlive that call.
  harness.beforeStep("inlining", [&] {
    // Compares pointers, not text: the default argument passes the very same pointer, while
    // COPIED_LIBRARY, which has no Box, differs and skips the marking. A copy of LIBRARY's text
    // under another pointer would skip it too.
    if (library == LIBRARY) markPureSetting(harness);
    // Runs after Box has been marked, so a row's own change has the last word on the marks the
    // inliner sees.
    if (beforeInlining) beforeInlining(harness);
  });
  // Runs all the steps, and with them the hook above. Everything below reads what these steps
  // leave behind, so the order of the next calls matters.
  harness.runAll();
  // Stands between the harness's steps and `generateCode`, so the text that patterns are matched
  // against is what this call leaves.
  harness.compiler().runDce();
  Compiled result;
  result.js = harness.compiler().generateCode();
  // Searches from the end, because the main file's function is written last and the library's
  // functions open in the same way.
  const size_t start = result.js.rfind("!function(){");
  // Without a wrapper the whole text is used, so a pattern is still tried and a failure still
  // shows the program.
  result.main = start == std::string::npos ? result.js : result.js.substr(start);
  std::ostringstream out;
  std::ostringstream err;
  // Runs the whole program and not just the main part, because calls that were not inlined still
  // need their library functions.
  const auto run = compiler::runJavaScript(result.js, out, err);
  // An error does not stop the test here. It turns into text that no expected output equals, and
  // tests that look only at the JavaScript are not affected by it.
  result.printed = run.status == compiler::JsRunResult::Status::SUCCEEDED ? out.str() : "failed: " + run.errorText;
  return result;
}

// The cast is needed because `std::isalpha` is undefined for negative values, which a plain `char`
// can hold for bytes above 127. `$` and `_` count as letters, as they do in JavaScript names.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
// Digits are allowed only after the first character, so a number such as `42` is never taken for a
// name.
bool isNamePart(char c) { return isNameStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

// Whether the pattern matches the text from position t on: "@X" is one name,
// the same wherever X stands; "~" is any text; every other character stands for itself.
bool matchesAt(const std::string& text, size_t t, const std::string& pattern, size_t p,
               std::map<std::string, std::string>& names) {
  // The loop ends when the pattern is used up, not the text, so a match may stop anywhere in the
  // program. That is why rows can give just a fragment.
  while (p < pattern.size()) {
    // Tries the shortest stretch of text first and matches the rest of the pattern by recursion.
    // For `function @P(~print(@P(x)` this moves forward until a `print(` is found whose callee is
    // the name already bound to P.
    if (pattern[p] == '~') {
      // The bound includes `text.size()`, so "~" may also stand for nothing at the very end of the
      // text.
      for (size_t from = t; from <= text.size(); ++from) {
        // Each attempt gets its own copy of the names. Otherwise a name bound in a failed attempt
        // would stay bound and make a later, correct position fail.
        auto tried = names;
        if (matchesAt(text, from, pattern, p + 1, tried)) {
          // The caller's map is changed only on success, so it never holds bindings from an
          // attempt that was given up.
          names = std::move(tried);
          return true;
        }
      }
      // The recursion has already tried the rest of the pattern at every position, so there is
      // nothing left for this loop to do.
      return false;
    }
    if (pattern[p] == '@') {
      // The placeholder's own name runs over all letters and digits that follow "@". `@PM(` is
      // therefore the placeholder PM, not P followed by an M, and literal text right after a
      // placeholder must start with some other character.
      size_t end = p + 1;
      while (end < pattern.size() && std::isalnum(static_cast<unsigned char>(pattern[end]))) ++end;
      const std::string placeholder = pattern.substr(p + 1, end - p - 1);
      // A placeholder stands for at least one character, and that one must be able to start a
      // name. `@V` can match `x` but neither `3` nor `(`.
      if (t >= text.size() || !isNameStart(text[t])) return false;
      // Takes the longest name and never tries a shorter one. `@K(` on `keep$1(` binds K to
      // `keep$1`, so a placeholder cannot match just the front part of a name.
      size_t nameEnd = t + 1;
      while (nameEnd < text.size() && isNamePart(text[nameEnd])) ++nameEnd;
      const std::string name = text.substr(t, nameEnd - t);
      // `emplace` leaves an existing binding alone and reports it, so the first use of a
      // placeholder binds it and later uses must equal it. Two different placeholders may still
      // bind the same name: nothing here demands that they differ.
      if (auto bound = names.emplace(placeholder, name); !bound.second && bound.first->second != name) return false;
      t = nameEnd;
      p = end;
      continue;
    }
    // Literal characters are compared exactly, spaces included. A pattern therefore has to follow
    // the writer's spacing, as in `x+ -Math.imul(`, where a space keeps the plus and the minus
    // apart.
    if (t >= text.size() || text[t] != pattern[p]) return false;
    ++t;
    ++p;
  }
  return true;
}

::testing::AssertionResult containsPattern(const std::string& text, const std::string& pattern) {
  // Tries every position as a start, so a pattern needs no leading "~". A start may also fall in
  // the middle of a name, so the first characters of a pattern are not held to a name boundary.
  for (size_t start = 0; start < text.size(); ++start) {
    // Bindings begin empty at every start, since names bound during a failed attempt mean nothing
    // for the next one.
    std::map<std::string, std::string> names;
    if (matchesAt(text, start, pattern, 0, names)) return ::testing::AssertionSuccess();
  }
  // Puts the pattern and the searched text in the message, so a failing row can be compared by eye
  // without running the compiler again.
  return ::testing::AssertionFailure() << "no " << pattern << " in\n" << text;
}

}  // namespace

// The rows count on these values: `g()` is a call that yields 4, so a copied or dropped argument
// is visible in the text; `x` is a variable holding 3, so checks on it cannot be decided while
// compiling; `b` is a Box with 5 that lives on as an object, so its field is read as `b.value`.
const char* const PRELUDE =
    "external print;\nimport System;\nimport Lib;\nint g() { return 4; }\nint dbl(int p) { return p + p; }\n"
    "int x = 3;\nBox b = new Box(5);\n";

// Takes a plain function pointer, so marks from the annotation headers can be passed directly, but
// a lambda with captures cannot.
void markFunction(LoweringHarness& harness, const std::string& program, const std::string& name,
                  void (*mark)(FunctionDeclaration*)) {
  // Marks the first function of that name in the named program. The name should occur once there,
  // or the mark may land on a function the row does not mean.
  mark(firstNodeOf<FunctionDeclaration>(harness.program(program), name));
}

// Has exactly the signature that `markFunction` expects and discards whatever the wrapped call may
// return.
void markForceInline(FunctionDeclaration* function) { compiler::annotation::markAsForceInline(function); }

// One case of the table below: statements added to PRELUDE and a fragment that the whole written
// program must contain.
struct JsRow {
  const char* what;
  const char* statements;  // after the prelude
  const char* pattern;     // "@X" one name throughout, "~" any text
  // Empty for most rows. When set, `compile` calls it just before the inliner, after Box's
  // constructor has been marked, so it can change what the earlier steps decided.
  std::function<void(LoweringHarness&)> beforeInlining = {};
};

// Checks the shape of the written code only and does not look at what the program prints. A row
// can therefore pass with a wrong result, and the values are covered by InlinedProgramRuns, which
// puts many of the same calls together.
TEST(Inliner, WrittenJavaScript) {
  // In the patterns, `|0` is the conversion to int that stays around a copied result. A twin, as
  // in `@T(x,1)` for `new Box(x).m(1)`, is a function that takes the field's value as its first
  // parameter, so no Box is built. For conditional functions the argument decides: `checked(2)`
  // passes the range test while compiling and becomes `2*10|0`, whereas 25 would throw and `x` is
  // not known, so both stay calls.
  const JsRow rows[] = {
      {"parameter used twice", "print(Fx.twice(g()));", "print(g()+g()|0);"},
      {"unused parameter drops its argument", "print(Fx.first(7, g()));", "print(7|0);"},
      {"arguments in the order of their parameters", "print(Fx.minus(g(), x));", "print(x-g()|0);"},
      {"inner call first", "print(Fx.twice(Fx.inc(x)));", "print((x+1|0)+(x+1|0)|0);"},
      {"this used twice", "print(b.twiceValue());", "print(b.value+b.value|0);"},
      {"variadic arguments gathered", "print(Fx.count(1, 2, 3));", "print([1,2,3].length|0);"},
      {"forced variable", "print(Fx.LIMIT);", "print(42|0);"},
      {"unmarked library function", "print(Fx.plain(x));", "function @P(x){x=x|0;return(x*3|0);}~print(@P(x)|0);"},
      {"marked library function", "print(Fx.keep(x));", "print(x*7|0);"},
      {"user function", "print(dbl(x));", "print(dbl(x));",
       [](LoweringHarness& h) { markFunction(h, "main", "dbl", markForceInline); }},
      {"native", "print(Fx.keep(x));", "print(@K(x)|0);",
       [](LoweringHarness& h) { markFunction(h, "lib", "keep", compiler::annotation::markAsNative); }},
      {"internal", "print(Fx.keep(x));", "print(@K(x)|0);",
       [](LoweringHarness& h) { markFunction(h, "lib", "keep", compiler::annotation::markAsInternal); }},
      {"conditional, check passes", "print(Fx.checked(2));", "print(2*10|0);"},
      {"conditional, check throws", "print(Fx.checked(25));", "function @C(n){n=n|0;if(n<0||n>20)~print(@C(25)|0);"},
      {"conditional, variable", "print(Fx.checked(x));", "function @C(n){n=n|0;if(n<0||n>20)~print(@C(x)|0);"},
      {"body returning a local stays a call", "print(Fx.local(3));",
       "function @L(n){n=n|0;var k=n*2;return(k+1|0);}~print(@L(3)|0);"},
      {"body returning a local: the twin, and the method then forwards to it",
       "print(new Box(x).summed(1));\nprint(b.summed(3));",
       "function @T(@V,@K){@V=@V|0;@K=@K|0;var t=@V+@K|0;return(t+1|0);}~print(@T(x,1)|0);print(@T(b.value,3)|0);"},
      {"recursion stays a call inside its own body", "print(Fx.rec(3));",
       "function @R(n){n=n|0;return((n<=0?0:(@R(n-1)|0)+1)|0);}~print((3<=0?0:(@R(3-1)|0)+1)|0);"},
      {"twin for a pure-setting receiver, also in a group",
       "print(new Box(x).m(1));\nprint((new Box(x)).m(2));\nprint(b.m(3));",
       "function @M(k){return(@T(this.value,k));}~function @T(@V,@K){@V=@V|0;@K=@K|0;return(@V+@K|0);}~"
       "print(@T(x,1)|0);print(@T(x,2)|0);print(@M.call(b,3)|0);"},
      {"other constructors keep the object",
       "print(new Box(x).m(1));\nprint(new Box(1, 2).m(3));\nprint(new Box().m(4));",
       "print(@T(x,1)|0);print(@M.call(@I(new Lib.Box(),1,2),3)|0);print(@M.call(@J(new Lib.Box()),4)|0);"},
      {"field assignment", "print(new Box(x).bump(2));",
       "function @T(@V,@K){@V=@V|0;@K=@K|0;@V=@V+@K|0;return(@V|0);}~print(@T(x,2)|0);"},
      {"field of another object", "print(new Box(x).same(b));",
       "function @T(@V,@O){@V=@V|0;return(@V-@O.value|0);}~print(@T(x,b)|0);"},
      {"void method", "new Box(x).reset();\nb.reset();",
       "function @R(){@T(this.value);}~function @T(@V){@V=@V|0;@V=0|0;}~@T(x);@R.call(b);"},
      {"variadic method", "print(new Box(x).all(1, 2));\nprint(b.all(1, 2));",
       "return(@T.apply(void 0,[].concat.call([],this.value,[].slice.apply(arguments))));}~print(@T(x,1,2)|0);"
       "print(@A.call(b,1,2)|0);"},
      {"field of a new object", "print(new Box(6).get());", "print(6|0);"},
      {"field of a new object read twice: the value, then a copy of it", "print(new Box(g()).twiceValue());",
       "print(g()+g()|0);"},
      {"function in the value of a new object whose field is read twice: both copies converted",
       "print(new Box((function(int k) { return k + 1; })(x)).twiceValue());",
       "print((function(k){k=k|0;return(k+1);})(x)+(function(k){k=k|0;return(k+1);})(x)|0);"},
      {"new object used as itself beside a read of its field: a copy of the object stays",
       "print(new Box(g()).plusSelf());", "print(g()+(@V(new Lib.Box(g()))|0)|0);"},
      {"function in the value of a new object whose field is read: its parameters still converted",
       "print(new Box((function(int k) { return k + 1; })(x)).get());",
       "print((function(k){k=k|0;return(k+1);})(x)|0);"},
      {"field of a new object deep in an expression",
       "print(x + -(new Box(6).get() * (x > 1 ? 2 : new Box(x).get())));", "print(x+ -Math.imul(6|0,x>1?2:x|0));"},
      {"conditional method: twin, then inlined through it",
       "print(new Box(x).scaled(x));\nprint(new Box(x).scaled(2));",
       "function @S(@V,@K){@V=@V|0;@K=@K|0;if(@K<0||@K>20)~print(@S(x,x)|0);print(Math.imul(x,2)|0);"},
      {"methods calling each other", "print(new Box(x).ping(3));\nprint(b.ping(1));",
       "function @PM(n){return(@P(this.value,n));}~function "
       "@P(@V,@N){@V=@V|0;@N=@N|0;return((@N<=0?@V:@Q(@V,@N-1)|0)|0);}"
       "function "
       "@Q(@W,@L){@W=@W|0;@L=@L|0;return((@L<=0?0-@W:@P(@W,@L-1)|0)|0);}~print(@P(x,3)|0);print(@PM.call(b,1)|0);"},
      {"this used otherwise: no twin", "print(new Box(x).keepSelf(2));\nprint(new Box(x).viaSelf(2));",
       "print(@K.call(new Lib.Box(x),2)|0);print(@V.call(new Lib.Box(x),2)|0);"},
      {"class without instance fields", "print(new NoFields().outer());",
       "print((@I.call(new Lib.NoFields())|0)+1|0);"},
      {"fully inlined dictionary",
       "System.Dictionary<int> d = new System.Dictionary<int>();\nd.remove(\"a\");\n"
       "print(d.contains(\"a\"), d.keys().length);",
       "function @M(){var d=Object.create(null);~function @K(@D){var owns=~var d=@M();delete "
       "d[\"a\"];print(!!({}).hasOwnProperty.call(d,\"a\"),@K(d).length|0);"},
      {"dictionary used as an object",
       "System.Dictionary<int> d = new System.Dictionary<int>();\nSystem.Object o = d;\nprint(d.contains(\"a\"));",
       "var d=new System.Dictionary(@R,@M());var o=d;print(!!({}).hasOwnProperty.call(d.mData,\"a\"));"},
      {"fully inlined dictionary deep in an expression",
       "System.Dictionary<int> d = new System.Dictionary<int>();\n"
       "print(x + (x > 1 ? d.keys() : [\"b\"]).length * -(d.contains(\"a\") ? 1 : 2));",
       "var d=@M();print(x+((x>1?@K(d):[\"b\"]).length|0)* -(!!({}).hasOwnProperty.call(d,\"a\")?1:2));"},
      {"two dictionary types, only one used as an object: each keeps its own answer",
       "System.Dictionary<int> d = new System.Dictionary<int>();\n"
       "System.Dictionary<string> e = new System.Dictionary<string>();\nSystem.Object o = e;\n"
       "System.Dictionary<int> dd = d;\nSystem.Dictionary<string> ee = e;\n"
       "print(d.contains(\"a\"), e.contains(\"a\"), dd.contains(\"b\"), ee.contains(\"b\"));",
       "var d=@M();var e=new System.Dictionary(@R,@M());var o=e;var dd=d;var ee=e;"
       "print(!!({}).hasOwnProperty.call(d,\"a\"),!!({}).hasOwnProperty.call(e.mData,\"a\"),"
       "!!({}).hasOwnProperty.call(dd,\"b\"),!!({}).hasOwnProperty.call(ee.mData,\"b\"));"},
      // In a function the last walk enters only the statements in which the
      // call walk saw something for it; what lies between must stay as it is.
      {"in a function: dictionary statements between plain ones",
       "int f(int y) {\n  int a = y + 1;\n  System.Dictionary<int> d = new System.Dictionary<int>();\n"
       "  int c = a * 2;\n  d.remove(\"a\");\n  return c + d.keys().length;\n}\nprint(f(x));",
       "function f(y){y=y|0;var a=y+1|0;var d=@M();var c=a*2|0;delete d[\"a\"];return(c+(@K(d).length|0)|0);}"},
      {"in a function: a closure in the value of a new object whose field is read, after a plain statement",
       "int f(int y) {\n  int a = y + 1;\n  return a + new Box((function(int k) { return k + 1; })(y)).get();\n}\n"
       "print(f(x));",
       "function f(y){y=y|0;var a=y+1|0;return(a+((function(k){k=k|0;return(k+1);})(y)|0)|0);}"},
      // An inlined copy that puts a new object where a field is read is left to
      // the last walk, also when nothing else in its statement is.
      {"in a function: a new object given to a parameter whose field the copy reads",
       "int f(int y) {\n  int a = y + 1;\n  return a + Box.read(new Box(y));\n}\nprint(f(x));",
       "function f(y){y=y|0;var a=y+1|0;return(a+(y|0)|0);}"},
      // A copy that holds, as its function returns it, the read of a field of a new
      // object is left to the last walk as well.
      {"in a function: a new object whose field the copied expression reads",
       "int f(int y) {\n  int a = y + 1;\n  return a + Box.seven(y);\n}\nprint(f(x));",
       "function f(y){y=y|0;var a=y+1|0;return(a+(7+y|0)|0);}"},
      {"in a function: a new object given to a parameter beside `this`",
       "int f(int y) {\n  int a = Fx.inc(y);\n  int c = b.plusOther(new Box(a));\n  return Fx.twice(c);\n}\n"
       "print(f(x));",
       "function f(y){y=y|0;var a=y+1|0;var c=b.value+a|0;return(c+c|0);}"},
      // Each call is replaced in the slot of its parent that holds it: an array
      // element, an index, a loop header, a branch, an operand, an assignment.
      {"calls held in every kind of place",
       "int h(int y) {\n  int[] r = [Fx.inc(y), Fx.LIMIT];\n"
       "  for (int i = Fx.inc(0); i < Fx.twice(y); i = Fx.inc(i)) { y = Fx.inc(y); }\n"
       "  return (r[Fx.first(0, y)] ?? 0) + (y > 0 ? Fx.inc(y) : -Fx.keep(y));\n}\nprint(h(x));",
       "function h(y){y=y|0;var r=[y+1|0,42|0];for(var i=0+1|0;i<(y+y|0);i=i+1|0){y=y+1|0;}var @J=r;var @L=y|0;"
       "var @Q=0|0;var @U=@J[@Q];var @W=(@U!=null?@U:0)|0;var @Z=y|0;var @A=!!(@Z>0);if(@A){var @B=y|0;var "
       "@C=@B+1|0;}else {var @D=y|0;var @F=@D*7|0;var @G= -@F|0;}var @H=(@A?@C:@G)|0;var @I=@W+@H|0;return(@I|0);}"},
      // The walk passes over a member's property name, never over its object.
      {"forced variable as a member's object and as an argument",
       "print(Fx.LIMIT.toString().length, Fx.twice(Fx.LIMIT));", "print((\"\"+(42|0)).length|0,(42|0)+(42|0)|0);"},
      // The walk passes over the names that declarations declare, never over
      // what follows them: initialisers, parameters, bodies.
      {"generic function: calls in its body after its name and parameters",
       "int gen<T>(T t, int y) { int k = Fx.inc(y); return k + Fx.LIMIT; }\nprint(gen<string>(\"a\", x));",
       "function gen(@Z,t,y){y=y|0;var k=y+1|0;return(k+(42|0)|0);}print(gen(@H,\"a\",x)|0);"},
      {"every declarator of a declaration, each after the one before",
       "int v = Fx.twice(Fx.LIMIT), w = Fx.inc(v);\nprint(v, w);", "var v=(42|0)+(42|0)|0,w=v+1|0;print(v,w);"},
      // A constructor is walked as a function is: the last walk enters only the
      // statements in which the call walk saw something for it.
      {"in a constructor: dictionary statements between plain ones",
       "class C {\n  public int n;\n  public C(int y) {\n    int a = y + 1;\n"
       "    System.Dictionary<int> d = new System.Dictionary<int>();\n    int c = a * 2;\n    d.remove(\"a\");\n"
       "    this.n = c + d.keys().length;\n  }\n}\nprint(new C(x).n);",
       "function C(y){this.n=0|0;y=y|0;var a=y+1|0;var d=@M();var c=a*2|0;delete d[\"a\"];"
       "this.n=c+(@K(d).length|0)|0;}"},
      {"in a constructor: a new object given to a parameter whose field the copy reads",
       "class C {\n  public int n;\n  public C(int y) {\n    int a = y + 1;\n    this.n = a + Box.read(new Box(y));\n"
       "  }\n}\nprint(new C(x).n);",
       "function C(y){this.n=0|0;y=y|0;var a=y+1|0;this.n=a+(y|0)|0;}"},
      {"in a constructor: a closure in the value of a new object whose field is read, after a plain statement",
       "class C {\n  public int n;\n  public C(int y) {\n    int a = y + 1;\n"
       "    this.n = a + new Box((function(int k) { return k + 1; })(y)).get();\n  }\n}\nprint(new C(x).n);",
       "function C(y){this.n=0|0;y=y|0;var a=y+1|0;this.n=a+((function(k){k=k|0;return(k+1);})(y)|0)|0;}"},
      {"in a function: a dictionary built in an argument that inlining drops",
       "int f(int y) {\n  int a = Fx.first(y, new System.Dictionary<int>().keys().length);\n"
       "  System.Dictionary<int> d = new System.Dictionary<int>();\n  return a + d.keys().length;\n}\nprint(f(x));",
       "function f(y){y=y|0;var a=y|0;var d=@M();return(a+(@K(d).length|0)|0);}"},
  };
  // Every row is compiled on its own, so names the compiler chooses and functions it adds for one
  // row cannot influence another.
  for (const auto& row : rows) {
    // The prelude ends with a line break, so a row's statements can be appended directly.
    const Compiled compiled = compile(std::string(PRELUDE) + row.statements, row.beforeInlining);
    // Searches the whole program, because several patterns begin in a library function and end in
    // the main file's `print`. EXPECT instead of ASSERT lets the remaining rows run after a
    // failure.
    EXPECT_TRUE(containsPattern(compiled.js, row.pattern)) << row.what << "\n" << compiled.js;
  }
}

// A string of the rows above run together: the inlined program computes what the
// calls would.
TEST(Inliner, InlinedProgramRuns) {
  // The calls that change a field, such as `bump(2)`, work on new boxes, so `b` keeps 5
  // throughout. The calls between `ping` and `pong` can be followed by hand: `new Box(x).ping(3)`
  // goes to pong(2), ping(1) and pong(0), which returns 0 - 3 = -3, and `b.ping(1)` goes to
  // pong(0) and returns -5.
  const Compiled compiled =
      compile(std::string(PRELUDE) +
              "print(Fx.twice(g()), Fx.first(7, g()), Fx.minus(g(), x), Fx.twice(Fx.inc(x)));\n"
              "print(b.twiceValue(), Fx.count(1, 2, 3), Fx.LIMIT, Fx.checked(2), Fx.checked(x));\n"
              "print(Fx.rec(3), Fx.local(3), new Box(x).m(1), b.m(3), new Box(1, 2).m(3));\n"
              "print(new Box(x).bump(2), new Box(x).same(b), new Box(x).all(1, 2), b.all(1, 2));\n"
              "print(new Box(6).get(), new Box(x).scaled(x), new Box(x).scaled(2));\n"
              "print(new Box(x).ping(3), b.ping(1), new NoFields().outer(), new Box(x).viaSelf(2));\n"
              "print(new Box(x).summed(1), b.summed(3));\n"
              "System.Dictionary<int> d = new System.Dictionary<int>();\n"
              "print(d.contains(\"a\"), d.keys().length);\n");
  // Each `print` gives one line. With g() = 4 and x = 3 the first is 4+4 = 8, 7, 3-4 = -1 and
  // (3+1)+(3+1) = 8. In the fourth, bump gives 3+2 = 5, same gives 3-5 = -2, and the two calls of
  // `all` add the count of 2 to 3 and to 5. The written program is shown on failure, since the
  // numbers alone do not tell which copy went wrong.
  EXPECT_EQ(compiled.printed, "8 7 -1 8\n10 3 42 20 30\n3 7 4 8 6\n5 -2 5 7\n6 9 6\n-3 -5 3 6\n5 9\nfalse 0\n")
      << compiled.js;
}

namespace {

// Makes the library's constructors of the class unknown as pure setters of their
// field, as if the optimisation marks had not found them.
void forgetPureSetting(LoweringHarness& harness, const std::string& className) {
  // Goes through all programs instead of a named one, because the class to change, such as
  // `String`, belongs to the real library and not to the texts given to the harness.
  for (auto& program : harness.compiler().getPrograms()) {
    for (auto* constructor : nodesOf<ConstructorDeclaration>(program.get())) {
      Node* enclosing = constructor->parent;
      while (enclosing != nullptr && !isa<ClassDeclaration>(enclosing)) enclosing = enclosing->parent;
      // Constructors outside a class, of another class or without a symbol are passed over. The
      // symbol has to be tested first because the next line writes through it.
      if (enclosing == nullptr || nameOf(enclosing) != className || !constructor->symbol) continue;
      // Clears the mark for every constructor of the class, whatever its parameters. It only has
      // an effect when called after the marks were set and before the inliner reads them, which is
      // the moment `compile` offers through its hook.
      constructor->symbol->storedField = nullptr;
    }
  }
}

}  // namespace

// A method called on a value of a type with a wrapper class (a string, an int, an
// array) is inlined on the value itself where the copy reads the wrapper only
// through its field; otherwise the wrapper is built as before, and whatever comes
// of it is the same as when it was always built.
TEST(Inliner, BoxedReceivers) {
  // Unlike JsRow this also carries the expected output, because a value used in place of its
  // wrapper has to give the same result and not just shorter code.
  struct Row {
    const char* what;
    const char* statements;
    const char* pattern;
    // The exact output, with spaces between the arguments of one `print` and a line break at the
    // end.
    const char* printed;
    std::function<void(LoweringHarness&)> beforeInlining = {};
  };
  // Most rows expect the value where the wrapper stood. `x.toString(16)` has a literal argument
  // and is inlined fully, while in `x.toString(y)` the argument is a variable and the call goes to
  // a twin that takes `x` itself; both print 30 in base 16, which is 1e. The last row removes the
  // marks from String's constructors, and there `new System.String(s)` has to remain, with the
  // output unchanged in kind.
  const Row rows[] = {
      {"getter of a string", "print(s.length);", "print(s.length|0);", "2\n"},
      {"methods of a string", "print(s.substring(1), s.toUpperCase());", "print(s.substring(1),s.toUpperCase());",
       "b AB\n"},
      {"methods of an int", "print(x.toString(), x.isOdd());", "print(\"\"+x,!!(x%2!=0));", "30 false\n"},
      {"methods of an array, a generic wrapper", "print(a.push(3), a.indexOf(2), a.first() ?? 0, a.length);",
       "@H=@G.push(3)|0;~@L=@J.indexOf(2)|0;~@U=@Q[0];~@A=@Z.length|0;print(@H,@L,@W,@A);", "3 1 1 3\n"},
      {"a box around the value of a box", "print(x.toString().length, s.substring(1).toLowerCase());",
       "var @F=x|0;var @G=\"\"+@F+'';var @H=@G.length|0;var @J=s+'';var @L=@J.substring(1)+'';"
       "var @Q=@L.toLowerCase()+'';print(@H,@Q);",
       "2 b\n"},
      {"method returning the field itself", "print(s.toString(), x.valueOf());", "print(s+'',x|0);", "Ab 30\n"},
      {"conditional method, literal argument", "print(x.toString(16));", "print(x.toString(16));", "1e\n"},
      {"conditional method, variable argument: the twin on the value", "print(x.toString(y));", "print(@T(x,y));",
       "1e\n"},
      {"method forwarding to its twin: the twin is inlined in turn", "print(x.toString(y), x.toString(16));",
       "print(@T(x,y),x.toString(16));", "1e 1e\n"},
      {"methods calling methods of their class", "print(s.lastIndexOf(/b/), c.isAlphaNumeric());",
       "print(@L(s,new System.RegExp('b'),s.length|0)|0,!!(!!(c>=97&&c<=122||c>=65&&c<=90)||!!(c>=48&&c<=57)));",
       "1 true\n"},
      {"method not marked for inlining: the twin on the value", "print(s.count(\"b\"));", "print(@C(s,\"b\"));", "1\n"},
      {"constructor not known to set the field: the wrapper stays", "print(s.toUpperCase(), s.length);",
       "print(new System.String(s).mValue.toUpperCase(),new System.String(s).mValue.length|0);", "AB 2\n",
       [](LoweringHarness& h) { forgetPureSetting(h, "String"); }},
  };
  for (const Row& row : rows) {
    // Uses its own declarations instead of PRELUDE and has one variable for each boxed type. `y`
    // is 16 so that the variable and the literal form of `toString` print the same, and `c` is the
    // code 97, which lies in the range 97 to 122 that the isAlphaNumeric row tests.
    const Compiled compiled = compile(
        std::string("external print;\nimport System;\nint x = 30;\nint y = 16;\nstring s = \"Ab\";\nchar c = `a`;\n"
                    "int[] a = [1, 2];\n") +
            row.statements,
        row.beforeInlining);
    // Looks only at the main file's function, since the library's own methods contain similar
    // expressions that could match by chance.
    EXPECT_TRUE(containsPattern(compiled.main, row.pattern)) << row.what << "\n" << compiled.main;
    // Compared even when the pattern failed, which tells a mere change of the written form apart
    // from a wrong result.
    EXPECT_EQ(compiled.printed, row.printed) << row.what;
  }
}

namespace {

bool isInside(const Node* node, const Node* root) {
  // Starts at the node itself, so a node counts as inside itself. A null node is inside nothing.
  for (const Node* p = node; p != nullptr; p = p->parent) {
    if (p == root) return true;
  }
  return false;
}

// What keeps the function from being inlined when the inliner reaches it: its
// body must end in one expression that names no variable the body declares
// elsewhere. Empty when it can be inlined.
std::string inliningObstacle(FunctionDeclaration* function) {
  // A function without statements has no last one to look at, so this test must come before
  // `back()` below.
  if (function->body == nullptr || function->body->body.empty()) return "no body";
  // Only the last statement is examined. Statements before it are accepted as they are, such as
  // the range check and `throw` at the start of a conditionally inlined function, and they matter
  // only if they declare something the result names.
  Node* last = function->body->body.back().get();
  Node* result = nullptr;
  // A `return` without a value leaves `result` null and is reported below as having no final
  // expression.
  if (auto* ret = dynamic_cast<ReturnStatement*>(last)) result = ret->argument.get();
  // Accepts functions that return nothing but end in an expression, such as one whose last
  // statement assigns to a field.
  if (auto* statement = dynamic_cast<ExpressionStatement*>(last)) result = statement->expression.get();
  if (result == nullptr) return "no final expression";
  // Looks through the whole expression, nested functions included, because a local variable may be
  // named at any depth.
  for (Node* node : allNodes(result)) {
    auto* id = dynamic_cast<Identifier*>(node);
    // Identifiers that are not references to a declaration say nothing about local variables and
    // are passed over.
    if (id == nullptr || !id->isReference()) continue;
    const Node* declaration = compiler::tree_steps::nodeOf(compiler::global_annotation::getSymbolOfDecl(id).get());
    // Three cases pass: a name without a known declaration, a parameter or outer name, declared
    // outside the body, and a name declared within the result itself. In `var k = n * 2; return k
    // + 1;` the name `k` is declared in the body but outside the result, so it is an obstacle; in
    // a result `(function(k) { return k + 1; })(n)` it moves along with the copy and is not.
    if (declaration != nullptr && isInside(declaration, function->body.get()) && !isInside(declaration, result)) {
      // Stops at the first such name, so each function adds at most one entry to the list.
      return "its result names " + id->name;
    }
  }
  return "";
}

}  // namespace

// Every library function marked for forced or conditional inlining keeps, after
// the passes before the inliner, a body the inliner can copy: no temporaries of
// split expressions, no locals. fromCharArray alone converts in a loop, a chunk
// of codes per host call (one call with every code fails for long arrays); its
// calls stay direct calls.
TEST(Inliner, EveryMarkedLibraryFunctionCanBeInlined) {
  // Names something of every library file, so that the lowering sees all of them.
  LoweringHarness harness(
      "import System;\nimport System.Encoding;\nimport System.Time;\nimport Externals;\n"
      "Console.log(1);\nConsole.log(System.Math.PI.toString());\n"
      "Benchmark bench = new Benchmark();\nQueue<int> queue = new Queue<int>();\n"
      "Stack<int> stack = new Stack<int>();\nDate date = new Date();\n"
      "Console.log(Base64.encode(\"a\") + UTF8.decode(UTF8.encode(\"b\")) + UTF16.decode(UTF16.encode(\"c\")) +\n"
      "            UTF32.decode(UTF32.encode(\"d\")) + URI.encodeURI(\"e\"));\n"
      "Console.log(TimeUnits.hours(1).toString());\nSystem.Assert.assert(true);\n"
      "BoxedExternal box = new BoxedExternal();\n"
      "Externals.Time.clearTimeout(Externals.Time.setTimeout(null, 0));\n");
  // Collects the findings of all functions and compares them once at the end, so a single run
  // names every function that has an obstacle.
  std::string obstacles;
  // Counts the functions examined, as proof that the walk saw the library and not just a few files
  // of it.
  size_t marked = 0;
  // The check has to sit in this hook: earlier, the passes that may add temporaries have not run
  // yet, and later the inliner has already changed the bodies. It only reads the trees.
  harness.beforeStep("inlining", [&] {
    for (auto& program : harness.compiler().getPrograms()) {
      for (auto* function : nodesOf<FunctionDeclaration>(program.get())) {
        // Both kinds of mark need a body that can be copied, since a conditional function is
        // copied as well once its check is known to pass.
        if (!compiler::annotation::isMarkedAsForceInline(function) &&
            !compiler::annotation::isMarkedAsCondInline(function)) {
          continue;
        }
        // These stay calls despite their marks, as the rows "native" and "internal" of
        // WrittenJavaScript show, so the form of their bodies does not matter.
        if (compiler::annotation::isMarkedAsNative(function) || compiler::annotation::isMarkedAsInternal(function)) {
          continue;
        }
        // Counted after the exclusions, so the lower bound below speaks only of functions whose
        // bodies were really examined.
        ++marked;
        const std::string obstacle = inliningObstacle(function);
        if (!obstacle.empty()) {
          // The full name tells functions of the same name in different classes apart, and the
          // line break is part of the expected text at the end.
          obstacles += compiler::astutils::node_symbols::getSymbolOfNode(function)->fqn + ": " + obstacle + "\n";
        }
      }
    }
  });
  // The hook above runs during this call, so both variables are still empty before it and can be
  // read only after it.
  harness.runThrough("inlining");
  // A lower bound, so adding library functions does not break the test. Without it, a lowering
  // that lost most of the library could still pass the comparison below, as long as fromCharArray
  // was among the rest.
  EXPECT_GT(marked, 300U);
  // An exact comparison works in both directions: a new obstacle anywhere fails the test, and so
  // does fromCharArray losing the one it has, in which case this text must be changed too.
  EXPECT_EQ(obstacles, "System.String.fromCharArray: its result names result\n");
}

}  // namespace zorv::testing

namespace zorv::testing {
namespace {

// Functions whose copies substitute parameters and receivers of several types,
// deep in their returned expressions and beside parts that change in no copy.
const char* const COPIED_LIBRARY = R"(
import System;

module Gen {
    public class Cell<T> {
        private T item;
        public Cell(T item) { this.item = item; }
        public T get() { FORCE_INLINE; DONT_CAUSE_SPLIT; return this.item; }
        public T either(T a, T b) { FORCE_INLINE; DONT_CAUSE_SPLIT; return a == this.item ? b : a; }
        public T[] pair(T other) { FORCE_INLINE; DONT_CAUSE_SPLIT; return [this.item, other]; }
        public T[] dup() { FORCE_INLINE; DONT_CAUSE_SPLIT; return [this.item].concat([this.item]); }
    }

    public class Ops {
        public static int add(int a, int b) { FORCE_INLINE; DONT_CAUSE_SPLIT; return a * 10 + b; }
        public static string text(external value) {
            FORCE_INLINE;
            DONT_CAUSE_SPLIT;
            return unsafe_cast<string>("<" + value + ">");
        }
        public static int sizeOf(external items) { FORCE_INLINE; DONT_CAUSE_SPLIT; return unsafe_cast<int>(items.length); }
        public static int pick(bool first, int a, int b) { FORCE_INLINE; DONT_CAUSE_SPLIT; return first ? a + 0 : b * 1; }
        public static int addSelf(int a) { FORCE_INLINE; DONT_CAUSE_SPLIT; return Ops.add(a, a) + 1; }
    }
}
)";

}  // namespace

// A copy follows steps worked out once per function: every copy must still take
// its own arguments, receiver and types, also where the arguments are copies
// themselves and where the function's own result holds a copy.
TEST(Inliner, CopiesOfOneFunctionEachTakeTheirOwnArguments) {
  // Has no hook, because all marks these rows need are written in COPIED_LIBRARY itself.
  struct Row {
    const char* what;
    const char* statements;  // after the prelude
    const char* pattern;     // "@X" one name throughout, "~" any text
    const char* printed;
  };
  // `add` is a * 10 + b, so swapped or mixed up arguments change the number. In the nested row the
  // inner copies give 3*10+1 = 31 and 2*10+33 = 53, and the outer one 31*10+53 = 363. For
  // `addSelf`, 1 gives 1*10+1+1 = 12 and 12 gives 12*10+12+1 = 133, so a copy that kept the
  // arguments of an earlier one would show in the output.
  const Row rows[] = {
      {"other arguments each time", "print(Ops.add(1, 2), Ops.add(x, 3), Ops.add(g(), x));",
       "print(1*10+2|0,x*10+3|0,g()*10+x|0);", "12 33 43\n"},
      {"arguments that are copies of the same function", "print(Ops.add(Ops.add(x, 1), Ops.add(2, Ops.add(x, x))));",
       "print((x*10+1|0)*10+(2*10+(x*10+x|0)|0)|0);", "363\n"},
      {"arguments of other types for one parameter, into an unsafe cast",
       "print(Ops.text(x), Ops.text(\"s\"), Ops.text(true), Ops.sizeOf([1, 2, 3]), Ops.sizeOf(\"abcd\"));",
       "print(\"<\"+x+'>',\"<\"+\"s\"+'>',\"<\"+true+'>',[1,2,3].length|0,\"abcd\".length|0);", "<3> <s> <true> 3 4\n"},
      {"receivers of two instantiations",
       "Cell<int> ci = new Cell<int>(5);\nCell<string> cs = new Cell<string>(\"a\");\n"
       "print(ci.get() + 1, cs.get() + \"b\", ci.either(5, 6), cs.either(\"b\", \"c\"), ci.pair(x).length, "
       "cs.pair(\"z\").join(\"-\"));",
       "print((ci.item|0)+1,cs.item+'b',(5==ci.item?6:5)|0,(\"b\"==cs.item?\"c\":\"b\")+'',[ci.item,x].length|0,"
       "@J([cs.item,\"z\"],@S,\"-\")+'');",
       "6 ab 6 b 2 a-z\n"},
      {"calls typed by the receiver's instantiation",
       "Cell<int> ci = new Cell<int>(5);\nCell<string> cs = new Cell<string>(\"a\");\n"
       "print(ci.dup().length, ci.dup().join(\"+\"), cs.dup().join(\"+\"), cs.dup().length);",
       "print([ci.item].concat([ci.item]).length|0,@J([ci.item].concat([ci.item]),@S,\"+\")+'',"
       "@J([cs.item].concat([cs.item]),@S,\"+\")+'',[cs.item].concat([cs.item]).length|0);",
       "2 5+5 a+a 2\n"},
      {"a returned expression that holds a copy of another function",
       "print(Ops.addSelf(x), Ops.addSelf(g()), Ops.addSelf(Ops.addSelf(1)));",
       "print((x*10+x|0)+1|0,(g()*10+g()|0)+1|0,(((1*10+1|0)+1|0)*10+((1*10+1|0)+1|0)|0)+1|0);", "34 45 133\n"},
      {"parameters under parts that no copy changes",
       "print(Ops.pick(x > 2, Ops.add(1, x), Ops.pick(false, 7, x)), Ops.pick(x < 2, 7, Ops.pick(true, x, 9)));",
       "print((x>2?(1*10+x|0)+0:((false?7+0:x*1)|0)*1)|0,(x<2?7+0:((true?x+0:9*1)|0)*1)|0);", "13 3\n"},
  };
  // Declares `g` and `x` with the same values as PRELUDE but imports Gen, since Lib and its Box
  // are not compiled here.
  const std::string prelude = "external print;\nimport System;\nimport Gen;\nint g() { return 4; }\nint x = 3;\n";
  for (const auto& row : rows) {
    // The empty braces mean no hook. As the library is not LIBRARY, `compile` also leaves out the
    // marking of Box, for which this library has no class.
    const Compiled compiled = compile(prelude + row.statements, {}, COPIED_LIBRARY);
    // The library's own bodies hold expressions like those expected, so only the main file's
    // function is searched.
    EXPECT_TRUE(containsPattern(compiled.main, row.pattern)) << row.what;
    // Adds the whole program to the message, because a wrong number may come from a library
    // function that is still called.
    EXPECT_EQ(compiled.printed, row.printed) << row.what << "\n" << compiled.js;
  }
}

}  // namespace zorv::testing
