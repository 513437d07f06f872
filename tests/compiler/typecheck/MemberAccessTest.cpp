// Members named in written types: where they are looked up, what type they
// get, and how a missing member is reported.

#include <gtest/gtest.h>

#include "CheckerFixture.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"

namespace zorv::compiler {
namespace {

std::vector<std::string> diagnosticsOf(const char* source) {
  testing::FrontEnd front({{"t", source}}, true, false, true);
  return front.diagnostics();
}

TEST(MemberAccessInTypes, MissingMembersNameTheirOwner) {
  struct Row {
    const char* source;
    std::vector<std::string> diagnostics;
  };
  const std::vector<Row> rows = {
      {"module M { }\nM.Missing m;", {"E0002 `M' does not contain a definition for `Missing' @ t 2:0"}},
      {"class K { }\nK.valueOf v;\nK.hasOwnProperty h;",
       {"E5044 JavaScript method `valueOf' is not available from Zorv `K' @ t 2:0",
        "E5044 JavaScript method `hasOwnProperty' is not available from Zorv `K' @ t 3:0"}},
      // toString is not one of the six; every class has it from System.Object.
      {"module M { }\nM.toString s;\nM.ValueOf v;",
       {"E0002 `M' does not contain a definition for `toString' @ t 2:0",
        "E0002 `M' does not contain a definition for `ValueOf' @ t 3:0"}},
      {"class K { }\nK.toString s;", {"E5040 `K.toString' cannot be used here, type is expected @ t 2:0"}},
      {"long.foo l;\nint.Nothing i;",
       {"E0002 `long' does not contain a definition for `foo' @ t 1:0",
        "E0002 `int' does not contain a definition for `Nothing' @ t 2:0"}},
      {"enum E { A }\nE.A a;", {"E5040 `E.A' cannot be used here, type is expected @ t 2:0"}},
      {"class G<T> { T.Member m; }", {"E5025 Type `G.T' cannot be used here @ t 1:13"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(diagnosticsOf(row.source), row.diagnostics);
  }
}

TEST(MemberAccessInTypes, MembersOfAnInstantiatedClassSeeItsArguments) {
  testing::CheckerFixture f("class Outer<T> { class Inner { } }\nOuter<int>.Inner a;\nOuter<int>.T b;\nOuter.Inner c;");
  f.check();
  // A generic class named as the object without its arguments is refused; the
  // nested class itself is refused when the statements are checked.
  EXPECT_EQ(f.diagnostics(),
            (std::vector<std::string>{"E5004 Type `Outer' is generic and requires type arguments @ t 4:0",
                                      "E7000 Nested and inner classes are not allowed. Try declaring a 'private' or "
                                      "'protected' class inside a 'module' instead @ t 1:17"}));
  auto membered = f.nodes<parser::MemberedType>();
  ASSERT_EQ(membered.size(), 3u);
  const auto inner = global_annotation::getSymbolOfDecl(static_cast<parser::Type*>(membered[0]));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->fqn, "Outer.Inner");
  EXPECT_EQ(global_annotation::getZorvType(membered[0]).getStructSymbol().get(), inner.get());
  EXPECT_EQ(global_annotation::getZorvType(membered[0]->member.get()), global_annotation::getZorvType(membered[0]));
  EXPECT_EQ(global_annotation::getZorvType(membered[1]), Types::INT());
  EXPECT_EQ(global_annotation::getZorvType(membered[2]), Types::ERROR());
}

TEST(MemberAccessInTypes, AGenericParameterNamedAsObjectIsErrorWithoutLookup) {
  testing::CheckerFixture f("class G<T> { T.Member m; }");
  f.check();
  auto* membered = f.node<parser::MemberedType>();
  EXPECT_EQ(global_annotation::getZorvType(membered), Types::ERROR());
  EXPECT_EQ(global_annotation::getSymbolOfDecl(static_cast<parser::Type*>(membered)), nullptr);
  EXPECT_EQ(f.diagnostics().size(), 1u);
}

// Objects of these types do not arise from written types alone; the lookup is
// asked directly, over the annotation "int.x".
TEST(MemberAccessInTypes, ExternalLikeObjectsHaveEveryMemberAsExternal) {
  testing::CheckerFixture f("int.x a;");
  auto* membered = f.node<parser::MemberedType>();
  ZorvType::MultiChoiceSet intOrExternal;
  intOrExternal.insert_back(Types::INT());
  intOrExternal.insert_back(Types::EXTERNAL());
  const ZorvType externalCallable =
      TypeCreator::createFunctionType(Types::EXTERNAL(), std::make_shared<ZorvType::TypeList>(), {}, -1);
  struct Row {
    const char* name;
    ZorvType object;
    bool objectBecomesExternal;
  };
  const std::vector<Row> rows = {
      {"external", Types::EXTERNAL(), false},
      {"mixed array", Types::MIXED_ARRAY(), false},
      {"mixed dictionary", Types::MIXED_DICT(), false},
      {"empty array", TypeCreator::createEmptyArray(1), false},
      {"empty dictionary", TypeCreator::createEmptyDict(), false},
      {"external callable", externalCallable, false},
      {"multi-choice with external", TypeCreator::createMultiChoice(std::move(intOrExternal)), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    global_annotation::insertType(membered->object.get(), Types::INT());
    const MemberAccessResult found = f.checker->typeOfMemberAccess("x", membered, row.object);
    EXPECT_EQ(found.symbol, nullptr);
    EXPECT_EQ(found.type, Types::EXTERNAL());
    EXPECT_EQ(global_annotation::getZorvType(membered->object.get()),
              row.objectBecomesExternal ? Types::EXTERNAL() : Types::INT());
  }
  EXPECT_EQ(f.diagnostics(), std::vector<std::string>{});
  // Without an external alternative the member is missing.
  EXPECT_EQ(f.checker->typeOfMemberAccess("x", membered, Types::INT()).type, Types::ERROR());
  EXPECT_EQ(f.diagnostics(), std::vector<std::string>{"E0002 `int' does not contain a definition for `x' @ t 1:0"});
}

// The checker keeps each substitution of a member's type by an instance's map. A kept
// answer serves the same map and the same type node only: types equal as values may
// differ in what equality leaves out, such as the names of a function's parameters.
TEST(MemberAccessOfInstances, KeptSubstitutionsServeTheirMapAndTypeOnly) {
  testing::CheckerFixture f(
      "class Box<T> { void put(T item) { } void set(T value) { } T[] all() { return []; } }\n"
      "Box<int> numbers = new Box<int>();\nBox<string> words = new Box<string>();");
  f.check();
  ASSERT_EQ(f.diagnostics(), std::vector<std::string>{});
  const auto method = [&f](const char* name) {
    return TypeCreator::getTypeOfNode(f.node<parser::FunctionDeclaration>(name));
  };
  const ZorvType put = method("put");
  const ZorvType set = method("set");
  const ZorvType all = method("all");
  ASSERT_EQ(put, set);
  const auto declarations = f.nodes<parser::VariableDeclaration>();
  ASSERT_EQ(declarations.size(), 2u);
  const GenericArgsMapPtr ints =
      f.typeUtils.buildGenericArgsMap(global_annotation::getZorvType(declarations[0]->type.get()));
  const GenericArgsMapPtr strings =
      f.typeUtils.buildGenericArgsMap(global_annotation::getZorvType(declarations[1]->type.get()));
  ASSERT_NE(ints, strings);

  struct Row {
    const ZorvType* type;
    GenericArgsMapPtr map;
    ZorvType element;  // the parameter's type, or the returned array's element type
    std::vector<std::string> names;
  };
  const std::vector<Row> rows = {
      {&put, ints, Types::INT(), {"item"}},  {&put, strings, Types::STRING(), {"item"}},
      {&set, ints, Types::INT(), {"value"}}, {&set, strings, Types::STRING(), {"value"}},
      {&all, ints, Types::INT(), {}},        {&all, strings, Types::STRING(), {}},
  };
  // The second round is answered from what the first kept.
  for (int round = 0; round < 2; ++round) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.type->toString() + " round " + std::to_string(round));
      const ZorvType kept = f.peer.substituteByMap(*row.type, row.map);
      EXPECT_EQ(kept, f.typeUtils.substituteGenericParamsByMap(*row.type, row.map));
      EXPECT_EQ(kept.getParamNames(), row.names);
      const ZorvType::TypeListPtr params = kept.getParamTypes(-1);
      ASSERT_NE(params, nullptr);
      EXPECT_EQ(params->empty() ? kept.getReturnType().getArrayElementType() : params->front(), row.element);
    }
  }
  EXPECT_EQ(f.peer.substituteByMap(put, nullptr).getParamNames(), std::vector<std::string>{"item"});
}

}  // namespace
}  // namespace zorv::compiler
