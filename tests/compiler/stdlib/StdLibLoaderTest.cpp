/*
 * Checks the standard library trees that StdLib::getBuiltInAsts() reads from the stored archive.
 * The first test compares the programs with a fixed list of paths and walks each tree with a
 * visitor that keeps the chain of ancestors and collects mismatches as text. The second edits one
 * load, loads again and writes the second load back, which must give the archive's bytes.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "compiler/stdlib/StdLib.h"
#include "compiler/stdlib/StoredStdLibArchive.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "parser/serial/IAstSerializer.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::Loader {
namespace {

using namespace zorv::parser;

// Every node of a loaded tree: its parent must be the node whose walk reached it,
// including the parameter names of callback types, which the visitor's walk skips.
class LoadedTreeCheck : public VisitorVisitChildrenByDefault {
 public:
// Defines one override for each node kind. The parent is compared before the node is pushed, so a
// program, visited with an empty chain, must have a null parent, and its statements must point to
// the program. The pop comes after extra(), so that names visited there still find the callback
// type on top.
#define ZORV_CHECK_VISIT(K, ...)                                                                    \
  void visit(K* node) override {                                                                    \
    if (node->parent != (ancestors.empty() ? nullptr : ancestors.back())) faults += #K " parent; "; \
    if (!nodeutils::isStdLibNode(node)) faults += #K " not library code; ";                         \
    ancestors.push_back(node);                                                                      \
    visitChildren(node);                                                                            \
    extra(node);                                                                                    \
    ancestors.pop_back();                                                                           \
  }
  ZORV_AST_NODE_KINDS(ZORV_CHECK_VISIT)
#undef ZORV_CHECK_VISIT

  std::string faults;
  // Shows that the extra walk found something; without it a library with no named callback
  // parameters would pass unnoticed.
  int callbackParameterNames = 0;

 private:
  // Overload resolution picks this empty version for the kinds without an overload of their own.
  void extra(Node*) {}
  void extra(CallbackType* node) {
    for (auto& name : node->cbParamNames) {
      // A callback parameter may have no name, which leaves a null entry.
      if (!name) continue;
      ++callbackParameterNames;
      visit(name.get());
    }
  }

  // Not owning. It is empty again after each program, which lets one checker serve all of them.
  std::vector<Node*> ancestors;
};

// Position matters: entry i belongs to program i. The test adds the folder and the ending, so
// entry 0 becomes /zorv/stdlib/src/Externals/DOM.zorv.
const char* const STORED_ORDER[] = {
    "Externals/DOM",         "Externals/JS",         "Externals/Time",        "System/Encoding/Base64",
    "System/Encoding/URI",   "System/Encoding/UTF8", "System/Encoding/UTF16", "System/Encoding/UTF32",
    "System/Time/TimeUnits", "System/Array",         "System/Assert",         "System/Benchmark",
    "System/Boolean",        "System/BoxedExternal", "System/Character",      "System/Console",
    "System/Date",           "System/Dictionary",    "System/Double",         "System/Enumeration",
    "System/Exception",      "System/Exceptions",    "System/Function",       "System/IComparable",
    "System/Inner",          "System/Integer8",      "System/Integer16",      "System/Integer32",
    "System/Math",           "System/Object",        "System/Queue",          "System/RegExp",
    "System/Stack",          "System/String",        "System/UInteger8",      "System/UInteger16",
    "System/UInteger32",
};

TEST(StdLibLoaderTest, LoadsTheLibraryInStoredOrderAsLibraryCode) {
  auto programs = StdLib::getBuiltInAsts();
  // Must stop the test on a mismatch, as the loop indexes the list by program.
  ASSERT_EQ(programs.size(), std::size(STORED_ORDER));
  LoadedTreeCheck check;
  for (size_t i = 0; i < programs.size(); ++i) {
    ASSERT_NE(programs[i], nullptr);
    ASSERT_NE(programs[i]->path, nullptr);
    EXPECT_EQ(*programs[i]->path, std::string("/zorv/stdlib/src/") + STORED_ORDER[i] + ".zorv");
    EXPECT_NE(programs[i]->symbolTable, nullptr) << STORED_ORDER[i];
    EXPECT_FALSE(programs[i]->body.empty()) << STORED_ORDER[i];
    check.visit(programs[i].get());
  }
  EXPECT_EQ(check.faults, "");
  // The converter callbacks of the string conversions name their parameter.
  EXPECT_GT(check.callbackParameterNames, 0);
}

TEST(StdLibLoaderTest, EveryCallReadsTheArchiveAfresh) {
  auto first = StdLib::getBuiltInAsts();
  const std::string stored(reinterpret_cast<const char*>(STORED_STDLIB_ARCHIVE), STORED_STDLIB_ARCHIVE_SIZE);
  // Changes a tree in one program and a path string in another, so that sharing either between two
  // loads would show up in the second.
  first[0]->body.clear();
  *first[1]->path = "changed";
  auto second = StdLib::getBuiltInAsts();
  ASSERT_EQ(second.size(), first.size());
  EXPECT_FALSE(second[0]->body.empty());
  EXPECT_NE(*second[1]->path, "changed");

  std::ostringstream out;
  // The second load is written, since the first has been edited. Comparing with == inside
  // EXPECT_TRUE keeps the archive's bytes out of the failure message.
  IAstSerializer::create({})->serialize(second, out);
  EXPECT_TRUE(out.str() == stored) << "writing the loaded library again gives other bytes";
}

}  // namespace
}  // namespace zorv::compiler::Loader
