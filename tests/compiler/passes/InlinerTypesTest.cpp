// The substituted leaf types of the inliner's copies: a leaf of a returned
// expression asked again with other types gets the answer for those types, not
// the one kept from its last question; a receiver type gets its own answer to
// whether it gives generic arguments.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/passes/OptInlinerImpl.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/TypeFixtures.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using zorv::testing::Compilation;

TEST(InlinerTypes, EachSiteAnswersTheTypesItIsAskedWith) {
  const Compilation program({"class D<T> { }   class P<K, V> { }\nvar d = 1;\nvar e = 2;"});
  WrapperManager wrappers(program.finder());
  const auto utils = ITypeUtils::create(program.finder(), wrappers);
  auto structOf = [&](const std::string& name) {
    return program.node<ClassDeclaration>(name)->symbol->asStructShared();
  };
  auto over = [&](const std::string& name, const std::vector<ZorvType>& arguments) {
    std::vector<GenericArgType> list;
    for (const auto& argument : arguments) list.emplace_back(argument, VarianceKind::NONE);
    return TypeCreator::createStruct(structOf(name), testing::args(list));
  };
  const ZorvType t = astutils::symbols::getGenericParametersAsTypes(structOf("D").get()).at(0);
  const ZorvType k = astutils::symbols::getGenericParametersAsTypes(structOf("P").get()).at(0);
  const ZorvType dOfT = TypeCreator::createStruct(structOf("D"));
  const ZorvType dInt = over("D", {Types::INT()});
  const ZorvType dString = over("D", {Types::STRING()});
  const ZorvType pBoolInt = over("P", {Types::BOOLEAN(), Types::INT()});
  const Node* site = program.node<VariableDeclarator>("d");
  const Node* other = program.node<VariableDeclarator>("e");

  struct Question {
    const Node* site;
    ZorvType leaf;
    ZorvType argument;
  };
  // The same site with other argument types, with another leaf type, in turns
  // with a second site, and asked again after each of those.
  const std::vector<Question> questions = {
      {site, dOfT, dInt},  {site, dOfT, dString},  {site, dOfT, dInt},  {site, t, dString},
      {site, t, dInt},     {other, t, dString},    {site, t, dInt},     {other, dOfT, dInt},
      {site, k, pBoolInt}, {site, dOfT, pBoolInt}, {other, t, dString}, {site, dOfT, dString},
  };
  inliner::SubstitutedTypes types(*utils);
  for (const auto& question : questions) {
    const ZorvType expected =
        utils->substituteGenericParamsByMap(question.leaf, utils->buildGenericArgsMap(question.argument));
    EXPECT_EQ(types.substitute(question.site, question.leaf, question.argument), expected)
        << question.leaf.toString() << " with " << question.argument.toString();
    EXPECT_EQ(types.substitute(question.leaf, question.argument), expected) << question.leaf.toString();
  }
  // The answers differ where the arguments do, so a kept answer given for other
  // types would show above.
  EXPECT_EQ(types.substitute(site, dOfT, dInt).toString(), "D<int>");
  EXPECT_EQ(types.substitute(site, dOfT, dString).toString(), "D<string>");
  EXPECT_EQ(types.substitute(site, t, dString), Types::STRING());
  EXPECT_EQ(types.substitute(site, k, pBoolInt), Types::BOOLEAN());

  // Whether a receiver type gives generic arguments, asked in turns with types
  // that give none: each answer is that of its own type.
  const std::vector<ZorvType> receivers = {dInt, Types::INT(), dInt, Types::STRING(), pBoolInt, Types::INT(), dString};
  for (const auto& receiver : receivers) {
    EXPECT_EQ(types.hasGenericArgs(receiver), utils->buildGenericArgsMap(receiver) != nullptr) << receiver.toString();
  }
  EXPECT_TRUE(types.hasGenericArgs(pBoolInt));
  EXPECT_FALSE(types.hasGenericArgs(Types::INT()));
}

}  // namespace
}  // namespace zorv::compiler
