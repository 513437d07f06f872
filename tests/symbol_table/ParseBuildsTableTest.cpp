#include <gtest/gtest.h>

#include <stdexcept>

#include "common/InternalError.h"
#include "parser/Parser.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/SymbolTableBuilder.h"

namespace zorv::parser {
namespace {

// parse() builds the file's table unless told not to; building twice is an
// internal error because the builder's records are already on the program.
TEST(ParseBuildsTable, TableIsBuiltUnlessSuppressed) {
  auto withTable = parse("{ }", "a.zorv", ParserOptions{});
  ASSERT_NE(withTable->symbolTable, nullptr);
  EXPECT_FALSE(withTable->scope.expired());

  auto without = parse("{ }", "a.zorv", ParserOptions{ParserOpt::NO_SYMBOL_TABLE});
  EXPECT_EQ(without->symbolTable, nullptr);

  try {
    SymbolTableBuilder::buildFor(withTable.get());
    FAIL() << "a second build must throw";
  } catch (const common::InternalError& e) {
    EXPECT_STREQ(e.what(), "Internal Error: AST annotation was already inserted.");
  }
}

}  // namespace
}  // namespace zorv::parser
