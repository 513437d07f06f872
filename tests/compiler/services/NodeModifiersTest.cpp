#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using symbol_table::Symbol;
using testing::Compilation;

std::string text(const NodeModifiers& modifiers) {
  std::ostringstream out;
  out << modifiers;
  return out.str();
}

// The first node of the kind (with the name, when one is given) in the first file.
Node* find(const Compilation& program, uint32_t kind, const std::string& name = "") {
  for (Node* node : testing::allNodes(program.file())) {
    if (node->kindId == kind && (name.empty() || testing::nameOf(node) == name)) return node;
  }
  throw std::out_of_range("no such node: " + name);
}

// Puts a wrapper carrying the modifier directly around the statement.
void wrap(Statement* statement, Modifiers modifier) {
  Node* parent = statement->parent;
  std::unique_ptr<Statement>* slot = nullptr;
  auto findIn = [&](std::vector<std::unique_ptr<Statement>>& list) {
    for (auto& entry : list) {
      if (entry.get() == statement) slot = &entry;
    }
  };
  if (Structure* structure = parent->asStructure()) {
    findIn(structure->body);
  } else if (isa<Program>(parent)) {
    findIn(static_cast<Program*>(parent)->body);
  } else if (isa<StatementModifier>(parent)) {
    slot = &static_cast<StatementModifier*>(parent)->wrapped;
  }
  ASSERT_NE(slot, nullptr);
  auto wrapper = std::make_unique<StatementModifier>();
  wrapper->modifier = modifier;
  wrapper->parent = parent;
  statement->parent = wrapper.get();
  wrapper->wrapped = std::move(*slot);
  *slot = std::move(wrapper);
}

// ---- The value type ----

TEST(NodeModifiersValue, Printing) {
  using M = Modifiers;
  EXPECT_EQ(text(NodeModifiers({M::PUBLIC, M::STATIC}, {M::STATIC})),
            "modifiers: public, static; explicitModifiers: static");
  EXPECT_EQ(text(NodeModifiers()), "modifiers: ; explicitModifiers: ");
  EXPECT_EQ(text(NodeModifiers({M::PROTOTYPE, M::OVERWRITE}, {})),
            "modifiers: overwrite, prototype; explicitModifiers: ");
  // Bits beyond the defined values print as unknown.
  EXPECT_EQ(text(NodeModifiers(NodeModifiers::Set(uint64_t{1} << 40), {})), "modifiers: unknown; explicitModifiers: ");
}

TEST(NodeModifiersValue, Lists) {
  using M = Modifiers;
  const std::vector<M> all = {M::PUBLIC,   M::PROTECTED, M::PRIVATE,  M::STATIC,    M::FINAL,    M::PROPERTY,
                              M::ABSTRACT, M::VIRTUAL,   M::OVERRIDE, M::OVERWRITE, M::PROTOTYPE};
  EXPECT_EQ(NodeModifiers::ALL_MODIFIERS, all);
  EXPECT_EQ(NodeModifiers::listOfAllBut({}), all);
  EXPECT_EQ(NodeModifiers::listOfAllBut(all), std::vector<M>{});
  EXPECT_EQ(NodeModifiers::listOfAllBut({M::VIRTUAL, M::PUBLIC, M::PROTOTYPE, M::STATIC}),
            (std::vector<M>{M::PROTECTED, M::PRIVATE, M::FINAL, M::PROPERTY, M::ABSTRACT, M::OVERRIDE, M::OVERWRITE}));
  EXPECT_THROW(NodeModifiers::listOfAllBut({static_cast<M>(64)}), std::out_of_range);

  // Listed in ascending order whatever the order of insertion.
  const NodeModifiers value({M::OVERRIDE, M::PROTECTED, M::VIRTUAL, M::FINAL}, {M::FINAL, M::PROTECTED});
  EXPECT_EQ(value.asList(), (std::vector<M>{M::PROTECTED, M::FINAL, M::VIRTUAL, M::OVERRIDE}));
  EXPECT_EQ(value.getExplicitOnly(), NodeModifiers({M::PROTECTED, M::FINAL}, {M::PROTECTED, M::FINAL}));
}

// ---- Modifiers of declarations ----

