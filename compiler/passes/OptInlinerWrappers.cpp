// The inliner's last walk: what is left of wrapper objects after the calls were
// inlined or redirected. Dictionaries that are never used as objects become the
// plain objects they wrap, and the field read of a freshly built one-value
// wrapper becomes the value it was built with.

#include <algorithm>
#include <cstddef>

#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/dce/SystemDictionaryInfo.h"
#include "compiler/passes/OptInlinerImpl.h"
#include "compiler/passes/SlotInParent.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::inliner {

using parser::dyn_cast;
using parser::Expression;

_WrapperAutoBoxInlineVisitor::_WrapperAutoBoxInlineVisitor(AstNodeCreator& nodeCreator,
                                                           const SystemDictionaryInfo& dictionaryInfo,
                                                           const symbol_table::Struct* dictionaryClass,
                                                           const _CallInlineVisitor& calls)
    : nodeCreator(nodeCreator), dictionaryInfo(dictionaryInfo), dictionaryClass(dictionaryClass), calls(calls) {
  // The few nodes it replaces find their slot through their parent, once they
  // are known to be replaced: the walk tracks no slots.
  trackExprSlots = false;
}

_WrapperAutoBoxInlineVisitor::~_WrapperAutoBoxInlineVisitor() = default;

bool _WrapperAutoBoxInlineVisitor::isFullyInlined(const parser::Node* node) {
  if (node == nullptr || dictionaryClass == nullptr) return false;
  // Only an instance of the dictionary class can be one: other types are turned
  // away by two comparisons before the dictionary record is asked.
  const ZorvType& type = global_annotation::getZorvType(node);
  if (type.getKind() != ZorvType::Kind::STRUCT || type.getStructSymbol().get() != dictionaryClass) return false;
  // Type nodes of one declaration mostly name the type asked last: a comparison of
  // the two types then answers without hashing.
  if (lastFullyInlined != nullptr && lastFullyInlined->first == type) return lastFullyInlined->second;
  auto [entry, added] = fullyInlinedTypes.try_emplace(type, false);
  if (added) entry->second = dictionaryInfo.isFullyInlinedDict(type);
  lastFullyInlined = &*entry;
  return entry->second;
}

void _WrapperAutoBoxInlineVisitor::replaceDictTypeNode(std::unique_ptr<parser::Type>& slot) {
  // A type node without a stored type is left alone.
  if (slot == nullptr || !global_annotation::hasTypeAnnotation(slot.get()) || !isFullyInlined(slot.get())) return;
  parser::Node* parent = slot->parent;
  auto replacement = nodeCreator.createFakeTypeAnnotation(Types::EXTERNAL(), slot->scope.lock());
  replacement->parent = parent;
  slot = std::move(replacement);
}

void _WrapperAutoBoxInlineVisitor::visit(parser::ArrayType* node) {
  replaceDictTypeNode(node->elementType);
  visitChildren(node);
}

void _WrapperAutoBoxInlineVisitor::visit(parser::CallbackType* node) {
  replaceDictTypeNode(node->returnType);
  for (auto& param : node->cbParams) replaceDictTypeNode(param);
  visitChildren(node);
}

void _WrapperAutoBoxInlineVisitor::visit(parser::GenericInstantiationType* node) {
  for (auto& argument : node->arguments) replaceDictTypeNode(argument);
  visitChildren(node);
}

void _WrapperAutoBoxInlineVisitor::visit(parser::FormalParameter* node) {
  replaceDictTypeNode(node->type);
  visitChildren(node);
}

void _WrapperAutoBoxInlineVisitor::keepFunctionsWithin(size_t mark, const parser::Node* kept) {
  auto inside = [kept](const parser::Node* function) {
    for (const parser::Node* node = function; node != nullptr; node = node->parent)
      if (node == kept) return true;
    return false;
  };
  auto end = std::remove_if(functions.begin() + static_cast<std::ptrdiff_t>(mark), functions.end(),
                            [&](const parser::Node* function) { return !inside(function); });
  functions.erase(end, functions.end());
}

