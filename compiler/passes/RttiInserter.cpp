#include "common/Guard.h"
#include "compiler/generators/IRttiGeneratorHelper.h"
#include "compiler/passes/IRttiInserter.h"
#include "compiler/passes/SlotInParent.h"
#include "compiler/passes/StatementWalk.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler {

namespace {

using namespace parser;
using common::VarGuard;

// Walks every program and hands each place that needs run-time type information
// (signatures, `new`, calls, `instanceof`, `toString` on loosely constrained generic
// values, run-time texts of generic parameters) to the generator, with the
// enclosing method or constructor as context. The visitor is the first base, so that
// the many visits reach the overrides without a this-adjusting thunk.
class RttiInserterImpl final : public StatementWalk<RttiInserterImpl>, public IRttiInserter {
 public:
  using StatementWalk::visit;
  // Only an instanceof test is replaced in its slot, which is looked up in its
  // parent: the walk tracks no slots.
  RttiInserterImpl(const GlobalSymbolFinder& finder, IRttiGeneratorHelper& rtti) : finder(finder), rtti(rtti) {}

  void insert(Programs& programs) override {
    for (auto& program : programs) visitNode(program.get());
  }

  void visit(ConstructorDeclaration* node) override {
    VarGuard<ConstructorDeclaration*> saved(&currentConstructor);
    currentConstructor = node;
    const common::Guard function = rtti.startFunction(false);
    rtti.addTypeInfoParamsToConstructor(node);
    enterBody(node);
  }

  void visit(FunctionDeclaration* node) override {
    VarGuard<FunctionDeclaration*> saved(&currentMethod);
    const bool method = global_annotation::hasStructSymbol(node);
    // A free function inside a method or constructor has a `this` of its own.
    const common::Guard function = rtti.startFunction(!method && context() != nullptr);
    if (method) currentMethod = node;
    rtti.addTypeInfoParamsToFunction(node);
    enterBody(node);
  }

  void visit(FunctionExpression* node) override {
    const common::Guard function = rtti.startFunction(context() != nullptr);
    enterBody(node);
  }

  void visit(NewExpression* node) override {
    descend(node->callee);
    descendAll(node->arguments);
    rtti.addTypeInfoArgsToNew(node, context());
  }

  void visit(CallExpression* node) override {
    if (isToStringOfLooseGenericValue(node)) rtti.adaptGenericReceiverCall(node, context());
    descend(node->callee);
    descendAll(node->arguments);
    rtti.addTypeInfoArgsToCall(node, context());
  }

  // The run-time text of a generic parameter that the main lowering wrote into
  // the failure message of a cast reads the type information passed here.
  void visit(MemberExpression* node) override {
    descend(node->object);
    descend(node->property);
    if (node->object && isa<Identifier>(node->object) &&
        global_annotation::getZorvType(node->object.get()).getKind() == ZorvType::Kind::GENERIC_PARAMETER) {
      rtti.resolveRttiMemberExpr(node, context());
    }
  }

  void visit(BinaryExpression* node) override {
    descend(node->left);
    descend(node->right);
    if (node->op != BinaryExpression::Op::INSTANCEOF) return;
    // The generator replaces the test in the slot that owns it.
    if (auto* slot = slotInParent(node)) rtti.transformInstanceof(node, *slot, context());
  }

 private:
  Declaration* context() const {
    if (currentMethod != nullptr) return currentMethod;
    return currentConstructor;
  }

  // x.toString(...) where x is of a generic parameter constrained by `*`, an
  // enumeration or a function: its value may be anything, so the receiver needs
  // the parameter's type information.
  bool isToStringOfLooseGenericValue(CallExpression* call) const {
    if (!call->callee || !isa<MemberExpression>(call->callee)) return false;
    auto* member = static_cast<MemberExpression*>(call->callee.get());
    if (member->computed || !member->object || !member->property || !isa<Identifier>(member->property)) {
      return false;
    }
    if (static_cast<Identifier*>(member->property.get())->name != "toString") return false;
    // Without a recorded type (NONE) the call is left as it is.
    const ZorvType& type = global_annotation::getZorvType(member->object.get());
    if (type.getKind() != ZorvType::Kind::GENERIC_PARAMETER) return false;
    for (const ZorvType& constraint : genericParameterConstraintTypes(type, finder)) {
      if (constraint.isConstraintAny() || constraint.isConstraintEnum() || constraint.isConstraintFunction()) {
        return true;
      }
    }
    return false;
  }

  const GlobalSymbolFinder& finder;
  IRttiGeneratorHelper& rtti;
  ConstructorDeclaration* currentConstructor = nullptr;
  FunctionDeclaration* currentMethod = nullptr;
};

}  // namespace

std::unique_ptr<IRttiInserter> IRttiInserter::create(const GlobalSymbolFinder& finder, IRttiGeneratorHelper& rtti) {
  return std::make_unique<RttiInserterImpl>(finder, rtti);
}

}  // namespace zorv::compiler
