// Class merging after dead-code elimination: the merger of one base into one
// derived class, and the pass that walks the used classes, on analysed snippets
// with a hand-made record of what dead-code elimination kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/DirectedGraph.h"
#include "common/TaskRunner.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/dce/ClassMerger.h"
#include "compiler/driver/Compiler.h"
#include "compiler/passes/PostDceAstTransformer.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/Sanitizers.h"
#include "support/TaskRunners.h"
#include "support/TreePrinter.h"
#include "support/ZorvcProcess.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using parser::ClassDeclaration;
using ClassPtr = std::shared_ptr<symbol_table::Class>;

// Source texts use "|" for a line feed.
using testing::withLineFeeds;

// One snippet through parsing and analysis, with the services that the merger is
// made from and a record in which every class, constructor and method of the
// snippet is used (rows take out or add what they need).
class Merging {
 public:
  // Files of the source are separated by "#", the main file first.
  explicit Merging(const std::string& source, bool withStdLib = true) : compiler(ICompiler::create()) {
    // Has to come before the analysis below. With the library off, a class that declares no base
    // prints as "A : -"; with it on, the same class prints as "A : System.Object", so the flag
    // also changes how many classes count as derived.
    if (!withStdLib) compiler->disableStdLib();
    std::vector<ZorvInputFile> inputs;
    for (size_t start = 0, end; start <= source.size(); start = end + 1) {
      // The last file has no "#" after it: find() answers npos, min() cuts that to the end of the
      // source, and the next start lies past the end and stops the loop. "import M;#module M { }"
      // gives /f0.zorv and /f1.zorv.
      end = std::min(source.find('#', start), source.size());
      inputs.push_back(
          {"/f" + std::to_string(inputs.size()) + ".zorv", withLineFeeds(source.substr(start, end - start)), false});
    }
    userFiles = inputs.size();
    ok = compiler->parseAndAnalyse(inputs);
    // After a failed analysis the services below stay null, so a test has to check ok before it
    // merges or prints shapes.
    if (!ok) return;
    GlobalSymbolFinder* finder = compiler->getGlobalSymbolFinder();
    wrappers = std::make_unique<WrapperManager>(*finder);
    modifiers = std::make_unique<NodeModifiersManager>(*finder);
    typeUtils = ITypeUtils::create(*finder, *wrappers);
    utils = std::make_unique<AstTransformUtils>(*finder, *wrappers, *modifiers);
    helper = std::make_unique<AstModifyHelper>(finder, *modifiers, *wrappers, *typeUtils, *utils, &graph);
    // Classes inside modules are marked by this walk too, but the modules themselves are not. A
    // row whose classes sit in a module must mark that module before the pass will collect them.
    for (parser::Node* node : userNodes()) {
      if (isa<ClassDeclaration>(node) || parser::isa<parser::ConstructorDeclaration>(node) ||
          parser::isa<parser::FunctionDeclaration>(node)) {
        dce.markAsUsed(node);
      }
      // Counts the classes that have a base, whether declared or given by the library: CHAIN
      // starts at 2 without the library and at 3 with it. The lookup goes by plain name, so class
      // names must be unique within a snippet.
      if (isa<ClassDeclaration>(node) && symbol(testing::nameOf(node))->hasBaseClass) ++dce.inheritanceCount;
    }
  }

  // Walks only as many programs as there were inputs, which relies on getPrograms() listing them
  // first. Library declarations thus stay out of the record and out of the lookups by name.
  std::vector<parser::Node*> userNodes() const {
    std::vector<parser::Node*> nodes;
    for (size_t i = 0; i < userFiles; ++i) {
      for (parser::Node* node : testing::allNodes(compiler->getPrograms()[i].get())) nodes.push_back(node);
    }
    return nodes;
  }

  template <class T>
  T* first(const std::string& name) const {
    // The first match in file order wins, and null means that there is none. The rows pass the
    // result on unchecked, so the name they ask for has to be in the snippet.
    for (parser::Node* node : userNodes()) {
      if (isa<T>(node) && testing::nameOf(node) == name) return static_cast<T*>(node);
    }
    return nullptr;
  }

  ClassDeclaration* declaration(const std::string& name) const {
    // Compares the plain name without its module: "A" finds the class that shape() prints as M.A
    // when it is a base.
    for (parser::Node* node : userNodes()) {
      if (isa<ClassDeclaration>(node) && testing::nameOf(node) == name) {
        return static_cast<ClassDeclaration*>(node);
      }
    }
    return nullptr;
  }

