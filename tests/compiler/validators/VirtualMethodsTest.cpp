// Method tables of classes and interfaces: unimplemented and abstract members,
// override and overwrite rules, and the override links recorded on methods.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HierarchyCodes.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/validators/MethodTable.h"
#include "support/Compilation.h"
#include "support/SemanticFixture.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

using Lines = std::vector<std::string>;
using compiler::MethodSignature;
using compiler::MethodsInfo;
using parser::FunctionDeclaration;

// One row of a table: a program and the full list of hierarchy diagnostics it must give. The lists
// are compared as vectors, so the order of reports is part of the expectation, and an empty list
// means that none may appear.
struct Case {
  const char* name;
  const char* source;
  Lines expected;
};

// Runs the rows in [begin, end), each with a fixture of its own, so symbols and diagnostics of one
// program can't reach the next. A mismatch doesn't stop the loop; the trace adds the row's name to
// the failure.
void expectHierarchy(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    SemanticFixture f(c->source);
    f.analyze();
    EXPECT_EQ(hierarchyDiagnostics(f), c->expected);
  }
}

// Finds a function by its qualified name in the program "t" and returns the first match in the
// order of allNodes. With overloads that share a name, that is just one of them. The pointer
// belongs to the fixture's tree and must not be used after the fixture is gone.
FunctionDeclaration* method(SemanticFixture& f, const std::string& fqn) {
  for (parser::Node* node : allNodes(f.front.program("t"))) {
    auto* function = isa<FunctionDeclaration>(node) ? static_cast<FunctionDeclaration*>(node) : nullptr;
    // The symbol is tested first because a function node without one has no name to compare.
    if (function != nullptr && function->symbol && function->symbol->fqn == fqn) return function;
  }
  // Records a failure but doesn't end the test, so callers must stop on null before they use the
  // result.
  ADD_FAILURE() << "no method " << fqn;
  return nullptr;
}

TEST(SemanticVirtualMethods, AbstractAndUnimplementedMembers) {
  const Case cases[] = {
      {"an inherited abstract method",
       "abstract class Base {\n  abstract int size();\n}\nclass Impl : Base {}\n",
       {"E0174 `Impl' needs to implement method `int Base.size()' @ t 4:0, t 2:11"}},
      {"two own abstract methods",
       "class C {\n  abstract int f();\n  abstract int g();\n}\n",
       {"E0182 Non-abstract classes cannot contain abstract members @ t 1:0, t 2:2, t 3:2"}},
      {"own abstract method first, then the interface member",
       "interface I { void m(); }\nclass C : I {\n  abstract int f();\n}\n",
       {"E0182 Non-abstract classes cannot contain abstract members @ t 2:0, t 3:2",
        "E0174 `C' needs to implement method `void I.m()' @ t 2:0, t 1:14"}},
      {"two interfaces with one signature, in list order",
       "interface I { void m(); }\ninterface J { void m(); }\n"
       "class C : I, J {}\n",
       {"E0174 `C' needs to implement method `void I.m()' @ t 3:0, t 1:14",
        "E0174 `C' needs to implement method `void J.m()' @ t 3:0, t 2:14"}},
      {"an abstract class leaves an interface member",
       "interface I { void m(); }\nabstract class C : I {}\n",
       {"E0174 `C' needs to implement method `void I.m()' @ t 2:9, t 1:14"}},
      {"an abstract class re-declaring the member",
       "interface I { void m(); }\n"
       "abstract class C : I {\n  public abstract void m();\n}\n",
       {}},
      {"an abstract class leaves an abstract class method",
       "abstract class A {\n  abstract int f();\n}\n"
       "abstract class B : A {}\n",
       {}},
      {"a property member",
       "interface I { property int size(); }\nclass C : I {}\n",
       {"E0174 `C' needs to implement property `int I.size()' @ t 2:0, t 1:23"}},
      {"a derived interface implements nothing", "interface I { void m(); }\ninterface J : I {}\n", {}},
  };
  expectHierarchy(std::begin(cases), std::end(cases));
}

