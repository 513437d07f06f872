// The main lowering of stores, casts and reads: small integers wrap around,
// compound operators and updates are spelled out, properties become getter and
// setter calls, failing casts throw, static members become global objects,
// wrappers are boxed and unboxed and array elements are converted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoweringDump.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"

namespace zorv::testing {
namespace {

using compiler::Types;

// One row of a table test: the body is placed in the test function, lowered, and its printed form
// compared with the expected text. The name only labels a failure.
struct Case {
  const char* name;
  const char* body;  // the body of the function "test"
  // The expected text of the lowered body, braces included. The names t1, t2 and so on count
  // upward in the order they first appear in one text and start again in the next, so a lowering
  // that adds or drops a temporary shifts every later number in that row.
  const char* lowered;
};

// Put in front of every program built here. K has one property for each converter the setter rows
// need (int, string, byte, double), all but the string one backed by the same int field. B extends
// A so that a cast from A to B can fail, make() gives a cast an operand that is a call, and H
// gives it one that is a member access. Rows print only the function under test, but the last test
// looks up a declarator by the bare name f, so take care when reusing that name.
const std::string DECLARATIONS =
    "import System;\n"
    "class K { int n = 0; string t = \"\";\n"
    "  public property int p() { return n; } public property void p(int v) { n = v; }\n"
    "  public property string s() { return t; } public property void s(string v) { t = v; }\n"
    "  public property byte bp() { return (byte) n; } public property void bp(byte v) { n = v; }\n"
    "  public property double dp() { return n; } public property void dp(double v) { n = (int) v; }\n"
    "  public int get() { return n; } }\n"
    "class S { public static int f = 1; public static int m() { return 3; }\n"
    "  public static property int sp() { return f; } public static property void sp(int v) { f = v; } }\n"
    "class A { } class B : A { public int k = 0; } class H { public A a = new A(); }\n"
    "A make() { return new A(); }\n"
    "A? maybe() { return null; }\n";

// The operands are parameters, so a row can use one of any type without declaring or initialising
// it and the expected text holds only the code under test. The suffixes matter to the cast rows:
// "?" admits null, "+" admits undefined and "?+" admits both. Rows that need a local take an
// unused name such as k, m, v or z.
const std::string PARAMS =
    "int x, int y, byte b, short h, unsigned int u, long l, float f, double d, external e, bool c, bool c2, "
    "Integer32 w, K o, int[] a, int? n, A pa, A? pn, A?+ pb, H holder, Dictionary<int> dict, string str, "
    "byte[] bytes, double[] ds, string[] strs";

// Builds the source by plain concatenation, so the body must be complete statements. For example,
// program("return 7;", "int") ends in "int test(...) { return 7; }" after the shared declarations.
std::string program(const std::string& body, const std::string& returnType = "void") {
  return DECLARATIONS + returnType + " test(" + PARAMS + ") { " + body + " }\n";
}

// Every row is compiled as a program of its own, so rows cannot influence each other's
// temporaries. One return type serves the whole batch, which is why bodies returning another type
// need a separate call.
void expectCases(const std::vector<Case>& cases, const std::string& returnType = "void") {
  for (const Case& c : cases) {
    // The whole text is compared, spacing and brackets included. A mismatch is reported under the
    // row's name and the remaining rows still run.
    EXPECT_EQ(loweredTest(program(c.body, returnType)), c.lowered) << c.name;
  }
}

// Each type has its own conversion back into range: "| 0" for int, ">>> 0" for unsigned int, "&
// 255" for byte, the shift pair for short, unary plus for double and "!!" for bool. With b at 250,
// b += 10 computes 260 and stores 260 & 255 = 4. With h at -32768, h-- computes -32769, and
// shifting left and then right by 16 gives 32767.
TEST(ValueLoweringStores, SmallIntegersWrapAroundAndCompoundsAreSpelledOut) {
  // Math.imul is needed only where a product can pass 2^53, beyond which a double drops low bits
  // before "| 0" could keep them. Two ints can reach 2^62, so x * y takes it. An int times a short
  // stays within 2^46, and an int times 4194304, which is 2^22, within 2^53, so those products are
  // exact and the ordinary conversion is enough. When a compound's value is used, the result is
  // the converted one: with x at 2147483647, y = (x += 2) gives both variables -2147483647.
  expectCases({
      {"plain store", "x = y + 1;", "{ x = (y + 1) | 0; }"},
      {"compound store", "x += y;", "{ x = (x + y) | 0; }"},
      {"byte compound", "b += 10;", "{ b = (b + 10) & 255; }"},
      {"compound whose value is used", "y = (x += 2);",
       "{ var t1 = x + 2: int; var t2 = (x = t1 | 0) | 0: int; y = t2 | 0; }"},
      {"postfix and prefix statements agree", "x++; ++x; h--;",
       "{ x = (x + 1) | 0; x = (x + 1) | 0; h = ((h - 1) << 16) >> 16; }"},
      {"postfix whose value is used keeps the old value", "y = x++;",
       "{ var t1 = x: int; x = (t1 + 1) | 0; var t2 = t1 | 0: int; y = t2 | 0; }"},
      {"prefix whose value is used is the assignment", "unsigned int v = ++u;",
       "{ var v = (u = (u + 1) >>> 0) >>> 0: unsigned int; }"},
      {"long, float and double compounds stay", "l += x; f *= 2; d -= 1.5; l++; d--;",
       "{ l += x; f *= 2; d -= 1.5; l++; d--; }"},
      {"double plus external is spelled out", "d += e;", "{ d = +(d + e); }"},
      {"bool compound is spelled out and converted back", "c &= c2;", "{ c = !!((c | 0) & (c2 | 0)); }"},
      {"a wrapper counts as its primitive", "w += 1; w++;",
       "{ w = new t1(w.valueOf() + 1); w = new t1(w.valueOf() + 1); }"},
      {"default value of a declarator", "int z; z = 1;", "{ var z = 0 | 0: int; z = 1 | 0; }"},
      {"a marked unary operand is converted", "y = +str; y = -c;", "{ y = +(str | 0) | 0; y = -(c | 0) | 0; }"},
      {"an external declarator stays without initialiser", "var v; v = 1;", "{ var v: external; v = 1; }"},
      {"int products beyond 2^53 multiply as 32-bit integers, also inside expressions and compounds",
       "x = x * y; u *= u; x *= y; y = x * y + 1; d = x * y;",
       "{ x = Math.imul(x, y); u = Math.imul(u, u) >>> 0; x = Math.imul(x, y); y = (Math.imul(x, y) + 1) | 0; d = "
       "+Math.imul(x, y); }"},
      {"products that a double holds exactly keep the wrap-around of the whole",
       "x = x * 3; x = x * h; x = x * 4194304; b *= b; l = l * x;",
       "{ x = (x * 3) | 0; x = (x * h) | 0; x = (x * 4194304) | 0; b = (b * b) & 255; l = l * x; }"},
  });
}

TEST(ValueLoweringStores, PropertiesBecomeGetterAndSetterCalls) {
  // A setter call yields no value, so a store whose value is used keeps the converted value in a
  // temporary, passes that to the setter and reads the temporary again; the getter is not called
  // for it. A postfix update keeps the getter's result from before the change instead. Each setter
  // argument is converted as the property's type: with bp at 255, o.bp++ passes (255 + 1) & 255 =
  // 0.
  expectCases({
      {"plain store always goes through a fresh variable", "o.p = y;", "{ var t1 = y: int; o.p(t1 | 0); }"},
      {"plain store whose value is used", "y = (o.p = x);",
       "{ var t1 = x: int; var t2 = t1 | 0: int; o.p(t2); var t3 = t2 | 0: int; y = t3 | 0; }"},
      {"plain store of a literal whose value is used", "y = (o.p = 5);",
       "{ var t1 = 5: int; var t2 = t1 | 0: int; o.p(t2); var t3 = t2 | 0: int; y = t3 | 0; }"},
      {"compound store", "o.p += 2;", "{ o.p((o.p() + 2) | 0); }"},
      {"string compound combines the getter call", "o.s += \"a\";", "{ o.s((o.s() + \"a\") + ''); }"},
      {"postfix statement", "o.p++;", "{ o.p((o.p() + 1) | 0); }"},
      {"updates of byte and double properties take their own converters", "o.bp++; --o.dp;",
       "{ o.bp((o.bp() + 1) & 255); o.dp(+(o.dp() - 1)); }"},
      {"postfix whose value is used", "y = o.p++;",
       "{ var t1 = o.p(): int; o.p((t1 + 1) | 0); var t2 = t1 | 0: int; y = t2 | 0; }"},
      {"prefix whose value is used", "y = ++o.p;",
       "{ var t1 = (o.p() + 1) | 0: int; o.p(t1); var t2 = t1 | 0: int; y = t2 | 0; }"},
      {"read", "y = o.p;", "{ y = o.p() | 0; }"},
  });
}

// A compound store whose value could change its target reads the old value
// first; the spelled-out store combines that value, converted as the target's.
TEST(ValueLoweringStores, CompoundStoresUseTheOldValueReadBeforeTheValue) {
  // The order is index, old element, new value, null test, store. With x = 1 and a[1] = 10, a[x]
  // += ++x fixes t1 = 1 and t2 = 10, raises x to 2 and stores 12 in a[1]; reading the index or the
  // element later would use a[2]. The loose test against null also catches the undefined that an
  // index outside the array reads, so nothing is stored there, although the right side has already
  // been evaluated. The property and variable rows carry no such test.
  expectCases({
      {"int element", "a[x] += ++x;",
       "{ var t1 = x | 0: int; var t2 = a[t1]: int+; var t3 = (x = (x + 1) | 0) | 0: int; if (t2 != null) { a[t1] = "
       "(t2 + t3) | 0; } }"},
      {"int element divided", "a[x] /= ++x;",
       "{ var t1 = x | 0: int; var t2 = a[t1]: int+; var t3 = (x = (x + 1) | 0) | 0: int; if (t2 != null) { a[t1] = "
       "(t2 / t3) | 0; } }"},
      {"byte element", "bytes[x] += (byte) o.get();",
       "{ var t1 = bytes[x]: byte+; var t2 = o.get() | 0: int; var t3 = (byte)(t2 & 255): byte; if (t1 != null) { "
       "bytes[x] = (t1 + t3) & 255; } }"},
      {"double element", "ds[x] *= o.get();",
       "{ var t1 = ds[x]: double+; var t2 = o.get() | 0: int; if (t1 != null) { ds[x] = +(t1 * +t2); } }"},
      {"string element", "strs[x] += o.s;",
       "{ var t1 = strs[x]: string+; var t2 = o.s() + '': string; if (t1 != null) { strs[x] = (t1 + t2) + ''; } }"},
      {"property", "o.p += o.get();", "{ var t1 = o.p() | 0: int; var t2 = o.get() | 0: int; o.p((t1 + t2) | 0); }"},
      {"variable whose value is used", "y = (x += o.get());",
       "{ var t1 = x | 0: int; var t2 = o.get() | 0: int; var t3 = t1 + t2: int; var t4 = (x = t3 | 0) | 0: int; y = "
       "t4 | 0; }"},
  });
}

TEST(ValueLoweringStores, ReturnsAreConvertedToTheDeclaredType) {
  // The declared return type picks the conversion, even for a literal. With x at -2147483648 and y
  // at 1, the difference -2147483649 comes back as 2147483647. Math.imul already yields a 32-bit
  // integer, so the product gets no further "| 0".
  expectCases({{"return of an int", "return x - y;", "{ return (x - y) | 0; }"},
               {"return of an int product", "return x * y;", "{ return Math.imul(x, y); }"},
               {"return of a literal", "return 7;", "{ return 7 | 0; }"}},
              "int");
  // A byte parameter is masked again on return, although it was a byte already: the conversion
  // follows the declared type and not what is known of the operand.
  expectCases({{"return of a byte", "return b;", "{ return b & 255; }"}}, "byte");
}

TEST(ValueLoweringCasts, FailingCastsThrowBeforeTheStatement) {
  // The check is a statement placed before the one that holds the cast, so the operand appears in
  // the test, in the error and in the cast. A call or a member access is therefore evaluated once
  // into a temporary, while an identifier is repeated as it stands. The null tests differ by
  // target: int admits neither null nor undefined and uses "==", A? admits null and so rejects
  // only undefined with "===", and A+ does the reverse. If the target admits all that the source
  // can hold, no check is made.
  expectCases({
      {"down-cast of an identifier", "B k = (B) pa;",
       "{ if (!(pa instanceof B)) { throw System.Internal.createDownCastErrException(pa.t1, 'B'); } var t2 = (B)(pa): "
       "B; var k = t2: B; }"},
      {"down-cast of a call takes one temporary", "B k = (B) make();",
       "{ var t1 = make(): A; if (!(t1 instanceof B)) { throw System.Internal.createDownCastErrException(t1.t2, 'B'); "
       "} var t3 = (B)(t1): B; var k = t3: B; }"},
      {"down-cast of a member access takes one temporary", "B k = (B) holder.a;",
       "{ var t1 = holder.a: A; if (!(t1 instanceof B)) { throw System.Internal.createDownCastErrException(t1.t2, "
       "'B'); } var t3 = (B)(t1): B; var k = t3: B; }"},
      {"int? to int", "int k = (int) n;",
       "{ if (n == null) { throw System.Internal.createNullCastErrException(unsafe_cast<string>(n), 'int'); } var t1 = "
       "(int)(n | 0): int; var k = t1 | 0: int; }"},
      {"C?+ to C?", "A? k = (A?) pb;",
       "{ if (pb === undefined) { throw System.Internal.createNullCastErrException(unsafe_cast<string>(pb), 'A?'); } "
       "var t1 = (A?)(pb): A?; var k = t1: A?; }"},
      {"C?+ to C+", "A+ k = (A+) pb;",
       "{ if (pb === null) { throw System.Internal.createNullCastErrException(unsafe_cast<string>(pb), 'A+'); } var t1 "
       "= (A+)(pb): A+; var k = t1: A+; }"},
      {"a cast that cannot fail is only converted", "A k = (A) pa; long m = (long) x;",
       "{ var k = (A)(pa): A; var m = (long)(x): long; }"},
      {"C?+ to C?+ is no unwrap", "A?+ k = (A?+) pb;", "{ var k = (A?+)(pb): A?+; }"},
      {"a cast to external is never an unwrap", "e = (external) n;", "{ e = (external)(n); }"},
  });
}

// Inside a method the name of a generic parameter comes from its run-time type
// information: the main lowering reads it from the parameter itself (t4), which
// the insertion pass replaces by the type information (next test).
TEST(ValueLoweringCasts, DownCastToAGenericParameterInAMethod) {
  // Calling conv on a G<B> with a plain A is the case where the cast must fail at run time, though
  // T's class is not known inside the method.
  const std::string source =
      DECLARATIONS + "class G<T> { public T conv(A v) { return (T) v; } }\nvoid test() { new G<B>().conv(new A()); }\n";
  // The whole class is dumped, so the generated function and the default constructor are part of
  // the expected text too. The cast is still written as an instanceof against a generated name;
  // after the type information step the same check is a call on the type information.
  EXPECT_EQ(loweredClass(source, "G"),
            "class G { function t1(): void {} public function conv(v: A): T { if (!(v instanceof t2)) { throw "
            "System.Internal.createDownCastErrException(v.t3, t4.t5); } var t6 = (T)(v): G.T; return t6; } "
            "constructor() { super(); } }");
}

// A value of a generic parameter may be of any class its constraints admit: a cast to
// a class or interface below them is checked as a down-cast from a class is, while a
// cast to a constraint or an ancestor of one cannot fail.
TEST(ValueLoweringCasts, CastsFromAGenericParameterBelowItsConstraintsAreChecked) {
  const std::string source = DECLARATIONS +
                             "interface I { }\n"
                             "class G<T : A> { public B down(T v) { return (B) v; }\n"
                             "  public I other(T v) { return (I) v; }\n"
                             "  public A up(T v) { return (A) v; } public Object top(T v) { return (Object) v; } }\n"
                             "void test() { G<B> g = new G<B>(); }\n";
  EXPECT_EQ(
      loweredClass(source, "G"),
      "class G { function t1(): void {} public function down(v: T): B { if (!(v instanceof B)) { throw "
      "System.Internal.createDownCastErrException(v.t2, 'B'); } var t3 = (B)(v): B; return t3; } public function "
      "other(v: T): I { if (!(v instanceof I)) { throw System.Internal.createDownCastErrException(v.t4, 'I'); } var "
      "t5 = (I)(v): I; return t5; } public function up(v: T): A { return (A)(v); } public function top(v: T): "
      "Object { return (Object)(v); } constructor() { super(); } }");
}

// Generic methods and the static methods of generic classes receive their
// type-information parameters after the main lowering: the failure message of a
// down-cast to a generic parameter reads the parameter they received, and an
// instance method of a generic class reads the object's field.
TEST(ValueLoweringCasts, DownCastToAGenericParameterReadsTheTypeInformationPassedToTheMethod) {
  // One method for each place the type information can come from: the object's field (conv), a
  // parameter for the class's T (sconv), one for the method's own U (iconv, nconv), or both
  // (gconv, nested). The method names must differ, because the rows below find each method by its
  // name alone.
  const std::string source = DECLARATIONS +
                             "class G<T> {\n"
                             "  public T conv(A v) { return (T) v; }\n"
                             "  public static T sconv(A v) { return (T) v; }\n"
                             "  public static U gconv<U>(A v) { return (U) v; }\n"
                             "  public U iconv<U>(A v) { return (U) v; }\n"
                             "  public static U nested<U>(A v) { U() f = U() { return (U) v; }; return f(); }\n"
                             "}\n"
                             "class N { public static U nconv<U>(A v) { return (U) v; } }\n"
                             "void test() { G<B>.sconv(new A()); G<A>.gconv<B>(new A()); new G<B>().conv(new A());\n"
                             "  new G<A>().iconv<B>(new A()); G<A>.nested<B>(new A()); N.nconv<B>(new A()); }\n";
  LoweringHarness harness(source);
  // The added parameters exist only after this step, so stopping at the main lowering would show
  // the methods without them.
  harness.runThrough("type information");
  // With two added parameters the class's comes first, so gconv, casting to U, must test and
  // report t2; t1 would name T instead. In nested the cast sits in a function expression that gets
  // no parameters of its own and reads t2 of the enclosing method. iconv receives only U's, as an
  // instance method can reach T through the object. The error creation is spelled out as a
  // CastException by this step, which is why these texts differ from the ones above.
  const std::pair<const char*, const char*> rows[] = {
      {"conv",
       "function conv(v: A): T { if (!this.t1.t2(unsafe_cast<external>(v))) { throw new "
       "System.Exceptions.CastException((((\"Failed to downcast `\" + v.t3) + \"' to `\") + this.t4.t5) + \"'\"); } "
       "var t6 = (T)(v): G.T; return t6; }"},
      {"sconv",
       "function sconv(t1: external, v: A): T { if (!t1.t2(unsafe_cast<external>(v))) { throw new "
       "System.Exceptions.CastException((((\"Failed to downcast `\" + v.t3) + \"' to `\") + t1.t4) + \"'\"); } "
       "var t5 = (T)(v): G.T; return t5; }"},
      {"gconv",
       "function gconv(t1: external, t2: external, v: A): U { if (!t2.t3(unsafe_cast<external>(v))) { throw new "
       "System.Exceptions.CastException((((\"Failed to downcast `\" + v.t4) + \"' to `\") + t2.t5) + \"'\"); } "
       "var t6 = (U)(v): U; return t6; }"},
      {"iconv",
       "function iconv(t1: external, v: A): U { if (!t1.t2(unsafe_cast<external>(v))) { throw new "
       "System.Exceptions.CastException((((\"Failed to downcast `\" + v.t3) + \"' to `\") + t1.t4) + \"'\"); } "
       "var t5 = (U)(v): U; return t5; }"},
      {"nested",
       "function nested(t1: external, t2: external, v: A): U { var f = function(): U { if "
       "(!t2.t3(unsafe_cast<external>(v))) { throw new System.Exceptions.CastException((((\"Failed to downcast `\" + "
       "v.t4) + \"' to `\") + t2.t5) + \"'\"); } var t6 = (U)(v): U; return t6; }: U(); return f(); }"},
      {"nconv",
       "function nconv(t1: external, v: A): U { if (!t1.t2(unsafe_cast<external>(v))) { throw new "
       "System.Exceptions.CastException((((\"Failed to downcast `\" + v.t3) + \"' to `\") + t1.t4) + \"'\"); } "
       "var t5 = (U)(v): U; return t5; }"},
  };
  for (const auto& [name, expected] : rows) {
    auto* method = firstNodeOf<parser::FunctionDeclaration>(harness.program(), name);
    // A missing method ends the whole test here, before the dump would be given a null node; the
    // rows after it are not run.
    ASSERT_NE(method, nullptr) << name;
    EXPECT_EQ(LoweringHarness::dump(method), expected) << name;
  }
}

TEST(ValueLoweringReads, StaticMembersArraysAndWrappers) {
  // The plain element store is guarded by the array's length: with three elements and x = 3, the
  // test 3 < 3 fails, nothing is written and the expression still yields 5. The update a[y]++
  // tests the old element for null instead. In the closure row, o is passed to an outer function
  // that is called at once, so g keeps the object o held at that moment even if o is assigned
  // later.
  expectCases({
      {"static field through its class", "y = S.f;", "{ y = t1 | 0; }"},
      // A variable is read and stored as a value whatever modifiers wrap its statement.
      {"static field store through its class is no setter call", "S.f += y; S.f++;",
       "{ t1 = (t1 + y) | 0; t2 = (t2 + 1) | 0; }"},
      {"local variable store and read are no accessor calls", "int v = y; v += x; v++; y = v;",
       "{ var v = y | 0: int; v = (v + x) | 0; v = (v + 1) | 0; y = v | 0; }"},
      {"static property through its class is a getter call", "y = S.sp;", "{ y = t1() | 0; }"},
      {"static property store through its class", "S.sp = y;", "{ var t1 = y: int; t2(t1 | 0); }"},
      {"static method through its class", "y = S.m();", "{ y = t1() | 0; }"},
      {"a cast unwraps an int+ element; a store and an update are not converted", "y = (int) a[x]; a[x] = 5; a[y]++;",
       "{ var t1 = a[x]: int+; if (t1 == null) { throw "
       "System.Internal.createNullCastErrException(unsafe_cast<string>(t1), 'int'); } var t2 = (int)(t1 | 0): int; y = "
       "t2 | 0; (x < new t3(a).length()) && (x >= 0) ? (a[x] = 5) : 5; var t4 = y | 0: int; if (a[t4] != null) { a[t4] "
       "= (a[t4] + 1) | 0; } }"},
      {"a dictionary key test reads the backing object", "c = \"k\" in dict;", "{ c = !!(\"k\" in dict.valueOf()); }"},
      {"dictionary index unboxes first", "y = (int) dict[\"k\"];",
       "{ var t1 = dict.valueOf()[\"k\"]: int+; if (t1 == null) { throw "
       "System.Internal.createNullCastErrException(unsafe_cast<string>(t1), 'int'); } var t2 = (int)(t1 | 0): int; y = "
       "t2 | 0; }"},
      {"a method used as a value becomes a closure", "int() g = o.get;",
       "{ var g = function(t1: K): int() { return function(): int { return t1.get(); }; }(o): int(); }"},
      {"a primitive member access is boxed", "str = x.toString();", "{ str = new t1(x).toString() + ''; }"},
  });
}

// A quotient of ints typed int is truncated where it is used without being
// stored: as an index, as an argument of a library method that keeps no body of
// its own, as an element of a literal. Stores and methods with bodies convert it.
TEST(ValueLoweringReads, IntegerQuotientsAreTruncatedWhereNothingConvertsThem) {
  // With x = 7, x / 2 is 3.5, and an array has no element at 3.5, so the index must become 3; -7 /
  // 2 becomes -3, since "| 0" drops the fraction towards zero. Only the quotient is wrapped: in a
  // conditional the other branch stays as written. Where the context is double the fraction is
  // wanted and kept, and a stored quotient is converted by the store alone, not twice.
  expectCases({
      {"index compared", "c = a[x / 2] == 3;", "{ c = !!(a[(x / 2) | 0] == 3); }"},
      {"index declared", "int+ k = a[x / 2];", "{ var k = a[(x / 2) | 0]: int+; }"},
      {"index in a conditional", "c = a[c2 ? x / 2 : y] == 3;", "{ c = !!(a[c2 ? (x / 2) | 0 : y] == 3); }"},
      {"index of a double store", "ds[x / 2] = 1.5;",
       "{ var t1 = (x / 2) | 0: int; (t1 < new t2(ds).length()) && (t1 >= 0) ? (ds[t1] = 1.5) : 1.5; }"},
      {"index of a loop target", "foreach (a[x / 2] in [1, 2]) { }",
       "{ var t1 = [1, 2]: int[]; for (var t2 = 0: int; t2 < (t1.length | 0); ++t2) { var t3 = t1[t2]: int; var t4 = "
       "t3: int; a[(x / 2) | 0] = t4 | 0; } }"},
      {"native method", "a.push(x / 2); a = a.slice(x / 2, y / 2);",
       "{ new t1(a).push((x / 2) | 0) | 0; a = new t1(a).slice((x / 2) | 0, (y / 2) | 0); }"},
      {"native method of a small integer", "bytes.push(b / b);", "{ new t1(bytes).push((b / b) & 255) | 0; }"},
      {"native method, the quotient after a plain argument and in a conditional",
       "a = a.slice(y, x / 2); a.push(c ? y : x / 2);",
       "{ a = new t1(a).slice(y, (x / 2) | 0); new t1(a).push(c ? y : (x / 2) | 0) | 0; }"},
      {"literal elements", "a = [x / 2, y]; dict = {\"k\": x / 2};",
       "{ a = [(x / 2) | 0, y]; dict = (System.Dictionary<int>)(new t1({ \"k\": (x / 2) | 0 })); }"},
      {"a double quotient stays", "d = x / 2; ds = [x / 2];", "{ d = +(x / 2); ds = [x / 2]; }"},
      {"stores convert once", "y = x / 2; int k = x / 2;", "{ y = (x / 2) | 0; var k = (x / 2) | 0: int; }"},
      {"a method with a body converts on entry", "str = x.toString(x / 2);",
       "{ str = new t1(x).toString(x / 2) + ''; }"},
  });
}

// Inside its class a property is read and written by its bare name.
TEST(ValueLoweringReads, BarePropertyNamesInsideTheClass) {
  // The accessors work on the field n while twice() uses the bare name p, so the text shows that
  // only p turns into calls; a call inside the accessors would recurse.
  const std::string source =
      "class P { int n = 0; public property int p() { return n; } public property void p(int v) { n = v; }\n"
      "  public int twice() { p += 1; return p * 2; } }\nvoid test() { new P().twice(); }\n";
  // With n at 4, twice() calls the setter with 5 and then returns 5 * 2 = 10, reading the getter a
  // second time for the product. A factor of 2 keeps the product exact, hence "| 0" and no
  // Math.imul.
  EXPECT_EQ(loweredClass(source, "P"),
            "class P { function t1(): void {} var n = 0 | 0: int; public property function p(): int { return this.n | "
            "0; } public property function p(v: int): void { this.n = v | 0; } public function twice(): int { "
            "this.p((this.p() + 1) | 0); return (this.p() * 2) | 0; } constructor() { super(); } }");
}

// The identifier that replaces a static member access keeps what type checking
// recorded on the access and the type of the object it dropped.
TEST(ValueLoweringReads, StaticMemberIdentifierCarriesTheAccessRecords) {
  LoweringHarness harness(program("y = S.f;"));
  // The records are annotations on nodes, which the printed text does not show, so this test stops
  // after the main lowering and inspects the tree itself.
  harness.runThrough("main lowering");
  auto* function = firstNodeOf<parser::FunctionDeclaration>(harness.program(), "test");
  ASSERT_NE(function, nullptr);
  parser::Identifier* identifier = nullptr;
  // The search stays within the body of test, so identifiers replaced in the shared declarations
  // do not count.
  for (auto* candidate : nodesBelow<parser::Identifier>(function->body.get())) {
    // The recorded type of the dropped object marks an identifier that took the place of a member
    // access; y, which was an identifier from the start, has none.
    if (compiler::transformation_annotation::hasOriginalMemExprObjectType(candidate)) {
      // Holds only for the first match. A second one is reported without stopping the loop, and
      // the later match is then the one checked below.
      EXPECT_EQ(identifier, nullptr) << "a second identifier replaced a member access";
      identifier = candidate;
    }
  }
  ASSERT_NE(identifier, nullptr);
  // The type of the access, int, must be on the new identifier, not the type of the class it was
  // read through.
  EXPECT_EQ(compiler::global_annotation::getZorvType(identifier), Types::INT());
  auto* field = firstNodeOf<parser::VariableDeclarator>(harness.program(), "f");
  ASSERT_NE(field, nullptr);
  // The symbol is compared with the one on the field's own declarator, so the identifier must
  // refer to that very declaration and not merely to something of the same name.
  EXPECT_EQ(compiler::global_annotation::getSymbolOfDecl(identifier), field->symbol);
  // S no longer appears in the expression, so this record is what still tells which class the
  // member was read from.
  EXPECT_EQ(compiler::transformation_annotation::getOriginalMemExprObjectType(identifier).toString(), "S");
}

}  // namespace
}  // namespace zorv::testing
