// Modifier wrappers: duplicates, placement, method combinations, conversion
// rules, and the access levels of declarations.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "compiler/validators/ModifiersValidator.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "support/LocatedDiagnostics.h"
#include "support/SemanticFixture.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

using Lines = std::vector<std::string>;

// Positions are `row:column` ranges, rows from 1 and columns from 0, with the end just past the
// last character: `public` after two blanks is 2:2-2:8. An error with several places joins them by
// commas.
struct Case {
  const char* name;
  const char* source;
  Lines expected;
};

// `codes` keeps only the error codes a test is about, so a source may raise others that its case
// does not list. The result is compared as a whole list, which pins the order of the errors too.
void expectLocated(const Case* begin, const Case* end, const std::set<uint32_t>& codes) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    SemanticFixture f(c->source);
    f.analyze();
    EXPECT_EQ(locatedErrors(f.front.log(), codes), c->expected);
  }
}

template <size_t N>
void expectLocated(const Case (&cases)[N], const std::set<uint32_t>& codes) {
  expectLocated(cases, cases + N, codes);
}

TEST(ModifierChains, DuplicatesAndSecondAccessModifiers) {
  const std::string e139 = "E0139 Cannot use more than one access modifier. Try removing one access modifier @ ";
  // The first access modifier is the yardstick. In `public private public` the last one equals it
  // and gives E0138, while `private` differs and gives E0139 with the first. In `private public
  // public` both later ones differ from the first, so one E0139 lists all three and the repeated
  // `public` gets no E0138. Other modifiers form one group per value: `static final static final`
  // gives two E0122, and `static` three times gives one with three positions.
  const Case cases[] = {
      {"public twice",
       "class A {\n  public public void f() {}\n}\n",
       {"E0138 Duplicate access modifier `public'. Try removing the duplicate @ 2:2-2:8, 2:9-2:15"}},
      {"public private", "class A {\n  public private void f() {}\n}\n", {e139 + "2:2-2:8, 2:9-2:16"}},
      {"private public public: only the first access modifier opens a group",
       "class A {\n  private public public void f() {}\n}\n",
       {e139 + "2:2-2:9, 2:10-2:16, 2:17-2:23"}},
      {"public private public",
       "class A {\n  public private public void f() {}\n}\n",
       {"E0138 Duplicate access modifier `public'. Try removing the duplicate @ 2:2-2:8, 2:17-2:23",
        e139 + "2:2-2:8, 2:9-2:16"}},
      {"static final static final",
       "class A {\n  static final static final void f() {}\n}\n",
       {"E0122 Duplicate `static' modifier @ 2:2-2:8, 2:15-2:21",
        "E0122 Duplicate `final' modifier @ 2:9-2:14, 2:22-2:27"}},
      {"a value three times is one error",
       "class A {\n  static static static int x = 1;\n}\n",
       {"E0122 Duplicate `static' modifier @ 2:2-2:8, 2:9-2:15, 2:16-2:22"}},
      {"parameter chain", "void g(final final int a) {}\n", {"E0122 Duplicate `final' modifier @ 1:7-1:12, 1:13-1:18"}},
      {"distinct modifiers", "class A {\n  public static final void f() {}\n}\n", {}},
  };
  expectLocated(cases, {122, 138, 139});
}