TEST(NodeModifiersManagerTest, FullAndExplicitSets) {
  const struct {
    const char* source;
    uint32_t kind;
    const char* name;  // empty: the first node of the kind
    const char* expected;
  } cases[] = {
      {"class C { protected final void m() {} }", FunctionDeclaration::ID, "m",
       "modifiers: protected, final, virtual, override; explicitModifiers: protected, final"},
      {"abstract class C { abstract void m(); }", FunctionDeclaration::ID, "m",
       "modifiers: public, abstract, virtual; explicitModifiers: abstract"},
      {"abstract class C { abstract void m(); }", ClassDeclaration::ID, "C",
       "modifiers: public, abstract; explicitModifiers: abstract"},
      {"class C { override void m() {} }", FunctionDeclaration::ID, "m",
       "modifiers: public, virtual, override; explicitModifiers: override"},
      {"class C { private static void m() {} }", FunctionDeclaration::ID, "m",
       "modifiers: private, static; explicitModifiers: private, static"},
      {"interface I { void m(); }", FunctionDeclaration::ID, "m",
       "modifiers: public, abstract, virtual; explicitModifiers: "},
      {"interface I { void m(); }", InterfaceDeclaration::ID, "I", "modifiers: public, abstract; explicitModifiers: "},
      {"interface I { final void m(); }", FunctionDeclaration::ID, "m",
       "modifiers: public, final, abstract, virtual, override; explicitModifiers: final"},
      {"interface I { Foo k() {} }", FunctionDeclaration::ID, "k", "modifiers: public; explicitModifiers: "},
      {"void f() {}", FunctionDeclaration::ID, "f", "modifiers: public; explicitModifiers: "},
      {"class C { int x; }", VariableDeclarator::ID, "x", "modifiers: private; explicitModifiers: "},
      {"class C { static int x; }", VariableDeclarator::ID, "x",
       "modifiers: private, static; explicitModifiers: static"},
      {"class C { static int x; }", VariableStatement::ID, "", "modifiers: private, static; explicitModifiers: static"},
      {"class C { static int x; }", VariableDeclaration::ID, "",
       "modifiers: private, static; explicitModifiers: static"},
      {"public static int x, y;", VariableDeclarator::ID, "y",
       "modifiers: public, static; explicitModifiers: public, static"},
      {"static void f() { for (int i = 0; i < 1; i++) {} }", VariableDeclarator::ID, "i",
       "modifiers: private; explicitModifiers: "},
      {"void f() { int v = 1; }", VariableDeclarator::ID, "v", "modifiers: private; explicitModifiers: "},
      {"void f() { if (true) { int v, w; } }", VariableDeclarator::ID, "w", "modifiers: private; explicitModifiers: "},
      {"void f() { int v = 1; }", VariableDeclaration::ID, "", "modifiers: private; explicitModifiers: "},
      {"void f() { int v = 1; }", VariableStatement::ID, "", "modifiers: private; explicitModifiers: "},
      {"external a, b;", ExternalDeclarator::ID, "", "modifiers: public; explicitModifiers: "},
      {"private static external a;", ExternalDeclarator::ID, "",
       "modifiers: private, static; explicitModifiers: private, static"},
      {"class C { C() {} }", ConstructorDeclaration::ID, "", "modifiers: public; explicitModifiers: "},
      {"class C { protected C() {} }", ConstructorDeclaration::ID, "",
       "modifiers: protected; explicitModifiers: protected"},
      {"enum E { A }", EnumDeclaration::ID, "E", "modifiers: public; explicitModifiers: "},
      {"enum E { A }", Enumerator::ID, "", "modifiers: public; explicitModifiers: "},
      {"public static module M { }", ModuleDeclaration::ID, "M",
       "modifiers: public, static; explicitModifiers: public, static"},
  };
  for (const auto& c : cases) {
    Compilation program({c.source}, false);
    const NodeModifiersManager manager(program.finder());
    EXPECT_EQ(text(manager.fromNode(find(program, c.kind, c.name))), c.expected) << c.source << " / " << c.name;
  }
}