TEST(SemanticVirtualMethods, OverrideRules) {
  // A non-virtual parent ends the comparison: the row that also differs in access and return type
  // gets E0212 alone. In the final row A.f adds a report of its own, because final on a method
  // without a parent counts as a failed override. Return types are compared after the base's
  // arguments are put in, so T of G<int> must be matched by int. Where D is written before its
  // base B, the report for B.h still comes first.
  const Case cases[] = {
      {"non-virtual parent",
       "class A {\n  int f() { return 1; }\n}\nclass B : A {\n  override int f() { return 2; }\n}\n",
       {"E0212 Non-virtual method `A.f' cannot be overridden @ t 5:2, t 2:2"}},
      {"non-virtual parent differing in access and return type: one report",
       "class A {\n  public int f() { return 1; }\n}\nclass B : A {\n  protected override string f() { return \"\"; "
       "}\n}\n",
       {"E0212 Non-virtual method `A.f' cannot be overridden @ t 5:12, t 2:9"}},
      {"final parent",
       "class A {\n  final int f() { return 1; }\n}\nclass B : A {\n  override int f() { return 2; }\n}\n",
       {"E0200 Attempting to override non-existent method at `A.f' @ t 2:2",
        "E0201 `int B.f()' cannot override 'final' method `int A.f()'. A method marked as 'final' cannot be "
        "overridden @ t 5:2, t 2:8"}},
      {"access changed",
       "class A {\n  public virtual int f() { return 1; }\n}\n"
       "class B : A {\n  protected override int f() { return 2; }\n}\n",
       {"E0213 Cannot change access modifier when overriding `int A.f()' by `int B.f()' @ t 5:2, t 2:2"}},
      {"interface member not public",
       "interface I { void m(); }\nclass C : I {\n  protected override void m() {}\n}\n",
       {"E0184 Implementations of interface members must be 'public' @ t 3:2, t 1:14"}},
      {"return type differs",
       "class A {\n  virtual int f() { return 1; }\n}\nclass B : A {\n  override string f() { "
       "return \"\"; }\n}\n",
       {"E0214 Method `B.f' has different return type than the method it overrides @ t 5:11, t 2:10"}},
      {"generic base: the argument is the return type",
       "class G<T> {\n  public virtual T get(T v) { return v; }\n}\n"
       "class D : G<int> {\n  public override int get(int v) { return v; }\n}\n",
       {}},
      {"generic base: another return type",
       "class G<T> {\n  public virtual T get(T v) { return v; }\n}\n"
       "class D : G<int> {\n  public override string get(int v) { return \"\"; }\n}\n",
       {"E0214 Method `D.get' has different return type than the method it overrides @ t 5:18, t 2:17"}},
      {"a base declared later is checked first and once",
       "class D : B {\n  override int g() { return 1; }\n}\nclass B {\n  override int h() { return 1; }\n}\n",
       {"E0200 Attempting to override non-existent method at `B.h' @ t 5:2",
        "E0200 Attempting to override non-existent method at `D.g' @ t 2:2"}},
      {"nothing to override or overwrite",
       "class A {\n  override int f() { return 1; }\n  overwrite void g() {}\n"
       "  abstract override void h();\n}\nabstract class K {}\n",
       {"E0200 Attempting to override non-existent method at `A.f' @ t 2:2",
        "E0253 Attempting to overwrite non-existent method `void A.g()' @ t 3:2",
        "E0182 Non-abstract classes cannot contain abstract members @ t 1:0, t 4:2"}},
  };
  expectHierarchy(std::begin(cases), std::end(cases));
}

