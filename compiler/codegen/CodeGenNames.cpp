// Names and member access: every identifier is written as the output name of the
// symbol it declares or refers to; a member access is written as a dotted or
// computed access, or replaced by one qualified name or an enumerator's value.

#include <stdexcept>

#include "common/InternalError.h"
#include "compiler/codegen/CodeGenImpl.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/DeclarationIdGetter.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace parser;

namespace {

Node* declaringNode(const symbol_table::Symbol& symbol) { return static_cast<Node*>(symbol.node); }

// The stored type of the object of the member access whose property is written.
const ZorvType& receiverTypeOf(Node* member) {
  if (member == nullptr || !isa<MemberExpression>(member)) return Types::NONE();
  auto* access = static_cast<MemberExpression*>(member);
  if (!access->object) return Types::NONE();
  const ZorvType* type = global_annotation::getValidZorvType(access->object.get());
  return type != nullptr ? *type : Types::NONE();
}

}  // namespace

void CodeGenImpl::visit(Identifier* node) {
  // Most identifiers are references to a variable or a parameter, written without a
  // listener: those are written here, the rest by writeIdentifier, whose checks they
  // pass in the same order.
  if (nodeListener == nullptr && node->isReference() && !memberPropertyFlag) {
    const auto* kind = node->getAnnotation<global_annotation::NameKindInfo>();
    symbol_table::Symbol* symbol = kind == nullptr ? global_annotation::getSymbolPtrOfDecl(node) : nullptr;
    Node* declaration = symbol != nullptr ? declaringNode(*symbol) : nullptr;
    if (declaration != nullptr && declaration->kindId == VariableDeclarator::ID) {
      auto* declarator = static_cast<VariableDeclarator*>(declaration);
      VariableNaming& naming = variableNamingOf(declarator);
      if (naming.kind() == VariableNaming::Kind::STATIC_FIELD) {
        out << idGenerator.getAbiFqn(declarator);
        return;
      }
      if (naming.kind() == VariableNaming::Kind::INSTANCE_FIELD) out << THIS_NAME << ".";
      out << variableName(declarator, naming);
      return;
    }
    if (declaration != nullptr && declaration->kindId == FormalParameter::ID) {
      out << idGenerator.getAbiName(static_cast<FormalParameter*>(declaration));
      return;
    }
  }
  writeIdentifier(node);
}

