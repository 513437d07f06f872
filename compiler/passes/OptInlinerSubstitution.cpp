// Inlining a call by textual substitution: the function's returned expression is
// copied, its parameters replaced by the call's arguments and `this` by the
// call's receiver. No temporaries are made, so an argument is evaluated once per
// use of its parameter.

#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/passes/OptInlinerImpl.h"
#include "compiler/services/AstUtils.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::inliner {

using parser::CallExpression;
using parser::Expression;
using parser::FunctionDeclaration;
using parser::MemberExpression;
using tree_steps::as;

namespace {

// The expression the body's last statement produces: a returned value or an
// expression statement's expression; else null.
Expression* returnedExpression(FunctionDeclaration* function) {
  if (function->body == nullptr || function->body->body.empty()) return nullptr;
  parser::Statement* last = function->body->body.back().get();
  if (auto* ret = as<parser::ReturnStatement>(last)) return ret->argument.get();
  if (auto* statement = as<parser::ExpressionStatement>(last)) return statement->expression.get();
  return nullptr;
}

bool isInside(const parser::Node* node, const parser::Node* root) {
  for (const parser::Node* p = node; p != nullptr; p = p->parent) {
    if (p == root) return true;
  }
  return false;
}

// Finds references to variables that the function's body declares outside the
// returned expression: a copy of it would name them where they do not exist.
class _LocalReferenceFinder final : public parser::VisitorVisitChildrenByDefault {
 public:
  _LocalReferenceFinder(const parser::Node* body, const Expression* returned) : body(body), returned(returned) {}

  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::Identifier* node) override {
    if (!node->isReference) return;
    const parser::Node* declaration = tree_steps::nodeOf(global_annotation::getSymbolOfDecl(node).get());
    if (declaration != nullptr && isInside(declaration, body) && !isInside(declaration, returned)) found = true;
  }

  bool found = false;

 private:
  const parser::Node* body;
  const Expression* returned;
};

bool refersToBodyLocals(FunctionDeclaration* function, Expression* returned) {
  _LocalReferenceFinder finder(function->body.get(), returned);
  finder.visitNode(returned);
  return finder.found;
}

SymbolPtr paramSymbol(FunctionDeclaration* function, size_t index) {
  return AstUtils::getSymbolOfNode(function->params.at(index).get());
}

// Binds the call's arguments to the function's parameters, moving them out of
// the call; the arguments of a variadic parameter are gathered into one array
// literal. False, with nothing moved, when the arguments do not cover the
// parameters.
bool bindArguments(CallExpression* call, FunctionDeclaration* function, const ZorvType& functionType,
                   AstNodeCreator& nodeCreator, SubstitutionMap& map) {
  auto& arguments = call->arguments;
  const size_t params = function->params.size();
  const int variadic = functionType.getKind() == ZorvType::Kind::CALLABLE ? functionType.getVariadicParamIndx() : -1;
  if (variadic < 0 || global_annotation::isVariadicParamPassing(call)) {
    if (arguments.size() < params) return false;
    for (size_t i = 0; i < params; ++i) map[paramSymbol(function, i)] = std::move(arguments[i]);
    return true;
  }
  const auto index = static_cast<size_t>(variadic);
  const auto declared = functionType.getParamTypes(-1);
  if (index >= params || declared == nullptr || index >= declared->size() || arguments.size() + 1 < params) {
    return false;
  }
  const size_t trailing = params - index - 1;
  const size_t gathered = arguments.size() - (params - 1);
  for (size_t i = 0; i < index; ++i) map[paramSymbol(function, i)] = std::move(arguments[i]);
  std::vector<std::unique_ptr<Expression>> elements;
  elements.reserve(gathered);
  for (size_t i = 0; i < gathered; ++i) elements.push_back(std::move(arguments[index + i]));
  const ZorvType arrayType = TypeCreator::createArrayType(declared->at(index), 1, parser::VarianceKind::NONE);
  map[paramSymbol(function, index)] = nodeCreator.createArrayExpr(std::move(elements), arrayType, call->scope.lock());
  for (size_t i = 0; i < trailing; ++i) {
    map[paramSymbol(function, index + 1 + i)] = std::move(arguments[index + gathered + i]);
  }
  return true;
}

}  // namespace

