// The visits whose rules come with the this/super/new/call, constructor,
// statement, function, expression and member-access checks. Until then each
// walks its children and accepts the node, so the rules of the other visits
// still reach every name inside.

#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "compiler/services/AstUtils.h"
#include "compiler/services/NodeModifiers.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

#define ZORV_SA_WALK(K)                                   \
  bool SemanticAnalysisImpl::visitRes(parser::K* node) { \
    visitChildren(node);                                  \
    return true;                                          \
  }
#undef ZORV_SA_WALK

// Until the constructor and function rules exist, these two visits keep only the
// context that the this, super and call rules read: in a constructor, in a
// static member, and which kind of static member.
bool SemanticAnalysisImpl::visitRes(parser::ConstructorDeclaration* node) {
  const common::Guard restore([this, constructor = inConstructor, isStatic = inStaticContext, kind = staticMemberKind] {
    inConstructor = constructor;
    inStaticContext = isStatic;
    staticMemberKind = kind;
  });
  inConstructor = true;
  if (nodeModifiersManager.fromNode(node).modifiers.test(parser::Modifiers::STATIC)) {
    inStaticContext = true;
    staticMemberKind = StaticMemberKind::CONSTRUCTOR;
  }
  visitChildren(node);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::FunctionDeclaration* node) {
  const common::Guard restore([this, constructor = inConstructor, isStatic = inStaticContext, kind = staticMemberKind] {
    inConstructor = constructor;
    inStaticContext = isStatic;
    staticMemberKind = kind;
  });
  const bool staticMethod = AstUtils::ifStructMethod(node) &&
                            nodeModifiersManager.fromNode(node).modifiers.test(parser::Modifiers::STATIC);
  inConstructor = false;
  if (staticMethod) {
    inStaticContext = true;
    staticMemberKind = StaticMemberKind::METHOD;
  }
  visitChildren(node);
  return true;
}

// A link stands for a declaration visited where it is written; its target is
// never walked a second time.
bool SemanticAnalysisImpl::visitRes(parser::FunctionDeclarationLink*) { return false; }

}  // namespace zorv::compiler
