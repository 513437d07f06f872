/*
 * Checks the queries that lead from symbols and types back to declarations: inheritance entries,
 * owners of members, main modules, generic parameters, instance fields and default initialisation.
 * The tests compile short sources and, where a query depends on annotations, write these by hand
 * before asking, which takes the place of type checking. Several tests ask the same question
 * before and after such a write, so the order of statements inside a test is part of what it
 * checks. Small helpers at the top turn declarations into the symbols and types the queries take.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/InternalError.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/GenericParameter.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/Parser.h"
#include "parser/ast/NodeUtils.h"
#include "support/Compilation.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using symbol_table::Symbol;
using testing::Compilation;

// The cast is unchecked, so the declaration must be one whose asStructure() is not null and whose
// symbol really is a Struct. The result shares ownership with the declaration's symbol, so it can
// be compared directly with the shared pointers the queries return.
std::shared_ptr<symbol_table::Struct> structOf(Node* declaration) {
  return std::static_pointer_cast<symbol_table::Struct>(declaration->asStructure()->symbol);
}

// Records on every inheritance entry the symbol its name denotes, as the type checker does.
void recordInheritance(const Compilation& program) {
  for (Node* node : testing::allNodes(program.file())) {
    Structure* structure = node->asStructure();
    if (structure == nullptr) continue;
    for (const auto& type : structure->inherits) {
      IdentifierType* head = nodeutils::getBaseIdOfMemberedType(type.get());
      // The identifier holds its scope weakly, and lock() gives null once that scope is gone. A
      // failing ASSERT_NE leaves just this helper, not the test that called it, because a fatal
      // assertion returns from the function it stands in.
      auto scope = head->scope.lock();
      ASSERT_NE(scope, nullptr);
      // The record goes on the entry held in the inherits list, the same node that the Inheritance
      // fixture later resets for U.
      global_annotation::setSymbolNodeRefersTo(type.get(), scope->lookupSymbol(head->name, {}));
    }
  }
}

// Builds the type straight from the parameter's symbol. That symbol is the type's sole link to a
// declaration, so a test can also pass a parameter that hangs in no tree.
ZorvType genericParameterType(const GenericParameter* parameter) {
  return ZorvType(std::make_shared<type::GenericParameter>(parameter->symbol, type::GenericParameter::Type::REGULAR));
}

// ---- Inheritance lists ----

class Inheritance : public ::testing::Test {
 protected:
  // The classes cover different shapes of list: C names an interface before its base class, N just
  // an interface, T the same interface twice, and U a base class whose record is taken away again.
  Inheritance()
      : program({"interface I {} class B {} class C : I, B { C() {} } class N : I {} class T : I, I {} class U : B {}"},
                false) {
    // Has to run before the reset below, since it writes a record on U's entry as well and would
    // undo the reset.
    recordInheritance(program);
    // U's entry stays without a recorded symbol, as before type checking.
    global_annotation::resetSymbolNodeRefersTo(program.node<ClassDeclaration>("U")->inherits.at(0).get(), nullptr);
  }

  ClassDeclaration* classNamed(const std::string& name) const { return program.node<ClassDeclaration>(name); }

  Compilation program;
};

TEST_F(Inheritance, BaseClassEntry) {
  ClassDeclaration* c = classNamed("C");
  EXPECT_EQ(astutils::symbols::getOfClassInheritIdNode(c), c->inherits.at(1).get());
  ASSERT_TRUE(c->inherits.at(1)->loc);
  EXPECT_EQ(astutils::symbols::getLocationOfClassInheritId(c), c->inherits.at(1)->getLoc());
  // Starting from the constructor inside C gives the same location as starting from C, so a member
  // may be passed in place of its class.
  EXPECT_EQ(astutils::symbols::getLocationOfClassInheritId(program.node<ConstructorDeclaration>()),
            c->inherits.at(1)->getLoc());

  // N names no class, U's entry has no recorded symbol, and B inherits nothing. In these cases the
  // node is null and the location is a fake one, so a caller can test for isFake().
  for (const char* name : {"N", "U", "B"}) {
    EXPECT_EQ(astutils::symbols::getOfClassInheritIdNode(classNamed(name)), nullptr) << name;
    EXPECT_TRUE(astutils::symbols::getLocationOfClassInheritId(classNamed(name)).isFake()) << name;
  }
}

TEST_F(Inheritance, EntriesNamingAStruct) {
  const auto i = structOf(program.node<InterfaceDeclaration>("I"));
  ClassDeclaration* t = classNamed("T");
  // Both entries of T name I, and both are expected in source order; duplicates are not folded
  // into one.
  EXPECT_EQ(astutils::symbols::getInheritNodesList(i.get(), structOf(t).get()),
            (std::vector<Type*>{t->inherits.at(0).get(), t->inherits.at(1).get()}));
  EXPECT_EQ(astutils::symbols::getInheritNodesList(i.get(), structOf(classNamed("C")).get()),
            std::vector<Type*>{classNamed("C")->inherits.at(0).get()});
  EXPECT_TRUE(
      astutils::symbols::getInheritNodesList(structOf(classNamed("B")).get(), structOf(classNamed("N")).get()).empty());

  // Comparing addresses shows that the call hands out the declaration's own list by reference and
  // not a copy.
  EXPECT_EQ(&astutils::symbols::getInheritNodesBlock(structOf(t).get()), &t->inherits);
  // This class symbol has no declaration to take a list from, yet the call returns a reference, so
  // it must have an empty list to refer to.
  const symbol_table::Class detached(nullptr, symbol_table::Scope::createLonelyScope());
  EXPECT_TRUE(astutils::symbols::getInheritNodesBlock(&detached).empty());
  EXPECT_EQ(astutils::symbols::getStructNode(structOf(t).get()), static_cast<Structure*>(t));
}

// ---- Symbols of declarations ----

TEST(AstUtilsSymbols, OwnerOfMember) {
  Compilation program({"class C { int f; void m() {} C() {} void outer() { int inner; } }"}, false);
  auto* c = program.node<ClassDeclaration>("C");
  auto* m = program.node<FunctionDeclaration>("m");
  const auto f = program.node<VariableDeclarator>("f")->symbol;

  EXPECT_EQ(astutils::symbols::getStructSymbolOfMember(f.get()), structOf(c));
  // The variable inner is a local of the method outer, not a field, and still answers with C, the
  // class around that method.
  EXPECT_EQ(astutils::symbols::getStructSymbolOfMember(program.node<VariableDeclarator>("inner")->symbol.get()),
            structOf(c));
  // Functions answer with the recorded owner only.
  EXPECT_EQ(astutils::symbols::getStructSymbolOfMember(m->symbol.get()), nullptr);
  // This record alone turns the answer from null into C; nothing else changes between the two
  // calls.
  global_annotation::setStructSymbol(m, structOf(c));
  EXPECT_EQ(astutils::symbols::getStructSymbolOfMember(m->symbol.get()), structOf(c));

  // A pair answers for its getter.
  symbol_table::GetterAndSetter pair(f, program.node<ConstructorDeclaration>()->symbol);
  // The field f takes the getter's place, so the answer must be the one f gave on its own above.
  EXPECT_EQ(astutils::symbols::getStructSymbolOfMember(&pair), structOf(c));

  // A symbol without a declaring node and a null pointer are both valid input and have no owner.
  Symbol withoutNode(Symbol::Kind::TYPED, nullptr);
  EXPECT_EQ(astutils::symbols::getStructSymbolOfMember(&withoutNode), nullptr);
  EXPECT_EQ(astutils::symbols::getStructSymbolOfMember(nullptr), nullptr);
  EXPECT_EQ(astutils::symbols::getStructSymbolOfMember(structOf(c).get()), nullptr);  // a top-level class has no owner
}

TEST(AstUtilsSymbols, MainModule) {
  // The two sources declare a module of the same name; the index passed to node() picks the first
  // or the second declaration.
  Compilation program({"module M { }", "module M { }"}, false);
  auto* first = program.node<ModuleDeclaration>("M", 0);
  auto* second = program.node<ModuleDeclaration>("M", 1);
  // Linking makes the first part the main declaration of both.
  EXPECT_EQ(astutils::symbols::getMainModuleSymbolOfNode(first), first->symbol);
  EXPECT_EQ(astutils::symbols::getMainModuleSymbolOfNode(second), first->symbol);
  // The two parts keep symbols of their own. If they shared one, the check before this would hold
  // whichever part was chosen as main.
  EXPECT_NE(first->symbol, second->symbol);
  annotation::setMainModuleNode(second, second);
  // Once the second part is recorded as its own main declaration, the answer follows. It is
  // therefore read from the annotation and not worked out from the order of the parts.
  EXPECT_EQ(astutils::symbols::getMainModuleSymbolOfNode(second), second->symbol);
  // Without a recorded main declaration there is no main symbol.
  const auto unlinked = parse("module M { }", "unlinked.zorv", ParserOptions{});
  // The tree comes from parse() alone, without the linking that Compilation performs, so its
  // module has no main declaration recorded.
  EXPECT_EQ(astutils::symbols::getMainModuleSymbolOfNode(testing::firstNodeOf<ModuleDeclaration>(unlinked.get(), "M")),
            nullptr);
  EXPECT_EQ(astutils::symbols::getMainModuleSymbolOfNode(nullptr), nullptr);
}

// ---- Generic parameters ----

TEST(AstUtilsGenerics, Parameters) {
  Compilation program({"class G<T, S> {} class P {} interface H<U> {} enum E { A } void f<V>() {} void g() {}"}, false);
  auto* g = program.node<ClassDeclaration>("G");
  // Besides declarations with and without parameters, the table holds T, which is a generic
  // parameter but has none of its own, and a null symbol. Both must answer false.
  const struct {
    const Symbol* symbol;
    bool generic;
  } cases[] = {
      {g->symbol.get(), true},
      {program.node<ClassDeclaration>("P")->symbol.get(), false},
      {program.node<InterfaceDeclaration>("H")->symbol.get(), true},
      {program.node<EnumDeclaration>("E")->symbol.get(), false},
      {program.node<FunctionDeclaration>("f")->symbol.get(), true},
      {program.node<FunctionDeclaration>("g")->symbol.get(), false},
      {program.node<GenericParameter>("T")->symbol.get(), false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    // The message tests for null first because the last row has no symbol to take a name from.
    EXPECT_EQ(astutils::symbols::hasGenericParams(c.symbol), c.generic) << (c.symbol ? c.symbol->fqn : "null");
    // The two queries must agree: a parameter block is returned exactly when hasGenericParams
    // answers true, so a false answer means a null block.
    EXPECT_EQ(astutils::symbols::getGenericParameterNodesBlock(c.symbol) != nullptr, c.generic);
  }
  EXPECT_EQ(astutils::symbols::getGenericParameterNodesBlock(g->symbol.get()), g->genericParams.get());
  // Vectors compare element by element, so T must come before S, as in the declaration.
  EXPECT_EQ(astutils::symbols::getGenericParametersAsTypes(g->symbol.get()),
            (std::vector<ZorvType>{TypeCreator::createGenericParameter(program.node<GenericParameter>("T")->symbol),
                                   TypeCreator::createGenericParameter(program.node<GenericParameter>("S")->symbol)}));
  EXPECT_EQ(astutils::symbols::getGenericParametersAsTypes(program.node<FunctionDeclaration>("f")->symbol.get())
                .at(0)
                .getKind(),
            ZorvType::Kind::GENERIC_PARAMETER);
  // Without parameters the list of types is empty, although the block for the same symbol is null.
  EXPECT_TRUE(
      astutils::symbols::getGenericParametersAsTypes(program.node<ClassDeclaration>("P")->symbol.get()).empty());

  // Class types ask the same question.
  EXPECT_TRUE(TypeCreator::createStruct(structOf(g)).isGeneric());
  EXPECT_FALSE(TypeCreator::createStruct(structOf(program.node<ClassDeclaration>("P"))).isGeneric());
}

TEST(AstUtilsGenerics, OwnerOfAGenericParameter) {
  Compilation program({"class G<T> {} void f<V>() {}"}, false);
  // The owner can be a class, as for T, or a function, as for V.
  EXPECT_EQ(astutils::symbols::getGenericParamOwnerSym(genericParameterType(program.node<GenericParameter>("T"))),
            program.node<ClassDeclaration>("G")->symbol);
  EXPECT_EQ(astutils::symbols::getGenericParamOwnerSym(genericParameterType(program.node<GenericParameter>("V"))),
            program.node<FunctionDeclaration>("f")->symbol);
  // INT is no generic parameter type, so there is no owner to look for and the answer is null.
  EXPECT_EQ(astutils::symbols::getGenericParamOwnerSym(Types::INT()), nullptr);

  // A parameter detached from its declaration.
  GenericParameter detached;
  detached.symbol = std::make_shared<Symbol>(Symbol::Kind::GENERIC_PARAM, &detached);
  // The symbol knows its node, but the node was given no parent, so no declaration can be named as
  // the owner.
  EXPECT_EQ(astutils::symbols::getGenericParamOwnerSym(genericParameterType(&detached)), nullptr);
}

// ---- Instance fields ----

TEST(AstUtilsFieldLists, InstanceFields) {
  Compilation program({"class C { int a; static int s; void m() {} int b; } class S { static int s; } interface I { }"
                       " class D { static int t; void n() {} int x; int y; }"},
                      false);
  const NodeModifiersManager modifiers(program.finder());
  auto* c = program.node<ClassDeclaration>("C")->symbol->asClass();
  // A static field and a method stand between a and b in the source. The expected list leaves both
  // out and keeps declaration order.
  const std::vector<std::shared_ptr<Symbol>> expected = {program.node<VariableDeclarator>("a")->symbol,
                                                         program.node<VariableDeclarator>("b")->symbol};
  EXPECT_EQ(astutils::symbols::getNonStaticFieldsList(c, modifiers), expected);
  EXPECT_TRUE(astutils::symbols::hasNonStaticFields(c, modifiers));
  // C has two instance fields, and the query still answers, with the first one. It does not check
  // that the field is the only one.
  EXPECT_EQ(astutils::symbols::getSingleField(c, modifiers), expected.front());

  auto* s = program.node<ClassDeclaration>("S")->symbol->asClass();
  EXPECT_TRUE(astutils::symbols::getNonStaticFieldsList(s, modifiers).empty());
  EXPECT_FALSE(astutils::symbols::hasNonStaticFields(s, modifiers));
  // Without an instance field the list is merely empty, but this query throws, so a caller has to
  // know beforehand that a field exists.
  EXPECT_THROW(astutils::symbols::getSingleField(s, modifiers), common::InternalError);

  // The single field is the first instance field, wherever statics and methods stand before it.
  auto* d = program.node<ClassDeclaration>("D")->symbol->asClass();
  EXPECT_TRUE(astutils::symbols::hasNonStaticFields(d, modifiers));
  EXPECT_EQ(astutils::symbols::getSingleField(d, modifiers), program.node<VariableDeclarator>("x")->symbol);

  // An interface has none, even when its scope holds a variable.
  auto* i = program.node<InterfaceDeclaration>("I")->symbol->asStruct();
  // Puts C's instance field into the interface's scope by hand. The empty list that follows then
  // shows that the kind of structure decides, not the content of its scope.
  i->scope->insertSymbol("a", expected.front());
  EXPECT_TRUE(astutils::symbols::getNonStaticFieldsList(i, modifiers).empty());
  EXPECT_FALSE(astutils::symbols::hasNonStaticFields(i, modifiers));
  // A null structure is accepted and counts as one without instance fields.
  EXPECT_TRUE(astutils::symbols::getNonStaticFieldsList(nullptr, modifiers).empty());
  EXPECT_FALSE(astutils::symbols::hasNonStaticFields(nullptr, modifiers));
}

TEST(AstUtilsFieldLists, DefaultInitialisation) {
  Compilation program({"class C<T> { int a; var e; void m() { int l; var x; void() cb; T g; int u;"
                       " for (int k = 0; k < 1; k++) {} } }"},
                      false);
  // The table stores pointers to types, so this one needs a local variable that lives as long as
  // the table does.
  const ZorvType generic = genericParameterType(program.node<GenericParameter>("T"));
  // Type and position decide together. EXTERNAL is required for the field e but not for the local
  // x; INT is required for the local l but not for k, which is declared with a value in a for
  // header.
  const struct {
    const char* name;
    const ZorvType* type;  // null: nothing recorded
    bool required;
  } cases[] = {
      {"a", &Types::INT(), true},
      {"e", &Types::EXTERNAL(), true},
      {"l", &Types::INT(), true},
      {"x", &Types::EXTERNAL(), false},
      {"cb", &Types::VOID_NO_ARG_CB(), false},
      {"g", &generic, false},
      {"k", &Types::INT(), false},
      {"u", nullptr, false},
  };
  for (const auto& c : cases) {
    auto* declarator = program.node<VariableDeclarator>(c.name);
    // A null type leaves the type node without a record, which is the case of u. The others are
    // recorded on the declaration's type node, reached through an unchecked cast of the
    // declarator's parent.
    if (c.type != nullptr)
      global_annotation::insertType(static_cast<VariableDeclaration*>(declarator->parent)->type.get(), *c.type);
  }
  for (const auto& c : cases) {
    EXPECT_EQ(astutils::symbols::isDefaultInitRequired(program.node<VariableDeclarator>(c.name)), c.required) << c.name;
  }
  // A declarator built on its own belongs to no declaration; the query must answer false instead
  // of relying on a parent.
  VariableDeclarator detached;
  EXPECT_FALSE(astutils::symbols::isDefaultInitRequired(&detached));
}

// A declaration that has no type node (a temporary of the lowering) is declared of
// the type its declarator holds; a type node's record wins over the declarator's.
TEST(AstUtilsFieldLists, DeclaredTypeWithoutTypeNodeIsTheDeclarators) {
  Compilation program({"class C { void m() { int a; int b; int c; int d; } }"}, false);
  // In row a the two records differ, BOOLEAN on the declarator and INT on the type node, so the
  // expected INT shows which one was used. Rows b and c have the declarator's record alone, and d
  // has neither.
  const struct {
    const char* name;
    bool typeNode;                   // the declaration keeps its type node, recorded INT
    const ZorvType* declaratorType;  // null: nothing recorded on the declarator
    const ZorvType* declared;        // null: no declared type
    bool required;
  } cases[] = {
      {"a", true, &Types::BOOLEAN(), &Types::INT(), true},
      {"b", false, &Types::INT(), &Types::INT(), true},
      {"c", false, &Types::VOID_NO_ARG_CB(), &Types::VOID_NO_ARG_CB(), false},
      {"d", false, nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    auto* declarator = program.node<VariableDeclarator>(c.name);
    auto* declaration = static_cast<VariableDeclaration*>(declarator->parent);
    if (c.typeNode) {
      global_annotation::insertType(declaration->type.get(), Types::INT());
    } else {
      // Removing the node gives the declaration the shape of a temporary without a written type,
      // and has to happen before the query.
      declaration->type.reset();
    }
    if (c.declaratorType != nullptr) global_annotation::insertType(declarator, *c.declaratorType);
    const ZorvType* declared = astutils::symbols::recordedDeclaredType(*declaration, *declarator);
    // Fatal, so that past this line both pointers are set or both are null, and the comparison
    // below can dereference c.declared.
    ASSERT_EQ(declared != nullptr, c.declared != nullptr) << c.name;
    if (declared != nullptr) {
      EXPECT_EQ(*declared, *c.declared) << c.name;
    }
    // Default initialisation must rest on the same choice of type: b needs it through the INT of
    // its declarator, while d has no known type and does not.
    EXPECT_EQ(astutils::symbols::isDefaultInitRequired(declarator), c.required) << c.name;
  }
}

}  // namespace
}  // namespace zorv::compiler