TEST(SemanticVirtualMethods, ShadowingAndOverwriteReports) {
  // When the child writes no modifier, the parent's modifiers choose the code: final gives E0251,
  // virtual E0250, neither E0252. A parent written override counts as virtual, and so does an
  // interface member. With overwrite, the checks for static, access and return type don't exclude
  // each other, so one method can bring E0258, E0259 and E0261 together. Rows with a final A.f
  // also carry E0200 for A.f itself, including the one where the overwrite is accepted.
  const Case cases[] = {
      {"code by the parent's full modifier set",
       "class A {\n  final int f() { return 1; }\n  virtual int g() { return 1; }\n  int h() { return 1; }\n}\n"
       "class B : A {\n  int f() { return 2; }\n  int g() { return 2; }\n  int h() { return 2; }\n}\n",
       {"E0200 Attempting to override non-existent method at `A.f' @ t 2:2",
        "E0251 `int B.f()' conflicts with final `int A.f()'. Either create a method with a different name or use "
        "the 'overwrite' modifier @ t 7:2, t 2:2",
        "E0250 `int B.g()' conflicts with virtual `int A.g()'. Try to rename or apply the 'final', 'override', or "
        "'overwrite' modifier @ t 8:2, t 3:2",
        "E0252 `int B.h()' conflicts with `int A.h()'. Either create a method with a different name or use the "
        "'overwrite' modifier @ t 9:2, t 4:2"}},
      {"a parent written override: virtual, marked at override",
       "class A {\n  virtual int f() { return 1; }\n}\nclass B : A {\n  public override int f() { return 2; }\n}\n"
       "class C : B {\n  int f() { return 3; }\n}\n",
       {"E0250 `int C.f()' conflicts with virtual `int B.f()'. Try to rename or apply the 'final', 'override', or "
        "'overwrite' modifier @ t 8:2, t 5:9"}},
      {"a parent in the library keeps only the child's location",
       "class A {\n  public string toString() { return \"a\"; }\n}\n",
       {"E0250 `string A.toString()' conflicts with virtual `string System.Object.toString()'. Try to rename or "
        "apply the 'final', 'override', or 'overwrite' modifier @ t 2:9"}},
      {"an interface member with nothing written",
       "interface I { void m(); }\nclass C : I {\n  public void m() {}\n}\n",
       {"E0250 `void C.m()' conflicts with virtual `void I.m()'. Try to rename or apply the 'final', 'override', "
        "or 'overwrite' modifier @ t 3:9, t 1:14"}},
      {"overwrite differing in static, access and return type",
       "class A {\n  public int f() { return 1; }\n}\nclass B : A {\n  overwrite static protected string f() { return "
       "\"\"; }\n}\n",
       {"E0258 Attempting to overwrite non-static method `int A.f()' as static at `string B.f()'. Try creating a "
        "method with a different name instead of using 'overwrite' @ t 5:2, t 2:9",
        "E0259 Attempting to overwrite `public' method `int A.f()' with a different access modifier at `string "
        "B.f()'. Try creating a method with a different name instead of using 'overwrite' @ t 5:2, t 2:2",
        "E0261 Method `string B.f()' has different return type than the method it overwrites. Try creating a "
        "method with a different name instead of using 'overwrite' @ t 5:2, t 2:9"}},
      {"overwrite of a static parent",
       "class A {\n  static int f() { return 1; }\n}\nclass B : A {\n  overwrite int f() "
       "{ return 2; }\n}\n",
       {"E0257 Attempting to overwrite static method `int A.f()' as non-static at `int B.f()'. Try creating a "
        "method with a different name instead of using 'overwrite' @ t 5:2, t 2:2"}},
      {"overwrite of a final parent that agrees",
       "class A {\n  final int f() { return 1; }\n}\nclass B : A {\n"
       "  overwrite int f() { return 2; }\n}\n",
       {"E0200 Attempting to override non-existent method at `A.f' @ t 2:2"}},
      {"overwrite of an interface member",
       "interface I { void m(); }\nclass C : I {\n  public overwrite void m() {}\n}\n",
       {"E0256 Attempting to overwrite interface member `void I.m()'. Try using 'final' or 'override' instead of "
        "'overwrite' @ t 3:9, t 1:14"}},
      {"overwrite of an abstract getter",
       "abstract class A {\n  abstract property int size();\n}\nclass B : A {\n"
       "  overwrite property int size() { return 1; }\n}\n",
       {"E0255 Attempting to overwrite abstract getter `int A.size()'. Try using 'final' or 'override' instead of "
        "'overwrite' @ t 5:2, t 2:2"}},
  };
  expectHierarchy(std::begin(cases), std::end(cases));
}