TEST(NodeModifiersManagerTest, ExplicitPartAndSharedAnswers) {
  using M = Modifiers;
  Compilation program({"class C { protected final void m() {} } external a;"}, false);
  const NodeModifiersManager manager(program.finder());
  const NodeModifiers method = manager.fromNode(program.node<FunctionDeclaration>("m"));
  EXPECT_EQ(method.getExplicitOnly(), NodeModifiers({M::PROTECTED, M::FINAL}, {M::PROTECTED, M::FINAL}));
  EXPECT_EQ(method.asList(), (std::vector<M>{M::PROTECTED, M::FINAL, M::VIRTUAL, M::OVERRIDE}));

  auto* external = program.node<ExternalDeclarator>();
  EXPECT_EQ(manager.fromNode(external), manager.fromNode(external->parent));
}

TEST(NodeModifiersManagerTest, BodilessMethodIsAbstractOnlyInAnInterface) {
  Compilation program({"class C { void m() {} }"}, false);
  auto* method = program.node<FunctionDeclaration>("m");
  method->body.reset();
  const NodeModifiersManager manager(program.finder());
  EXPECT_EQ(text(manager.fromNode(method)), "modifiers: public; explicitModifiers: ");

  // A body-less function outside any declaration gets only its access.
  FunctionDeclaration lonely;
  EXPECT_EQ(text(manager.fromNode(&lonely)), "modifiers: public; explicitModifiers: ");
}

TEST(NodeModifiersManagerTest, NodesWithoutEnclosingStatement) {
  Compilation program({""}, false);
  const NodeModifiersManager manager(program.finder());
  VariableDeclarator declarator;
  VariableDeclaration declaration;
  ExternalDeclarator external;
  EXPECT_EQ(text(manager.fromNode(&declarator)), "modifiers: private; explicitModifiers: ");
  EXPECT_EQ(text(manager.fromNode(&declaration)), "modifiers: private; explicitModifiers: ");
  EXPECT_EQ(text(manager.fromNode(&external)), "modifiers: public; explicitModifiers: ");
  EXPECT_EQ(manager.fromNode(nullptr), NodeModifiers());
}

TEST(NodeModifiersManagerTest, DefaultAccess) {
  std::vector<std::pair<std::unique_ptr<Node>, Modifiers>> cases;
  cases.emplace_back(std::make_unique<ConversionRule>(), Modifiers::PUBLIC);
  cases.emplace_back(std::make_unique<ExternalStatement>(), Modifiers::PUBLIC);
  cases.emplace_back(std::make_unique<ModuleDeclaration>(), Modifiers::PUBLIC);
  cases.emplace_back(std::make_unique<VariableStatement>(), Modifiers::PRIVATE);
  cases.emplace_back(std::make_unique<ImportStatement>(), Modifiers::PRIVATE);
  cases.emplace_back(std::make_unique<FunctionDeclarationLink>(), Modifiers::PRIVATE);
  cases.emplace_back(std::make_unique<BlockStatement>(), Modifiers::PRIVATE);
  for (const auto& [node, access] : cases) {
    EXPECT_EQ(NodeModifiersManager::getDefaultAccessModifier(node.get()), access) << node->getAstNodeName();
  }
}

// Requests in the order of the compilation's phases: functions are recomputed
// until caching is switched on, every other node is stored at its first request.
TEST(NodeModifiersManagerTest, FunctionsAreCachedOnlyOnceSwitchedOn) {
  Compilation program({"class C { void m() {} }"}, false);
  NodeModifiersManager manager(program.finder());
  auto* method = program.node<FunctionDeclaration>("m");

  EXPECT_EQ(text(manager.fromNode(method)), "modifiers: public; explicitModifiers: ");
  wrap(method, Modifiers::STATIC);
  EXPECT_EQ(text(manager.fromNode(method)), "modifiers: public, static; explicitModifiers: static");

  manager.cacheFunctionModifiers = true;
  EXPECT_EQ(text(manager.fromNode(method)), "modifiers: public, static; explicitModifiers: static");
  wrap(method, Modifiers::FINAL);
  EXPECT_EQ(text(manager.fromNode(method)), "modifiers: public, static; explicitModifiers: static");
}