TEST(ModifierPlacement, EachModifierWhereItMayStand) {
  // A modifier is judged by what surrounds its chain and by what the chain ends in. `static` is
  // accepted on class members, a constructor included, but not on interface methods, locals,
  // file-level variables or parameters. `final` fits parameters but neither constructors nor
  // interfaces, and `property` fits interface methods where `abstract` does not.
  const Case cases[] = {
      {"access at the top of a file",
       "public void f() {}\n",
       {"E0126 Access modifier `public' can only be used on class or module members @ 1:0-1:6"}},
      {"access in a module", "module M {\n  public void f() {}\n  private class C {}\n}\n", {}},
      {"access judged by the class around the chain, static by the method under it",
       "class A {\n  public static void f() {}\n}\n",
       {}},
      {"static on class members", "class A {\n  static int x = 1;\n  static void f() {}\n  static A() {}\n}\n", {}},
      {"static on an interface method",
       "interface I {\n  static void f();\n}\n",
       {"E0127 'static' can only be used on methods, constructors, user-defined conversions, and fields @ 2:2-2:8"}},
      {"static on a local variable",
       "void g() {\n  static int x = 1;\n}\n",
       {"E0127 'static' can only be used on methods, constructors, user-defined conversions, and fields @ 2:2-2:8"}},
      {"static on a file-level variable",
       "static int x = 1;\n",
       {"E0127 'static' can only be used on methods, constructors, user-defined conversions, and fields @ 1:0-1:6"}},
      {"final on a constructor and on an interface",
       "class A {\n  final A() {}\n}\nfinal interface I {}\n",
       {"E0125 'final' modifier can only be used on variables, parameters, fields, classes, and methods @ 2:2-2:7",
        "E0125 'final' modifier can only be used on variables, parameters, fields, classes, and methods @ 4:0-4:5"}},
      {"final on a class, a method and a parameter", "final class A {\n  final void f(final int a) {}\n}\n", {}},
      {"abstract on an interface and its method",
       "abstract interface I {\n  abstract void f();\n}\n",
       {"E0238 'abstract' can only be used on methods and classes @ 1:0-1:8",
        "E0238 'abstract' can only be used on methods and classes @ 2:2-2:10"}},
      {"property on an interface method", "interface I {\n  property int v();\n}\n", {}},
      {"property on a top-level function",
       "property int v() { return 1; }\n",
       {"E0239 'property' can only be used on methods @ 1:0-1:8"}},
      {"virtual, override and overwrite outside classes",
       "virtual void f() {}\noverride void g() {}\noverwrite void h() {}\n",
       {"E0236 'virtual' can only be used on methods @ 1:0-1:7",
        "E0237 'override' can only be used on methods @ 2:0-2:8",
        "E0240 'overwrite' can only be used on methods @ 3:0-3:9"}},
      {"parameters take final only",
       "void g(static int a, public int b) {}\n",
       {"E0127 'static' can only be used on methods, constructors, user-defined conversions, and fields @ 1:7-1:13",
        "E0126 Access modifier `public' can only be used on class or module members @ 1:21-1:27"}},
  };
  expectLocated(cases, {125, 126, 127, 236, 237, 238, 239, 240});
}

// Both `public` of the chain stand on a local variable. The duplicate is reported once for the
// pair and comes first, then each of the two gets its own E0126. Both codes must be in one filter,
// since the order between them is what is tested.
TEST(ModifierPlacement, DuplicateErrorsComeBeforePlacementErrorsOfTheChain) {
  SemanticFixture f("void g() {\n  public public int x = 1;\n}\n");
  f.analyze();
  const std::string e126 = "E0126 Access modifier `public' can only be used on class or module members @ ";
  EXPECT_EQ(locatedErrors(f.front.log(), {126, 138}),
            (Lines{"E0138 Duplicate access modifier `public'. Try removing the duplicate @ 2:2-2:8, 2:9-2:15",
                   e126 + "2:2-2:8", e126 + "2:9-2:15"}));
}

