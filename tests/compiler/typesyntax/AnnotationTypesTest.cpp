/*
 * Checks how TypeCreator turns the annotation nodes of small parsed programs into ZorvType values,
 * and how the answer depends on the types already recorded for a node and its children. Tests
 * reach an annotation through the variable that declares it, fill the records with the bottom-up
 * pass or by hand, and then ask TypeCreator. The order of these steps carries the meaning: a
 * record planted before the call shows whether the answer comes from the node's own record, from
 * its children, or is ERROR because something below is still untyped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/Base.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/AnnotationTyping.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using testing::Compilation;
namespace records = global_annotation;

// Each variable declares one annotation; typed() records the types bottom-up as
// the type checker's annotation pass does, untyped() leaves the records empty.
class AnnotationTypes : public ::testing::Test {
 protected:
  // The false argument leaves the library out, so List is declared here as a plain generic class.
  AnnotationTypes()
      : program({"class Foo {} class List<T> {}\n"
                 "List<Foo> list; descend Foo[][] foos; descend int[][] ints; Foo[] plain;\n"
                 "void(int x, string) cb; void(...int a, ...int b) twice;\n"
                 "List<descend int> ofInt; List<descend Foo?> ofFoo; Foo? maybe;"},
                false) {}

  // The annotation hangs on the declaration that encloses the declarator, hence the step to the
  // parent. The raw pointer stays owned by the tree in program.
  Type* untyped(const std::string& variable) {
    return static_cast<VariableDeclaration*>(program.node<VariableDeclarator>(variable)->parent)->type.get();
  }
  Type* typed(const std::string& variable) {
    Type* annotation = untyped(variable);
    testing::typeAnnotation(annotation, program.finder());
    return annotation;
  }
  // The cast is unchecked: the caller must pick T from the source text, as descend Foo[][] is an
  // ArrayType and List<Foo> a GenericInstantiationType.
  template <class T>
  static T* as(Type* node) {
    return static_cast<T*>(node);
  }

  // Held per fixture object, so each test gets a fresh tree and may overwrite records or edit
  // nodes without disturbing another test.
  Compilation program;
};

TEST_F(AnnotationTypes, RecordsOtherThanStructAreTrusted) {
  auto* foos = as<ArrayType>(typed("foos"));
  const ZorvType array = records::getZorvType(foos);
  ASSERT_EQ(array.getKind(), ZorvType::Kind::ARRAY);
  // If the array were rebuilt from its element, the planted int would show in the result. It does
  // not, so the array's own record wins.
  records::insertType(foos->elementType.get(), Types::INT());
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(foos), array);
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(static_cast<Type*>(foos)).toString(), "descend Foo[][]");

  auto* cb = as<CallbackType>(typed("cb"));
  // The same probe for a callback: the return type now says string, yet the recorded void(int x,
  // string) is the answer.
  records::insertType(cb->returnType.get(), Types::STRING());
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(cb).toString(), "void(int x, string)");
}

TEST_F(AnnotationTypes, ClassTypeWithArgumentsIsRebuiltFromTheChildren) {
  auto* list = as<GenericInstantiationType>(typed("list"));
  EXPECT_EQ(records::getZorvType(list).toString(), "List<Foo>");
  // Here the child's record does count. With int planted under the argument, the recorded
  // List<Foo> is passed over, the answer is List<int>, and that result also replaces the old
  // record.
  records::insertType(list->arguments[0].get(), Types::INT());
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(list).toString(), "List<int>");
  EXPECT_EQ(records::getZorvType(list).toString(), "List<int>");

  // A base that is no class type is the answer as it is.
  records::insertType(list->genericType.get(), ZorvType::createEmptyArray(2));
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(list), ZorvType::createEmptyArray(2));
  // With neither a base type nor a record of its own the instantiation has nothing to build on.
  // The answer is ERROR, but it is not written back: the record still reads NONE.
  records::insertType(list->genericType.get(), Types::NONE());
  records::insertType(list, Types::NONE());
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(list), Types::ERROR());
  EXPECT_EQ(records::getZorvType(list), Types::NONE());
}

TEST_F(AnnotationTypes, ArrayWaitsForItsElement) {
  auto* plain = as<ArrayType>(untyped("plain"));
  // The failure is not recorded, which is what lets the same node succeed below once its element
  // has a type.
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(plain), Types::ERROR());
  EXPECT_FALSE(records::hasTypeAnnotation(plain));
  // Only the element is typed here, so the record found on the array at the end was written by
  // createFromTypeAnnotation itself.
  testing::typeAnnotation(plain->elementType.get(), program.finder());
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(plain).toString(), "Foo[]");
  EXPECT_EQ(records::getZorvType(plain).toString(), "Foo[]");
}

TEST_F(AnnotationTypes, VarianceOnlyOverClasses) {
  const ZorvType foos = records::getZorvType(typed("foos"));
  EXPECT_EQ(foos.countArrayDepth(), 2u);
  // Both annotations say descend and have depth 2, but the variance survives only over the class:
  // Foo keeps COVARIANCE, int falls back to NONE.
  EXPECT_EQ(foos.getArrayVariance(), VarianceKind::COVARIANCE);
  const ZorvType ints = records::getZorvType(typed("ints"));
  EXPECT_EQ(ints.countArrayDepth(), 2u);
  EXPECT_EQ(ints.getArrayVariance(), VarianceKind::NONE);

  const ZorvType ofInt = records::getZorvType(typed("ofInt"));
  ASSERT_TRUE(ofInt.hasGenericArgs());
  // Type arguments follow the same rule as arrays: descend is dropped on int and kept on Foo?,
  // where the nullable mark does not hide the class.
  EXPECT_EQ(ofInt.getGenericArgs()->front().variance, VarianceKind::NONE);
  const ZorvType ofFoo = records::getZorvType(typed("ofFoo"));
  ASSERT_TRUE(ofFoo.hasGenericArgs());
  EXPECT_EQ(ofFoo.getGenericArgs()->front().variance, VarianceKind::COVARIANCE);
  EXPECT_EQ(ofFoo.toString(), "List<descend Foo?>");
}

TEST_F(AnnotationTypes, ArgumentsBeyondTheVariancesAreLeftOut) {
  auto* list = as<GenericInstantiationType>(typed("list"));
  // Arguments and variances are parallel lists. With one argument and no variance left, no pair
  // can be formed, and the result is an empty argument list, printed List<>, not a bare List.
  list->variances.clear();
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(list).toString(), "List<>");
}

TEST_F(AnnotationTypes, CallbackNamesAndVariadicParameters) {
  const ZorvType cb = records::getZorvType(typed("cb"));
  // The unnamed second parameter contributes an empty name, which keeps the names aligned with the
  // parameter types by index.
  EXPECT_EQ(cb.getParamNames(), (std::vector<std::string>{"x", ""}));
  auto* twice = as<CallbackType>(untyped("twice"));
  testing::typeAnnotation(twice->returnType.get(), program.finder());
  // Return type and parameters are typed one by one while the callback itself stays unrecorded.
  // The ERROR below therefore comes from the two variadic parameters, not from an untyped child or
  // an earlier record.
  for (auto& param : twice->cbParams) testing::typeAnnotation(param.get(), program.finder());
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(twice), Types::ERROR());
  EXPECT_FALSE(records::hasTypeAnnotation(twice));
}

TEST_F(AnnotationTypes, NullableAnnotationsHaveNoRuleOfTheirOwn) {
  Type* maybe = untyped("maybe");
  // Without a record a nullable node gives ERROR; after the pass the answer is simply the record
  // that the pass left on it.
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(maybe), Types::ERROR());
  testing::typeAnnotation(maybe, program.finder());
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(maybe).toString(), "Foo?");
}

TEST_F(AnnotationTypes, IdentifierRuleKnowsKeywordsOnly) {
  auto* ints = as<ArrayType>(untyped("ints"));
  auto* keyword = as<IdentifierType>(ints->elementType.get());
  // A keyword needs no record, as its name alone decides the type.
  EXPECT_EQ(TypeCreator::createBaseType(keyword), Types::INT());
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(keyword), Types::INT());

  auto* plain = as<ArrayType>(untyped("plain"));
  auto* className = as<IdentifierType>(plain->elementType.get());
  // For a class name createBaseType answers NONE, meaning no keyword matched;
  // createFromTypeAnnotation turns that into ERROR and leaves the node unrecorded.
  EXPECT_EQ(TypeCreator::createBaseType(className), Types::NONE());
  EXPECT_EQ(TypeCreator::createFromTypeAnnotation(className), Types::ERROR());
  EXPECT_FALSE(records::hasTypeAnnotation(className));
}

TEST(MemberedAnnotation, OnlyClassesAndInterfacesHaveARule) {
  Compilation program({"module M { class C {} enum E { A } }\nM.C v;"}, false);
  auto* membered = static_cast<MemberedType*>(
      static_cast<VariableDeclaration*>(program.node<VariableDeclarator>("v")->parent)->type.get());
  // The symbols the type checker may have resolved the dotted name to.
  const std::pair<std::shared_ptr<symbol_table::Symbol>, const char*> cases[] = {
      {program.finder().getSymbolByFqnOrNull("M.C"), "M.C"},
      {program.finder().getSymbolByFqnOrNull("M.E"), "<ERROR>"},
      {program.finder().getMainModuleSymbol("M"), "<ERROR>"},
      {nullptr, "<ERROR>"},
  };
  // All rounds use the same node, and the class that succeeds comes first. The later <ERROR>
  // results thus also show that an earlier answer is not reused once the symbol changes.
  for (const auto& [symbol, expected] : cases) {
    records::setSymbolNodeRefersTo(static_cast<Type*>(membered), symbol);
    EXPECT_EQ(TypeCreator::createFromTypeAnnotation(membered).toString(), expected) << expected;
  }
}

TEST(EnumerationType, UnderlyingTypeFromTheDeclaration) {
  Compilation program({"class Foo {} enum Small : byte { A } enum Odd { B } enum Plain { C }"}, false);
  // The parser accepts keyword types only; a tree built otherwise may name a class.
  auto* odd = static_cast<IdentifierType*>(program.node<EnumDeclaration>("Odd")->underlyingType.get());
  odd->name = "Foo";
  odd->setBuiltIn(false);
  // Builds a new enumeration type on each call and returns the underlying type by value, because a
  // reference into the temporary would dangle.
  const auto underlying = [&](const std::string& name) {
    auto* declaration = program.node<EnumDeclaration>(name);
    return TypeCreator::createEnum(declaration->symbol->asEnumShared()).getEnumUnderlyingType();
  };
  EXPECT_EQ(underlying("Small"), Types::BYTE());
  // Plain names no underlying type and gets int by default.
  EXPECT_EQ(underlying("Plain"), Types::INT());
  // A class named as underlying type has no keyword type, typed or not.
  EXPECT_EQ(underlying("Odd"), Types::ERROR());
  testing::typeAnnotations(program);
  EXPECT_EQ(underlying("Odd"), Types::ERROR());
  EXPECT_EQ(underlying("Small"), Types::BYTE());
}

}  // namespace
}  // namespace zorv::compiler