// The symbol queries of a function read its wrappers afresh until caching is on,
// and its stored entry once there is one, just as fromNode does.
TEST(NodeModifiersManagerTest, SymbolQueriesFollowTheFunctionCache) {
  Compilation program({"class C { void m() {} }"}, false);
  NodeModifiersManager manager(program.finder());
  auto* method = program.node<FunctionDeclaration>("m");
  const Symbol* symbol = method->symbol.get();

  EXPECT_FALSE(manager.isStatic(symbol));
  wrap(method, Modifiers::STATIC);
  EXPECT_TRUE(manager.isStatic(symbol));
  EXPECT_FALSE(manager.isProperty(symbol));

  manager.cacheFunctionModifiers = true;
  EXPECT_TRUE(manager.isStatic(symbol));  // stores the entry
  // Switched off again, the stored entry still answers: a later wrapper is not seen.
  manager.cacheFunctionModifiers = false;
  wrap(method, Modifiers::PROPERTY);
  EXPECT_FALSE(manager.isProperty(symbol));
  EXPECT_EQ(text(manager.fromNode(method)), "modifiers: public, static; explicitModifiers: static");
}

// A symbol keeps its property answer only once it cannot change: a function's
// after its entry is stored, never a declarator's, nothing while the cache is
// read-only. Each row wraps its declaration in a property wrapper after a first
// query and expects the second query to see the wrapper or not.
TEST(NodeModifiersManagerTest, PropertyAnswersKeptOnlyWhenFinal) {
  struct Row {
    bool function;  // the method m, else the field x
    bool cacheFunctions;
    bool readOnly;
    bool seesLaterWrapper;
  };
  const std::vector<Row> rows = {
      {true, false, false, true},  // functions not cached: wrappers read afresh
      {true, true, false, false},  // entry stored: the answer stays
      {true, true, true, true},    // read-only: nothing stored
      {false, true, false, true},  // a declarator follows its statement's wrappers
      {false, false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.function << row.cacheFunctions << row.readOnly);
    Compilation program({"class C { void m() {} int x; }"}, false);
    NodeModifiersManager manager(program.finder());
    manager.cacheFunctionModifiers = row.cacheFunctions;
    manager.cacheReadOnly = row.readOnly;
    Statement* statement = nullptr;
    const Symbol* symbol = nullptr;
    if (row.function) {
      auto* method = program.node<FunctionDeclaration>("m");
      statement = method;
      symbol = method->symbol.get();
    } else {
      auto* field = program.node<VariableDeclarator>("x");
      statement = static_cast<Statement*>(field->parent->parent);
      symbol = field->symbol.get();
    }
    ASSERT_NE(symbol, nullptr);
    EXPECT_FALSE(manager.isProperty(symbol));
    wrap(statement, Modifiers::PROPERTY);
    EXPECT_EQ(manager.isProperty(symbol), row.seesLaterWrapper);
    EXPECT_EQ(manager.isProperty(symbol), row.seesLaterWrapper);
  }
}

// A step that ends inside another's read-only span must not make the cache writable
// while the outer step's tasks may still ask.
TEST(NodeModifiersManagerTest, ReadOnlyScopesPutBackTheModeTheyFound) {
  Compilation program({"class C {}"}, false);
  NodeModifiersManager manager(program.finder());
  {
    const NodeModifiersManager::ReadOnlyScope outer(manager);
    {
      const NodeModifiersManager::ReadOnlyScope inner(manager);
      EXPECT_TRUE(manager.cacheReadOnly);
    }
    EXPECT_TRUE(manager.cacheReadOnly);
  }
  EXPECT_FALSE(manager.cacheReadOnly);
}

// A symbol without a function or declarator answers no and remembers it.
TEST(NodeModifiersManagerTest, PropertyAnswerOfOtherSymbols) {
  Compilation program({"class C { void m(int v) {} }"}, false);
  NodeModifiersManager manager(program.finder());
  const Symbol* parameter = program.node<FormalParameter>("v")->symbol.get();
  ASSERT_NE(parameter, nullptr);
  EXPECT_FALSE(manager.isProperty(parameter));
  EXPECT_EQ(parameter->propertyAnswer, 1);  // remembered: no
  // A remembered answer is read without looking at the node.
  parameter->propertyAnswer = 2;
  EXPECT_TRUE(manager.isProperty(parameter));
}