TEST(MethodModifiers, CombinationsOnOneMethod) {
  const std::string e145 = "E0145 'static' members cannot contain the 'virtual', 'override', or 'final' modifiers @ ";
  const std::string e149 = "E0149 Modifier `@' cannot be applied to abstract member. Try removing the modifier @ ";
  const auto e149of = [&](const std::string& modifier, const std::string& at) {
    std::string text = e149;
    // `find` returns the first `@`, the one standing for the modifier name; the second `@`, which
    // sets off the position, has to stay.
    text.replace(text.find('@'), 1, modifier);
    return text + at;
  };
  // The ranges of E0254 start at a modifier and run to the end of the method, as 2:24-2:43, while
  // E0149 covers the modifier word alone, as 2:24-2:33. E0149 comes after E0254 and in the order
  // static, final, overwrite, however the source is written. An implied modifier has no word to
  // point at: `overwrite` on an interface method clashes with an implied `virtual`, which is
  // placed at the method itself, 2:12-2:21.
  const Case cases[] = {
      {"static final names final, not the implied override",
       "class A {\n  static final void f() {}\n}\n",
       {e145 + "2:2-2:8, 2:9-2:14"}},
      {"static final override names override, then 235",
       "class A {\n  static final override void f() {}\n}\n",
       {e145 + "2:2-2:8, 2:15-2:23",
        "E0235 'final' and 'override' modifiers cannot be used together. 'final' implies 'override' @ 2:2-2:35"}},
      {"static in an interface is abstract by implication", "interface I {\n  static void f();\n}\n", {}},
      {"abstract static", "abstract class A {\n  abstract static void f();\n}\n", {e149of("static", "2:11-2:17")}},
      {"abstract static final overwrite",
       "abstract class A {\n  abstract static final overwrite void f();\n}\n",
       {"E0254 'overwrite' and `final' cannot be used together @ 2:24-2:43, 2:18-2:43", e149of("static", "2:11-2:17"),
        e149of("final", "2:18-2:23"), e149of("overwrite", "2:24-2:33")}},
      {"the abstract list keeps its order whatever the written one",
       "abstract class A {\n  overwrite final static abstract void f();\n}\n",
       {"E0254 'overwrite' and `final' cannot be used together @ 2:2-2:43, 2:12-2:43", e149of("static", "2:18-2:24"),
        e149of("final", "2:12-2:17"), e149of("overwrite", "2:2-2:11")}},
      {"overwrite on an interface method names virtual at the method",
       "interface I {\n  overwrite void f();\n}\n",
       {"E0254 'overwrite' and `virtual' cannot be used together @ 2:2-2:21, 2:12-2:21"}},
      {"overwrite override",
       "class A {\n  overwrite override void f() {}\n}\n",
       {"E0254 'overwrite' and `override' cannot be used together @ 2:2-2:32, 2:12-2:32"}},
      {"overwrite abstract",
       "abstract class A {\n  overwrite abstract void f();\n}\n",
       {"E0254 'overwrite' and `abstract' cannot be used together @ 2:2-2:30, 2:12-2:30",
        e149of("overwrite", "2:2-2:11")}},
      {"private virtual and private abstract",
       "abstract class A {\n  private virtual void f() {}\n  private abstract void g();\n}\n",
       {"E0148 Abstract or virtual members cannot be private @ 2:2-2:29",
        "E0148 Abstract or virtual members cannot be private @ 3:2-3:28"}},
      {"private final and private override override", "class A {\n  private final void f() {}\n}\n", {}},
      {"virtual override and virtual final",
       "class A {\n  virtual override void f() {}\n  virtual final void g() {}\n}\n",
       {"E0211 'virtual' and 'override' modifiers cannot be used together @ 2:2-2:30",
        "E0234 'final' and 'virtual' modifiers cannot be used together. 'final' implies 'virtual' @ 3:2-3:27"}},
      {"interface members are public",
       "interface I {\n  private void f();\n  protected void g();\n}\n",
       {"E0222 Interface members must be 'public' @ 2:2-2:19", "E0222 Interface members must be 'public' @ 3:2-3:21"}},
      {"abstract method with a body",
       "abstract class Shape {\n    abstract int area() {\n        return 0;\n    }\n}\n",
       {"E0217 Abstract method `Shape.area' cannot have an implementation @ 2:4-4:5"}},
      {"abstract property with a body",
       "abstract class A {\n  abstract property int v() { return 1; }\n}\n",
       {"E0217 Abstract property `A.v' cannot have an implementation @ 2:2-2:41"}},
      {"method without a body",
       "class A {\n  public void f();\n}\n",
       {"E0218 Non-abstract method `A.f' must have an implementation @ 2:2-2:18"}},
      {"a modifier written twice is located at the one nearest the method",
       "abstract class A {\n  abstract static static void f();\n}\n",
       {e149of("static", "2:18-2:24")}},
  };
  // E0122 and E0127 are not in the set. The doubled `static` and the `static` on an interface
  // method break rules covered by other tests, so their cases here show only what the combination
  // rules say.
  expectLocated(cases, {145, 148, 149, 211, 217, 218, 222, 234, 235, 254});
}

