// The kept answers of the exception test agree with the finder's own, whatever order
// the classes of a hierarchy are asked in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/ExceptionClassCache.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using testing::Compilation;

// Two chains of `length` classes, one below System.Exception and one below a plain
// class: E0 : System.Exception, E1 : E0, ...; P0, P1 : P0, ...
std::string chains(int length) {
  std::string source = "class P0 { }\nclass E0 : System.Exception { }\n";
  for (int i = 1; i < length; ++i) {
    source += "class P" + std::to_string(i) + " : P" + std::to_string(i - 1) + " { }\n";
    source += "class E" + std::to_string(i) + " : E" + std::to_string(i - 1) + " { }\n";
  }
  return source;
}

symbol_table::Struct* classNamed(const Compilation& program, const std::string& name) {
  return astutils::node_symbols::getSymbolOfNode(program.node<parser::ClassDeclaration>(name)).get();
}

TEST(ExceptionClassCache, AnswersAsTheFinderInAnyOrder) {
  // Longer than the path that is searched without a set.
  const int length = 40;
  Compilation program({chains(length)});
  const GlobalSymbolFinder& finder = program.finder();
  const std::vector<std::vector<std::string>> orders = {
      {"E39", "E0", "P39", "P0", "E20", "P20"},
      {"E0", "E1", "E39", "P0", "P1", "P39"},
      {"P20", "E20", "E39", "P39", "E5", "P5"},
  };
  for (const auto& order : orders) {
    ExceptionClassCache cache(finder);
    for (int round = 0; round < 2; ++round) {
      for (const std::string& name : order) {
        symbol_table::Struct* symbol = classNamed(program, name);
        ASSERT_NE(symbol, nullptr) << name;
        EXPECT_EQ(cache.isException(symbol), name.front() == 'E') << name;
        EXPECT_EQ(cache.isException(symbol), finder.isException(symbol->asStructShared())) << name;
      }
      cache.clear();
    }
  }
  ExceptionClassCache cache(finder);
  EXPECT_FALSE(cache.isException(nullptr));
  EXPECT_TRUE(cache.isException(finder.getExceptionSymbol().get()));
  EXPECT_FALSE(cache.isException(finder.getSystemObjectSymbol().get()));
}

// A cycle of bases (which the checks reject before any cache is asked) is handed to
// the finder, short or longer than the path searched without a set.
TEST(ExceptionClassCache, CycleOfBasesEndsTheWalk) {
  for (const int length : {3, 40}) {
    Compilation program({chains(length)});
    symbol_table::Struct* first = classNamed(program, "P0");
    symbol_table::Struct* last = classNamed(program, "P" + std::to_string(length - 1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    const std::vector<symbol_table::Struct*> bases = first->bases;
    first->bases = {last};
    ExceptionClassCache cache(program.finder());
    EXPECT_FALSE(cache.isException(last)) << length;
    first->bases = bases;
  }
}

}  // namespace
}  // namespace zorv::compiler
