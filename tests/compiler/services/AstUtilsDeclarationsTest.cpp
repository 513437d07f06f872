#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "compiler/services/AstUtils.h"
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

Statement* statementOf(VariableDeclarator* declarator) { return static_cast<Statement*>(declarator->parent->parent); }

TEST(AstUtilsStatements, Shape) {
  Compilation program({"public static int x; external a, b = 1; external c; import A.B; ; public module M { } class C { }"},
                      false);
  const auto& body = program.file()->body;
  Node* wrapped = body.at(0).get();
  EXPECT_EQ(AstUtils::getModified(static_cast<Statement*>(wrapped))->kindId, VariableStatement::ID);
  EXPECT_EQ(AstUtils::getModified(body.at(1).get()), body.at(1).get());
  EXPECT_EQ(AstUtils::getModified(nullptr), nullptr);

  EXPECT_FALSE(AstUtils::isAllowedBeforeImport(wrapped));
  for (size_t i = 1; i <= 4; ++i) {
    EXPECT_TRUE(AstUtils::isAllowedBeforeImport(body.at(i).get())) << i;
    EXPECT_TRUE(AstUtils::isAllowedInModuleFile(body.at(i).get())) << i;
  }
  EXPECT_FALSE(AstUtils::isAllowedBeforeImport(body.at(5).get()));  // a module
  EXPECT_TRUE(AstUtils::isAllowedInModuleFile(body.at(5).get()));    // through its wrapper
  EXPECT_FALSE(AstUtils::isAllowedInModuleFile(body.at(6).get()));   // a class
  EXPECT_FALSE(AstUtils::isAllowedInModuleFile(wrapped));

  EXPECT_TRUE(AstUtils::hasAtLeastOneInit(static_cast<ExternalStatement*>(body.at(1).get())));
  EXPECT_FALSE(AstUtils::hasAtLeastOneInit(static_cast<ExternalStatement*>(body.at(2).get())));

  EXPECT_EQ(AstUtils::getProgramNode(program.node<VariableDeclarator>("x")), program.file());
  EXPECT_EQ(AstUtils::getProgramNode(program.file()), nullptr);
}

TEST(AstUtilsStatements, FileTypeNames) {
  std::ostringstream out;
  for (uint32_t value = 0; value <= 4; ++value) out << static_cast<AstUtils::FileType>(value) << ' ';
  EXPECT_EQ(out.str(), "MODULE MAIN INIT_EXTERNAL_DECL EMPTY <ERROR> ");
}

// ---- Scope position ----

class Positions : public ::testing::Test {
 protected:
  Positions()
      : program({"{ void f() {} } module M { void g() {} class K { int z; K() {} } external x; }"
                 " class D { D() {} int w; } external y;"},
                false) {}

  ConstructorDeclaration* constructorOf(const std::string& className) const {
    for (auto* constructor : program.nodes<ConstructorDeclaration>()) {
      if (Utils::getConstructorClassName(constructor) == className) return constructor;
    }
    return nullptr;
  }

  Compilation program;
};