bool _CallInlineVisitor::inlineCall(CallExpression* call, FunctionDeclaration* function) {
  ExprSlot slot = ownSlot(call);
  Expression* returned = returnedExpression(function);
  if (slot == nullptr || returned == nullptr || refersToBodyLocals(function, returned)) return false;
  const ZorvType callType = global_annotation::getZorvType(call);
  const ZorvType functionType = global_annotation::getZorvType(function);

  SubstitutionMap substitutions;
  substitutions.max_load_factor(1.0F);
  if (!bindArguments(call, function, functionType, nodeCreator, substitutions)) return false;
  std::unique_ptr<Expression> receiver;
  if (auto* member = as<MemberExpression>(call->callee.get());
      member != nullptr && member->object != nullptr &&
      global_annotation::getZorvType(member->object.get()).getKind() == ZorvType::Kind::STRUCT) {
    receiver = std::move(member->object);
  }

  std::unique_ptr<Expression> copy(static_cast<Expression*>(returned->clone().release()));
  copy->parent = returned->parent;
  if (receiver != nullptr) {
    const auto* owner = global_annotation::getStructSymbol(function);
    if (owner != nullptr && *owner && (*owner)->kind == symbol_table::Symbol::Kind::CLASS) {
      _SameClassMethodToFreeFuncConverter converter(*this, modifiers, nodeCreator, (*owner)->asClass());
      converter.visitNode(copy);
    }
  }
  {
    _IdReplacer replacer(typeUtils, modifyHelper, &substitutions, std::move(receiver));
    replacer.visitNode(copy);
  }
  global_annotation::insertType(copy.get(), callType);
  replaceInSlot(slot, std::move(copy));  // destroys the call with what is left in it
  return true;
}

_IdReplacer::_IdReplacer(const ITypeUtils& typeUtils, AstModifyHelper& modifyHelper, SubstitutionMap* substitutions,
                         std::unique_ptr<Expression> thisReplacement)
    : typeUtils(typeUtils),
      modifyHelper(modifyHelper),
      substitutions(substitutions),
      thisReplacement(std::move(thisReplacement)),
      hasThisReplacement(this->thisReplacement != nullptr) {
  firstUses.max_load_factor(1.0F);
  if (hasThisReplacement) {
    thisGenericArgs = typeUtils.buildGenericArgsMap(global_annotation::getZorvType(this->thisReplacement.get()));
  }
}

_IdReplacer::~_IdReplacer() = default;

void _IdReplacer::visit(parser::Identifier* node) {
  if (!node->isReference || ownSlot(node) == nullptr) return;
  auto found = substitutions->find(global_annotation::getSymbolOfDecl(node));
  if (found != substitutions->end()) replaceBySubstitute(found->second);
}

// Type annotations inside a copy are never changed.
void _IdReplacer::visit(parser::IdentifierType* /*node*/) {}
void _IdReplacer::visit(parser::MemberedType* /*node*/) {}
void _IdReplacer::visit(parser::ArrayType* /*node*/) {}
void _IdReplacer::visit(parser::CallbackType* /*node*/) {}
void _IdReplacer::visit(parser::GenericInstantiationType* /*node*/) {}

void _IdReplacer::visit(parser::ThisExpression* node) {
  if (hasThisReplacement && ownSlot(node) != nullptr) replaceBySubstitute(thisReplacement);
}

void _IdReplacer::visit(parser::SuperExpression* node) {
  if (hasThisReplacement && ownSlot(node) != nullptr) replaceBySubstitute(thisReplacement);
}

void _IdReplacer::visit(CallExpression* node) {
  visitChildren(node);
  if (!thisGenericArgs) return;
  if (ZorvType* type = global_annotation::getValidZorvType(node)) {
    *type = typeUtils.substituteGenericParamsByMap(*type, thisGenericArgs);
  }
}

void _IdReplacer::visit(MemberExpression* node) {
  // A field stands for the wrapped value only when read through `this`; the same
  // field of another object of the class is left as it is.
  if (ownSlot(node) != nullptr && as<parser::ThisExpression>(node->object.get()) != nullptr) {
    auto found = substitutions->find(global_annotation::getSymbolOfDecl(static_cast<const Expression*>(node)));
    if (found != substitutions->end()) {
      replaceBySubstitute(found->second);
      return;
    }
  }
  visitChildren(node);
}

void _IdReplacer::replaceBySubstitute(std::unique_ptr<Expression>& source) {
  ExprSlot slot = exprSlots.back();
  const bool firstUse = source != nullptr;
  std::unique_ptr<Expression> replacement;
  if (firstUse) {
    replacement = std::move(source);
  } else {
    auto used = firstUses.find(&source);
    if (used == firstUses.end()) return;
    replacement.reset(static_cast<Expression*>(used->second->clone().release()));
  }
  const ZorvType newType = global_annotation::getZorvType(replacement.get());
  ZorvType oldType = global_annotation::getZorvType(slot->get());
  if (oldType.isGeneric() || oldType.hasGenericArgs() || oldType.getKind() == ZorvType::Kind::GENERIC_PARAMETER) {
    oldType = typeUtils.substituteGenericParamsByMap(oldType, typeUtils.buildGenericArgsMap(newType));
  }
  parser::Node* parent = (*slot)->parent;
  Expression* placed = replacement.get();
  replaceInSlot(slot, std::move(replacement));  // destroys the replaced node
  if (firstUse) firstUses.emplace(&source, placed);
  // An untyped node expects no particular type.
  if (newType != oldType && oldType.getKind() != ZorvType::Kind::NONE) {
    std::unique_ptr<Expression> wrapped = modifyHelper.wrapByUnsafeCast(std::move(*slot), oldType);
    wrapped->parent = parent;
    *slot = std::move(wrapped);
  }
}

}  // namespace zorv::compiler::inliner