TEST(ConversionRuleModifiers, StaticAndNotInGenericClasses) {
  // In a generic class a missing `static` gives E0228 alone; E0000 comes only once `static` is
  // there. Its range 2:9-2:45 starts at the conversion, behind the modifier.
  const Case cases[] = {
      {"not static",
       "class A {\n  import(int v) { return new A(); }\n}\n",
       {"E0228 User-defined conversions must be declared as 'static'. Try adding the 'static' modifier @ 2:2-2:35"}},
      {"not static in a generic class",
       "class B<T> {\n  import(int v) { return new B<T>(); }\n}\n",
       {"E0228 User-defined conversions must be declared as 'static'. Try adding the 'static' modifier @ 2:2-2:38"}},
      {"static in a generic class",
       "class B<T> {\n  static import(int v) { return new B<T>(); }\n}\n",
       {"E0000 Static methods in generic classes are not supported yet @ 2:9-2:45"}},
      {"static", "class A {\n  static import(int v) { return new A(); }\n}\n", {}},
  };
  // The 0 is a code like the others and selects the E0000 entries.
  expectLocated(cases, {0, 228});
}

// ---- access levels, asked of a validator whose context the test sets ----

class Context : public compiler::ISemanticAnalysis {
 public:
  void analyze(const std::vector<std::unique_ptr<parser::Program>>&) override {}
  void analyze(const std::vector<std::unique_ptr<parser::Program>>&, const TaskRunner&) override {}
  void analyze(const std::vector<std::unique_ptr<parser::Program>>&, const TaskRunner&, size_t) override {}
  parser::ExternalDeclarator* getCurrentExternalDeclarator() override { return nullptr; }
  parser::VariableDeclarator* getCurrentStaticFieldDeclarator() override { return nullptr; }
  // Reports are dropped and the next method keeps answering false, so no cycle state builds up
  // between checks.
  void reportCyclicDependency(const parser::SourceLocation&, const std::string&) override {}
  bool hasReportedCyclicDependency() override { return false; }
  const std::string& getCurrentScopeName() override { return scope; }
  parser::ModuleDeclaration* getCurrentModule() override { return module; }
  bool isInStaticContext() override { return inStatic; }

  // These three members are the answers a test can vary; the getters return them directly, so a
  // change counts from the next query on. `scope` takes a qualified class name such as `M.A` and
  // stays empty for code outside a class.
  std::string scope;
  parser::ModuleDeclaration* module = nullptr;
  bool inStatic = false;
};

// The member expressions, new expressions and declarations of a tree, by name.
class Finder : public parser::VisitorVisitChildrenByDefault {
 public:
  void visit(parser::MemberExpression* node) override {
    // Recorded before the children are visited, so in a chain the outer expression comes before
    // the inner one, while separate accesses keep their source order, which the indexes in the
    // tests rely on. An expression whose property is no `Identifier` is not recorded, but its
    // children are still searched.
    if (auto* id = dynamic_cast<parser::Identifier*>(node->property.get())) members[id->name].push_back(node);
    visitChildren(node);
  }
  void visit(parser::CastExpression* node) override {
    casts.push_back(node);
    visitChildren(node);
  }
  void visit(parser::Identifier* node) override {
    // Names in declarations are left out, so index 0 of a name is its first use.
    if (node->isReference()) references[node->name].push_back(node);
  }
  void visit(parser::ConstructorDeclaration* node) override {
    constructors.push_back(node);
    visitChildren(node);
  }
  void visit(parser::NewExpression* node) override {
    news.push_back(node);
    visitChildren(node);
  }
  void visit(parser::ModuleDeclaration* node) override {
    // Keyed by the plain name, `N` and not `M.N`; of two modules with one name the later visited
    // replaces the earlier.
    modules[node->id->name] = node;
    visitChildren(node);
  }
  void visit(parser::VariableDeclarator* node) override {
    declarators[node->id->name] = node;
    visitChildren(node);
  }
  void visit(parser::FunctionDeclaration* node) override {
    // `emplace` keeps the first declaration of a name, unlike the assignments above, which keep
    // the last. With `f` in an interface and again in a class after it, the interface's method is
    // the one found. A declaration may have no name, hence the test of `id`.
    if (node->id) functions.emplace(node->id->name, node);
    visitChildren(node);
  }
  void visit(parser::FunctionDeclarationLink*) override {}