  // A snippet class by name, or a library class by its qualified name.
  ClassPtr symbol(const std::string& name) const {
    // A snippet class wins over a library class. "System.Object" is declared by no snippet, so it
    // goes on to the lookup by qualified name; a name known to neither gives null.
    if (ClassDeclaration* node = declaration(name)) return astutils::node_symbols::getSymbolOfNode(node);
    auto found = compiler->getGlobalSymbolFinder()->getSymbolByFqnOrNull(name);
    return found != nullptr ? found->asClassShared() : nullptr;
  }

  std::unique_ptr<ClassMerger> merger() {
    // Each call makes a new merger, so what one merge leaves for the next has to travel through
    // the trees, the symbols and the record. A row that wants one merger for several merges must
    // hold on to it itself.
    return std::make_unique<ClassMerger>(*compiler->getGlobalSymbolFinder(), *modifiers, *helper, dce);
  }

  bool merge(const std::string& base, const std::string& derived) {
    return merger()->merge(symbol(base), symbol(derived));
  }

  // An empty runner lets the pass find the classes by itself; a test that passes one has the
  // search split into tasks.
  void runPass(const common::TaskRunner& runTasks = {}) {
    PostDceAstTransformer(*compiler->getGlobalSymbolFinder(), *modifiers, *typeUtils, *helper, dce)
        .transform(compiler->getPrograms(), runTasks);
  }

  // "B : A [A] { m, ->A.n, proto t, () { super(); }=>A }": the base class slot, the
  // declared bases, and the members: a link as "->" with its target's owner, a
  // constructor with the class whose constructor its leading call calls.
  std::string shape(const std::string& name) const {
    // The base slot comes from the symbol and the list in brackets from the tree. A merge has to
    // change both, and printing them side by side shows when they disagree. They may differ
    // rightly: a base given by the library is in the slot but not declared, as in "A :
    // System.Object []".
    ClassPtr s = symbol(name);
    ClassDeclaration* node = declaration(name);
    // bases.front() is read as the base class only while hasBaseClass is set. A class left with
    // interfaces alone prints "-" here and keeps them in the brackets, as in "B : - [I]".
    std::string text = name + " : " + (s->hasBaseClass ? s->bases.front()->fqn : "-") + " [";
    for (size_t i = 0; i < node->inherits.size(); ++i) {
      text += (i != 0 ? ", " : "") + testing::printTree(node->inherits[i].get());
    }
    text += "] {";
    for (size_t i = 0; i < node->body.size(); ++i) text += (i != 0 ? ", " : " ") + member(node->body[i].get());
    return text + " }";
  }

  std::string member(parser::Statement* statement) const {
    // Members with modifiers sit inside a wrapping statement. The checks below look at the kind of
    // the declaration itself, so the wrapper has to come off first.
    parser::Statement* inner = astutils::declarations::getModified(statement);
    if (auto* link = dynamic_cast<parser::FunctionDeclarationLink*>(inner)) {
      // The owner is taken from the target method, not from the class that holds the link. When C
      // receives a from B, which itself only links to it, the text is "->A.a", which proves that
      // links point at the method and do not form chains.
      const auto* owner = global_annotation::getStructSymbol(link->target);
      return "->" + (owner != nullptr && *owner ? (*owner)->fqn : "?") + "." + link->target->id->name;
    }
    if (parser::isa<parser::FunctionDeclaration>(inner)) {
      return static_cast<parser::FunctionDeclaration*>(inner)->id->name;
    }
    if (parser::isa<parser::ConstructorDeclaration>(inner)) {
      auto* constructor = static_cast<parser::ConstructorDeclaration*>(inner);
      std::string params;
      for (auto& param : constructor->params) params += (params.empty() ? "" : ", ") + testing::printTree(param.get());
      std::string body = testing::printTree(constructor->body.get());
      // The tree printer writes super as "<SuperExpression>", which is 17 characters long. The
      // loop ends because the replacement does not contain the text searched for.
      for (size_t at; (at = body.find("<SuperExpression>")) != std::string::npos;) body.replace(at, 17, "super");
      std::string text = "(" + params + ") " + body;
      // The class whose constructor the leading this(...) or super(...) calls.
      if (parser::CallExpression* call = astutils::expressions::getAnotherConstrCall(constructor)) {
        // The printed call reads "super()" whichever class it reaches, so the called constructor
        // is followed from the callee's symbol to its declaration and on to the owning class. This
        // tells a call kept on the merged base, "=>A", from one that now goes to System.Object. A
        // step that finds nothing prints "?".
        auto callee = global_annotation::getSymbolOfDecl(call->callee.get());
        auto* called = dynamic_cast<parser::Declaration*>(callee ? dynamic_cast<parser::Node*>(callee->node) : nullptr);
        const auto* owner = called != nullptr ? global_annotation::getStructSymbol(called) : nullptr;
        text += "=>" + (owner != nullptr && *owner ? (*owner)->fqn : "?");
      }
      return text;
    }
    if (parser::isa<parser::VariableStatement>(inner)) {
      auto* variable = static_cast<parser::VariableStatement*>(inner);
      // The modifiers come from the record kept for the statement. Prototype is tested before
      // static, so a field with both prints as "proto", and only the first declarator is named.
      const bool prototype = modifiers->fromNode(variable).modifiers.test(parser::Modifiers::PROTOTYPE);
      const bool isStatic = modifiers->fromNode(variable).modifiers.test(parser::Modifiers::STATIC);
      return std::string(prototype  ? "proto "
                         : isStatic ? "static "
                                    : "") +
             variable->declaration->declarators.front()->id->name;
    }
    return testing::printTree(inner);
  }