TEST_F(Positions, FileModuleAndClass) {
  auto* f = program.node<FunctionDeclaration>("f");
  auto* g = program.node<FunctionDeclaration>("g");
  auto* z = program.node<VariableDeclarator>("z");
  auto* w = program.node<VariableDeclarator>("w");
  auto* k = program.node<ClassDeclaration>("K");

  EXPECT_TRUE(AstUtils::ifParentScopeIsFile(f));  // a bare block is passed
  EXPECT_FALSE(AstUtils::ifParentScopeIsFile(g));  // the module is a declaration
  EXPECT_FALSE(AstUtils::ifParentScopeIsFile(k));
  EXPECT_FALSE(AstUtils::ifParentScopeIsFile(program.file()));

  EXPECT_TRUE(AstUtils::ifParentScopeIsModule(k));
  EXPECT_TRUE(AstUtils::ifParentScopeIsModule(program.nodes<ExternalDeclarator>().at(0)->id.get()));
  EXPECT_TRUE(AstUtils::ifParentScopeIsModule(g));
  EXPECT_FALSE(AstUtils::ifParentScopeIsModule(f));  // a block is in between
  EXPECT_FALSE(AstUtils::ifParentScopeIsModule(z));
  EXPECT_TRUE(AstUtils::ifParentScopeIsModule(constructorOf("K")));
  EXPECT_FALSE(AstUtils::ifParentScopeIsModule(constructorOf("D")));
  EXPECT_TRUE(AstUtils::ifParentScopeIsFile(constructorOf("D")));
  EXPECT_FALSE(AstUtils::ifParentScopeIsFile(constructorOf("K")));

  EXPECT_TRUE(AstUtils::ifParentScopeIsClass(z));
  EXPECT_TRUE(AstUtils::ifParentScopeIsClass(z->id.get()));
  EXPECT_FALSE(AstUtils::ifParentScopeIsClass(k));

  EXPECT_TRUE(AstUtils::ifTopScopeIsModule(z));
  EXPECT_FALSE(AstUtils::ifTopScopeIsModule(w));
  EXPECT_TRUE(AstUtils::ifInModuleFile(z));
  EXPECT_TRUE(AstUtils::ifInModuleFile(g));
  EXPECT_FALSE(AstUtils::ifInModuleFile(f));
  EXPECT_FALSE(AstUtils::ifInModuleFile(w));
  EXPECT_TRUE(AstUtils::ifInModuleFile(z->symbol.get()));
  EXPECT_FALSE(AstUtils::ifInModuleFile(static_cast<Symbol*>(nullptr)));
  VariableDeclarator unscoped;
  EXPECT_FALSE(AstUtils::ifInModuleFile(&unscoped));

  EXPECT_TRUE(AstUtils::ifInSameModule(f, w));
  EXPECT_TRUE(AstUtils::ifInSameModule(g, z));
  EXPECT_FALSE(AstUtils::ifInSameModule(f, z));
  EXPECT_TRUE(AstUtils::ifInSameClass(z, constructorOf("K")));
  EXPECT_FALSE(AstUtils::ifInSameClass(z, w));
  EXPECT_TRUE(AstUtils::ifInSameClass(f, g));
}

TEST_F(Positions, Mangling) {
  auto externals = program.nodes<ExternalDeclarator>();
  EXPECT_FALSE(AstUtils::shouldApplyMangling(externals.at(0)));  // in the module
  EXPECT_TRUE(AstUtils::shouldApplyMangling(externals.at(1)));
  EXPECT_TRUE(AstUtils::shouldApplyMangling(program.node<FunctionDeclaration>("f")));
  EXPECT_FALSE(AstUtils::shouldApplyMangling(program.node<FunctionDeclaration>("g")));
  EXPECT_TRUE(AstUtils::shouldApplyMangling(program.node<ClassDeclaration>("D")));
  EXPECT_FALSE(AstUtils::shouldApplyMangling(program.node<ClassDeclaration>("K")));
  EXPECT_TRUE(AstUtils::shouldApplyMangling(constructorOf("D")));
  EXPECT_FALSE(AstUtils::shouldApplyMangling(constructorOf("K")));

  ExternalDeclarator detached;
  EXPECT_FALSE(AstUtils::shouldApplyMangling(&detached));

  EXPECT_TRUE(AstUtils::ifExternalStatement(externals.at(0)->symbol));
  EXPECT_FALSE(AstUtils::ifExternalStatement(program.node<VariableDeclarator>("z")->symbol));
  EXPECT_FALSE(AstUtils::ifExternalStatement(nullptr));
}

TEST(AstUtilsPositions, StaticConstructorIsMangledEvenInAModule) {
  Compilation program({"module M { class K { static K() {} } }"}, false);
  EXPECT_TRUE(AstUtils::shouldApplyMangling(program.node<ConstructorDeclaration>()));
}

TEST(AstUtilsPositions, ConstructorOutsideAnyClass) {
  ConstructorDeclaration constructor;
  EXPECT_FALSE(AstUtils::shouldApplyMangling(&constructor));
  EXPECT_FALSE(AstUtils::ifParentScopeIsModule(&constructor));
  EXPECT_FALSE(AstUtils::ifParentScopeIsFile(&constructor));
  EXPECT_TRUE(AstUtils::getLocationOfClassInheritId(&constructor).isFake());
}

