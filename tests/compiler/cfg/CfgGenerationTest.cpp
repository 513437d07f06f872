// Graphs generated from main files run through the front end and the link stage.
//
// The type checker does not run yet, so the fixture records by hand what it would
// leave on the tree for the generator: the types of all type annotations, the
// symbol every name in an expression refers to (scope lookup; a member of an
// enumeration, class or module through its owner), and, on a name of a variable,
// the variable's declared type (which gives a switch discriminant its
// enumeration type), and on "this" the enclosing class.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/casts/IEnumUtils.h"
#include "compiler/cfg/CfgGraph.h"
#include "compiler/cfg/CfgGraphBuilder.h"
#include "compiler/cfg/CfgGraphFromAstGen.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "support/AnnotationTyping.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using Gen = CfgGraphFromAstGen;
using Option = Gen::Option;
using Options = Gen::Options;
using CallType = CfgGraph::Builder::CallType;
using MemberUseAction = Gen::MemberUseAction;
using Symbol = symbol_table::Symbol;
using Ids = std::vector<uint32_t>;
namespace records = global_annotation;

// Enumerator values as the enumeration utilities give them: a written number, or
// one more than the previous enumerator's value.
class TestEnumUtils : public IEnumUtils {
 public:
  void validateEnumerators(EnumDeclaration*, ErrorLog&, IEnumeratorTyper&) override {}
  bool isFaultless(EnumDeclaration*, IEnumeratorTyper&) override { return true; }
  void assignDefaultValues(EnumDeclaration*) override {}
  const std::set<int64_t>& getValues(const EnumDeclaration* declaration) const override {
    std::set<int64_t>& values = cache[declaration];
    values.clear();
    int64_t value = -1;
    for (const auto& enumerator : declaration->enumerators) values.insert(value = valueOf(enumerator.get(), value));
    return values;
  }
  Maybe<Range> getRange(const EnumDeclaration*) const override { return {}; }
  int64_t getEnumeratorValue(Enumerator* enumerator) const override {
    const auto* declaration = static_cast<EnumDeclaration*>(enumerator->parent);
    int64_t value = -1;
    for (const auto& each : declaration->enumerators) {
      value = valueOf(each.get(), value);
      if (each.get() == enumerator) return value;
    }
    throw std::out_of_range("enumerator of no declaration");
  }

 private:
  static int64_t valueOf(Enumerator* enumerator, int64_t previous) {
    return enumerator->value ? astutils::expressions::getNumericLiteralValue(enumerator->value.get()) : previous + 1;
  }
  mutable std::map<const EnumDeclaration*, std::set<int64_t>> cache;
};

// Marks every ThisExpression and SuperExpression with a USE_ALL.
class TestHandler : public Gen::IExtraNodeHandler {
 public:
  explicit TestHandler(CfgGraph::Builder& builder) : builder(builder) {}
  void handleThisOrSuper(Expression* /*node*/) override { builder.addUseAll(); }

 private:
  CfgGraph::Builder& builder;
};

// Call types by function name (NONE for the others), virtual targets by name,
// one answer for member expressions; records the uses it is told of.
class TestChooser : public Gen::IActionChooser {
 public:
  CallType chooseCallType(Symbol* function) const override {
    auto found = calls.find(function->fqn);
    return found == calls.end() ? CallType::NONE : found->second;
  }
  std::vector<Symbol*> getVirtualJumpTargets(Symbol* /*function*/) const override {
    std::vector<Symbol*> found;
    for (const auto& name : virtualTargets) {
      if (Symbol* target = functions(name)) found.push_back(target);
    }
    return found;
  }
  MemberUseAction shouldAddUseForMemberedExpression(MemberExpression* /*node*/) const override { return memberAction; }
  bool shouldAddDefOfMemberedExpression(MemberExpression* /*node*/) const override { return memberDef; }
  std::unique_ptr<Gen::IExtraNodeHandler> createExtraNodeHandler(Gen& /*generator*/,
                                                                 CfgGraph::Builder& builder) const override {
    return std::make_unique<TestHandler>(builder);
  }
  void onAddUse(Symbol* symbol) override { told.push_back(symbol->fqn); }

  std::map<std::string, CallType> calls;
  std::vector<std::string> virtualTargets;
  std::function<Symbol*(const std::string&)> functions = [](const std::string&) { return nullptr; };
  MemberUseAction memberAction = MemberUseAction::USE_MEMBER;
  bool memberDef = true;
  std::vector<std::string> told;
};

