#pragma once

// Fixtures of the symbol-table tests: source files parsed with their table, the
// finders and record readers over the resulting tree, and a bare node for
// symbols made by hand.

#include <memory>
#include <string>
#include <vector>

#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::symbol_table::testing {

using namespace zorv::parser;

// Parses the text as one file and builds its symbol table.
std::unique_ptr<Program> build(const std::string& source);
// Parses the text as one file without a symbol table.
std::unique_ptr<Program> parseOnly(const std::string& source);

// Enters the bases of every class and interface of the file the way the link
// stage does: each inherited type name is resolved from the scope it stands in.
void enterBases(Program* program);

using zorv::testing::allNodes;
using zorv::testing::nameOf;

using zorv::testing::nodesOf;

// The names in the builder's records, in record order.
std::vector<std::string> relocatedIds(Program* program);
std::vector<std::string> relocatedTypes(Program* program);
std::vector<std::string> conflictNames(Program* program);
std::vector<std::string> inheritanceList(Program* program);

// The symbol the scope holds under the name, following the path "a.b" through
// member scopes (no inheritance, no lookup outwards).
std::shared_ptr<Symbol> entry(const std::shared_ptr<Scope>& scope, const std::string& name);

// A declaring node for symbols made by hand.
class FakeNode : public NodeBase {
 public:
  explicit FakeNode(uint32_t kindId = 0, bool external = false) : NodeBase(kindId), external(external) {}
  bool hasExternalType() const override { return external; }
  std::string getAstNodeName() const override { return "FakeNode"; }
  parser::Node* node() override { return nullptr; }
  parser::SourceLocation getLoc() const override { return parser::SourceLocation::FAKE_LOCATION; }

  bool external;
};

}  // namespace zorv::symbol_table::testing