void CodeGenImpl::writeIdentifier(Identifier* node) {
  NodeGuard bracket = callNodeListener(node);
  // The record is read in place: nearly every identifier has none, which one mask
  // test tells without a call.
  if (const auto* kind = node->getAnnotation<global_annotation::NameKindInfo>();
      kind != nullptr && kind->nameType != global_annotation::NameType::NONE) {
    out << idGenerator.getAbiName(kind->nameType);
    return;
  }

  // Read through a pointer: the symbol outlives the writing, and most identifiers are
  // references, whose symbol is read without a reference count.
  symbol_table::Symbol* symbol = nullptr;
  std::shared_ptr<symbol_table::Symbol> declared;
  if (memberPropertyFlag) {
    if (node->parent != nullptr) symbol = global_annotation::getSymbolPtrOfDecl(node->parent);
  } else if (!node->isReference()) {
    declared = SymbolOfDeclIdGetter().getSymbol(node);
    symbol = declared.get();
  } else {
    symbol = global_annotation::getSymbolPtrOfDecl(node);
  }

  if (!symbol) {
    // A compiler-made name was meant to be replaced; written as it stands it
    // would break the program.
    if (IdGenerator::isFakeName(node->name)) {
      common::internalError("Internal Error: the identifier \"" + node->name.str() + "\" has no symbol to name it.");
    }
    out << node->name;
    return;
  }

  Node* declaration = declaringNode(*symbol);
  if (symbol->kind == symbol_table::Symbol::Kind::MODULE && declaration != nullptr &&
      isa<ModuleDeclaration>(declaration)) {
    auto* module = static_cast<ModuleDeclaration*>(declaration);
    if (node->isReference()) {
      out << idGenerator.getAbiFqn(module);
    } else {
      out << idGenerator.getAbiName(module);
    }
    return;
  }

  // Read only where a method is named: most identifiers name variables and parameters.
  const auto receiverType = [&]() -> const ZorvType& {
    return memberPropertyFlag ? receiverTypeOf(node->parent) : Types::NONE();
  };
  const uint32_t kind = declaration != nullptr ? declaration->kindId : UINT32_MAX;

  // An enumerator's value (a number, negated or not) is written in the context
  // of the name it replaces, so that it gets the same parentheses or "." as a
  // literal written there.
  if (kind == Enumerator::ID) {
    visitNode(static_cast<Enumerator*>(declaration)->value);
    return;
  }
  if (kind == VariableDeclarator::ID) {
    // A local variable or a field named by its name; a static field outside an
    // access by its qualified name; an instance field referred to bare through "this".
    auto* declarator = static_cast<VariableDeclarator*>(declaration);
    VariableNaming& naming = variableNamingOf(declarator);
    if (naming.kind() == VariableNaming::Kind::STATIC_FIELD && !memberPropertyFlag) {
      out << idGenerator.getAbiFqn(declarator);
      return;
    }
    if (naming.kind() == VariableNaming::Kind::INSTANCE_FIELD && !memberPropertyFlag && node->isReference()) {
      out << THIS_NAME << ".";
    }
    out << variableName(declarator, naming);
    return;
  }
  if (kind == FormalParameter::ID) {
    out << idGenerator.getAbiName(static_cast<FormalParameter*>(declaration));
    return;
  }
  if (kind == FunctionDeclaration::ID) {
    auto* function = static_cast<FunctionDeclaration*>(declaration);
    if (astutils::declarations::ifStructMethod(function) &&
        !nodeutils::hasStaticModifier(static_cast<Declaration*>(function))) {
      if (memberPropertyFlag) {
        out << idGenerator.getAbiName(function, receiverType());
      } else {
        out << THIS_NAME << "." << idGenerator.getAbiName(function);
      }
      return;
    }
  }
  if (node->isReference()) {
    out << idGenerator.getAbiFqn(symbol, receiverType());
    return;
  }
  if (kind == ConstructorDeclaration::ID) {
    auto* constructor = static_cast<ConstructorDeclaration*>(declaration);
    if (memberPropertyFlag) {
      out << idGenerator.getAbiName(constructor);
    } else {
      out << idGenerator.getAbiFqn(constructor);
    }
    return;
  }
  if (kind == FunctionDeclaration::ID) {
    auto* function = static_cast<FunctionDeclaration*>(declaration);
    out << (memberPropertyFlag ? idGenerator.getAbiName(function, receiverType()) : idGenerator.getAbiFqn(function));
    return;
  }
  if (kind == FunctionExpression::ID && !memberPropertyFlag) {
    out << idGenerator.getAbiName(static_cast<FunctionExpression*>(declaration));
    return;
  }
  out << node->name;
}

void CodeGenImpl::visit(MemberExpression* node) {
  // Printing the bare value where the wrapper was due would give wrong code.
  if (node->holdsDeferredBoxing())
    common::internalError("Internal Error: a boxing left to the inliner was never built.");
  if (nodeListener != nullptr) [[unlikely]] {
    writeMember<true>(node);
  } else {
    writeMember<false>(node);
  }
}