  std::map<std::string, std::vector<parser::MemberExpression*>> members;
  std::vector<parser::NewExpression*> news;
  std::vector<parser::ConstructorDeclaration*> constructors;
  std::map<std::string, std::vector<parser::Identifier*>> references;
  std::vector<parser::CastExpression*> casts;
  std::map<std::string, parser::ModuleDeclaration*> modules;
  std::map<std::string, parser::VariableDeclarator*> declarators;
  std::map<std::string, parser::FunctionDeclaration*> functions;
};

// Runs the normal analysis first, so that symbols are attached to the tree, then collects its
// nodes and lets a test put single checks to a validator under a context of its choice. Errors of
// the analysis go to `f.front.log()`, those of the single checks to `log`.
struct AccessFixture {
  explicit AccessFixture(const char* source) : f(source) {
    f.analyze();
    f.front.program("t")->accept(&finder);
  }
  // Each check gets a new validator, built on the modifier and cast data of the finished analysis.
  // A test sets `context` before the call; `log` is shared, so its errors add up over the calls.
  compiler::ModifiersValidator validator() { return {f.modifiers, f.castChecker, context, &log}; }
  // The access of `declaration` from the first member expression naming `member`.
  bool fromMember(const std::string& member, size_t index, const std::string& declared) {
    // A field is looked up first and a function after it, so a field hides a function of the same
    // name; a name found in neither makes `at` throw.
    parser::Node* declaration = nullptr;
    std::shared_ptr<symbol_table::Symbol> symbol;
    if (auto found = finder.declarators.find(declared); found != finder.declarators.end()) {
      declaration = found->second;
      symbol = found->second->symbol;
    } else {
      declaration = finder.functions.at(declared);
      symbol = finder.functions.at(declared)->symbol;
    }
    return validator().validateMemberAccessLevel(finder.members.at(member).at(index), declaration, symbol->fqn,
                                                 parser::SourceLocation::FAKE_LOCATION);
  }

  SemanticFixture f;
  Finder finder;
  Context context;
  compiler::ErrorLog log;
};

// Describes one access and the place it is made from. `scope` and `module` are not derived from
// the member expression, so a case has to name the class and module that really hold it: the `a.p`
// with index 1 stands in `M.B`.
struct AccessCase {
  const char* name;
  const char* scope;       // the current scope name
  const char* module;      // the current module declaration, by name; "" for none
  const char* member;      // the member expressions that access
  size_t index;            // which of them, in source order
  const char* declarator;  // the field accessed
  Lines expected;          // empty when allowed
};