// ---- Members ----

class Members : public ::testing::Test {
 protected:
  Members()
      : program({"class C { public static void s() {} void m() { void local() {} } int f;"
                 " class N { int n; } enum E { A } C() {} string toString() { return \"\"; } }"
                 " enum F { B } class D { string toString(int x) { return \"\"; } } string toString() { return \"\"; }"},
                false),
        modifiers(program.finder()) {}

  symbol_table::Struct* structOf(const std::string& name) const {
    return program.node<ClassDeclaration>(name)->symbol->asStruct();
  }

  Compilation program;
  NodeModifiersManager modifiers;
};

TEST_F(Members, Methods) {
  auto* s = program.node<FunctionDeclaration>("s");
  auto* m = program.node<FunctionDeclaration>("m");
  auto* local = program.node<FunctionDeclaration>("local");

  EXPECT_TRUE(AstUtils::ifStructMethod(s));
  EXPECT_TRUE(AstUtils::ifStructMethod(s->symbol));
  EXPECT_FALSE(AstUtils::ifNonStaticStructMethod(s));
  EXPECT_FALSE(AstUtils::ifNonStaticStructMethod(s->symbol));
  EXPECT_TRUE(AstUtils::isCompiledAsGlobalObject(s, modifiers));
  EXPECT_TRUE(AstUtils::isCompiledAsGlobalObject(s->symbol.get(), modifiers));

  EXPECT_TRUE(AstUtils::ifNonStaticStructMethod(m));
  EXPECT_FALSE(AstUtils::isCompiledAsGlobalObject(m, modifiers));

  EXPECT_FALSE(AstUtils::ifStructMethod(local));
  EXPECT_FALSE(AstUtils::ifStructMember(local));
  EXPECT_FALSE(AstUtils::isMemberOfSpecifiedStruct(local->symbol.get(), structOf("C")));
  EXPECT_TRUE(AstUtils::isMemberOfSpecifiedStruct(m->symbol.get(), structOf("C")));
  EXPECT_TRUE(AstUtils::isMemberOfSpecifiedStruct(program.node<VariableDeclarator>("f")->symbol.get(), structOf("C")));
  EXPECT_FALSE(AstUtils::isMemberOfSpecifiedStruct(program.node<VariableDeclarator>("n")->symbol.get(), structOf("C")));
  EXPECT_TRUE(AstUtils::isMemberOfSpecifiedStruct(program.node<VariableDeclarator>("n")->symbol.get(), structOf("N")));
  EXPECT_TRUE(AstUtils::isMemberOfSpecifiedStruct(structOf("N"), structOf("C")));
  EXPECT_FALSE(AstUtils::isMemberOfSpecifiedStruct(structOf("D"), structOf("C")));
  EXPECT_FALSE(AstUtils::isMemberOfSpecifiedStruct(nullptr, structOf("C")));

  // Nothing is compiled as a global object but methods and fields.
  EXPECT_FALSE(AstUtils::isCompiledAsGlobalObject(static_cast<symbol_table::NodeBase*>(program.node<ClassDeclaration>("N")),
                                                  modifiers));
  EXPECT_FALSE(AstUtils::isCompiledAsGlobalObject(static_cast<Symbol*>(nullptr), modifiers));
}