  // Members are destroyed in reverse order, so the helper goes before the services and the graph
  // it was given, and the compiler, whose symbol finder they were made from, goes last. Keep this
  // order when adding members.
  std::unique_ptr<ICompiler> compiler;
  size_t userFiles = 0;
  bool ok = false;
  std::unique_ptr<WrapperManager> wrappers;
  std::unique_ptr<NodeModifiersManager> modifiers;
  std::unique_ptr<ITypeUtils> typeUtils;
  std::unique_ptr<AstTransformUtils> utils;
  DirectedGraph<symbol_table::Symbol*> graph;
  std::unique_ptr<AstModifyHelper> helper;
  DceResult dce;
};

// Each row gets its own compilation, because a merge edits the trees and the record in place.
struct Row {
  const char* what;
  const char* source;
  bool withStdLib;
  // Changes the record, then merges or runs the pass; returns what merge answered.
  std::function<bool(Merging&)> act;
  std::vector<std::string> shapes;  // each class as shape() prints it afterwards
  int countChange;                  // of inheritanceCount
};

// The pass reports no result, so rows that use this are judged by their shapes and their count
// alone.
bool runPass(Merging& m) {
  m.runPass();
  return true;
}

// The lambda keeps the bare pointers, which is fine for the string literals passed here but would
// dangle for the characters of a temporary string.
std::function<bool(Merging&)> merge(const char* base, const char* derived) {
  return [base, derived](Merging& m) { return m.merge(base, derived); };
}

void check(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Merging m(row.source, row.withStdLib);
    ASSERT_TRUE(m.ok) << m.compiler->getErrorLog().getErrors().size();
    const uint32_t before = m.dce.inheritanceCount;
    // A row that expects a refusal negates the answer of merge in its own lambda, so true means
    // "as expected" here, not "merged".
    EXPECT_TRUE(row.act(m));
    for (const std::string& expected : row.shapes) {
      // The class to print is the text before the first space: "B : - [] { () {} }" asks for the
      // shape of B.
      EXPECT_EQ(m.shape(expected.substr(0, expected.find(' '))), expected);
    }
    // Both counts are unsigned and a merge can lower them; without the casts, going from 2 to 1
    // would give 4294967295 instead of -1.
    EXPECT_EQ(static_cast<int64_t>(m.dce.inheritanceCount) - static_cast<int64_t>(before), row.countChange);
  }
}

// None of the three declares a constructor, so the "() { super(); }" or "() {}" in the expected
// shapes is the one that the front end adds.
const char* const CHAIN = "class A { void a() { } }|class B : A { void b() { } }|class C : B { void c() { } }";

