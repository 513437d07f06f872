#pragma once

// A code generator over an empty compilation (no standard library, no programs,
// nothing used), writing into a string; the tests drive its frame, its
// precedence context and its position bookkeeping directly.

#include <memory>
#include <string>
#include <unordered_set>

#include "compiler/astedit/DceResult.h"
#include "compiler/codegen/CodeGenImpl.h"
#include "compiler/dce/MultiImplInterfaceInfo.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"

namespace zorv::testing {

class EmptyGenerator {
 public:
  explicit EmptyGenerator(compiler::DceResult dceResult = {}, bool debugMode = false,
                          compiler::ICodeGen::INodeListener* listener = nullptr);

  std::string text() const { return written; }

  compiler::GlobalSymbolFinder finder;
  compiler::WrapperManager wrappers;
  compiler::NodeModifiersManager modifiers;
  compiler::MultiImplInterfaceInfo multiImpl;
  compiler::ICodeGen::SymbolGraph graph;
  std::unordered_set<std::string> reserved;
  std::unordered_set<std::string> fileScope;
  std::string written;
  std::unique_ptr<compiler::ICodeGen> generator;
  // The same object as generator.
  compiler::CodeGenImpl* impl;
};

}  // namespace zorv::testing
