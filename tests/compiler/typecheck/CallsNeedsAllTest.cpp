// Call typing seen through a whole check with the library: the identifier,
// literal, statement and operator rules take part as well.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typecheck/TcAnnotations.h"
#include "compiler/types/GenericArgType.h"

namespace zorv::compiler {
namespace {

// The literal 5 has several integral types open to it. The second f wants a string in first place,
// so f(byte, string) is the one that fits, and making that choice writes byte onto the argument
// node. The call itself takes the chosen function's return type, void.
TEST(CallsNeedsAll, ChosenOverloadNarrowsALiteralArgument) {
  testing::CheckerFixture f("void f(byte a, string b) { }\nvoid f(string a, int b) { }\nf(5, \"s\");");
  f.check();
  EXPECT_EQ(f.diagnostics(), std::vector<std::string>{});
  auto* call = f.node<parser::CallExpression>();
  EXPECT_EQ(global_annotation::getZorvType(call->arguments[0].get()), Types::BYTE());
  EXPECT_EQ(global_annotation::getZorvType(call), Types::VOID());
}

TEST(CallsNeedsAll, ResolutionGivesALiteralArgumentItsParameterType) {
  const std::string text = "void f(byte a, string b) { }\nf(5, \"s\");";
  // One function: no choice narrows the literal, the checked argument keeps its alternatives...
  testing::CheckerFixture open(text);
  // Visits the types and the programs directly instead of running check(), so the argument is seen
  // as the call's own typing leaves it.
  open.checkUnresolved();
  EXPECT_EQ(global_annotation::getZorvType(open.node<parser::CallExpression>()->arguments[0].get()).getKind(),
            ZorvType::Kind::AMBIGUOUS_INTEGRAL);
  // ...and the final resolution settles it on the parameter type.
  testing::CheckerFixture f(text);
  f.check();
  EXPECT_EQ(f.diagnostics(), std::vector<std::string>{});
  EXPECT_EQ(global_annotation::getZorvType(f.node<parser::CallExpression>()->arguments[0].get()), Types::BYTE());
}

// A generic instantiation over an overload set cannot be typed until the call has picked a
// function, so its check is postponed and made up for by the call.
TEST(CallsNeedsAll, OverloadedGenericCallWithTypeArgumentsIsInstantiatedAfterTheChoice) {
  testing::CheckerFixture f(
      "T pick<T>(T a) { return a; }\nT pick<T>(T a, T b) { return a; }\nint r = pick<int>(1, 2);");
  f.check();
  // The declarations are refused as not supported yet; the call is still typed.
  EXPECT_EQ(f.diagnostics(),
            (std::vector<std::string>{"E0000 Generic overloaded functions are not supported yet @ t 1:0",
                                      "E0000 Generic overloaded functions are not supported yet @ t 2:0"}));
  auto* instantiation = f.node<parser::GenericInstantiation>();
  EXPECT_FALSE(tc_annotation::isGenericCheckPostponed(instantiation));
  const ZorvType& type = global_annotation::getZorvType(instantiation);
  ASSERT_EQ(type.getKind(), ZorvType::Kind::CALLABLE);
  // Two formal parameters show that the second pick was taken, matching the two arguments of
  // pick<int>(1, 2). The first has one parameter.
  EXPECT_EQ(type.getFormalParamsNumber(), 2u);
  ASSERT_TRUE(type.hasGenericArgs());
  EXPECT_EQ(type.getGenericArgs()->front().type, Types::INT());
  // The return type T is read through the instantiation, so T bound to int makes the call int.
  EXPECT_EQ(global_annotation::getZorvType(f.node<parser::CallExpression>()), Types::INT());
}

// The program under test is empty, so the nodes walked here come from the library programs loaded
// beside it.
TEST(CallsNeedsAll, TheLibraryKeepsNoMultiChoiceAndNoErrorType) {
  testing::CheckerFixture f("");
  f.check();
  EXPECT_EQ(f.diagnostics(), std::vector<std::string>{});
  std::vector<std::string> multiChoice, errors;
  for (const auto& program : f.front.compiler().getPrograms()) {
    for (parser::Node* node : testing::allNodes(program.get())) {
      const ZorvType& type = global_annotation::getZorvType(node);
      std::ostringstream where;
      where << node->getAstNodeName() << " " << node->getLoc();
      if (type.getKind() == ZorvType::Kind::AMBIGUOUS_INTEGRAL) multiChoice.push_back(where.str());
      // A multi-choice type is refused on any node, an ERROR type just on expressions. The node
      // name and location are collected instead of asserting at once, so a failure lists all
      // offenders together.
      if (dynamic_cast<parser::Expression*>(node) != nullptr && type.getKind() == ZorvType::Kind::ERROR) {
        errors.push_back(where.str());
      }
    }
  }
  EXPECT_EQ(multiChoice, std::vector<std::string>{});
  EXPECT_EQ(errors, std::vector<std::string>{});
}

}  // namespace
}  // namespace zorv::compiler