// The count falls by one for each class that ends with no base at all, not for each merge. Merging
// A into B with the library on changes nothing, since B then derives from System.Object; folding
// CHAIN without the library gives -2, as B and C both lose their base. Links stand after the
// class's own members, in the order of the merges.
TEST(ClassMerging, MergerAndPass) {
  check({
      {"an exception base is refused and nothing changes",
       "import System;|class E : Exception { E() { super(); } void e() { } }|class F : E { F() { super(); } }",
       true,
       [](Merging& m) { return !m.merge("E", "F") && !m.merge("System.Exception", "E"); },
       {"F : E [E] { () { super(); }=>E }",
        "E : System.Exception [Exception] { () { super(); }=>System.Exception, e }"},
       0},
      {"static, body-less and overridden methods, fields and constructors stay behind",
       "abstract class A { int x = 1; static int s = 2; A() { } static void st() { } virtual void v() { } "
       "virtual void w() { } void plain() { } abstract void ab(); }|"
       "abstract class B : A { B() { super(); } override void v() { } }|"
       "class C : B { C() { super(); } override void w() { } override void ab() { } }",
       true,
       merge("A", "B"),
       {"B : System.Object [System.Object] { () { super(); }=>A, v, ->A.w, ->A.plain }"},
       0},
      {"a link that the base received is linked again to its method",
       CHAIN,
       true,
       [](Merging& m) { return m.merge("A", "B") && m.merge("B", "C"); },
       {"C : System.Object [System.Object] { c, () { super(); }=>System.Object, ->B.b, ->A.a }",
        "B : System.Object [System.Object] { b, () { super(); }=>System.Object, ->A.a }",
        "A : System.Object [] { a, () { super(); }=>System.Object }"},
       0},
      {"a virtual method whose override an earlier merge linked in is not copied",
       "class A { virtual void m() { } }|class B : A { override void m() { } }|class C : B { }",
       false,
       [](Merging& m) { return m.merge("B", "C") && m.merge("A", "C"); },
       {"C : - [] { () {}, ->B.m }"},
       -1},
      {"one merger: an override walked for another class and noted by an earlier merger is not copied",
       "class A { virtual void m() { } }|class B : A { override void m() { } }|class C : B { }|class X : A { }",
       false,
       [](Merging& m) {
         // This merge runs in a merger of its own, which is gone before the next one is made. C
         // now holds the link to B.m and has A as its base.
         if (!m.merge("B", "C")) return false;
         // One merger serves both merges below. Merging A into X first looks at A.m for a class
         // that has no override, and that result must not be reused for C, where B.m is already
         // linked in.
         std::unique_ptr<ClassMerger> merger = m.merger();
         return merger->merge(m.symbol("A"), m.symbol("X")) && merger->merge(m.symbol("A"), m.symbol("C"));
       },
       {"C : - [] { () {}, ->B.m }", "X : - [] { () {}, ->A.m }"},
       -2},
      {"pass: an override declared in a class merged after a class without one is kept alone",
       "class A { virtual void m() { } }|class X : A { }|class D : A { override void m() { } }",
       false,
       runPass,
       {"X : - [] { () {}, ->A.m }", "D : - [] { m, () {} }"},
       -2},
      {"pass: an override linked in by the same pass after a class without one is not copied",
       "class A { virtual void m() { } }|class B : A { override void m() { } }|class X : A { }|class C : B { }",
       false,
       runPass,
       {"X : - [] { () {}, ->A.m }", "C : - [] { () {}, ->B.m }", "B : - [] { m, () {} }"},
       -3},
      {"super() of an empty base without a base of its own is removed",
       "class A { A() { super(); } }",
       true,
       merge("System.Object", "A"),
       {"A : - [] { () {}, ->System.Object.toString }"},
       -1},
      {"super() of an empty base whose constructor is super(1) becomes a copy of super(1)",
       "class G { G(int v) { } }|class A : G { A() { super(1); } }|class B : A { B() { super(); } }",
       true,
       merge("A", "B"),
       {"B : G [G] { () { super(1); }=>G }", "A : G [G] { () { super(1); }=>G }"},
       0},
      {"a base with an instance field keeps the call",
       "class A { int f = 1; A() { super(); } }|class B : A { B() { super(); } }",
       true,
       merge("A", "B"),
       {"B : System.Object [System.Object] { () { super(); }=>A }"},
       0},
      {"calls with arguments and calls of this(...) stay",
       "class A { A() { super(); } A(int v) { super(); } }|class B : A { B() { this(1); } B(int v) { super(2); } }",
       true,
       merge("A", "B"),
       {"B : System.Object [System.Object] { () { this(1); }=>B, (v: int) { super(2); }=>A }"},
       0},
      {"the declared class base is replaced, interfaces stay",
       "interface I { }|class A : I { }|class B : A, I { }",
       true,
       merge("A", "B"),
       {"B : System.Object [System.Object, I] { () { super(); }=>System.Object }"},
       0},
      {"the declared class base is removed, interfaces stay",
       "interface I { }|class A : I { }|class B : A, I { }",
       true,
       [](Merging& m) { return m.merge("System.Object", "A") && m.merge("A", "B"); },
       {"A : - [I] { () {}, ->System.Object.toString }", "B : - [I] { () {}, ->System.Object.toString }"},
       -2},
      {"pass: the chain C, B, A folds into each class",
       CHAIN,
       false,
       runPass,
       {"C : - [] { c, () {}, ->B.b, ->A.a }", "B : - [] { b, () {}, ->A.a }", "A : - [] { a, () {} }"},
       -2},
      {"pass: a kept cast between C and A stops C at A",
       CHAIN,
       false,
       [](Merging& m) {
         // B may still be merged into C, which gives it ->B.b, but the merge of A would cut the
         // tie that the cast tests, so C keeps A as its base. B has no such cast and loses A,
         // hence -1.
         m.dce.addCast(m.symbol("C").get(), m.symbol("A").get());
         return runPass(m);
       },
       {"C : A [A] { c, () { super(); }=>A, ->B.b }", "B : - [] { b, () {}, ->A.a }", "A : - [] { a, () {} }"},
       -1},
      {"pass: a kept cast between C and B stops C at once",
       CHAIN,
       false,
       [](Merging& m) {
         // The pair is given base first here and derived first in the row above; C must be stopped
         // either way. Its direct base is the one in the cast, so C receives nothing at all.
         m.dce.addCast(m.symbol("B").get(), m.symbol("C").get());
         return runPass(m);
       },
       {"C : B [B] { c, () { super(); }=>B }", "B : - [] { b, () {}, ->A.a }"},
       -1},
      {"pass: an unused class is not flattened, but an unused base is merged from",
       CHAIN,
       false,
       [](Merging& m) {
         // C still takes b from B and then goes on to A. B itself keeps its base and its super()
         // call, so only C counts towards the -1.
         m.dce.usedNodes.erase(m.declaration("B"));
         return runPass(m);
       },
       {"C : - [] { c, () {}, ->B.b, ->A.a }", "B : A [A] { b, () { super(); }=>A }"},
       -1},
      {"pass: a class whose base is an exception keeps it",
       "import System;|class E : Exception { }|class F : E { }",
       true,
       runPass,
       {"F : E [E] { () { super(); }=>E }", "E : System.Exception [Exception] { () { super(); }=>System.Exception }"},
       0},
      {"pass: classes in an unused module are not collected",
       "import M;#module M { class A { } class B : A { } }",
       false,
       runPass,
       {"B : M.A [A] { () { super(); }=>M.A }"},
       0},
      {"pass: classes in a used module are",
       "import M;#module M { class A { } class B : A { } }",
       false,
       [](Merging& m) {
         // The mark goes on the module's main node. Without this line the snippet is that of the
         // row above, where B keeps M.A.
         m.dce.markAsUsed(annotation::getMainModuleNode(m.first<parser::ModuleDeclaration>("M")));
         return runPass(m);
       },
       {"B : - [] { () {} }"},
       -1},
      {"pass: classes of a used module, wrapped in modifiers, are collected past fields",
       "import M;#module M { private class A { int f = 1; } protected class B : A { int g = 2; } }",
       false,
       [](Merging& m) {
         // The field f in A has an initial value to set, so B keeps its super() call to M.A even
         // though it has no base class afterwards.
         m.dce.markAsUsed(annotation::getMainModuleNode(m.first<parser::ModuleDeclaration>("M")));
         return runPass(m);
       },
       {"B : - [] { g, () { super(); }=>M.A }"},
       -1},
      {"pass: classes after variables, statements and blocks of the program are collected",
       "int x = 1;|x = 2;|{ int y = 3; }|class A { }|class B : A { }",
       false,
       runPass,
       {"B : - [] { () {} }"},
       -1},
      {"pass: no used class derives from another",
       "class A { }|class B { }",
       false,
       runPass,
       {"A : - [] { () {} }", "B : - [] { () {} }"},
       0},
  });
}