// A valid override leaves a link on each side: the child lists the methods it overrides, the
// parent lists its overriders.
TEST(SemanticVirtualMethods, ValidOverrideIsLinkedBothWays) {
  SemanticFixture f(
      "class Shape {\n  public virtual int area() { return 0; }\n}\n"
      "class Square : Shape {\n  public override int area() { return 4; }\n}\nShape s = new Square();\n");
  f.analyze();
  // Compares all diagnostics, not just those of the hierarchy, so the links are examined on a
  // program that is free of other errors as well.
  EXPECT_EQ(f.diagnostics(), Lines{});
  FunctionDeclaration* parent = method(f, "Shape.area");
  FunctionDeclaration* child = method(f, "Square.area");
  // Both lookups are checked before the annotation calls, which are given these pointers.
  ASSERT_TRUE(parent != nullptr && child != nullptr);
  const auto& parents = compiler::global_annotation::getParentOverrideMethods(child);
  ASSERT_EQ(parents.size(), 1u);
  // Compares addresses: the link has to lead to the parent's own symbol, not to an equal one.
  EXPECT_EQ(parents[0].get(), parent->symbol.get());
  EXPECT_EQ(compiler::global_annotation::getChildrenOverrideMethods(parent),
            std::vector<symbol_table::Symbol*>{child->symbol.get()});
  // Shape.area overrides nothing, so its own list must be empty; a link entered in the wrong
  // direction would show here.
  EXPECT_TRUE(compiler::global_annotation::getParentOverrideMethods(parent).empty());
}

// The base type is recorded when its argument is concrete, as in G<int> for D. E<U> merely hands
// its own parameter on to G<U>, and nothing is recorded there.
TEST(SemanticVirtualMethods, GenericBaseTypeIsRecordedOnTheOverrider) {
  SemanticFixture f(
      "class G<T> {\n  public virtual T get(T v) { return v; }\n}\n"
      "class D : G<int> {\n  public override int get(int v) { return v; }\n}\n"
      "class E<U> : G<U> {\n  public override U get(U v) { return v; }\n}\n");
  f.analyze();
  EXPECT_EQ(hierarchyDiagnostics(f), Lines{});
  FunctionDeclaration* concrete = method(f, "D.get");
  FunctionDeclaration* open = method(f, "E.get");
  ASSERT_TRUE(concrete != nullptr && open != nullptr);
  EXPECT_EQ(compiler::global_annotation::getParentGenericStructTypeOfMethod(concrete).toString(), "G<int>");
  // Kind NONE is the answer for a method without a recorded base type, so callers have to test the
  // kind before they use the type.
  EXPECT_EQ(compiler::global_annotation::getParentGenericStructTypeOfMethod(open).getKind(),
            compiler::ZorvType::Kind::NONE);
  // The override link doesn't depend on that record's purpose; D.get must have its one parent as
  // well.
  EXPECT_EQ(compiler::global_annotation::getParentOverrideMethods(concrete).size(), 1u);
}

// A has a single f, but B adds f(string) beside its override. The need to tell B's overloads apart
// by name passes to A.f, because an override and its parent have to be reached under the same
// name.
TEST(SemanticVirtualMethods, OverloadedOverriderRequiresMangledParent) {
  SemanticFixture f(
      "class A {\n  public virtual int f(int a) { return a; }\n}\n"
      "class B : A {\n  public override int f(int a) { return a; }\n  public int f(string s) { return 1; }\n}\n");
  f.analyze();
  EXPECT_EQ(hierarchyDiagnostics(f), Lines{});
  // A.f is looked up, not B.f, since B holds two functions of that name and the lookup returns
  // whichever comes first.
  FunctionDeclaration* parent = method(f, "A.f");
  ASSERT_NE(parent, nullptr);
  EXPECT_TRUE(compiler::global_annotation::isOverloadManglingRequired(parent));
}

// A method that overwrites hides its parent and doesn't take its place, so neither side may list
// the other. Access, return type and static agree here, which keeps the program free of the E0257
// to E0261 reports.
TEST(SemanticVirtualMethods, OverwriteRecordsNoLink) {
  SemanticFixture f(
      "class A {\n  public int f() { return 1; }\n}\nclass B : A {\n  public overwrite int f() { return 2; }\n}\n");
  f.analyze();
  EXPECT_EQ(hierarchyDiagnostics(f), Lines{});
  FunctionDeclaration* parent = method(f, "A.f");
  FunctionDeclaration* child = method(f, "B.f");
  ASSERT_TRUE(parent != nullptr && child != nullptr);
  EXPECT_TRUE(compiler::global_annotation::getParentOverrideMethods(child).empty());
  EXPECT_TRUE(compiler::global_annotation::getChildrenOverrideMethods(parent).empty());
}

