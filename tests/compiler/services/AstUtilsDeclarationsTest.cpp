/*
 * Checks what astutils::declarations and its neighbours answer about the place of a declaration:
 * which statement its modifiers wrap, whether it stands in a file, module or class, whether its
 * name is mangled, and whether it becomes a global object or enters the dependency graph. The
 * tests on program text compile it, pick nodes by kind and name, and ask through the node, its
 * symbol or both. Some answers rest on state recorded beforehand, such as the owner of a method,
 * its overriders or the modifier cache, so those tests ask before and after recording it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "parser/ast/NodeUtils.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using symbol_table::Symbol;
using testing::Compilation;

// Climbs from the declarator to its declaration and on to the statement that holds it. Neither
// step is checked, so the declarator must have both parents.
Statement* statementOf(VariableDeclarator* declarator) { return static_cast<Statement*>(declarator->parent->parent); }

TEST(AstUtilsStatements, Shape) {
  // The indices below follow this text: 0 is the variable with modifiers, 1 and 2 the externals, 3
  // the import, 4 the empty statement, 5 the module with a modifier and 6 the class. A statement
  // added in the middle shifts them all.
  Compilation program(
      {"public static int x; external a, b = 1; external c; import A.B; ; public module M { } class C { }"}, false);
  const auto& body = program.file()->body;
  Node* wrapped = body.at(0).get();
  // Two modifiers stand before the variable, and the result is the variable statement itself, with
  // both of them removed.
  EXPECT_EQ(astutils::declarations::getModified(static_cast<Statement*>(wrapped))->kindId, VariableStatement::ID);
  // A statement without modifiers comes back unchanged, and null gives null, so callers can pass a
  // statement without testing it first.
  EXPECT_EQ(astutils::declarations::getModified(body.at(1).get()), body.at(1).get());
  EXPECT_EQ(astutils::declarations::getModified(nullptr), nullptr);

  EXPECT_FALSE(astutils::declarations::isAllowedBeforeImport(wrapped));
  // The externals, the import and the empty statement pass both questions; the module and the
  // class below show where the two questions part.
  for (size_t i = 1; i <= 4; ++i) {
    EXPECT_TRUE(astutils::declarations::isAllowedBeforeImport(body.at(i).get())) << i;
    EXPECT_TRUE(astutils::declarations::isAllowedInModuleFile(body.at(i).get())) << i;
  }
  EXPECT_FALSE(astutils::declarations::isAllowedBeforeImport(body.at(5).get()));  // a module
  EXPECT_TRUE(astutils::declarations::isAllowedInModuleFile(body.at(5).get()));   // through its wrapper
  EXPECT_FALSE(astutils::declarations::isAllowedInModuleFile(body.at(6).get()));  // a class
  EXPECT_FALSE(astutils::declarations::isAllowedInModuleFile(wrapped));

  // One initialiser among the declarators is enough: in "a, b = 1" only b has one.
  EXPECT_TRUE(astutils::declarations::hasAtLeastOneInit(static_cast<ExternalStatement*>(body.at(1).get())));
  EXPECT_FALSE(astutils::declarations::hasAtLeastOneInit(static_cast<ExternalStatement*>(body.at(2).get())));

  EXPECT_EQ(astutils::declarations::getProgramNode(program.node<VariableDeclarator>("x")), program.file());
  // The search looks for an enclosing file, so the file node itself has none.
  EXPECT_EQ(astutils::declarations::getProgramNode(program.file()), nullptr);
}

TEST(AstUtilsStatements, FileTypeNames) {
  std::ostringstream out;
  // The values 0 to 3 have names; 4 lies past the last one and must print the fallback instead of
  // failing.
  for (uint32_t value = 0; value <= 4; ++value) out << static_cast<astutils::declarations::FileType>(value) << ' ';
  EXPECT_EQ(out.str(), "MODULE MAIN INIT_EXTERNAL_DECL EMPTY <ERROR> ");
}

// ---- Scope position ----

class Positions : public ::testing::Test {
 protected:
  // The two halves mirror each other: g, K and x are in module M, while f, D and y are outside it.
  // f also sits in a bare block, to show which questions look through a block.
  Positions()
      : program({"{ void f() {} } module M { void g() {} class K { int z; K() {} } external x; }"
                 " class D { D() {} int w; } external y;"},
                false) {}

  // Finds a constructor by the name of its class and gives null if there is none. The tests pass
  // the result on unchecked, so the name has to occur in the program.
  ConstructorDeclaration* constructorOf(const std::string& className) const {
    for (auto* constructor : program.nodes<ConstructorDeclaration>()) {
      if (nodeutils::getConstructorClassName(constructor) == className) return constructor;
    }
    return nullptr;
  }

  // The tests work with raw pointers into this tree, so it must live as long as the fixture.
  Compilation program;
};

TEST_F(Positions, FileModuleAndClass) {
  auto* f = program.node<FunctionDeclaration>("f");
  auto* g = program.node<FunctionDeclaration>("g");
  auto* z = program.node<VariableDeclarator>("z");
  auto* w = program.node<VariableDeclarator>("w");
  auto* k = program.node<ClassDeclaration>("K");

  EXPECT_TRUE(astutils::declarations::ifParentScopeIsFile(f));   // a bare block is passed
  EXPECT_FALSE(astutils::declarations::ifParentScopeIsFile(g));  // the module is a declaration
  EXPECT_FALSE(astutils::declarations::ifParentScopeIsFile(k));
  // The file has no scope around it, so the answer is false even for the file itself.
  EXPECT_FALSE(astutils::declarations::ifParentScopeIsFile(program.file()));

  EXPECT_TRUE(astutils::declarations::ifParentScopeIsModule(k));
  // The question may also be put to the identifier of a declarator, not just to a declaration.
  EXPECT_TRUE(astutils::declarations::ifParentScopeIsModule(program.nodes<ExternalDeclarator>().at(0)->id.get()));
  EXPECT_TRUE(astutils::declarations::ifParentScopeIsModule(g));
  EXPECT_FALSE(astutils::declarations::ifParentScopeIsModule(f));  // a block is in between
  // Only the nearest scope counts: z is inside M, but class K stands between them.
  EXPECT_FALSE(astutils::declarations::ifParentScopeIsModule(z));
  // A constructor is judged by the position of its class. K() is written inside K, yet the answer
  // is about the scope around K, which is the module; for D() it is the file.
  EXPECT_TRUE(astutils::declarations::ifParentScopeIsModule(constructorOf("K")));
  EXPECT_FALSE(astutils::declarations::ifParentScopeIsModule(constructorOf("D")));
  EXPECT_TRUE(astutils::declarations::ifParentScopeIsFile(constructorOf("D")));
  EXPECT_FALSE(astutils::declarations::ifParentScopeIsFile(constructorOf("K")));

  EXPECT_TRUE(astutils::declarations::ifParentScopeIsClass(z));
  EXPECT_TRUE(astutils::declarations::ifParentScopeIsClass(z->id.get()));
  EXPECT_FALSE(astutils::declarations::ifParentScopeIsClass(k));

  // In contrast to the parent scope, the top scope is the outermost one, so z reaches the module
  // through its class.
  EXPECT_TRUE(astutils::declarations::ifTopScopeIsModule(z));
  EXPECT_FALSE(astutils::declarations::ifTopScopeIsModule(w));
  EXPECT_TRUE(astutils::declarations::ifInModuleFile(z));
  EXPECT_TRUE(astutils::declarations::ifInModuleFile(g));
  // f and w share a source text with module M and still get false: what counts is being inside a
  // module, not being in a file that has one.
  EXPECT_FALSE(astutils::declarations::ifInModuleFile(f));
  EXPECT_FALSE(astutils::declarations::ifInModuleFile(w));
  EXPECT_TRUE(astutils::declarations::ifInModuleFile(z->symbol.get()));
  // The cast chooses the overload for symbols, since a plain nullptr would fit the node overload
  // as well.
  EXPECT_FALSE(astutils::declarations::ifInModuleFile(static_cast<Symbol*>(nullptr)));
  // A declarator made by hand has no scope, and the answer must be false rather than a crash.
  VariableDeclarator unscoped;
  EXPECT_FALSE(astutils::declarations::ifInModuleFile(&unscoped));

  // Two declarations outside any module count as being in the same module.
  EXPECT_TRUE(astutils::declarations::ifInSameModule(f, w));
  EXPECT_TRUE(astutils::declarations::ifInSameModule(g, z));
  EXPECT_FALSE(astutils::declarations::ifInSameModule(f, z));
  EXPECT_TRUE(astutils::declarations::ifInSameClass(z, constructorOf("K")));
  EXPECT_FALSE(astutils::declarations::ifInSameClass(z, w));
  // The same holds for classes: f and g are both outside any class, and that is enough, although
  // only g is in a module.
  EXPECT_TRUE(astutils::declarations::ifInSameClass(f, g));
}

// Names at file level are mangled, those directly in a module are not, and a constructor follows
// its class. The function f shows that a bare block at file level changes nothing.
TEST_F(Positions, Mangling) {
  auto externals = program.nodes<ExternalDeclarator>();
  EXPECT_FALSE(astutils::declarations::shouldApplyMangling(externals.at(0)));  // in the module
  EXPECT_TRUE(astutils::declarations::shouldApplyMangling(externals.at(1)));
  EXPECT_TRUE(astutils::declarations::shouldApplyMangling(program.node<FunctionDeclaration>("f")));
  EXPECT_FALSE(astutils::declarations::shouldApplyMangling(program.node<FunctionDeclaration>("g")));
  EXPECT_TRUE(astutils::declarations::shouldApplyMangling(program.node<ClassDeclaration>("D")));
  EXPECT_FALSE(astutils::declarations::shouldApplyMangling(program.node<ClassDeclaration>("K")));
  EXPECT_TRUE(astutils::declarations::shouldApplyMangling(constructorOf("D")));
  EXPECT_FALSE(astutils::declarations::shouldApplyMangling(constructorOf("K")));

  // Without a scope there is no position to judge, and the answer falls back to false.
  ExternalDeclarator detached;
  EXPECT_FALSE(astutils::declarations::shouldApplyMangling(&detached));

  EXPECT_TRUE(astutils::declarations::ifExternalStatement(externals.at(0)->symbol));
  EXPECT_FALSE(astutils::declarations::ifExternalStatement(program.node<VariableDeclarator>("z")->symbol));
  EXPECT_FALSE(astutils::declarations::ifExternalStatement(nullptr));
}

// The exception to the rule for constructors: the ordinary constructor of a class in a module is
// not mangled, but a static one is.
TEST(AstUtilsPositions, StaticConstructorIsMangledEvenInAModule) {
  Compilation program({"module M { class K { static K() {} } }"}, false);
  EXPECT_TRUE(astutils::declarations::shouldApplyMangling(program.node<ConstructorDeclaration>()));
}

// The constructor has no parent at all. Each question that needs its class must cope with that,
// and the location of the inherited name comes back as a fake one instead of a real position.
TEST(AstUtilsPositions, ConstructorOutsideAnyClass) {
  ConstructorDeclaration constructor;
  EXPECT_FALSE(astutils::declarations::shouldApplyMangling(&constructor));
  EXPECT_FALSE(astutils::declarations::ifParentScopeIsModule(&constructor));
  EXPECT_FALSE(astutils::declarations::ifParentScopeIsFile(&constructor));
  EXPECT_TRUE(astutils::symbols::getLocationOfClassInheritId(&constructor).isFake());
}

// ---- Members ----

class Members : public ::testing::Test {
 protected:
  // C holds one member of each kind the tests ask about, with the function local inside m as the
  // case that is not a member. F, D and the last toString are the counterparts outside C.
  Members()
      : program(
            {"class C { public static void s() {} void m() { void local() {} } int f;"
             " class N { int n; } enum E { A } C() {} string toString() { return \"\"; } }"
             " enum F { B } class D { string toString(int x) { return \"\"; } } string toString() { return \"\"; }"},
            false),
        modifiers(program.finder()) {}

  // The symbol is used without a null check, so the name must be that of a class in the program.
  symbol_table::Struct* structOf(const std::string& name) const {
    return program.node<ClassDeclaration>(name)->symbol->asStruct();
  }

  // The order of these two fields matters: members are initialised as declared, and the modifiers
  // manager is built from the finder of the program.
  Compilation program;
  NodeModifiersManager modifiers;
};

TEST_F(Members, Methods) {
  auto* s = program.node<FunctionDeclaration>("s");
  auto* m = program.node<FunctionDeclaration>("m");
  auto* local = program.node<FunctionDeclaration>("local");

  // Being a method of a struct does not depend on static; only the narrower question below
  // separates s from m.
  EXPECT_TRUE(astutils::declarations::ifStructMethod(s));
  EXPECT_TRUE(astutils::declarations::ifStructMethod(s->symbol));
  EXPECT_FALSE(astutils::declarations::ifNonStaticStructMethod(s));
  EXPECT_FALSE(astutils::declarations::ifNonStaticStructMethod(s->symbol));
  EXPECT_TRUE(astutils::declarations::isCompiledAsGlobalObject(s, modifiers));
  EXPECT_TRUE(astutils::declarations::isCompiledAsGlobalObject(s->symbol.get(), modifiers));

  EXPECT_TRUE(astutils::declarations::ifNonStaticStructMethod(m));
  EXPECT_FALSE(astutils::declarations::isCompiledAsGlobalObject(m, modifiers));

  // local is written inside a method, but its own scope is that of the method, so it is neither a
  // method nor a member of C.
  EXPECT_FALSE(astutils::declarations::ifStructMethod(local));
  EXPECT_FALSE(astutils::declarations::ifStructMember(local));
  EXPECT_FALSE(astutils::declarations::isMemberOfSpecifiedStruct(local->symbol.get(), structOf("C")));
  EXPECT_TRUE(astutils::declarations::isMemberOfSpecifiedStruct(m->symbol.get(), structOf("C")));
  EXPECT_TRUE(astutils::declarations::isMemberOfSpecifiedStruct(program.node<VariableDeclarator>("f")->symbol.get(),
                                                                structOf("C")));
  // Membership is direct. n belongs to N and does not become a member of C just because N is
  // nested in C, whereas N itself is a member of C.
  EXPECT_FALSE(astutils::declarations::isMemberOfSpecifiedStruct(program.node<VariableDeclarator>("n")->symbol.get(),
                                                                 structOf("C")));
  EXPECT_TRUE(astutils::declarations::isMemberOfSpecifiedStruct(program.node<VariableDeclarator>("n")->symbol.get(),
                                                                structOf("N")));
  EXPECT_TRUE(astutils::declarations::isMemberOfSpecifiedStruct(structOf("N"), structOf("C")));
  EXPECT_FALSE(astutils::declarations::isMemberOfSpecifiedStruct(structOf("D"), structOf("C")));
  EXPECT_FALSE(astutils::declarations::isMemberOfSpecifiedStruct(nullptr, structOf("C")));

  // Nothing is compiled as a global object but methods and fields.
  EXPECT_FALSE(astutils::declarations::isCompiledAsGlobalObject(
      static_cast<symbol_table::NodeBase*>(program.node<ClassDeclaration>("N")), modifiers));
  EXPECT_FALSE(astutils::declarations::isCompiledAsGlobalObject(static_cast<Symbol*>(nullptr), modifiers));
}

// The answer is remembered on the symbol only once the modifiers of functions are
// cached (a pass before may still wrap a method in "static") and never while that
// cache is read-only; the node and the symbol entry points then agree.
TEST_F(Members, GlobalObjectAnswerIsRememberedOnceFunctionModifiersAreCached) {
  // The rows hold one global case and three others, so that both remembered values are covered.
  const struct {
    Node* node;
    bool global;
  } rows[] = {
      {program.node<FunctionDeclaration>("s"), true},
      {program.node<FunctionDeclaration>("m"), false},
      {program.node<FunctionDeclaration>("local"), false},
      {program.node<VariableDeclarator>("f"), false},
  };
  const auto symbolOf = [](Node* node) { return node->asSymboled()->symbol.get(); };
  // The cast to NodeBase selects the entry point for nodes; symbolOf serves the one for symbols.
  // Both are asked in turn to show that they agree.
  const auto ask = [&](Node* node) {
    return astutils::declarations::isCompiledAsGlobalObject(static_cast<symbol_table::NodeBase*>(node), modifiers);
  };

  // First stage, with function modifiers not cached: the answers are already right, but the mark
  // on the symbol stays 0, which means nothing is remembered.
  for (const auto& row : rows) {
    EXPECT_EQ(ask(row.node), row.global) << row.node->kindId;
    EXPECT_EQ(astutils::declarations::isCompiledAsGlobalObject(symbolOf(row.node), modifiers), row.global);
    EXPECT_EQ(symbolOf(row.node)->globalObjectAnswer, 0);
  }
  // Second stage: caching is on but read-only. The answers must still be computed correctly while
  // the symbols stay untouched.
  modifiers.cacheFunctionModifiers = true;
  modifiers.cacheReadOnly = true;
  for (const auto& row : rows) {
    EXPECT_EQ(ask(row.node), row.global);
    EXPECT_EQ(symbolOf(row.node)->globalObjectAnswer, 0);
  }
  // Third stage: only now may an answer be written, and the earlier stages must have left 0 for
  // this to prove anything.
  modifiers.cacheReadOnly = false;
  for (const auto& row : rows) {
    EXPECT_EQ(ask(row.node), row.global);
    // The mark has three states: 0 for no answer yet, 1 for not global and 2 for global. Keeping
    // "not global" apart from "not asked" lets a negative answer be remembered too.
    EXPECT_EQ(symbolOf(row.node)->globalObjectAnswer, row.global ? 2 : 1);
    // Asked again once the mark is set, so this checks that the remembered answer matches the
    // computed one.
    EXPECT_EQ(astutils::declarations::isCompiledAsGlobalObject(symbolOf(row.node), modifiers), row.global);
  }
}

TEST_F(Members, StructMembers) {
  // The nested class N does not count here, though isMemberOfSpecifiedStruct accepts it as a
  // member of C, so the two questions are not interchangeable. A nested enum does count, but its
  // enumerators do not.
  const struct {
    Node* node;
    bool member;
  } cases[] = {
      {program.node<ClassDeclaration>("N"), false},        {program.node<EnumDeclaration>("E"), true},
      {program.node<EnumDeclaration>("F"), false},         {program.node<ConstructorDeclaration>(), true},
      {program.node<VariableDeclarator>("f"), true},       {program.node<FunctionDeclaration>("m"), true},
      {program.node<FunctionDeclaration>("local"), false}, {program.node<Enumerator>(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(astutils::declarations::ifStructMember(c.node), c.member) << c.node->getAstNodeName();
  }
  EXPECT_TRUE(astutils::declarations::ifClassMember(program.node<EnumDeclaration>("E")));
  EXPECT_FALSE(astutils::declarations::ifClassMember(program.node<EnumDeclaration>("F")));

  const auto m = program.node<FunctionDeclaration>("m")->symbol;
  const auto f = program.node<VariableDeclarator>("f")->symbol;
  // A symbol that joins a getter and a setter is a member when made from members, here from the
  // symbols of m and f.
  symbol_table::GetterAndSetter pair(m, f);
  EXPECT_TRUE(astutils::declarations::ifStructMember(&pair));
  EXPECT_TRUE(astutils::declarations::ifStructMember(f.get()));
  // A symbol without a node has no position in the tree, so it is treated like null and is no
  // member.
  Symbol withoutNode(Symbol::Kind::TYPED, nullptr);
  EXPECT_FALSE(astutils::declarations::ifStructMember(&withoutNode));
  EXPECT_FALSE(astutils::declarations::ifStructMember(static_cast<Symbol*>(nullptr)));
}

TEST_F(Members, DefaultToString) {
  // The nodes come in the order of the text: the method of C, the one of D, then the free
  // function. The indices below rely on it.
  auto candidates = program.nodes<FunctionDeclaration>("toString");
  // Stops the test before an index could run past the end.
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_TRUE(astutils::declarations::isDefaultToString(candidates[0]));
  EXPECT_FALSE(astutils::declarations::isDefaultToString(candidates[1]));  // one parameter
  EXPECT_FALSE(astutils::declarations::isDefaultToString(candidates[2]));  // not a method
}

TEST(AstUtilsMembers, RecordedOwnersAndOverriders) {
  Compilation program({"interface I { void m(); } class C : I { void m() {} string getMessage() { return \"\"; } }"});
  // The method of the interface comes first in the text and the implementing one second.
  auto methods = program.nodes<FunctionDeclaration>("m");
  auto* ofInterface = methods.at(0);
  auto* ofClass = methods.at(1);
  auto* getMessage = program.node<FunctionDeclaration>("getMessage");
  const auto interfaceSymbol =
      std::static_pointer_cast<symbol_table::Struct>(program.node<InterfaceDeclaration>("I")->symbol);
  const auto classSymbol = std::static_pointer_cast<symbol_table::Struct>(program.node<ClassDeclaration>("C")->symbol);

  EXPECT_FALSE(astutils::declarations::isInterfaceMethod(ofInterface));  // nothing recorded yet
  // The owner is read from this record and not found by climbing the tree, so it has to be set
  // before isInterfaceMethod can say true.
  global_annotation::setStructSymbol(ofInterface, interfaceSymbol);
  global_annotation::setStructSymbol(ofClass, classSymbol);
  EXPECT_TRUE(astutils::declarations::isInterfaceMethod(ofInterface));
  EXPECT_TRUE(astutils::declarations::isInterfaceMethod(ofInterface->symbol.get()));
  EXPECT_FALSE(astutils::declarations::isInterfaceMethod(ofClass));

  EXPECT_FALSE(astutils::declarations::wasMethodOverridden(ofInterface));
  // The overriding method is recorded on the method it overrides, so only the interface method
  // changes its answer and the one in C stays not overridden.
  global_annotation::insertChildOverrideMethod(ofInterface, ofClass->symbol.get());
  EXPECT_TRUE(astutils::declarations::wasMethodOverridden(ofInterface));
  EXPECT_TRUE(astutils::declarations::wasMethodOverridden(ofInterface->symbol.get()));
  EXPECT_FALSE(astutils::declarations::wasMethodOverridden(ofClass->symbol.get()));
  // A symbol that is not a method is accepted and gives false.
  EXPECT_FALSE(astutils::declarations::wasMethodOverridden(classSymbol.get()));

  // getMessage counts only in System.Exception itself.
  const auto& finder = program.finder();
  FunctionDeclaration* libraryGetMessage = nullptr;
  for (const auto& member : astutils::symbols::getStructNode(finder.getExceptionSymbol().get())->body) {
    // Members of the library class may be wrapped in modifiers, so the wrapper is removed before
    // the kind is tested; otherwise a wrapped function would be skipped.
    Statement* statement = astutils::declarations::getModified(member.get());
    if (!isa<FunctionDeclaration>(statement)) continue;
    auto* function = static_cast<FunctionDeclaration*>(statement);
    if (function->id->name == "getMessage") libraryGetMessage = function;
  }
  ASSERT_NE(libraryGetMessage, nullptr);
  // The name alone is not enough: until the owner is recorded, even the library method is not
  // recognised.
  EXPECT_FALSE(astutils::declarations::isExceptionGetMessage(libraryGetMessage, finder));
  global_annotation::setStructSymbol(libraryGetMessage,
                                     std::static_pointer_cast<symbol_table::Struct>(finder.getExceptionSymbol()));
  // Now both methods have an owner and share the name getMessage, so only the owner can tell them
  // apart.
  global_annotation::setStructSymbol(getMessage, classSymbol);
  EXPECT_TRUE(astutils::declarations::isExceptionGetMessage(libraryGetMessage, finder));
  EXPECT_FALSE(astutils::declarations::isExceptionGetMessage(getMessage, finder));
}

// ---- Fields ----

TEST(AstUtilsFields, ClassFields) {
  Compilation program({"class C { static int s; int i; void m() { int local; i; for (int k = 0; k < 1; k++) {} } }"},
                      false);
  auto* s = program.node<VariableDeclarator>("s");
  auto* i = program.node<VariableDeclarator>("i");
  auto* local = program.node<VariableDeclarator>("local");
  auto* k = program.node<VariableDeclarator>("k");
  auto* c = program.node<ClassDeclaration>("C");

  // The same question is accepted at three levels, the declarator, its declaration and the whole
  // statement, and must give one answer for i.
  EXPECT_TRUE(astutils::declarations::ifClassField(i));
  EXPECT_TRUE(astutils::declarations::ifClassField(static_cast<VariableDeclaration*>(i->parent)));
  EXPECT_TRUE(astutils::declarations::ifClassField(static_cast<VariableStatement*>(statementOf(i))));
  EXPECT_FALSE(astutils::declarations::ifClassField(local));
  // The variable of a for header is no field, although it is declared inside a class as well.
  EXPECT_FALSE(astutils::declarations::ifClassField(k));

  EXPECT_TRUE(astutils::declarations::ifStaticClassField(s));
  EXPECT_TRUE(astutils::declarations::ifStaticClassField(static_cast<VariableDeclaration*>(s->parent)));
  // getModified makes sure that the variable statement itself is passed on, without the static
  // around it, and the answer must still be that the field is static.
  EXPECT_TRUE(astutils::declarations::ifStaticClassField(
      static_cast<VariableStatement*>(astutils::declarations::getModified(statementOf(s)))));
  EXPECT_FALSE(astutils::declarations::ifStaticClassField(i));
  EXPECT_TRUE(astutils::declarations::ifNonStaticClassField(i));
  EXPECT_TRUE(astutils::declarations::ifNonStaticClassField(i->symbol));
  EXPECT_FALSE(astutils::declarations::ifNonStaticClassField(s));
  EXPECT_FALSE(astutils::declarations::ifNonStaticClassField(local->symbol));

  EXPECT_EQ(astutils::declarations::getTopClassOfField(i), c);
  EXPECT_EQ(astutils::declarations::getTopClassOfField(s), c);
  EXPECT_EQ(astutils::declarations::getTopClassOfField(static_cast<VariableDeclaration*>(i->parent)), c);
  // Variables of a method and of a for header have no class as fields, and null says so.
  EXPECT_EQ(astutils::declarations::getTopClassOfField(local), nullptr);
  EXPECT_EQ(astutils::declarations::getTopClassOfField(k), nullptr);

  // The name is looked up in the identifier's own scope only.
  EXPECT_TRUE(astutils::declarations::ifClassField(i->id.get()));
  // The first expression statement in the text is the lone "i;" in m, a use of the field and not
  // its declaration.
  Expression* use = program.nodes<ExpressionStatement>().at(0)->expression.get();
  // Has to hold before the unchecked cast below.
  ASSERT_EQ(use->kindId, Identifier::ID);
  // The use stands in the scope of m, where no i is declared, so it is not taken for a field even
  // though it refers to one. For local the name is found there, but it is a variable of the
  // method.
  EXPECT_FALSE(astutils::declarations::ifClassField(static_cast<Identifier*>(use)));
  EXPECT_FALSE(astutils::declarations::ifClassField(local->id.get()));
  Identifier unscoped;
  EXPECT_FALSE(astutils::declarations::ifClassField(&unscoped));
}

// ---- Static members and the dependency graph ----

TEST(AstUtilsGlobalObjects, DependencyGraph) {
  // Both files contain a class with a static field, a static method and a static constructor. Only
  // the first has them in a module, so differing answers come from the module alone. The number 1
  // passed to node below picks the second file.
  Compilation program({"module M { class C { static int s; int i; static void sm() {} void im() {} static C() {} }"
                       " interface I { static void t(); } enum E { A } external x; }",
                       "class D { static int s; static void sm() {} static D() {} } void free() {}"},
                      false);
  const NodeModifiersManager modifiers(program.finder());
  // The cast selects the overload for nodes, so that one helper can ask about every kind of
  // declaration.
  auto in = [&](Node* node) {
    return astutils::declarations::isPresentInDependencyGraph(static_cast<symbol_table::NodeBase*>(node), modifiers);
  };
  // Inside the module, static members enter the graph and instance members do not; the class, the
  // module and the external enter it as well.
  EXPECT_TRUE(in(program.node<VariableDeclarator>("s")));
  EXPECT_FALSE(in(program.node<VariableDeclarator>("i")));
  EXPECT_TRUE(in(program.node<FunctionDeclaration>("sm")));
  EXPECT_FALSE(in(program.node<FunctionDeclaration>("im")));
  EXPECT_TRUE(in(program.node<ConstructorDeclaration>()));
  EXPECT_TRUE(in(program.node<ClassDeclaration>("C")));
  EXPECT_TRUE(in(program.node<ModuleDeclaration>("M")));
  EXPECT_TRUE(in(program.node<ExternalDeclarator>()));
  EXPECT_FALSE(in(program.node<InterfaceDeclaration>("I")));
  EXPECT_TRUE(in(program.node<FunctionDeclaration>("t")));  // static methods of interfaces too
  EXPECT_FALSE(in(program.node<EnumDeclaration>("E")));

  // A file without modules.
  EXPECT_FALSE(in(program.node<VariableDeclarator>("s", 1)));
  EXPECT_FALSE(in(program.node<FunctionDeclaration>("sm", 1)));
  EXPECT_FALSE(in(program.node<ConstructorDeclaration>("", 1)));
  EXPECT_TRUE(in(program.node<ClassDeclaration>("D", 1)));
  EXPECT_FALSE(in(program.node<FunctionDeclaration>("free", 1)));

  EXPECT_TRUE(astutils::declarations::isPresentInDependencyGraph(program.node<VariableDeclarator>("s")->symbol.get(),
                                                                 modifiers));
  // The two questions are separate: this static field is compiled as a global object although it
  // is not in the graph.
  EXPECT_TRUE(astutils::declarations::isCompiledAsGlobalObject(program.node<VariableDeclarator>("s", 1), modifiers));
  EXPECT_FALSE(astutils::declarations::isCompiledAsGlobalObject(program.node<VariableDeclarator>("i"), modifiers));
  // Without a node neither question can be decided from the tree, and both give false.
  Symbol withoutNode(Symbol::Kind::TYPED, nullptr);
  EXPECT_FALSE(astutils::declarations::isPresentInDependencyGraph(&withoutNode, modifiers));
  EXPECT_FALSE(astutils::declarations::isCompiledAsGlobalObject(&withoutNode, modifiers));
}

}  // namespace
}  // namespace zorv::compiler