// A variable whose statement stands directly in a block is never a property and
// remembers so; any other declarator follows its statement's wrappers, unremembered.
TEST(NodeModifiersManagerTest, PropertyAnswerOfVariablesRememberedForLocalsOnly) {
  struct Row {
    const char* name;
    bool remembered;
  };
  const std::vector<Row> rows = {
      {"local", true},     // in a method's body
      {"nested", true},    // in a block inside it
      {"field", false},    // a class member: wrappers may still be added
      {"global", false},   // at the top of the file
      {"counter", false},  // a loop's header: no statement of its own
  };
  Compilation program({"int global = 0;\n"
                       "class C {\n"
                       "  int field;\n"
                       "  void m() {\n"
                       "    int local = 1;\n"
                       "    if (local > 0) { int nested = 2; }\n"
                       "    for (int counter = 0; counter < 1; counter++) {}\n"
                       "  }\n"
                       "}"},
                      false);
  NodeModifiersManager manager(program.finder());
  manager.cacheFunctionModifiers = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Symbol* symbol = program.node<VariableDeclarator>(row.name)->symbol.get();
    ASSERT_NE(symbol, nullptr);
    EXPECT_FALSE(manager.isProperty(symbol));
    EXPECT_EQ(symbol->propertyAnswer, row.remembered ? 1 : 0);
  }
}

TEST(NodeModifiersManagerTest, DeclaratorsShareTheEntryOfTheirStatement) {
  Compilation program({"class C { int x, y; }"}, false);
  const NodeModifiersManager manager(program.finder());
  auto* x = program.node<VariableDeclarator>("x");
  auto* y = program.node<VariableDeclarator>("y");
  auto* statement = static_cast<Statement*>(x->parent->parent);

  // The request for x stores the statement's answer, which later wrappers do not change.
  EXPECT_EQ(text(manager.fromNode(x)), "modifiers: private; explicitModifiers: ");
  wrap(statement, Modifiers::STATIC);
  EXPECT_EQ(text(manager.fromNode(statement)), "modifiers: private; explicitModifiers: ");
  EXPECT_EQ(text(manager.fromNode(y)), "modifiers: private; explicitModifiers: ");
}

// A query for modifiers that are never implied reads the wrappers until an entry is
// stored, stores none itself, and answers from a stored entry as fromNode does.
TEST(NodeModifiersManagerTest, AnyOfNeverImpliedModifiers) {
  Compilation program({"class C { int x; int y; }"}, false);
  const NodeModifiersManager manager(program.finder());
  auto* x = program.node<VariableDeclarator>("x");
  auto* y = program.node<VariableDeclarator>("y");
  auto* statement = static_cast<Statement*>(x->parent->parent);
  const NodeModifiers::Set staticOrPrototype{Modifiers::STATIC, Modifiers::PROTOTYPE};

  EXPECT_FALSE(manager.hasAnyModifier(statement, staticOrPrototype));
  wrap(statement, Modifiers::PROTOTYPE);
  EXPECT_TRUE(manager.hasAnyModifier(statement, staticOrPrototype));
  EXPECT_TRUE(manager.hasAnyModifier(x, {Modifiers::PROTOTYPE}));
  EXPECT_FALSE(manager.hasAnyModifier(x, {Modifiers::STATIC}));
  EXPECT_FALSE(manager.hasAnyModifier(y, staticOrPrototype));

  // Once fromNode stores the entry, a later wrapper changes no answer.
  EXPECT_EQ(text(manager.fromNode(statement)), "modifiers: private, prototype; explicitModifiers: prototype");
  wrap(statement, Modifiers::STATIC);
  EXPECT_FALSE(manager.hasAnyModifier(statement, {Modifiers::STATIC}));
  EXPECT_FALSE(manager.hasAnyModifier(x, {Modifiers::STATIC}));
  EXPECT_TRUE(manager.hasAnyModifier(x, staticOrPrototype));
}

// ---- Symbols ----

class SymbolModifiers : public ::testing::Test {
 protected:
  SymbolModifiers()
      : program({"class C { public int a() { return 0; } protected static void b(int v) { }"
                 " void f() { } static void f(int x) { } property int p; int q;"
                 " void m() { p; this.p; this[p]; q; 1; r; } }"},
                false),
        manager(program.finder()) {}