// Records what the type checker would: see the comment at the top.
class Typing : public VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;

  void visit(Identifier* node) override {
    auto scope = node->scope.lock();
    if (!node->isReference() || !scope) return;
    auto symbol = scope->lookupSymbol(node->name, {});
    if (!symbol) return;
    records::setSymbolNodeRefersTo(node, symbol);
    if (auto* declarator = dynamic_cast<VariableDeclarator*>(symbol->node)) {
      auto* declaration = static_cast<VariableDeclaration*>(declarator->parent);
      if (declaration->type) records::insertType(node, records::getZorvType(declaration->type.get()));
    }
  }

  // "this" stands for the object of the enclosing class.
  void visit(ThisExpression* node) override {
    for (Node* up = node->parent; up != nullptr; up = up->parent) {
      if (auto* declaration = dynamic_cast<ClassDeclaration*>(up)) {
        records::setSymbolNodeRefersTo(node, declaration->symbol);
        return;
      }
    }
  }

  // After the object: a member of what the object names.
  void visit(MemberExpression* node) override {
    visitChildren(node);
    auto* property = dynamic_cast<Identifier*>(node->property.get());
    auto owner = records::getSymbolOfDecl(node->object.get());
    if (node->computed || property == nullptr || !owner) return;
    auto* membered = dynamic_cast<symbol_table::MemberedSymbol*>(owner.get());
    if (membered == nullptr) return;
    if (auto member = membered->lookupProperty(property->name)) records::setSymbolNodeRefersTo(node, member);
  }
};

}  // namespace
}  // namespace zorv::compiler

namespace zorv::testing {
namespace {

// The nodes of one kind in walk order.
template <class T>
std::vector<T*> nodesOf(parser::Program* program) {
  std::vector<T*> found;
  for (parser::Node* node : allNodes(program)) {
    if (isa<T>(node)) found.push_back(static_cast<T*>(node));
  }
  return found;
}

}  // namespace
}  // namespace zorv::testing

namespace zorv::compiler {
namespace {

// Blocks as one line each: "L0: DECL x JMP L1 / L1:".
std::string oneLine(const std::string& printed) {
  std::string line;
  for (size_t i = 0; i < printed.size(); ++i) {
    if (printed.compare(i, 2, "\n\n") == 0) {
      if (i + 2 < printed.size()) line += " / ";
      ++i;
    } else {
      line += printed[i] == '\n' ? ' ' : printed[i];
    }
  }
  return line;
}

// A main file through the front end and the hand-made typing; generates the
// graph of its statements.
class Generated {
 public:
  explicit Generated(const std::string& source, bool withStdLib = false) : front({{"main", source}}, withStdLib) {
    program = front.program("main");
    testing::typeAnnotations(program, front.finder());
    Typing typing;
    typing.visit(program);
    chooser.functions = [this](const std::string& name) { return symbol(name); };
  }

  // The symbol a top-level name denotes in the main file.
  Symbol* symbol(const std::string& name) { return program->symbolTable->fileScope->lookupSymbol(name, {}).get(); }

  std::unique_ptr<Gen> generator(Options options) {
    return std::make_unique<Gen>(front.finder(), enumUtils, &chooser, options);
  }

  CfgGraph graph(Options options) {
    auto gen = generator(options);
    gen->traverse(program->body);
    return gen->generate();
  }

  std::string print(Options options) {
    std::ostringstream out;
    out << graph(options);
    return out.str();
  }