// The merge order of the pass by index, from the parent of each index (-1: none).
TEST(ClassMerging, DerivedFirstOrder) {
  // Index i stands for one class and parentOf[i] for the index of its base. This local type hides
  // the Row used by the merging tests.
  struct Row {
    const char* name;
    std::vector<int64_t> parentOf;
    std::vector<size_t> order;
  };
  // An index is ready once all its children are out, and the smallest ready index goes next. With
  // {-1, 0, -1}, index 0 waits for its child 1, so 1 and 2 are ready; 1 goes, which frees 0, and 0
  // goes before 2: {1, 0, 2}. In {1, 0, -1} the indexes 0 and 1 wait for each other, so 2 goes
  // first and the two follow in index order.
  const std::vector<Row> rows = {
      {"no parents: index order", {-1, -1, -1}, {0, 1, 2}},
      {"a chain met derived first", {1, 2, -1}, {0, 1, 2}},
      {"a chain met base first", {-1, 0, 1}, {2, 1, 0}},
      {"a freed parent waits for a smaller ready index", {2, -1, -1}, {0, 1, 2}},
      {"a freed parent goes before a larger ready index", {-1, 0, -1}, {1, 0, 2}},
      {"a parent waits for all its children", {-1, 0, 0}, {1, 2, 0}},
      {"freed parents among themselves: smallest first", {3, 2, -1, -1, -1}, {0, 1, 2, 3, 4}},
      {"a cycle comes last, in index order", {1, 0, -1}, {2, 0, 1}},
      {"none", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(derivedFirstOrder(row.parentOf), row.order);
  }
}

// The pass finds the used classes on threads, a run of top-level statements per
// task, and merges them as it does when it finds them itself: over several files,
// with chains that cross files and modules, nested classes and unused classes.
TEST(ClassMerging, PassWithClassesFoundOnThreadsMergesAlike) {
  // Four files are built. File 0 has its classes at the top level; files 1 to 3 hold them in a
  // module N plus a module M with one class C.
  std::string source;
  std::vector<std::string> names;
  for (int file = 0; file < 4; ++file) {
    if (file != 0) source += "#";
    const std::string f = std::to_string(file);
    // Links the C classes into one chain across files: C3 derives from M2.C2, C2 from M1.C1, and
    // C1 from N1.B1 in its own file, which derives from A1. For file 0 the value is not used, as
    // that file has no C.
    const std::string previous =
        file == 1 ? " : N1.B1" : " : M" + std::to_string(file - 1) + ".C" + std::to_string(file - 1);
    // Files after the main one hold modules only.
    const std::string open = file == 0   ? ""
                             : file == 1 ? "module N" + f + " {|"
                                         : "import M" + std::to_string(file - 1) + ";|module N" + f + " {|";
    const std::string close = file == 0 ? "" : "}|";
    // D overrides nothing, so its v has to come from B while A's v, which B overrides, must stay
    // behind. The field in A keeps constructor calls to it in place, and E derives from nothing.
    source += open + "class A" + f + " { int a = 1; A" + f +
              "() { } virtual int v() { return 0; } int w() { return 1; } }|" + "class B" + f + " : A" + f + " { B" +
              f + "() { super(); } override int v() { return 2; } }|" + "class D" + f + " : B" + f + " { D" + f +
              "() { super(); } }|" + "class E" + f + " { E" + f + "() { } }|" + close;
    // The main file holds no module.
    if (file != 0) {
      source += "module M" + f + " { class C" + f + previous + " { C" + f + "() { super(); } int c" + f +
                "() { return 3; } } }|";
      names.push_back("C" + f);
    }
    for (const char* name : {"A", "B", "D", "E"}) names.push_back(name + f);
  }
  // Compiles the source anew on every call, since the pass changes the trees. The answer is one
  // shape for each name, in the order of names, followed by one line of notes.
  const auto shapes = [&names, &source](const common::TaskRunner& runTasks) {
    Merging m(source, false);
    std::vector<std::string> found;
    if (!m.ok) {
      // A fatal assertion cannot be used in a function that returns a value, so the failure is
      // added by hand and an empty list goes back, which the size check below catches.
      ADD_FAILURE() << m.compiler->getErrorLog();
      return found;
    }
    // The modules are used; each E is not.
    for (parser::Node* node : m.userNodes()) {
      if (auto* module = parser::dyn_cast<parser::ModuleDeclaration>(node)) {
        parser::ModuleDeclaration* main = annotation::getMainModuleNode(module);
        // A module without a main node is marked itself, so that no module in the source is left
        // out by the pass.
        m.dce.markAsUsed(main != nullptr ? main : module);
      }
    }
    for (int file = 0; file < 4; ++file) {
      // Takes out the class only; its constructor stays marked as used. Each file thus has a class
      // that the search must skip.
      m.dce.usedNodes.erase(static_cast<parser::Node*>(m.declaration("E" + std::to_string(file))));
    }
    m.runPass(runTasks);
    for (const std::string& name : names) found.push_back(m.shape(name));
    // The notes for the next run of the elimination, in order, by the class they are in.
    const auto classOf = [](const parser::Node* node) {
      while (node != nullptr && !isa<ClassDeclaration>(node)) node = node->parent;
      // Climbs the parent links to the nearest class. The nodes of two runs are different objects,
      // so the notes can only be compared by class name.
      return node != nullptr ? testing::nameOf(node) : std::string("?");
    };
    std::string notes = std::to_string(m.dce.inheritanceCount);
    // The lists are written out in their own order, so a run that makes the same edits in another
    // order fails the comparison too.
    for (const parser::Node* node : m.dce.editedBodies) notes += " edited " + classOf(node);
    for (const auto& edit : m.dce.appendedMembers) notes += " appended " + classOf(edit.declaration);
    for (const auto& edit : m.dce.frontEdits) notes += " front " + classOf(edit.block) + std::to_string(edit.count);
    found.push_back(notes);
    return found;
  };
  const std::vector<std::string> alone = shapes({});
  // Guards the comparisons below: had the source not compiled, the lists would all be empty and
  // therefore equal. The extra entry is the line of notes.
  ASSERT_EQ(alone.size(), names.size() + 1);
  // Runs the tasks from last to first on the calling thread. A result put together in the order in
  // which tasks finish comes out wrong here on every run, not just when threads happen to race.
  // The index counts down from count to 1 because a size_t cannot go below zero.
  const auto backwards = [](size_t count, const std::function<void(size_t)>& task) {
    for (size_t i = count; i > 0; --i) task(i - 1);
  };
  EXPECT_EQ(shapes(backwards), alone);
  EXPECT_EQ(shapes(testing::runnerOnThreads(3)), alone);
}

// Every class of a chain merges all its ancestors into itself. The method that each
// class overrides used to be followed down the chain of its overrides at every
// merge, and the ancestors walked again for every merge: a chain of 1,000 classes
// took most of a minute. The bound leaves room for sanitized builds.
TEST(ClassMerging, LongChainFoldsInTime) {
  // Class Ci has i ancestors to take in, so the chain asks for 0 + 1 + ... + 999 = 499,500 merges.
  constexpr int classes = 1000;
  std::string source = "class C0 { virtual int v() { return 0; } int w() { return 1; } }";
  // Each class overrides v and leaves w alone, so every merge meets a method that must not be
  // copied, and w has to travel down from C0.
  for (int i = 1; i < classes; ++i) {
    source += "|class C" + std::to_string(i) + " : C" + std::to_string(i - 1) + " { override int v() { return " +
              std::to_string(i) + "; } }";
  }
  Merging m(source, false);
  ASSERT_TRUE(m.ok);
  const uint32_t before = m.dce.inheritanceCount;
  // Started after the analysis, so only the pass is measured, on a clock that changes of the
  // system time do not move.
  const auto start = std::chrono::steady_clock::now();
  m.runPass();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), zorv::testing::timeBudget(10.0));
  // Of the 999 ancestors only C0 adds a member: C999 keeps its own v and gets a single link to w,
  // just as C1 does.
  EXPECT_EQ(m.shape("C999"), "C999 : - [] { v, () {}, ->C0.w }");
  EXPECT_EQ(m.shape("C1"), "C1 : - [] { v, () {}, ->C0.w }");
  EXPECT_EQ(m.shape("C0"), "C0 : - [] { v, w, () {} }");
  // Without the library C0 has no base, so the count starts at 999 and has to reach zero.
  EXPECT_EQ(before - m.dce.inheritanceCount, static_cast<uint32_t>(classes - 1));
}