template <bool LISTENING>
void CodeGenImpl::writeMember(MemberExpression* node) {
  NodeBracket<LISTENING> bracket = bracketNode<LISTENING>(node);
  // The node's own record: it outlives the visit.
  const std::shared_ptr<symbol_table::Symbol>& symbol =
      global_annotation::getSymbolOfDecl(static_cast<Expression*>(node));
  auto* property =
      node->property && isa<Identifier>(node->property) ? static_cast<Identifier*>(node->property.get()) : nullptr;

  const auto writeDotted = [&] {
    ParenGuard parens = wrapByGroupExprIf(exprOrder > ExprOrder::Op::MEMBER ||
                                          (exprOrder == ExprOrder::Op::MEMBER && exprOrderWrapEqual));
    ExprOrderGuard order = setExprOrder(ExprOrder::Op::MEMBER);
    {
      common::VarGuard<bool> dotted(&dottedObjectFlag);
      dottedObjectFlag = true;
      visitNode(node->object);
    }
    out << ".";
    // A field named by its own identifier is written here, as writeIdentifier would
    // write that identifier as a property: the field's name. Without a listener nothing
    // else is told of the identifier.
    if (!LISTENING && property != nullptr && property->parent == node && symbol && symbol->node != nullptr &&
        symbol->node->kindId == VariableDeclarator::ID) {
      const auto* kind = property->getAnnotation<global_annotation::NameKindInfo>();
      if (kind == nullptr || kind->nameType == global_annotation::NameType::NONE) {
        auto* declarator = static_cast<VariableDeclarator*>(declaringNode(*symbol));
        VariableNaming& naming = variableNamingOf(declarator);
        out << variableName(declarator, naming);
        return;
      }
    }
    memberPropertyFlag = true;
    try {
      visitNode(node->property);
    } catch (...) {
      memberPropertyFlag = false;
      throw;
    }
    memberPropertyFlag = false;
  };

  // An external reached through its module: the external's own output name.
  if (!node->computed && symbol && astutils::declarations::ifExternalStatement(symbol) &&
      astutils::expressions::isIdentifierExpression(node)) {
    if (property != nullptr && astutils::expressions::getMemberName(symbol->fqn) == property->name) {
      out << idGenerator.getAbiFqn(symbol.get(), ZorvType());
    } else {
      writeDotted();
    }
    return;
  }

  if (symbol && isa<Enumerator>(symbol->node)) {
    visitNode(static_cast<Enumerator*>(declaringNode(*symbol))->value);
    return;
  }

  if (node->computed) {
    ParenGuard parens = wrapByGroupExprIf(exprOrder > ExprOrder::Op::MEMBER ||
                                          (exprOrder == ExprOrder::Op::MEMBER && exprOrderWrapEqual));
    ExprOrderGuard order = setExprOrder(ExprOrder::Op::MEMBER);
    {
      common::VarGuard<bool> dotted(&dottedObjectFlag);
      dottedObjectFlag = false;
      visitNode(node->object);
    }
    out << "[";
    {
      ExprOrderGuard index = setExprOrder(ExprOrder::Op::COMMA);
      visitNode(node->property);
    }
    out << "]";
    return;
  }

  if (property != nullptr && property->name == "super") {
    out << THIS_NAME;
    return;
  }

  if (symbol && compiledAsGlobalObject(symbol->node)) {
    const ZorvType* objectType = node->object ? global_annotation::getValidZorvType(node->object.get()) : nullptr;
    out << idGenerator.getAbiFqn(symbol.get(), objectType != nullptr ? *objectType : Types::NONE());
    return;
  }

  writeDotted();
}

CodeGenImpl::VariableNaming& CodeGenImpl::newVariableNaming(VariableDeclarator* declarator) {
  // One probe finds the record or makes it.
  VariableNaming* naming = &variableNamings.emplace(declarator, VariableNaming{});
  if (naming->kind() == VariableNaming::Kind::UNKNOWN) {
    using Kind = VariableNaming::Kind;
    naming->setKind(!declaresClassFields(tree_steps::statementOfDeclarator(declarator)) ? Kind::LOCAL
                    : nodeutils::hasStaticModifier(declarator)                          ? Kind::STATIC_FIELD
                                                                                        : Kind::INSTANCE_FIELD);
  }
  return *naming;
}

bool CodeGenImpl::compiledAsGlobalObject(symbol_table::NodeBase* declaration) {
  if (declaration == nullptr ||
      (declaration->kindId != FunctionDeclaration::ID && declaration->kindId != VariableDeclarator::ID)) {
    return false;
  }
  if (const uint8_t* found = globalObjectDeclarations.find(declaration)) return *found == 1;
  // A field is one when it is static, which is only ever written: asked of its
  // statement's wrappers without making the statement's whole set.
  const bool global =
      declaration->kindId == VariableDeclarator::ID
          ? astutils::declarations::ifClassField(static_cast<VariableDeclarator*>(declaration)) &&
                nodeModifiersManager.hasAnyModifier(static_cast<VariableDeclarator*>(declaration), {Modifiers::STATIC})
          : astutils::declarations::isCompiledAsGlobalObject(declaration, nodeModifiersManager);
  globalObjectDeclarations.emplace(declaration, global ? 1 : 2);
  return global;
}

void CodeGenImpl::visit(ThisExpression* node) {
  if (nodeListener != nullptr) [[unlikely]] {
    NodeGuard bracket = callNodeListener(node);
    out << THIS_NAME;
  } else {
    out << THIS_NAME;
  }
}

void CodeGenImpl::visit(SuperExpression* node) {
  NodeGuard bracket = callNodeListener(node);
  out << THIS_NAME;
}

void CodeGenImpl::visit(FormalParameter* node) {
  NodeGuard bracket = callNodeListener(node);
  if (node->id) visit(node->id.get());
}

void CodeGenImpl::visit(CastExpression* node) { visitNode(node->expression); }

void CodeGenImpl::visit(GenericInstantiation* node) { visitNode(node->expression); }

}  // namespace zorv::compiler