TEST(MemberAccessLevel, FieldsReachedThroughMemberExpressions) {
  const char* source =
      "module M {\n"
      "  public class A {\n"
      "    private int p = 1;\n"
      "    protected int q = 2;\n"
      "    public int r = 3;\n"
      "    int s = 4;\n"
      "    void own(A a) { a.p; }\n"
      "  }\n"
      "  public class B : A {\n"
      "    void sub(A a) { a.q; a.p; }\n"
      "  }\n"
      "  public class C {\n"
      "    void other(A a) { a.q; a.r; a.s; }\n"
      "  }\n"
      "  private int mp() { return 5; }\n"
      "  protected int mq() { return 6; }\n"
      "  module N {\n"
      "    public class D {\n"
      "      void nested() { M.mp(); M.mq(); }\n"
      "    }\n"
      "  }\n"
      "}\n";
  const std::string e141 = "E0141 `M.A.";
  const std::string tail = "' cannot be accessed due to its protection level @ ";
  // Indexes count over the whole source: `a.p` appears in `own` and then in `sub`, so `p` 1 is the
  // subclass's access, and `q` 1 is the one in `C`. A private member of module `M` is open to the
  // classes of `M` but closed to the nested `N`, which still reaches the protected one.
  const AccessCase cases[] = {
      {"private in its own class", "M.A", "M", "p", 0, "p", {}},
      {"protected from a subclass", "M.B", "M", "q", 0, "q", {}},
      {"private from a subclass", "M.B", "M", "p", 1, "p", {e141 + "p" + tail + "10:25-10:28, 3:16-3:21"}},
      {"protected from another class", "M.C", "M", "q", 1, "q", {e141 + "q" + tail + "13:22-13:25, 4:18-4:23"}},
      {"public from another class", "M.C", "M", "r", 0, "r", {}},
      {"fields are private by default", "M.C", "M", "s", 0, "s", {e141 + "s" + tail + "13:32-13:35, 6:8-6:13"}},
      {"private module member from the module's class", "M.C", "M", "mp", 0, "mp", {}},
      {"private module member from a nested module",
       "M.N.D",
       "N",
       "mp",
       0,
       "mp",
       {"E0141 `M.mp" + tail + "19:22-19:26, 15:10-15:32"}},
      {"protected module member from a nested module", "M.N.D", "N", "mq", 0, "mq", {}},
  };
  // The pass itself checks every member expression: its log holds each refused
  // access once, in source order.
  Lines refused;
  // Joins the expected errors of all cases, which matches the analysis log only while the refusing
  // cases are listed in the source order of their accesses: 10:25, 13:22, 13:32, 19:22. A
  // reordered case or another error in the source fails the assertion in the loop.
  for (const AccessCase& c : cases) refused.insert(refused.end(), c.expected.begin(), c.expected.end());
  for (const AccessCase& c : cases) {
    SCOPED_TRACE(c.name);
    AccessFixture a(source);
    ASSERT_EQ(locatedErrors(a.f.front.log(), {}), refused);
    a.context.scope = c.scope;
    // Tests the first character, so the empty string gives no module instead of a failing lookup.
    a.context.module = *c.module != 0 ? a.finder.modules.at(c.module) : nullptr;
    // The return value and the log must agree: true with an empty log, false with exactly the
    // listed error.
    EXPECT_EQ(a.fromMember(c.member, c.index, c.declarator), c.expected.empty());
    EXPECT_EQ(locatedErrors(a.log, {}), c.expected);
  }
}

// The access is made with an empty scope, outside class `A`, so the private `p` is refused at
// first. The mark goes on the call `A.make()`, the object of the access, and not on the member
// expression. The second check then succeeds, and the error count stays at one because nothing new
// is logged.
TEST(MemberAccessLevel, CallMarkedToAllowPrivateAccessReachesAnyMember) {
  AccessFixture a("class A {\n  private int p = 1;\n  static A make() { return new A(); }\n}\nint v = A.make().p;\n");
  parser::MemberExpression* access = a.finder.members.at("p").front();
  EXPECT_FALSE(a.fromMember("p", 0, "p"));
  ASSERT_EQ(locatedErrors(a.log, {}).size(), 1u);
  auto* call = dynamic_cast<parser::CallExpression*>(access->object.get());
  ASSERT_NE(call, nullptr);
  compiler::annotation::markAsAllowPrivate(call);
  EXPECT_TRUE(a.fromMember("p", 0, "p"));
  EXPECT_EQ(locatedErrors(a.log, {}).size(), 1u);
}

