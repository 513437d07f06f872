/*
 * Moves between AST nodes and symbols for the initialisation validators: from a declaration or a
 * this/super expression to its symbol, and from a function symbol back to its declaration to find
 * the overrides. The two methods of VirtualCallChooser go together: one marks a call as virtual by
 * the function's modifier, the other lists the methods such a call may land in.
 */
#include "compiler/cfg/ValidatorSupport.h"

#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::cfg_support {

using symbol_table::Symbol;

Symbol* symbolOfNode(parser::Node* node) {
  auto* symboled = node != nullptr ? node->asSymboled() : nullptr;
  return symboled != nullptr ? astutils::node_symbols::getSymbolOfNode(symboled).get() : nullptr;
}

Symbol* escapingStructure(parser::Expression* thisOrSuper) {
  const ZorvType* type = global_annotation::getValidZorvType(thisOrSuper);
  // A missing type does not end the lookup; only a type known to be external does.
  if (type != nullptr && type->isExternal()) return nullptr;
  const auto symbol = global_annotation::getSymbolOfDecl(thisOrSuper);
  const bool structure =
      symbol != nullptr && (symbol->kind == Symbol::Kind::CLASS || symbol->kind == Symbol::Kind::INTERFACE);
  return structure ? symbol.get() : nullptr;
}

CfgGraph::Builder::CallType VirtualCallChooser::chooseCallType(Symbol* function) const {
  return modifiers.fromSymbol(function).modifiers.test(parser::Modifiers::VIRTUAL)
             ? CfgGraph::Builder::CallType::VIRTUAL_JUMP
             : CfgGraph::Builder::CallType::JUMP;
}

std::vector<Symbol*> VirtualCallChooser::getVirtualJumpTargets(Symbol* function) const {
  const auto* declaration = parser::dyn_cast<parser::FunctionDeclaration>(tree_steps::nodeOf(function));
  // A symbol declared by another kind of node has no overrides to list.
  if (declaration == nullptr) return {};
  return global_annotation::getChildrenOverrideMethods(declaration);
}

}  // namespace zorv::compiler::cfg_support
