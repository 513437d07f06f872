/*
 * Checks the types TypeCreator gives to declarations and to the symbols behind them. Function,
 * parameter and variable types are put together from annotation types recorded beforehand, and
 * many answers are then recorded on the declaration itself. The tests therefore turn on order:
 * typeAll first and ask afterwards, or ask too early and see what remains. Parameters and
 * functions keep an early answer for good, while a variable whose declaration is still untyped is
 * tried again later.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/AnnotationTyping.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using symbol_table::Symbol;
using testing::Compilation;
namespace records = global_annotation;

// Some tests find nodes by position, so additions need care: the conversion rules must stay three
// in this order, import and export of C, then import of D, and the last declaration is used as a
// node without a type.
const char* const SOURCE =
    "class Foo {}\n"
    "class Box<T> { Box(T value) {} }\n"
    "class C { import(string s) {} export(C c) {} }\n"
    "class D { import(string a, int b) {} }\n"
    "class P { property int v() { return 1; } property void v(int x) {} }\n"
    "void spread(final ...int p) {}\n"
    "void twice(...int a, ...int b) {}\n"
    "T pick<T, U>(T t, U u) { return t; }\n"
    "void early(Foo q) {}\n"
    "enum E { A }\n"
    "external ext;\n"
    "auto guess = 1;\n"
    "int counted = 1;\n";

// Declarations of one program whose annotations are typed first, as the type
// checker does, unless a test asks before.
class DeclarationTypes : public ::testing::Test {
 protected:
  DeclarationTypes() : program({SOURCE}, false) {}

  void typeAll() { testing::typeAnnotations(program); }
  FunctionDeclaration* function(const std::string& name) { return program.node<FunctionDeclaration>(name); }
  FormalParameter* parameter(const std::string& name) { return program.node<FormalParameter>(name); }
  std::shared_ptr<symbol_table::Struct> structure(const std::string& name) {
    return program.node<ClassDeclaration>(name)->symbol->asStructShared();
  }

  Compilation program;
};

TEST_F(DeclarationTypes, ParameterTypedBeforeItsAnnotationStaysExternal) {
  FormalParameter* q = parameter("q");
  // No annotation is recorded yet, so q becomes external, and that answer sticks. Typing the
  // annotations afterwards changes neither q nor the function type built from it, which reads
  // void(external q).
  EXPECT_EQ(TypeCreator::getTypeOfNode(q, false), Types::EXTERNAL());
  typeAll();
  EXPECT_EQ(TypeCreator::getTypeOfNode(q, false), Types::EXTERNAL());
  EXPECT_EQ(TypeCreator::getTypeOfNode(function("early")).toString(), "void(external q)");
}

TEST_F(DeclarationTypes, VariadicParameterIsAnArrayInTheBody) {
  typeAll();
  FormalParameter* p = parameter("p");
  Parameter* wrapped = function("spread")->params.front().get();  // inside "final"
  // The flag picks the view. With false the parameter has its declared type int, as the signature
  // needs it; with true it has the type seen inside the body, int[].
  EXPECT_EQ(TypeCreator::getTypeOfNode(wrapped, false), Types::INT());
  const ZorvType body = TypeCreator::getTypeOfNode(wrapped, true);
  EXPECT_EQ(body.toString(), "int[]");
  EXPECT_EQ(body.getArrayVariance(), VarianceKind::NONE);
  // Asking without the flag, by node or by symbol, gives the view from the body.
  EXPECT_EQ(TypeCreator::getTypeOfBaseNode(wrapped), body);
  EXPECT_EQ(TypeCreator::createFromSymbol(p->symbol), body);
  // The record holds the declared int even after the array was asked for, so code reading records
  // directly does not see int[].
  EXPECT_EQ(records::getZorvType(p), Types::INT());
  EXPECT_EQ(TypeCreator::getTypeOfNode(function("spread")).toString(), "void(...int p)");
}

TEST_F(DeclarationTypes, TwoVariadicParametersFailForGood) {
  typeAll();
  FunctionDeclaration* twice = function("twice");
  EXPECT_EQ(TypeCreator::getTypeOfNode(twice), Types::ERROR());
  // Unlike the same mistake in a callback annotation, this ERROR is recorded.
  EXPECT_EQ(records::getZorvType(twice), Types::ERROR());
  // Taking away the second variadic mark makes the function valid, but the recorded ERROR is
  // returned before the parameters are looked at again.
  parameter("b")->isVariadic = false;
  EXPECT_EQ(TypeCreator::getTypeOfNode(twice), Types::ERROR());
}

TEST_F(DeclarationTypes, FunctionAskedBeforeItsReturnTypeFails) {
  // The return type has no record yet. The resulting ERROR is kept, so functions must not be asked
  // before their annotations are typed.
  EXPECT_EQ(TypeCreator::getTypeOfNode(function("spread")), Types::ERROR());
  typeAll();
  EXPECT_EQ(TypeCreator::getTypeOfNode(function("spread")), Types::ERROR());
}

TEST_F(DeclarationTypes, GenericFunctionListsItsParameters) {
  typeAll();
  const ZorvType pick = TypeCreator::getTypeOfNode(function("pick"));
  ASSERT_EQ(pick.getKind(), ZorvType::Kind::CALLABLE);
  const auto& generics = pick.getCallbackGenericParams();
  ASSERT_NE(generics, nullptr);
  ASSERT_EQ(generics->size(), 2u);
  EXPECT_EQ((*generics)[0].getKind(), ZorvType::Kind::GENERIC_PARAMETER);
  EXPECT_EQ((*generics)[1].toString(), "U");
  EXPECT_TRUE(pick.isGeneric());
  // The return type T equals the first listed parameter, which is what lets a later substitution
  // find it by value.
  EXPECT_EQ(pick.getReturnType(), (*generics)[0]);
}

TEST_F(DeclarationTypes, ConstructorReturnsItsClassWithoutArguments) {
  typeAll();
  const ZorvType constructor = TypeCreator::getTypeOfNode(program.node<ConstructorDeclaration>());
  ASSERT_EQ(constructor.getKind(), ZorvType::Kind::CALLABLE);
  const ZorvType& box = constructor.getReturnType();
  // The constructor returns bare Box, not Box<T>, equal to the type createStruct builds from the
  // class symbol alone.
  EXPECT_FALSE(box.hasGenericArgs());
  EXPECT_EQ(box, TypeCreator::createStruct(structure("Box")));
  EXPECT_EQ(constructor.toString(), "Box(Box.T value)");
}

TEST_F(DeclarationTypes, ConversionRules) {
  typeAll();
  auto rules = program.nodes<ConversionRule>();
  ASSERT_EQ(rules.size(), 3u);
  // An import rule maps its parameter to the owning class, hence C(string s). An export rule goes
  // the other way and returns external.
  EXPECT_EQ(TypeCreator::getTypeOfNode(rules[0]).toString(), "C(string s)");
  EXPECT_EQ(TypeCreator::getTypeOfNode(rules[1]).getReturnType(), Types::EXTERNAL());
  // The import of D has two parameters, which no conversion rule may have; the ERROR is recorded.
  EXPECT_EQ(TypeCreator::getTypeOfNode(rules[2]), Types::ERROR());
  EXPECT_EQ(records::getZorvType(rules[2]), Types::ERROR());
}

TEST_F(DeclarationTypes, ImportRuleWithoutRecordedOwnerFails) {
  // Annotations typed, owners not recorded.
  testing::typeAnnotation(program.node<FormalParameter>("s")->type.get(), program.finder());
  ConversionRule* import = program.nodes<ConversionRule>().front();
  // The return type of an import is its owning class. With no owner recorded it is ERROR, and that
  // makes the whole rule ERROR although its parameter is typed.
  EXPECT_EQ(TypeCreator::getReturnTypeOf(import), Types::ERROR());
  EXPECT_EQ(TypeCreator::getTypeOfNode(import), Types::ERROR());
}

TEST_F(DeclarationTypes, VariablesAndExternals) {
  typeAll();
  EXPECT_EQ(TypeCreator::getTypeOfNode(program.node<VariableDeclarator>("counted")), Types::INT());
  auto* guess = program.node<VariableDeclarator>("guess");
  // An auto variable has no annotation to take a type from. Once typeAll has run, this failure is
  // final and recorded.
  EXPECT_EQ(TypeCreator::getTypeOfNode(guess), Types::ERROR());
  EXPECT_EQ(records::getZorvType(guess), Types::ERROR());
  EXPECT_EQ(TypeCreator::getTypeOfNode(program.node<ExternalDeclarator>()), Types::EXTERNAL());
}

TEST(DeclarationTypesOfAuto, DeclaratorTypedBeforehandKeepsItsType) {
  Compilation program({"auto a = 1, b = 2;"}, false);
  testing::typeAnnotations(program);
  auto* a = program.node<VariableDeclarator>("a");
  // Stands for a type found from the initializer before anyone asks. The record answers for a
  // alone; b shares the declaration but gets nothing from it.
  records::insertType(a, Types::LONG());
  EXPECT_EQ(TypeCreator::getTypeOfNode(a), Types::LONG());
  EXPECT_EQ(TypeCreator::getTypeOfNode(program.node<VariableDeclarator>("b")), Types::ERROR());
}

TEST_F(DeclarationTypes, VariableWithoutTypedDeclarationIsTriedAgain) {
  auto* counted = program.node<VariableDeclarator>("counted");
  // The declaration is still untyped, so the ERROR is only provisional and stays unrecorded. That
  // leaves the way open for the int below.
  EXPECT_EQ(TypeCreator::getTypeOfNode(counted), Types::ERROR());
  EXPECT_FALSE(records::hasTypeAnnotation(counted));
  typeAll();
  EXPECT_EQ(TypeCreator::getTypeOfNode(counted), Types::INT());
}

TEST_F(DeclarationTypes, ClassTypeIsSharedEnumerationTypesAreNot) {
  const auto foo = program.node<ClassDeclaration>("Foo")->symbol;
  const ZorvType first = TypeCreator::createFromSymbol(foo);
  const ZorvType second = TypeCreator::createFromSymbol(foo.get());
  // Addresses are compared to show that both values refer to one shared type node, whether the
  // symbol came as shared or raw pointer.
  EXPECT_EQ(&first.getStructSymbol(), &second.getStructSymbol());  // one node

  const auto e = program.node<EnumDeclaration>("E")->symbol;
  const ZorvType one = TypeCreator::createFromSymbol(e);
  const ZorvType other = TypeCreator::createFromSymbol(e);
  EXPECT_EQ(one, other);
  // Each call builds a new enumeration type, so such types must be compared by value and not by
  // address.
  EXPECT_NE(&one.getEnumUnderlyingType(), &other.getEnumUnderlyingType());  // two nodes
  EXPECT_EQ(TypeCreator::getTypeOfBaseNode(program.node<Enumerator>()), one);
}

TEST_F(DeclarationTypes, GetterAndSetterPairHasTheSettersType) {
  typeAll();
  auto functions = program.nodes<FunctionDeclaration>("v");
  ASSERT_EQ(functions.size(), 2u);
  // The pair is put together by hand, getter first. Its type is the setter's void(int x), not the
  // getter's int().
  auto pair = std::make_shared<symbol_table::GetterAndSetter>(functions[0]->symbol, functions[1]->symbol);
  EXPECT_EQ(TypeCreator::createFromSymbol(pair).toString(), "void(int x)");
}

TEST_F(DeclarationTypes, SymbolsByKind) {
  const auto box = program.node<ClassDeclaration>("Box");
  const auto overloads = structure("P")->lookupPropertyLocally("v");
  // Getter and setter share the name v, so the lookup gives an overload symbol. It has no single
  // signature and maps to the fixed OVERLOAD type.
  ASSERT_EQ(overloads->kind, Symbol::Kind::OVERLOAD);
  EXPECT_EQ(TypeCreator::createFromSymbol(overloads), Types::OVERLOAD());
  const auto generic = (*box->genericParams)[0]->symbol;
  // Bare symbols with nothing but a kind are enough here, because the kind alone decides the type.
  auto label = std::make_shared<Symbol>(Symbol::Kind::LABEL, nullptr);
  auto none = std::make_shared<Symbol>(Symbol::Kind::NONE, nullptr);
  auto error = std::make_shared<Symbol>(Symbol::Kind::ERROR, nullptr);
  EXPECT_EQ(TypeCreator::createFromSymbol(label), Types::LABEL());
  EXPECT_EQ(TypeCreator::createFromSymbol(none), Types::NONE());
  EXPECT_EQ(TypeCreator::createFromSymbol(error), Types::ERROR());
  const ZorvType parameter = TypeCreator::createFromSymbol(generic);
  EXPECT_EQ(parameter.getKind(), ZorvType::Kind::GENERIC_PARAMETER);
  EXPECT_FALSE(parameter.isUnmappedFuncGenericParam());
  EXPECT_TRUE(TypeCreator::createUnmappedGenericParameter(generic).isUnmappedFuncGenericParam());
  // Mapped and unmapped forms of one generic parameter differ as values, so one does not match the
  // other as a map key or in a comparison.
  EXPECT_NE(TypeCreator::createUnmappedGenericParameter(generic), parameter);
}

TEST_F(DeclarationTypes, NodesWithoutTypeGiveErrorUnrecorded) {
  typeAll();
  // A class, an enumeration and the file's last declaration as a whole: for variables the type
  // belongs to the declarator, not to the declaration around it.
  Node* nodes[] = {program.node<ClassDeclaration>("Foo"), program.node<EnumDeclaration>("E"),
                   program.file()->body.back().get()};
  for (Node* node : nodes) {
    EXPECT_EQ(TypeCreator::getTypeOfBaseNode(node), Types::ERROR()) << node->getAstNodeName();
    // The ERROR leaves no record, even though all annotations were typed before.
    EXPECT_FALSE(records::hasTypeAnnotation(node)) << node->getAstNodeName();
  }
}

}  // namespace
}  // namespace zorv::compiler