void _WrapperAutoBoxInlineVisitor::visit(parser::FunctionDeclaration* node) {
  replaceDictTypeNode(node->returnType);
  // Only the statements in which the call walk saw something this walk would
  // change or collect, when it saw nothing of the kind elsewhere in the function.
  if (const std::vector<uint32_t>* kept = calls.statementsForLastWalk(node)) {
    for (const uint32_t index : *kept) visitNode(node->body->body[index]);
  } else {
    visitChildren(node);
  }
  functions.push_back(node);
}

void _WrapperAutoBoxInlineVisitor::visit(parser::ConstructorDeclaration* node) {
  // As for a function: only the statements kept by the call walk, when it saw
  // nothing for this walk elsewhere in the constructor.
  if (const std::vector<uint32_t>* kept = calls.statementsForLastWalk(node)) {
    for (const uint32_t index : *kept) visitNode(node->body->body[index]);
  } else {
    visitChildren(node);
  }
  functions.push_back(node);
}

void _WrapperAutoBoxInlineVisitor::visit(parser::VariableDeclaration* node) {
  replaceDictTypeNode(node->type);
  visitChildren(node);
}

void _WrapperAutoBoxInlineVisitor::visit(parser::GenericInstantiation* node) {
  for (auto& argument : node->arguments) replaceDictTypeNode(argument);
  visitChildren(node);
}

void _WrapperAutoBoxInlineVisitor::visit(parser::CastExpression* node) {
  replaceDictTypeNode(node->type);
  visitChildren(node);
}

void _WrapperAutoBoxInlineVisitor::visit(parser::FunctionExpression* node) {
  replaceDictTypeNode(node->returnType);
  visitChildren(node);
  functions.push_back(node);
}

void _WrapperAutoBoxInlineVisitor::visit(parser::NewExpression* node) {
  // A dictionary built without its backing object is left as it is.
  ExprSlot slot = node->arguments.empty() || !isFullyInlined(node) ? nullptr : slotInParent(node);
  if (slot == nullptr) {
    visitChildren(node);
    return;
  }
  const size_t mark = functions.size();
  for (size_t i = 0; i < node->arguments.size(); ++i) visitNode(node->arguments[i]);
  std::unique_ptr<Expression> backing = std::move(node->arguments.back());
  if (backing == nullptr) return;
  keepFunctionsWithin(mark, backing.get());
  replaceInSlot(slot, std::move(backing));  // destroys the construction
}

void _WrapperAutoBoxInlineVisitor::visit(parser::MemberExpression* node) {
  const size_t mark = functions.size();
  visitChildren(node);
  Expression* object = skipTransparentWrappers(node->object.get());
  if (auto* construction = dyn_cast<parser::NewExpression>(object)) {
    const size_t added = constructedFieldRead(node, construction);
    if (added == kNoFieldRead) return;
    ExprSlot slot = slotInParent(node);
    if (slot == nullptr || construction->arguments[added] == nullptr) return;
    keepFunctionsWithin(mark, construction->arguments[added].get());
    replaceInSlot(slot, std::move(construction->arguments[added]));  // destroys the member access and the construction
    return;
  }
  // Only field reads are dropped: d.f becomes d.
  if (node->computed || node->object == nullptr || dyn_cast<parser::ThisExpression>(node->object.get()) != nullptr ||
      dyn_cast<parser::SuperExpression>(node->object.get()) != nullptr || !isFullyInlined(node->object.get()) ||
      dyn_cast<parser::VariableDeclarator>(tree_steps::nodeOf(
          global_annotation::getSymbolOfDecl(static_cast<const Expression*>(node)).get())) == nullptr) {
    return;
  }
  if (ExprSlot slot = slotInParent(node)) replaceInSlot(slot, std::move(node->object));
}

}  // namespace zorv::compiler::inliner
