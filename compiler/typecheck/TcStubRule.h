#pragma once

// The placeholder rule of the node kinds whose typing is not built yet; only
// the rule files of the type checker include this.

#include <type_traits>

#include "compiler/typecheck/TypeCheckerImpl.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

template <class N>
ZorvType TypeCheckerImpl::stubRule(N* node) {
  visitChildren(node);
  if constexpr (std::is_base_of_v<parser::Expression, N>) {
    return Types::ERROR();
  } else {
    return NONE_RESULT;
  }
}

}  // namespace zorv::compiler