// `functions.at("f")` gives the method of `I`, the first one declared, and not the one of `A`.
// Even with the scope set to `A`, which implements `I`, the access is refused. The second range,
// 2:12-2:21, is the method without its modifier.
TEST(MemberAccessLevel, ProtectedInterfaceMemberHasNoDeclaringClassAndIsRefused) {
  AccessFixture a(
      "interface I {\n  protected void f();\n}\nclass A : I {\n  public void f() {}\n  void g(I i) { i.f(); }\n}\n");
  parser::MemberExpression* access = a.finder.members.at("f").front();
  a.context.scope = "A";
  EXPECT_FALSE(a.validator().validateMemberAccessLevel(access, a.finder.functions.at("f"), "I.f",
                                                       parser::SourceLocation::FAKE_LOCATION));
  EXPECT_EQ(locatedErrors(a.log, {}), (Lines{"E0141 `I.f' cannot be accessed due to its protection level @ "
                                             "6:16-6:19, 2:12-2:21"}));
}

// The same `new A(1)` is checked twice, first from an empty scope and then from `A`. A constructor
// has an error of its own, E0208, which names the signature and the class, where fields and
// methods get E0141.
TEST(MemberAccessLevel, PrivateConstructorOfANewExpression) {
  AccessFixture a("class A {\n  private A(int x) {}\n  static A make() { return new A(1); }\n}\n");
  parser::NewExpression* creation = a.finder.news.front();
  ASSERT_EQ(a.finder.constructors.size(), 1u);
  parser::ConstructorDeclaration* constructor = a.finder.constructors.front();
  // `symbol->fqn` is read below, so a null symbol has to end the test here.
  ASSERT_TRUE(constructor->symbol);
  EXPECT_FALSE(a.validator().validateMemberAccessLevel(creation, constructor, constructor->symbol->fqn,
                                                       parser::SourceLocation::FAKE_LOCATION));
  EXPECT_EQ(locatedErrors(a.log, {}),
            (Lines{"E0208 Constructor `A(int x)' of class `A' cannot be called due to its protection level @ "
                   "3:27-3:35, 2:10-2:21"}));
  a.context.scope = "A";
  EXPECT_TRUE(a.validator().validateMemberAccessLevel(creation, constructor, constructor->symbol->fqn,
                                                      parser::SourceLocation::FAKE_LOCATION));
}

// A `final` in front of a function expression belongs to no declaration, so each one is reported,
// after a single E0122 for the pair.
TEST(ModifierPlacement, ExpressionModifiersAreAlwaysMisplaced) {
  SemanticFixture f("void g() {\n  var h = final final function() {};\n}\n");
  f.analyze();
  const std::string e125 =
      "E0125 'final' modifier can only be used on variables, parameters, fields, classes, and methods @ ";
  EXPECT_EQ(locatedErrors(f.front.log(), {122, 125}),
            (Lines{"E0122 Duplicate `final' modifier @ 2:10-2:15, 2:16-2:21", e125 + "2:10-2:15", e125 + "2:16-2:21"}));
}

TEST(PropertyGetterAccess, StaticUseOfAReadAndWrittenPropertyByName) {
  AccessFixture a(
      "class Q {\n  public property int p() { return 1; }\n  public property void p(int v) {}\n"
      "  void m() { p++; p = 2; p += 3; }\n}\n");
  const auto check = [&](size_t index) {
    parser::Identifier* use = a.finder.references.at("p").at(index);
    return a.validator().validateAuxGetterSymbolAccessModifiers(use, compiler::global_annotation::getSymbolOfDecl(use),
                                                                compiler::ZorvType());
  };
  a.context.scope = "Q";
  EXPECT_TRUE(check(0));
  // From here on the uses are checked as static code. `p++` and `p += 3` read the old value
  // through the getter and are refused; `p = 2` only writes. That leaves two errors, at 4:13 and
  // 4:25.
  a.context.inStatic = true;
  EXPECT_FALSE(check(0));
  EXPECT_TRUE(check(1)) << "a plain assignment reads no getter";
  EXPECT_FALSE(check(2));
  const std::string e142 =
      "E0142 Non-static member `Q.p' can only be accessed through an instance of its containing class @ ";
  EXPECT_EQ(locatedErrors(a.log, {}), (Lines{e142 + "4:13-4:14", e142 + "4:25-4:26"}));
}