TEST(SemanticVirtualMethods, SignaturesIgnoreReturnTypesAndParameterNames) {
  // The methods differ in one respect at a time: g in return type and parameter name, v in taking
  // a variable number of arguments, q in the order of p's types, t in a type parameter of its own,
  // w in the number of parameters.
  SemanticFixture f(
      "class A {\n  int f(int a) { return a; }\n  string g(int b) { return \"\"; }\n  void v(...int a) {}\n"
      "  void p(int a, string b) {}\n  void q(string a, int b) {}\n  int t<T>(int c) { return c; }\n"
      "  void w(int a, int b) {}\n}\n");
  f.analyze();
  // Two methods by qualified name, and whether their parameter parts must compare equal.
  struct Pair {
    const char* a;
    const char* b;
    bool equal;
  };
  // A generic method's own parameters take no part either.
  const Pair pairs[] = {{"A.f", "A.g", true}, {"A.f", "A.v", false}, {"A.p", "A.q", false}, {"A.f", "A.t", true},
                        {"A.g", "A.t", true}, {"A.f", "A.w", false}, {"A.v", "A.w", false}, {"A.p", "A.w", false}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(p.a) + " " + p.b);
    FunctionDeclaration* a = method(f, p.a);
    FunctionDeclaration* b = method(f, p.b);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    MethodSignature sa(a->symbol.get());
    MethodSignature sb(b->symbol.get());
    // The names differ; compare the parameter part under one name.
    sb.name = sa.name;
    EXPECT_EQ(sa == sb, p.equal);
    // Equal signatures must hash alike, or a lookup by hash would miss them. For unequal ones
    // nothing is checked, because different signatures may share a hash.
    if (p.equal) {
      EXPECT_EQ(sa.hashCode(), sb.hashCode());
    }
  }
}

// The table's index grows in steps, from nothing or from room made beforehand, and
// probes past taken slots: every signature stays found, in its own entry, in a copy
// too, and the entries keep their order.
TEST(SemanticVirtualMethods, MethodTableFindsEverySignatureAfterGrowing) {
  std::vector<MethodSignature> signatures;
  // The signatures are made without a symbol, so the name, m0 to m199, is all that sets them
  // apart.
  for (int i = 0; i < 200; ++i) {
    MethodSignature signature(nullptr);
    signature.name = "m" + std::to_string(i);
    signatures.push_back(signature);
  }
  compiler::MethodTable grown;
  compiler::MethodTable reserved;
  // Room for 60 is less than the 200 signatures to come, so this table also has to grow, but from
  // a different starting size than the first one.
  reserved.reserve(60);
  for (compiler::MethodTable* t : {&grown, &reserved}) {
    for (size_t i = 0; i < signatures.size(); ++i) {
      // The second part of the result is true when a new entry was made. The assertion stops at
      // the first signature wrongly taken for one already present.
      ASSERT_TRUE(t->place(signatures[i]).second) << i;
    }
  }
  // Signatures moved into their entries are indexed by the entries' keys.
  compiler::MethodTable moved;
  for (size_t i = 0; i < signatures.size(); ++i) {
    // Moves from a local copy, so the originals keep their names for the checks below. A table
    // that read the key again after moving it would index an emptied name.
    MethodSignature signature = signatures[i];
    ASSERT_TRUE(moved.place(std::move(signature)).second) << i;
  }
  // Copied after all insertions, so the copy takes over an index that has already grown.
  compiler::MethodTable copy = grown;
  // All four tables must look the same from outside, however they were filled.
  for (compiler::MethodTable* t : {&grown, &reserved, &moved, &copy}) {
    ASSERT_EQ(t->entries().size(), signatures.size());
    for (size_t i = 0; i < signatures.size(); ++i) {
      SCOPED_TRACE(signatures[i].name);
      // Entries stay in the order of insertion; growing the index may rearrange the index, not the
      // list.
      EXPECT_EQ(t->entries()[i].first.name, signatures[i].name);
      const MethodsInfo* found = t->find(signatures[i]);
      ASSERT_NE(found, nullptr);
      // Compares addresses, not contents. For the copy this shows that lookups lead into its own
      // entries and not into those of the table it was copied from.
      EXPECT_EQ(found, &t->entries()[i].second);
      // Placing a signature again must report that nothing was added. A duplicate entry would also
      // upset the entry positions checked in later rounds.
      EXPECT_FALSE(t->place(signatures[i]).second);
    }
    MethodSignature absent(nullptr);
    // The first name after the inserted range, alike in form to the present ones, so the search
    // has to end at a miss and return null.
    absent.name = "m200";
    EXPECT_EQ(t->find(absent), nullptr);
  }
}

