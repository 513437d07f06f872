#include <cstdint>
#include <vector>

#include "common/Guard.h"
#include "compiler/generators/IClosureGenerator.h"
#include "compiler/passes/ITransformationMarker.h"
#include "compiler/services/AstUtils.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using namespace parser;
using common::VarGuard;

// Marks every constructor, method and fake constructor whose `this` is read inside a
// nested function, a function expression or the object of an access that becomes a
// closure: there `this` means something else in the output, so the main lowering
// keeps the owner's `this` in a variable.
class TransformationMarkerVisitor final : public SkipTypeAnnotations<VisitorVisitChildrenByDefault> {
 public:
  using SkipTypeAnnotations::visit;
  TransformationMarkerVisitor(const NodeModifiersManager& modifiers, const IClosureGenerator& closures)
      : modifiers(modifiers), closures(closures) {}

  void visit(ClassDeclaration* node) override {
    VarGuard<ClassDeclaration*> saved(&currentClass);
    currentClass = node;
    visitChildren(node);
  }

  void visit(ConstructorDeclaration* node) override {
    VarGuard<Declaration*> saved(&currentThisOwner);
    currentThisOwner = node;
    visitChildren(node);
  }

  void visit(FunctionDeclaration* node) override {
    VarGuard<Declaration*> savedOwner(&currentThisOwner);
    VarGuard<bool> savedNested(&insideNestedFunction);
    if (global_annotation::hasStructSymbol(node)) {
      currentThisOwner = node;
    } else if (currentThisOwner != nullptr) {
      insideNestedFunction = true;
    }
    visitChildren(node);
  }

  void visit(FunctionExpression* node) override {
    VarGuard<bool> saved(&insideNestedFunction);
    if (currentThisOwner != nullptr) insideNestedFunction = true;
    visitChildren(node);
  }

  void visit(VariableDeclarator* node) override {
    if (!node->init) return;
    VarGuard<Declaration*> saved(&currentThisOwner);
    if (!modifiers.fromNode(node).modifiers.test(Modifiers::STATIC) && AstUtils::ifClassField(node)) {
      // Without a class or a fake constructor there is no owner to mark.
      currentThisOwner = currentClass != nullptr ? annotation::getFakeConstructor(currentClass) : nullptr;
    }
    visitNode(node->init.get());
  }

  // Whether an access becomes a closure matters only for a `this` read below it, so
  // it is asked when one is found, once per access.
  void visit(MemberExpression* node) override {
    const size_t depth = accesses.size();
    if (!node->computed) accesses.push_back({node, Closure::UNKNOWN});
    visitNode(node->object.get());
    if (node->computed) visitNode(node->property.get());
    accesses.resize(depth);
  }

  void visit(ThisExpression* node) override { markOwner(node); }
  void visit(SuperExpression* node) override { markOwner(node); }

  // A down-cast to the class's own generic parameter, and an instanceof test against
  // it, read the parameter's type information from the object.
  void visit(CastExpression* node) override {
    visitChildren(node);
    if (node->type && AstUtils::isDownCast(node)) markOwnerForTypeInfo(global_annotation::getZorvType(node->type.get()));
  }
  void visit(BinaryExpression* node) override {
    visitChildren(node);
    if (node->op == BinaryExpression::Op::INSTANCEOF && node->right) {
      markOwnerForTypeInfo(global_annotation::getZorvType(node->right.get()));
    }
  }

 private:
  void markOwner(Expression* node) {
    if (currentThisOwner == nullptr || (!insideNestedFunction && !insideClosure())) return;
    if (global_annotation::getZorvType(node).isExternal()) return;
    transformation_annotation::markAsVarKeepingThisForClosureRequired(currentThisOwner);
  }

  // Only an instance method reads its class's type information through `this`:
  // constructors and static methods have it in parameters, which closures see.
  // Field initialisers (the fake constructor) are read outside any method.
  void markOwnerForTypeInfo(const ZorvType& type) {
    if (!insideNestedFunction || currentThisOwner == nullptr || currentThisOwner->kindId != FunctionDeclaration::ID ||
        type.getKind() != ZorvType::Kind::GENERIC_PARAMETER ||
        modifiers.fromNode(currentThisOwner).modifiers.test(Modifiers::STATIC) ||
        (currentClass != nullptr && currentThisOwner == annotation::getFakeConstructor(currentClass))) {
      return;
    }
    const auto owner = AstUtils::getGenericParamOwnerSym(type);
    if (owner == nullptr || (owner->kind != symbol_table::Symbol::Kind::CLASS &&
                             owner->kind != symbol_table::Symbol::Kind::INTERFACE)) {
      return;
    }
    transformation_annotation::markAsVarKeepingThisForClosureRequired(currentThisOwner);
  }

  // Whether one of the accesses the walk is in becomes a closure.
  bool insideClosure() {
    for (auto& access : accesses) {
      if (access.closure == Closure::UNKNOWN) {
        access.closure = closures.isClosureRequired(access.member) ? Closure::YES : Closure::NO;
      }
      if (access.closure == Closure::YES) return true;
    }
    return false;
  }

  enum class Closure : uint8_t { UNKNOWN, NO, YES };
  struct Access {
    MemberExpression* member;
    Closure closure;
  };

  const NodeModifiersManager& modifiers;
  const IClosureGenerator& closures;
  ClassDeclaration* currentClass = nullptr;
  Declaration* currentThisOwner = nullptr;
  // The non-computed accesses whose object the walk is in, outermost first.
  std::vector<Access> accesses;
  bool insideNestedFunction = false;
};

class TransformationMarkerImpl final : public ITransformationMarker {
 public:
  TransformationMarkerImpl(const NodeModifiersManager& modifiers, const IClosureGenerator& closures)
      : modifiers(modifiers), closures(closures) {}

  void mark(Programs& programs) override {
    TransformationMarkerVisitor visitor(modifiers, closures);
    for (auto& program : programs) visitor.visitNode(program.get());
  }

 private:
  const NodeModifiersManager& modifiers;
  const IClosureGenerator& closures;
};

}  // namespace

std::unique_ptr<ITransformationMarker> ITransformationMarker::create(const NodeModifiersManager& modifiers,
                                                                     const IClosureGenerator& closures) {
  return std::make_unique<TransformationMarkerImpl>(modifiers, closures);
}

}  // namespace zorv::compiler