  std::shared_ptr<Symbol> symbolOf(const std::string& name) const {
    return program.node<ClassDeclaration>("C")->symbol->asStruct()->lookupPropertyLocally(name);
  }
  Expression* statement(size_t index) const { return program.nodes<ExpressionStatement>().at(index)->expression.get(); }

  Compilation program;
  NodeModifiersManager manager;
};

TEST_F(SymbolModifiers, ChosenSymbol) {
  const auto pair = std::make_shared<symbol_table::GetterAndSetter>(symbolOf("a"), symbolOf("b"));
  EXPECT_EQ(text(manager.fromSymbol(pair.get())), "modifiers: protected, static; explicitModifiers: protected, static");
  EXPECT_TRUE(manager.isStatic(pair.get()));
  EXPECT_TRUE(manager.isProperty(pair.get()));

  const auto overload = symbolOf("f");
  ASSERT_EQ(overload->kind, Symbol::Kind::OVERLOAD);
  EXPECT_EQ(text(manager.fromSymbol(overload.get())), "modifiers: public; explicitModifiers: ");
  EXPECT_FALSE(manager.isStatic(overload.get()));

  EXPECT_TRUE(manager.isProperty(symbolOf("p").get()));
  EXPECT_FALSE(manager.isProperty(symbolOf("q").get()));
  EXPECT_FALSE(manager.isProperty(symbolOf("a").get()));
  EXPECT_TRUE(manager.isStatic(symbolOf("b").get()));

  // Symbols of no function or variable, and none at all.
  const Symbol* structure = program.node<ClassDeclaration>("C")->symbol.get();
  for (const Symbol* symbol : {structure, static_cast<const Symbol*>(nullptr)}) {
    EXPECT_EQ(manager.fromSymbol(symbol), NodeModifiers());
    EXPECT_FALSE(manager.isStatic(symbol));
    EXPECT_FALSE(manager.isProperty(symbol));
  }
  const Symbol withoutNode(Symbol::Kind::TYPED, nullptr);
  const symbol_table::Overloaded withoutFunctions("C.g");
  EXPECT_EQ(manager.fromSymbol(&withoutNode), NodeModifiers());
  EXPECT_EQ(manager.fromSymbol(&withoutFunctions), NodeModifiers());
}

TEST_F(SymbolModifiers, ReferencesToProperties) {
  Expression* plain = statement(0);
  auto* member = static_cast<MemberExpression*>(statement(1));
  auto* computed = static_cast<MemberExpression*>(statement(2));
  for (Expression* e : {plain, static_cast<Expression*>(member), static_cast<Expression*>(computed)}) {
    global_annotation::setSymbolNodeRefersTo(e, symbolOf("p"));
  }
  global_annotation::setSymbolNodeRefersTo(statement(3), symbolOf("q"));

  EXPECT_TRUE(manager.isRefToProperty(static_cast<Identifier*>(plain)));
  EXPECT_TRUE(manager.isRefToProperty(plain));
  EXPECT_TRUE(manager.isRefToProperty(member));
  EXPECT_TRUE(manager.isRefToProperty(static_cast<Expression*>(member)));
  EXPECT_FALSE(manager.isRefToProperty(computed));
  EXPECT_FALSE(manager.isRefToProperty(static_cast<Expression*>(computed)));
  EXPECT_FALSE(manager.isRefToProperty(statement(3)));
  EXPECT_FALSE(manager.isRefToProperty(statement(4)));  // a literal
  EXPECT_FALSE(manager.isRefToProperty(statement(5)));  // nothing recorded

  // A literal with a recorded property symbol is still no reference.
  global_annotation::setSymbolNodeRefersTo(statement(4), symbolOf("p"));
  EXPECT_FALSE(manager.isRefToProperty(statement(4)));

  // The answer remembered on the symbol decides, whichever way it goes.
  symbolOf("p")->propertyAnswer = 1;
  EXPECT_FALSE(manager.isRefToProperty(plain));
  EXPECT_FALSE(manager.isRefToProperty(static_cast<Expression*>(member)));
  symbolOf("q")->propertyAnswer = 2;
  EXPECT_TRUE(manager.isRefToProperty(statement(3)));
}

}  // namespace
}  // namespace zorv::compiler