// A merge into a class that the count missed leaves it at zero instead of wrapping
// around, which would make the generator write the object-creation helper.
TEST(ClassMerging, CountNeverDropsBelowZero) {
  Merging m("class A { }");
  ASSERT_TRUE(m.ok);
  // With the library on, A derives from System.Object and was counted; zero stands for a count
  // that missed it. One less would wrap an unsigned count to its largest value.
  m.dce.inheritanceCount = 0;
  ASSERT_TRUE(m.merge("System.Object", "A"));
  EXPECT_EQ(m.dce.inheritanceCount, 0u);
  // Shows that the merge really took the base away, so the zero above is not just the sign of a
  // merge that did nothing.
  EXPECT_FALSE(m.symbol("A")->hasBaseClass);
}

// What a merge hangs into the derived class is linked to it and scoped as the
// base's member: the links, their methods' records, and the copied prototype field.
TEST(ClassMerging, CopiesAreLinkedAndScoped) {
  Merging m("class A { virtual void w() { } }|class B : A { }");
  ASSERT_TRUE(m.ok);
  ClassDeclaration* a = m.declaration("A");
  ClassDeclaration* b = m.declaration("B");
  AstNodeCreator creator(m.compiler->getGlobalSymbolFinder(), *m.wrappers, *m.modifiers, *m.typeUtils, *m.utils);
  // Put in by hand before the merge. It lands behind w and the constructor in A's body, which is
  // why body.back() below is this field and body.front() is w.
  auto original = creator.createField(Types::INT(), a, {AstNodeCreator::FieldOpt::PROTOTYPE_FIELD});
  // B has only its added constructor, so this is 1. Of A's three members the constructor stays
  // behind, which leaves two new entries: the link at this index and the field copy at the next.
  const size_t members = b->body.size();
  ASSERT_TRUE(m.merge("A", "B"));
  ASSERT_EQ(b->body.size(), members + 2);
  // Names inside the copies have to be resolved as in A, so they carry A's scope although their
  // parent is B.
  const auto& scope = m.symbol("A")->scope;

  auto* link = dynamic_cast<parser::FunctionDeclarationLink*>(b->body[members].get());
  ASSERT_NE(link, nullptr);
  // The method is wrapped in its virtual modifier, while the link points at the bare declaration,
  // so the wrapper has to come off before comparing.
  auto* method = static_cast<parser::FunctionDeclaration*>(astutils::declarations::getModified(a->body.front().get()));
  EXPECT_EQ(link->target, method);
  EXPECT_EQ(link->parent, b);
  EXPECT_EQ(link->scope.lock(), scope);
  // The note is kept for the class that received the method. A declares w itself and must not be
  // listed as a receiver.
  EXPECT_TRUE(annotation::wasMergedMergedInto(b, method));
  EXPECT_FALSE(annotation::wasMergedMergedInto(a, method));

  parser::Statement* copy = b->body[members + 1].get();
  EXPECT_EQ(copy->parent, b);
  // A method is shared through a link, but a field is copied as a node of its own; hanging A's
  // node into B would give it two parents.
  EXPECT_NE(copy, a->body.back().get());
  EXPECT_TRUE(
      m.modifiers->fromNode(astutils::declarations::getModified(copy)).modifiers.test(parser::Modifiers::PROTOTYPE));
  auto* declarator = static_cast<parser::VariableStatement*>(astutils::declarations::getModified(copy))
                         ->declaration->declarators.front()
                         .get();
  ASSERT_NE(declarator->symbol, nullptr);
  // The copy needs its own symbol, whose node leads back to the new declarator. Sharing A's symbol
  // would lead from B's field to the declaration in A.
  EXPECT_NE(declarator->symbol, original);
  EXPECT_EQ(declarator->symbol->kind, symbol_table::Symbol::Kind::TYPED);
  EXPECT_EQ(declarator->symbol->node, declarator);
  // The scope is held by each node separately, so the declarator and the name inside it both need
  // it set.
  for (parser::Node* node :
       {static_cast<parser::Node*>(declarator), static_cast<parser::Node*>(declarator->id.get())}) {
    EXPECT_EQ(node->scope.lock(), scope);
  }
  // The base keeps its own members.
  EXPECT_EQ(m.shape("A"),
            "A : System.Object [] { w, () { super(); }=>System.Object, proto " + testing::nameOf(declarator) + " }");
}

}  // namespace
}  // namespace zorv::compiler
