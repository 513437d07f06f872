// The summaries of function bodies: what a noting walk records per function, what
// the readers are told about functions it did and did not summarise, and the
// join of the summaries of several walks.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "compiler/passes/BodySummary.h"
#include "parser/ast/Nodes.h"

namespace zorv::testing {
namespace {

using compiler::BodySummary;

// A walk's enter and leave: a nested function's bits, with the nested-function
// bit, count for the function around it; a function never noted is not lacking
// anything, whatever is asked.
TEST(BodySummary, NestedBitsCountForTheEnclosingFunctionAndUnsummarisedFunctionsLackNothing) {
  parser::FunctionDeclaration outer;
  parser::FunctionExpression inner;
  parser::FunctionDeclaration plain;
  parser::FunctionDeclaration unknown;
  BodySummary summary;
  const BodySummary::Bits top = summary.enter();
  const BodySummary::Bits inOuter = summary.enter();
  summary.add(BodySummary::NULLABLE);
  summary.leave(&inner, inOuter);
  summary.leave(&outer, top);
  const BodySummary::Bits again = summary.enter();
  summary.leave(&plain, again);

  EXPECT_FALSE(summary.lacks(&inner, BodySummary::NULLABLE));
  EXPECT_TRUE(summary.lacks(&inner, BodySummary::NESTED));
  EXPECT_FALSE(summary.lacks(&outer, BodySummary::NULLABLE));
  EXPECT_FALSE(summary.lacks(&outer, BodySummary::NESTED));
  EXPECT_TRUE(summary.lacks(&plain, BodySummary::NULLABLE | BodySummary::THIS_OR_NESTED | BodySummary::NESTED));
  EXPECT_FALSE(summary.lacks(&unknown, BodySummary::NULLABLE));
}

// Room made ahead, before and between the summaries of many functions, keeps every
// summary; walks joined keep the union of the bits of a function both noted.
TEST(BodySummary, RoomMadeAheadAndJoinsKeepEverySummary) {
  std::vector<parser::FunctionDeclaration> functions(300);
  BodySummary first;
  BodySummary second;
  first.expect(10);
  for (size_t k = 0; k < functions.size(); ++k) {
    if (k == 100) first.expect(1000);
    first.note(&functions[k], k % 2 == 0 ? BodySummary::Bits{BodySummary::NULLABLE} : BodySummary::Bits{0});
  }
  second.expect(5);
  second.note(&functions[1], BodySummary::THIS_OR_NESTED);
  second.note(&functions[2], BodySummary::NESTED);
  first.absorb(std::move(second));

  for (size_t k = 3; k < functions.size(); ++k) {
    EXPECT_EQ(first.lacks(&functions[k], BodySummary::NULLABLE), k % 2 == 1) << k;
  }
  EXPECT_TRUE(first.lacks(&functions[1], BodySummary::NULLABLE));
  EXPECT_FALSE(first.lacks(&functions[1], BodySummary::THIS_OR_NESTED));
  EXPECT_FALSE(first.lacks(&functions[2], BodySummary::NULLABLE));
  EXPECT_FALSE(first.lacks(&functions[2], BodySummary::NESTED));
  // The joined walk is left without summaries.
  EXPECT_FALSE(second.lacks(&functions[1], BodySummary::NULLABLE));
}

}  // namespace
}  // namespace zorv::testing