TEST_F(Members, StructMembers) {
  const struct {
    Node* node;
    bool member;
  } cases[] = {
      {program.node<ClassDeclaration>("N"), false},
      {program.node<EnumDeclaration>("E"), true},
      {program.node<EnumDeclaration>("F"), false},
      {program.node<ConstructorDeclaration>(), true},
      {program.node<VariableDeclarator>("f"), true},
      {program.node<FunctionDeclaration>("m"), true},
      {program.node<FunctionDeclaration>("local"), false},
      {program.node<Enumerator>(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(AstUtils::ifStructMember(c.node), c.member) << c.node->getAstNodeName();
  EXPECT_TRUE(AstUtils::ifClassMember(program.node<EnumDeclaration>("E")));
  EXPECT_FALSE(AstUtils::ifClassMember(program.node<EnumDeclaration>("F")));

  const auto m = program.node<FunctionDeclaration>("m")->symbol;
  const auto f = program.node<VariableDeclarator>("f")->symbol;
  symbol_table::GetterAndSetter pair(m, f);
  EXPECT_TRUE(AstUtils::ifStructMember(&pair));
  EXPECT_TRUE(AstUtils::ifStructMember(f.get()));
  Symbol withoutNode(Symbol::Kind::TYPED, nullptr);
  EXPECT_FALSE(AstUtils::ifStructMember(&withoutNode));
  EXPECT_FALSE(AstUtils::ifStructMember(static_cast<Symbol*>(nullptr)));
}

TEST_F(Members, DefaultToString) {
  auto candidates = program.nodes<FunctionDeclaration>("toString");
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_TRUE(AstUtils::isDefaultToString(candidates[0]));
  EXPECT_FALSE(AstUtils::isDefaultToString(candidates[1]));  // one parameter
  EXPECT_FALSE(AstUtils::isDefaultToString(candidates[2]));  // not a method
}

TEST(AstUtilsMembers, RecordedOwnersAndOverriders) {
  Compilation program({"interface I { void m(); } class C : I { void m() {} string getMessage() { return \"\"; } }"});
  auto methods = program.nodes<FunctionDeclaration>("m");
  auto* ofInterface = methods.at(0);
  auto* ofClass = methods.at(1);
  auto* getMessage = program.node<FunctionDeclaration>("getMessage");
  const auto interfaceSymbol = std::static_pointer_cast<symbol_table::Struct>(program.node<InterfaceDeclaration>("I")->symbol);
  const auto classSymbol = std::static_pointer_cast<symbol_table::Struct>(program.node<ClassDeclaration>("C")->symbol);

  EXPECT_FALSE(AstUtils::isInterfaceMethod(ofInterface));  // nothing recorded yet
  global_annotation::setStructSymbol(ofInterface, interfaceSymbol);
  global_annotation::setStructSymbol(ofClass, classSymbol);
  EXPECT_TRUE(AstUtils::isInterfaceMethod(ofInterface));
  EXPECT_TRUE(AstUtils::isInterfaceMethod(ofInterface->symbol.get()));
  EXPECT_FALSE(AstUtils::isInterfaceMethod(ofClass));

  EXPECT_FALSE(AstUtils::wasMethodOverridden(ofInterface));
  global_annotation::insertChildOverrideMethod(ofInterface, ofClass->symbol.get());
  EXPECT_TRUE(AstUtils::wasMethodOverridden(ofInterface));
  EXPECT_TRUE(AstUtils::wasMethodOverridden(ofInterface->symbol.get()));
  EXPECT_FALSE(AstUtils::wasMethodOverridden(ofClass->symbol.get()));
  EXPECT_FALSE(AstUtils::wasMethodOverridden(classSymbol.get()));

  // getMessage counts only in System.Exception itself.
  const auto& finder = program.finder();
  FunctionDeclaration* libraryGetMessage = nullptr;
  for (const auto& member : AstUtils::getStructNode(finder.getExceptionSymbol().get())->body) {
    Statement* statement = AstUtils::getModified(member.get());
    if (!isa<FunctionDeclaration>(statement)) continue;
    auto* function = static_cast<FunctionDeclaration*>(statement);
    if (function->id->name == "getMessage") libraryGetMessage = function;
  }
  ASSERT_NE(libraryGetMessage, nullptr);
  EXPECT_FALSE(AstUtils::isExceptionGetMessage(libraryGetMessage, finder));
  global_annotation::setStructSymbol(libraryGetMessage,
                                     std::static_pointer_cast<symbol_table::Struct>(finder.getExceptionSymbol()));
  global_annotation::setStructSymbol(getMessage, classSymbol);
  EXPECT_TRUE(AstUtils::isExceptionGetMessage(libraryGetMessage, finder));
  EXPECT_FALSE(AstUtils::isExceptionGetMessage(getMessage, finder));
}

// ---- Fields ----

TEST(AstUtilsFields, ClassFields) {
  Compilation program({"class C { static int s; int i; void m() { int local; i; for (int k = 0; k < 1; k++) {} } }"}, false);
  auto* s = program.node<VariableDeclarator>("s");
  auto* i = program.node<VariableDeclarator>("i");
  auto* local = program.node<VariableDeclarator>("local");
  auto* k = program.node<VariableDeclarator>("k");
  auto* c = program.node<ClassDeclaration>("C");

  EXPECT_TRUE(AstUtils::ifClassField(i));
  EXPECT_TRUE(AstUtils::ifClassField(static_cast<VariableDeclaration*>(i->parent)));
  EXPECT_TRUE(AstUtils::ifClassField(static_cast<VariableStatement*>(statementOf(i))));
  EXPECT_FALSE(AstUtils::ifClassField(local));
  EXPECT_FALSE(AstUtils::ifClassField(k));

  EXPECT_TRUE(AstUtils::ifStaticClassField(s));
  EXPECT_TRUE(AstUtils::ifStaticClassField(static_cast<VariableDeclaration*>(s->parent)));
  EXPECT_TRUE(AstUtils::ifStaticClassField(static_cast<VariableStatement*>(AstUtils::getModified(statementOf(s)))));
  EXPECT_FALSE(AstUtils::ifStaticClassField(i));
  EXPECT_TRUE(AstUtils::ifNonStaticClassField(i));
  EXPECT_TRUE(AstUtils::ifNonStaticClassField(i->symbol));
  EXPECT_FALSE(AstUtils::ifNonStaticClassField(s));
  EXPECT_FALSE(AstUtils::ifNonStaticClassField(local->symbol));

  EXPECT_EQ(AstUtils::getTopClassOfField(i), c);
  EXPECT_EQ(AstUtils::getTopClassOfField(s), c);
  EXPECT_EQ(AstUtils::getTopClassOfField(static_cast<VariableDeclaration*>(i->parent)), c);
  EXPECT_EQ(AstUtils::getTopClassOfField(local), nullptr);
  EXPECT_EQ(AstUtils::getTopClassOfField(k), nullptr);

  // The name is looked up in the identifier's own scope only.
  EXPECT_TRUE(AstUtils::ifClassField(i->id.get()));
  Expression* use = program.nodes<ExpressionStatement>().at(0)->expression.get();
  ASSERT_EQ(use->kindId, Identifier::ID);
  EXPECT_FALSE(AstUtils::ifClassField(static_cast<Identifier*>(use)));
  EXPECT_FALSE(AstUtils::ifClassField(local->id.get()));
  Identifier unscoped;
  EXPECT_FALSE(AstUtils::ifClassField(&unscoped));
}

// ---- Static members and the dependency graph ----

TEST(AstUtilsGlobalObjects, DependencyGraph) {
  Compilation program({"module M { class C { static int s; int i; static void sm() {} void im() {} static C() {} }"
                       " interface I { static void t(); } enum E { A } external x; }",
                       "class D { static int s; static void sm() {} static D() {} } void free() {}"},
                      false);
  const NodeModifiersManager modifiers(program.finder());
  auto in = [&](Node* node) {
    return AstUtils::isPresentInDependencyGraph(static_cast<symbol_table::NodeBase*>(node), modifiers);
  };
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

  EXPECT_TRUE(AstUtils::isPresentInDependencyGraph(program.node<VariableDeclarator>("s")->symbol.get(), modifiers));
  EXPECT_TRUE(AstUtils::isCompiledAsGlobalObject(program.node<VariableDeclarator>("s", 1), modifiers));
  EXPECT_FALSE(AstUtils::isCompiledAsGlobalObject(program.node<VariableDeclarator>("i"), modifiers));
  Symbol withoutNode(Symbol::Kind::TYPED, nullptr);
  EXPECT_FALSE(AstUtils::isPresentInDependencyGraph(&withoutNode, modifiers));
  EXPECT_FALSE(AstUtils::isCompiledAsGlobalObject(&withoutNode, modifiers));
}

}  // namespace
}  // namespace zorv::compiler