TEST(PropertyGetterAccess, GetterOfAPropertyReachedThroughAnObject) {
  // `p` has a private getter and a public setter, so outside `Q` a write may be allowed where a
  // read is not. `s` is static with both parts public, and tests the way it is reached. Indexes
  // follow the source: `s` 0 is `this.s`, 1 is `q.s`, 2 is `Q.s`, and `p` 2 is the use in `R`.
  AccessFixture a(
      "class Q {\n  private property int p() { return 1; }\n  public property void p(int v) {}\n"
      "  public static property int s() { return 1; }\n  public static property void s(int v) {}\n"
      "  void m(Q q) { q.p++; q.p = 1; this.s += 1; q.s += 1; Q.s += 1; }\n}\n"
      "class R {\n  void m(Q q) { q.p += 1; }\n}\n");
  const auto check = [&](const std::string& name, size_t index) {
    parser::MemberExpression* member = a.finder.members.at(name).at(index);
    return a.validator().validateAuxGetterSymbolAccessModifiers(
        member, compiler::global_annotation::getSymbolOfDecl(static_cast<parser::Expression*>(member)),
        compiler::ZorvType());
  };
  a.context.scope = "Q";
  EXPECT_TRUE(check("p", 0));
  EXPECT_TRUE(check("p", 1)) << "a plain assignment reads no getter";
  EXPECT_FALSE(check("s", 0));
  EXPECT_FALSE(check("s", 1));
  EXPECT_TRUE(check("s", 2));
  // `q.p += 1` needs the getter, which is private to `Q`; the error's second range, 2:19-2:40, is
  // the getter and not the setter.
  a.context.scope = "R";
  EXPECT_FALSE(check("p", 2));
  const std::string static1 = "Static member `Q.s' cannot be accessed ";
  EXPECT_EQ(locatedErrors(a.log, {}),
            (Lines{"E0156 " + static1 + "using the 'this' keyword @ 6:32-6:38",
                   "E0153 " + static1 +
                       "by a class instance reference. Try accessing the static member via a reference to the class "
                       "directly @ 6:45-6:48",
                   "E0141 `Q.p' cannot be accessed due to its protection level @ 9:16-9:19, 2:19-2:40"}));
}

TEST(MemberAccessLevel, CastThroughAConversionRule) {
  AccessFixture a(
      "external e = 1;\nclass A {\n  private static import(external v) { return new A(); }\n"
      "  public static export(A v) { return 2; }\n}\nA a = (A) e;\nexternal x = (external) a;\nint n = (int) 2.5;\n");
  // The casts come in source order: `(A) e` uses the private `import`, `(external) a` the public
  // `export`, and `(int) 2.5` no conversion of a class.
  ASSERT_EQ(a.finder.casts.size(), 3u);
  EXPECT_FALSE(a.validator().validateCastExprAccessModifier(a.finder.casts[0]));
  EXPECT_TRUE(a.validator().validateCastExprAccessModifier(a.finder.casts[1]));
  EXPECT_TRUE(a.validator().validateCastExprAccessModifier(a.finder.casts[2]));
  EXPECT_EQ(locatedErrors(a.log, {}),
            Lines{"E0231 'import' conversion for class `A' cannot be accessed due to its protection level @ "
                  "6:6-6:11, 3:17-3:55"});
  // Inside `A` the private conversion is open, so the cast refused above now passes.
  a.context.scope = "A";
  EXPECT_TRUE(a.validator().validateCastExprAccessModifier(a.finder.casts[0]));
}

}  // namespace
}  // namespace zorv::testing
