#pragma once

// A user file "main" type-checked by the front end, with a modify helper over its
// services and a dependency graph of its own, and the printing of made subtrees
// with their placeholder names renumbered.

#include <map>
#include <memory>
#include <regex>
#include <string>

#include "TransformFixture.h"
#include "common/DirectedGraph.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "support/TreePrinter.h"
#include "symbol_table/Scope.h"

namespace zorv::testing {

class ModifyHelperFixture {
 public:
  explicit ModifyHelperFixture(const std::string& text)
      : f(text),
        typeUtils(compiler::ITypeUtils::create(f.front.finder(), f.wrappers)),
        helper(&f.front.finder(), f.modifiers, f.wrappers, *typeUtils, f.utils, &graph) {}

  parser::Program* program() { return f.program(); }
  compiler::AstNodeCreator& creator() { return helper.getNodeCreator(); }
  std::shared_ptr<symbol_table::Scope> fileScope() { return program()->scope.lock(); }

  // `name;`, an external identifier as a statement in the file scope.
  std::unique_ptr<parser::Statement> stmt(const std::string& name) {
    return creator().createExprStmt(
        creator().createIdentifier(name, true, fileScope(), compiler::Types::EXTERNAL(), nullptr));
  }

  TransformFixture f;
  std::unique_ptr<compiler::ITypeUtils> typeUtils;
  compiler::DirectedGraph<symbol_table::Symbol*> graph;
  compiler::AstModifyHelper helper;
};

// The text with every placeholder name ("<" and letters) replaced by t1, t2, ...
// in order of first appearance.
inline std::string renumbered(const std::string& text) {
  static const std::regex placeholder("<[A-Za-z]+");
  std::map<std::string, std::string> names;
  std::string result;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) {
    result.append(last, text.cbegin() + it->position());
    auto [entry, added] = names.emplace(it->str(), "");
    if (added) entry->second = "t" + std::to_string(names.size());
    result += entry->second;
    last = text.cbegin() + it->position() + it->length();
  }
  result.append(last, text.cend());
  return result;
}

inline std::string shape(const parser::Node* node) { return renumbered(printTree(node)); }

}  // namespace zorv::testing