  testing::FrontEnd front;
  Program* program;
  TestEnumUtils enumUtils;
  TestChooser chooser;
};

const Options NO_SCOPES{Option::DISABLE_SCOPES};

TEST(CfgGeneration, IfWithoutElse) {
  Generated g("bool c = true; int x; if (c) { x = 1; } int y = x;");
  const CfgGraph graph = g.graph({Option::THROW_EXITS_ALL_SCOPES});
  std::ostringstream out;
  out << graph;
  EXPECT_EQ(out.str(),
            "L0:\nSCOPE_START 0\nDECL c\nINIT c\nDECL x\nUSE c\nJMP L2, L3\n\n"
            "L3:\nJMP L1\n\n"
            "L1:\nUSE x\nDECL y\nINIT y\nSCOPE_END 0\n\n"
            "L2:\nSCOPE_START 1\nSCOPE_START 2\nINIT x\nSCOPE_END 2\nSCOPE_END 1\nJMP L1\n\n");
  const auto [order, parents] = graph.toReversePostOrder(0);
  EXPECT_EQ(order, (Ids{0, 2, 3, 1}));
  EXPECT_EQ(Ids(parents.at(1)), (Ids{3, 2}));
  // The block halted after the last statement is reached from nowhere.
  EXPECT_EQ(graph.getLastBlockId(), 4u);
  EXPECT_EQ(std::count(order.begin(), order.end(), 4u), 0);
  for (const auto& list : parents) EXPECT_EQ(std::count(list.begin(), list.end(), 4u), 0);
}

// Each snippet's graph with scope instructions only for the outermost scope.
TEST(CfgGeneration, Constructs) {
  const struct {
    const char* source;
    const char* expected;
  } rows[] = {
      // "=" initialises; "+=", "++" and "--" read.
      {"int x; int y; x = y;", "L0: SCOPE_START 0 DECL x DECL y USE y INIT x SCOPE_END 0"},
      {"int x = 1; x += 2; x++; --x;", "L0: SCOPE_START 0 DECL x INIT x USE x USE x USE x SCOPE_END 0"},
      {"int x; int y = x = 2;", "L0: SCOPE_START 0 DECL x INIT x DECL y INIT y SCOPE_END 0"},
      // The right operand and each branch are blocks of their own.
      {"bool a = true; bool b = a && a; int x = 1;",
       "L0: SCOPE_START 0 DECL a INIT a USE a JMP L1, L2 / L2: USE a JMP L1 / L1: DECL b INIT b DECL x INIT x "
       "SCOPE_END 0"},
      {"bool c = true; int x; int y = c ? (x = 1) : x;",
       "L0: SCOPE_START 0 DECL c INIT c DECL x USE c JMP L2, L3 / L3: USE x JMP L1 / L1: DECL y INIT y SCOPE_END 0 / "
       "L2: INIT x JMP L1"},
      // No back edges: the body of "while" may be skipped, that of "do" runs;
      // the initializer of "for" lies inside the skippable part.
      {"bool c = true; int x; while (c) { x = 1; } int y = x;",
       "L0: SCOPE_START 0 DECL c INIT c DECL x USE c JMP L1, L2 / L2: INIT x JMP L1 / L1: USE x DECL y INIT y "
       "SCOPE_END 0"},
      {"bool c = true; int x; do { x = 1; } while (c); int y = x;",
       "L0: SCOPE_START 0 DECL c INIT c DECL x JMP L2 / L2: INIT x JMP L1 / L1: USE c USE x DECL y INIT y SCOPE_END 0"},
      {"int s = 0; for (int i = 0; i < 3; i++) { s += i; } int t = s;",
       "L0: SCOPE_START 0 DECL s INIT s JMP L1, L2 / L2: DECL i INIT i USE i USE i USE s JMP L3 / L3: USE i JMP L1 / "
       "L1: USE s DECL t INIT t SCOPE_END 0"},
      // A loop variable written as a name is initialised in the body; one
      // declared in the loop head, like any variable of external type, is not tracked.
      {"int[] a = [1]; int v; foreach (v in a) { int w = v; }",
       "L0: SCOPE_START 0 DECL a INIT a DECL v USE a JMP L1, L2 / L2: INIT v USE v DECL w INIT w JMP L1 / L1: "
       "SCOPE_END 0"},
      {"var o; for (var k in o) { var w = k; }", "L0: SCOPE_START 0 JMP L1, L2 / L2: JMP L1 / L1: SCOPE_END 0"},
      // Code after break, continue, throw and return is unreachable.
      {"bool c = true; while (c) { break; int x = 1; } int y = 2;",
       "L0: SCOPE_START 0 DECL c INIT c USE c JMP L1, L2 / L2: JMP L1 / L1: DECL y INIT y SCOPE_END 0"},
      {"bool c = true; while (c) { continue; int x = 1; } int y = 2;",
       "L0: SCOPE_START 0 DECL c INIT c USE c JMP L1, L2 / L2: JMP L1 / L1: DECL y INIT y SCOPE_END 0"},
      {"bool c = true; int x; if (c) { throw x; int z = 1; } int y = x;",
       "L0: SCOPE_START 0 DECL c INIT c DECL x USE c JMP L2, L3 / L3: JMP L1 / L1: USE x DECL y INIT y SCOPE_END 0 / "
       "L2: USE x"},
      {"void f() { int x = 1; return; x = 2; } int y = 1;",
       "L0: SCOPE_START 0 JMP L1, L2 / L2: DECL x INIT x / L1: DECL y INIT y SCOPE_END 0"},
      // Labelled break and continue both lead behind the labelled statement.
      {"bool c = true; int x; L: while (c) { while (c) { break L; } x = 1; } int y = x;",
       "L0: SCOPE_START 0 DECL c INIT c DECL x JMP L2 / L2: USE c JMP L3, L4 / L4: USE c JMP L5, L6 / L6: JMP L1 / L1: "
       "USE x DECL y INIT y SCOPE_END 0 / L5: INIT x JMP L3 / L3: JMP L1"},
      {"bool c = true; int x; L: while (c) { continue L; } int y = x;",
       "L0: SCOPE_START 0 DECL c INIT c DECL x JMP L2 / L2: USE c JMP L3, L4 / L4: JMP L1 / L1: USE x DECL y INIT y "
       "SCOPE_END 0 / L3: JMP L1"},
  };
  for (const auto& row : rows) {
    Generated g(row.source);
    EXPECT_EQ(oneLine(g.print(NO_SCOPES)), row.expected) << row.source;
  }
}

// A switch over an enumeration: the discriminant's block leads past the last
// case unless the cases name every enumerator or one is "default".
TEST(CfgGeneration, Switches) {
  const char* const head = "enum Color { Red, Green = 4, Blue } Color k = Color.Red; int x; ";
  const struct {
    const char* source;
    const char* expected;
  } rows[] = {
      {"switch (k) { case Color.Red: x = 1; break; case Color.Green: x = 2; case (Color.Blue): x = 3; } int y = x;",
       "L0: SCOPE_START 0 DECL k INIT k DECL x USE k JMP L3, L4, L5 / L5: INIT x JMP L2 / L2: JMP L1 / L1: USE x DECL "
       "y INIT y SCOPE_END 0 / L4: INIT x JMP L5 / L3: INIT x JMP L1"},
      {"switch (k) { case Color.Red: x = 1; break; case Color.Blue: x = 3; } int y = x;",
       "L0: SCOPE_START 0 DECL k INIT k DECL x USE k JMP L2, L3, L4 / L4: INIT x JMP L2 / L2: JMP L1 / L1: USE x DECL "
       "y INIT y SCOPE_END 0 / L3: INIT x JMP L1"},
      {"switch (k) { case Color.Red: x = 1; break; default: x = 3; } int y = x;",
       "L0: SCOPE_START 0 DECL k INIT k DECL x USE k JMP L3, L4 / L4: INIT x JMP L2 / L2: JMP L1 / L1: USE x DECL y "
       "INIT y SCOPE_END 0 / L3: INIT x JMP L1"},
      {"switch (x) { case 1: x = 1; } int y = x;",
       "L0: SCOPE_START 0 DECL k INIT k DECL x USE x JMP L2, L3 / L3: INIT x JMP L2 / L2: JMP L1 / L1: USE x DECL y "
       "INIT y SCOPE_END 0"},
      {"switch (k) {} int y = x;", "L0: SCOPE_START 0 DECL k INIT k DECL x USE k USE x DECL y INIT y SCOPE_END 0"},
  };
  for (const auto& row : rows) {
    Generated g(std::string(head) + row.source);
    EXPECT_EQ(oneLine(g.print(NO_SCOPES)), row.expected) << row.source;
  }
}

// Handlers are entered from before and from the end of the try block. A finally
// block has a checked copy entered from everywhere that leads nowhere, and replayed
// copies: one entered normally that leads after the statement, and one per way out
// of the try block and handlers (an exception that no handler catches, a return,
// a throw, a break), which goes on with it.
TEST(CfgGeneration, TryStatements) {
  const struct {
    const char* source;
    const char* expected;
  } rows[] = {
      {"int x; try { x = 1; } catch (e) { } int y = x;",
       "L0: SCOPE_START 0 DECL x JMP L2, L3 / L3: JMP L1 / L1: USE x DECL y INIT y SCOPE_END 0 / L2: INIT x JMP L1, "
       "L3"},
      {"int x; try { x = 1; } finally { } int y = x;",
       "L0: SCOPE_START 0 DECL x JMP L2, L4, L6 / L6 (replay): / L4: / L2: INIT x JMP L3 / L3: JMP L4, L5 / L5 "
       "(replay): JMP L1 / L1: USE x DECL y INIT y SCOPE_END 0"},
      {"int x; try { x = 1; } catch (...) { x = 2; } finally { int z = x; } int y = x;",
       "L0: SCOPE_START 0 DECL x JMP L2, L3 / L3: INIT x JMP L4 / L4: JMP L5, L6 / L6 (replay): USE x DECL z INIT z "
       "JMP L1 / L1: USE x DECL y INIT y SCOPE_END 0 / L5: USE x DECL z INIT z / L2: INIT x JMP L3, L4"},
      {"int x; try { x = 1; } catch (e) { } catch (System.Exception f) { } finally { } int y = x;",
       "L0: SCOPE_START 0 DECL x JMP L2, L3, L4 / L4: JMP L5 / L5: JMP L6, L7 / L7 (replay): JMP L1 / L1: USE x DECL y "
       "INIT y SCOPE_END 0 / L6: / L3: JMP L5 / L2: INIT x JMP L3, L4, L5"},
      {"int x; try { x = 1; } catch (System.Exception f) { } finally { } int y = x;",
       "L0: SCOPE_START 0 DECL x JMP L2, L3, L5, L7 / L7 (replay): / L5: / L3: JMP L4 / L4: JMP L5, L6 / L6 (replay): "
       "JMP L1 / L1: USE x DECL y INIT y SCOPE_END 0 / L2: INIT x JMP L3, L4"},
      {"int x; try { x = 1; } catch (e) { } finally { } int y = x;",
       "L0: SCOPE_START 0 DECL x JMP L2, L3, L5, L7 / L7 (replay): / L5: / L3: JMP L4 / L4: JMP L5, L6 / L6 (replay): "
       "JMP L1 / L1: USE x DECL y INIT y SCOPE_END 0 / L2: INIT x JMP L3, L4"},
      // A return runs the finally block, then leaves: nothing leads after the statement.
      {"void f() { int x; try { return; } finally { x = 1; } int y = x; }",
       "L0: SCOPE_START 0 JMP L1, L2 / L2: DECL x JMP L4, L7, L9 / L9 (replay): INIT x / L7: INIT x / L4: JMP L7, L10 "
       "/ L10 (replay): INIT x JMP L11 / L11: / L1: SCOPE_END 0"},
      // A break runs the finally block, then reaches the loop's end.
      {"bool c = true; int x; while (c) { try { break; } catch (...) { } finally { x = 1; } } int y = x;",
       "L0: SCOPE_START 0 DECL c INIT c DECL x USE c JMP L1, L2 / L2: JMP L4, L5 / L5: JMP L6 / L6: JMP L8, L9 / L9 "
       "(replay): INIT x JMP L3 / L3: JMP L1 / L1: USE x DECL y INIT y SCOPE_END 0 / L8: INIT x / L4: JMP L8, L10 / "
       "L10 (replay): INIT x JMP L11 / L11: JMP L1"},
      // A finally block that returns ends every path through it.
      {"void f() { try { } catch (...) { } finally { return; } int y = 1; }",
       "L0: SCOPE_START 0 JMP L1, L2 / L2: JMP L4, L5 / L5: JMP L6 / L6: JMP L7, L9 / L9 (replay): / L7: / L4: JMP L5, "
       "L6 / L1: SCOPE_END 0"},
  };
  for (const auto& row : rows) {
    Generated g(row.source, true);
    EXPECT_EQ(oneLine(g.print(NO_SCOPES)), row.expected) << row.source;
  }
}

// Function bodies are side branches entered where they are declared; uses of
// functions become what the chooser says.
TEST(CfgGeneration, Functions) {
  const struct {
    const char* source;
    std::map<std::string, CallType> calls;
    std::vector<std::string> virtualTargets;
    const char* expected;
  } rows[] = {
      {"int x = 1; void f() { int y = x; } int z = x;",
       {},
       {},
       "L0: SCOPE_START 0 DECL x INIT x JMP L1, L2 / L2: USE x DECL y INIT y IMPLICIT_RETURN f / L1: USE x DECL z INIT "
       "z SCOPE_END 0"},
      {"int x = 1; void f() { int y = x; } f(); int z = x;",
       {{"f", CallType::CALL}},
       {},
       "L0: SCOPE_START 0 DECL x INIT x JMP L1, L2 / L2: USE x DECL y INIT y IMPLICIT_RETURN f / L1: CALL 2 USE x DECL "
       "z INIT z SCOPE_END 0"},
      {"int x = 1; void f() { int y = x; } f(); int z = x;",
       {{"f", CallType::CALL_UNKNOWN}},
       {},
       "L0: SCOPE_START 0 DECL x INIT x JMP L1, L2 / L2: USE x DECL y INIT y IMPLICIT_RETURN f / L1: CALL 4294967295 "
       "USE x DECL z INIT z SCOPE_END 0"},
      {"int x = 1; void f() { int y = x; } x = 2; f(); int z = x;",
       {{"f", CallType::JUMP}},
       {},
       "L0: SCOPE_START 0 DECL x INIT x JMP L1, L2 / L2: USE x DECL y INIT y IMPLICIT_RETURN f / L1: INIT x JMP L2, L4 "
       "/ L4: USE x DECL z INIT z SCOPE_END 0"},
      {"int x = 1; void f() { int y = x; } void g() { } x = 2; f(); int z = x;",
       {{"f", CallType::VIRTUAL_JUMP}},
       {"g"},
       "L0: SCOPE_START 0 DECL x INIT x JMP L1, L2 / L2: USE x DECL y INIT y IMPLICIT_RETURN f / L1: JMP L3, L4 / L4: "
       "IMPLICIT_RETURN g / L3: INIT x JMP L4, L6 / L6: USE x DECL z INIT z SCOPE_END 0"},
      {"int x = 1; void f() { int y = x; } x = 2; f(); int z = x;",
       {{"f", CallType::VIRTUAL_JUMP}},
       {},
       "L0: SCOPE_START 0 DECL x INIT x JMP L1, L2 / L2: USE x DECL y INIT y IMPLICIT_RETURN f / L1: INIT x JMP L4 / "
       "L4: USE x DECL z INIT z SCOPE_END 0"},
      {"f(); int x = 1; void f() { x = 2; }",
       {{"f", CallType::JUMP}},
       {},
       "L0: SCOPE_START 0 JMP L2, L4 / L4: DECL x INIT x JMP L1, L2 / L2: INIT x IMPLICIT_RETURN f / L1: SCOPE_END 0"},
      {"void f() { f(); }",
       {{"f", CallType::JUMP}},
       {},
       "L0: SCOPE_START 0 JMP L1, L2 / L2: JMP L2, L4 / L4: IMPLICIT_RETURN f / L1: SCOPE_END 0"},
      {"var h = function() { int a = 1; }; int b = 2;",
       {},
       {},
       "L0: SCOPE_START 0 JMP L1, L2 / L2: DECL a INIT a IMPLICIT_RETURN <anonymous> / L1: DECL b INIT b SCOPE_END 0"},
      {"class A { int f = 1; var g = function() { int a = 1; }; A() { int b = 2; } void m() { int c = 3; } class B { } "
       "}",
       {},
       {},
       "L0: SCOPE_START 0 JMP L1, L2 / L2: DECL a INIT a IMPLICIT_RETURN <anonymous> / L1: JMP L3, L4 / L4: DECL b "
       "INIT b IMPLICIT_RETURN A.<this> / L3: JMP L5, L6 / L6: DECL c INIT c IMPLICIT_RETURN A.m / L5: SCOPE_END 0"},
  };
  for (const auto& row : rows) {
    Generated g(row.source);
    g.chooser.calls = row.calls;
    g.chooser.virtualTargets = row.virtualTargets;
    EXPECT_EQ(oneLine(g.print(NO_SCOPES)), row.expected) << row.source;
  }
}

// Scope instructions, throws and declarators under each option.
TEST(CfgGeneration, Options) {
  const Options none;
  const Options throwExits{Option::THROW_EXITS_ALL_SCOPES};
  const Options ignore{Option::IGNORE_VARIABLE_DECLARATORS};
  const struct {
    const char* source;
    Options options;
    const char* expected;
  } rows[] = {
      {"{ int y = 1; } void f() { { return; } }", none,
       "L0: SCOPE_START 0 SCOPE_START 1 DECL y INIT y SCOPE_END 1 JMP L1, L2 / L2: SCOPE_START 2 SCOPE_START 3 "
       "SCOPE_START 4 SCOPE_END 4 SCOPE_END 3 SCOPE_END 2 / L1: SCOPE_END 0"},
      {"{ int y = 1; } void f() { { return; } }", NO_SCOPES,
       "L0: SCOPE_START 0 DECL y INIT y JMP L1, L2 / L2: / L1: SCOPE_END 0"},
      {"bool c = true; while (c) { { break; } }", none,
       "L0: SCOPE_START 0 DECL c INIT c USE c JMP L1, L2 / L2: SCOPE_START 1 SCOPE_START 2 SCOPE_START 3 SCOPE_END 3 "
       "SCOPE_END 2 SCOPE_END 1 JMP L1 / L1: SCOPE_END 0"},
      {"bool c = true; while (c) { { continue; } }", none,
       "L0: SCOPE_START 0 DECL c INIT c USE c JMP L1, L2 / L2: SCOPE_START 1 SCOPE_START 2 SCOPE_START 3 SCOPE_END 3 "
       "SCOPE_END 2 SCOPE_END 1 JMP L1 / L1: SCOPE_END 0"},
      {"bool c = true; L: { { break L; } }", none,
       "L0: SCOPE_START 0 DECL c INIT c JMP L2 / L2: SCOPE_START 1 SCOPE_START 2 SCOPE_START 3 SCOPE_END 3 SCOPE_END 2 "
       "SCOPE_END 1 JMP L1 / L1: SCOPE_END 0"},
      {"bool c = true; switch (c) { case true: { break; } }", none,
       "L0: SCOPE_START 0 DECL c INIT c SCOPE_START 1 USE c JMP L2, L3 / L3: SCOPE_START 2 SCOPE_END 2 SCOPE_END 1 JMP "
       "L1 / L1: SCOPE_END 0 / L2: SCOPE_END 1 JMP L1"},
      {"{ void f() { { throw 1; } } }", none,
       "L0: SCOPE_START 0 SCOPE_START 1 JMP L1, L2 / L2: SCOPE_START 2 SCOPE_START 3 SCOPE_START 4 / L1: SCOPE_END 1 "
       "SCOPE_END 0"},
      {"{ void f() { { throw 1; } } }", throwExits,
       "L0: SCOPE_START 0 SCOPE_START 1 JMP L1, L2 / L2: SCOPE_START 2 SCOPE_START 3 SCOPE_START 4 SCOPE_END 4 "
       "SCOPE_END 3 SCOPE_END 2 SCOPE_END 1 SCOPE_END 0 / L1: SCOPE_END 1 SCOPE_END 0"},
      {"{ void f() { { throw 1; } } }", Options{Option::THROW_EXITS_ALL_SCOPES, Option::DISABLE_SCOPES},
       "L0: SCOPE_START 0 JMP L1, L2 / L2: SCOPE_END 0 / L1: SCOPE_END 0"},
      {"int a = 1; int b = a; b = a;", ignore, "L0: SCOPE_START 0 SCOPE_END 0"},
  };
  for (const auto& row : rows) {
    Generated g(row.source);
    EXPECT_EQ(oneLine(g.print(row.options)), row.expected) << row.source << " with options " << row.options.getBits();
  }
}

// The constructor body of "class A { int f; int[] a; A() { ... } }" as the
// field check walks it: the fields declared by the prologue, "this" marked by
// the extra-node handler with a USE_ALL, member expressions as the chooser says.
TEST(CfgGeneration, MemberExpressions) {
  const struct {
    const char* body;
    MemberUseAction action;
    bool def;
    const char* expected;
    std::vector<std::string> told;
  } rows[] = {
      {"this.f = 1; int y = this.f;",
       MemberUseAction::IGNORE,
       true,
       "L0: SCOPE_START 0 DECL A.f INIT A.f DECL y INIT y IMPLICIT_RETURN A.<this> SCOPE_END 0",
       {}},
      {"this.f = 1; int y = this.f;",
       MemberUseAction::VISIT_OBJECT,
       true,
       "L0: SCOPE_START 0 DECL A.f INIT A.f USE_ALL  DECL y INIT y IMPLICIT_RETURN A.<this> SCOPE_END 0",
       {}},
      {"this.f = 1; int y = this.f;",
       MemberUseAction::USE_MEMBER,
       true,
       "L0: SCOPE_START 0 DECL A.f INIT A.f USE A.f DECL y INIT y IMPLICIT_RETURN A.<this> SCOPE_END 0",
       {"A.f"}},
      {"this.f = 1; int y = this.f;",
       MemberUseAction::USE_MEMBER_AND_VISIT_OBJECT,
       true,
       "L0: SCOPE_START 0 DECL A.f INIT A.f USE A.f USE_ALL  DECL y INIT y IMPLICIT_RETURN A.<this> SCOPE_END 0",
       {"A.f"}},
      {"this.f = 1;",
       MemberUseAction::USE_MEMBER,
       false,
       "L0: SCOPE_START 0 DECL A.f USE A.f IMPLICIT_RETURN A.<this> SCOPE_END 0",
       {"A.f"}},
      {"this.f += 1;",
       MemberUseAction::USE_MEMBER,
       true,
       "L0: SCOPE_START 0 DECL A.f USE A.f IMPLICIT_RETURN A.<this> SCOPE_END 0",
       {"A.f"}},
      {"this.a[0] = 1;",
       MemberUseAction::USE_MEMBER,
       true,
       "L0: SCOPE_START 0 DECL A.f IMPLICIT_RETURN A.<this> SCOPE_END 0",
       {"A.a"}},
      {"int i = 0; a[i] = 1;",
       MemberUseAction::USE_MEMBER,
       true,
       "L0: SCOPE_START 0 DECL A.f DECL i INIT i USE i IMPLICIT_RETURN A.<this> SCOPE_END 0",
       {"A.a", "i"}},
      {"A b = this; b.f = 1;",
       MemberUseAction::USE_MEMBER,
       true,
       "L0: SCOPE_START 0 DECL A.f USE_ALL  DECL b INIT b USE b IMPLICIT_RETURN A.<this> SCOPE_END 0",
       {"b"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body);
    Generated g(std::string("class A { int f; int[] a; A() { ") + row.body + " } }");
    g.chooser.memberAction = row.action;
    g.chooser.memberDef = row.def;
    auto* constructor = testing::nodesOf<ConstructorDeclaration>(g.program).at(0);
    auto* field = testing::nodesOf<VariableDeclarator>(g.program).at(0);
    auto gen = g.generator(NO_SCOPES);
    gen->traverse(constructor->body->body, constructor->symbol.get(),
                  [&](CfgGraph::Builder& builder) { builder.addDecl(field->symbol.get()); });
    std::ostringstream out;
    out << gen->generate();
    EXPECT_EQ(oneLine(out.str()), row.expected);
    EXPECT_EQ(g.chooser.told, row.told);
  }
}

// Uses inside skipped declarators are not even generated; a declarator visited
// directly is, whatever the options.
TEST(CfgGeneration, SkippedDeclarators) {
  Generated g("int a = 1; int b = a; b = a;");
  auto gen = g.generator({Option::IGNORE_VARIABLE_DECLARATORS});
  auto* b = testing::nodesOf<VariableDeclarator>(g.program).at(1);
  gen->traverse(g.program->body, {}, [&](CfgGraph::Builder&) { gen->visitVariableDeclarator(b); });
  std::ostringstream out;
  out << gen->generate();
  EXPECT_EQ(oneLine(out.str()), "L0: SCOPE_START 0 DECL b INIT b INIT b SCOPE_END 0");
  EXPECT_EQ(g.chooser.told, (std::vector<std::string>{"a", "a"}));
}

// Two bodies on one generator: the second starts in the block that ended the
// first, which becomes its function's start block.
TEST(CfgGeneration, TwoTraversals) {
  Generated g("void f() { int x = 1; g(); } void g() { int y = 2; }");
  g.chooser.calls = {{"g", CallType::CALL}};
  auto functions = testing::nodesOf<FunctionDeclaration>(g.program);
  auto gen = g.generator(NO_SCOPES);
  gen->traverse(functions.at(0)->body->body, functions.at(0)->symbol.get());
  gen->traverse(functions.at(1)->body->body, functions.at(1)->symbol.get());
  const CfgGraph graph = gen->generate();
  std::ostringstream out;
  out << graph;
  EXPECT_EQ(oneLine(out.str()), "L0: SCOPE_START 0 DECL x INIT x CALL 1 IMPLICIT_RETURN f SCOPE_END 0");
  EXPECT_TRUE(graph.getBlock(1).isFunctionStart());
  std::ostringstream second;
  second << graph.getBlock(1);
  EXPECT_EQ(second.str(), "L1:\nSCOPE_START 1\nDECL y\nINIT y\nIMPLICIT_RETURN g\nSCOPE_END 1");
  EXPECT_EQ(graph.toReversePostOrder(1).first, (Ids{1}));
}

// Facts of single blocks: the walk order from block 0 and the predecessors of
// one block.
TEST(CfgGeneration, BlockFacts) {
  const struct {
    const char* source;
    std::map<std::string, CallType> calls;
    Ids order;
    uint32_t block;
    Ids parents;
  } rows[] = {
      // A diamond: the join block's predecessors in the order the walk met them.
      {"bool c = true; int x; if (c) { x = 1; } else { x = 2; } int y = x;", {}, {0, 2, 3, 1}, 1, {3, 2}},
      // A recursive jump: the function's start block is its own predecessor.
      {"void f() { f(); }", {{"f", CallType::JUMP}}, {0, 1, 2, 4}, 2, {0, 2}},
      // A return in a branch: the join has one reachable predecessor.
      {"void f() { bool c = true; int x; if (c) { return; } int y = x; }", {}, {0, 1, 2, 4, 5, 3}, 3, {5}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    Generated g(row.source);
    g.chooser.calls = row.calls;
    const auto [order, parents] = g.graph(NO_SCOPES).toReversePostOrder(0);
    EXPECT_EQ(order, row.order);
    EXPECT_EQ(Ids(parents.at(row.block)), row.parents);
  }
}

// A label whose name carries no recorded symbol is the label the name denotes.
TEST(CfgGeneration, UnrecordedLabel) {
  Generated g("bool c = true; int x; L: while (c) { break L; } int y = x;");
  for (auto* jump : testing::nodesOf<BreakStatement>(g.program)) {
    records::resetSymbolNodeRefersTo(static_cast<Expression*>(jump->label.get()), nullptr);
  }
  EXPECT_EQ(oneLine(g.print(NO_SCOPES)),
            "L0: SCOPE_START 0 DECL c INIT c DECL x JMP L2 / L2: USE c JMP L3, L4 / L4: JMP L1 / L1: USE x DECL y "
            "INIT y SCOPE_END 0 / L3: JMP L1");
}

}  // namespace
}  // namespace zorv::compiler