// A small table is searched along its list and indexed once it grows past that:
// around the change, each signature is found in its own entry, an absent one is
// not, and placing a present signature adds nothing.
TEST(SemanticVirtualMethods, MethodTableFindsSignaturesAroundItsIndexLimit) {
  // Each count gets a table of its own, filled to exactly that size, so the lookups run at sizes
  // just below, at and above the change and not merely after the last insertion.
  for (const size_t count : {1u, 7u, 8u, 9u, 10u, 17u}) {
    SCOPED_TRACE(count);
    compiler::MethodTable table;
    std::vector<MethodSignature> signatures;
    for (size_t i = 0; i < count; ++i) {
      MethodSignature signature(nullptr);
      signature.name = "f" + std::to_string(i);
      signatures.push_back(signature);
      // Passes the hash in, while the lookups and repeated placings below work without one. Both
      // ways must therefore agree on the hash of a signature.
      ASSERT_TRUE(table.place(signature, signature.hashCode()).second);
    }
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(table.find(signatures[i]), &table.entries()[i].second) << i;
      EXPECT_FALSE(table.place(signatures[i]).second) << i;
      // The list of hashes runs parallel to the entries: position i holds the hash of entry i.
      // Whatever adds or reorders entries has to keep the two in step.
      EXPECT_EQ(table.entryHashes()[i], signatures[i].hashCode()) << i;
    }
    MethodSignature absent(nullptr);
    // With a count of 9 the table holds f0 to f8 and f9 is looked up, the next name that was never
    // placed.
    absent.name = "f" + std::to_string(count);
    EXPECT_EQ(table.find(absent), nullptr);
    // Checked after every signature was placed a second time, so a duplicate that slipped in would
    // raise the size.
    EXPECT_EQ(table.entries().size(), count);
  }
}

// A record that starts with I.m and takes in A.m, B.m and I.m again must end as A.m, I.m. The
// class method moves ahead of the interface method, a second class method doesn't join or replace
// the first, and a method already present isn't added twice.
TEST(SemanticVirtualMethods, MergeKeepsOneClassMethodFirst) {
  SemanticFixture f(
      "interface I { void m(); }\nclass A {\n  public void m() {}\n}\nclass B {\n  public void m() {}\n}\n");
  f.analyze();
  FunctionDeclaration* i = method(f, "I.m");
  FunctionDeclaration* a = method(f, "A.m");
  FunctionDeclaration* b = method(f, "B.m");
  ASSERT_TRUE(i != nullptr && a != nullptr && b != nullptr);
  // None of the three types is generic, so the same empty type serves for every record and merge.
  const compiler::ZorvType none = compiler::Types::NONE();
  MethodsInfo record(i->symbol.get(), none);
  record.mergeMethodsFrom(MethodsInfo(a->symbol.get(), none), none);
  // A.m was merged earlier and keeps its place. The result thus depends on the order of the
  // merges: with B.m first, B.m would be the one that is kept.
  record.mergeMethodsFrom(MethodsInfo(b->symbol.get(), none), none);
  record.mergeMethodsFrom(MethodsInfo(i->symbol.get(), none), none);
  // Stops the test on a wrong size, since the two lines below index into the list.
  ASSERT_EQ(record.methods.size(), 2u);
  EXPECT_EQ(record.methods[0].method, a->symbol.get());
  EXPECT_EQ(record.methods[1].method, i->symbol.get());
}

}  // namespace
}  // namespace zorv::testing
