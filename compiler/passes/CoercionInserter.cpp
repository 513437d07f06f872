#include <utility>

#include "common/Guard.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/generators/IConversionGenerator.h"
#include "compiler/passes/BodySummary.h"
#include "compiler/passes/ICoercionInserter.h"
#include "compiler/passes/INullableTransformer.h"
#include "compiler/passes/LeafExpressions.h"
#include "compiler/passes/SlotInParent.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using namespace parser;
using ConversionOpt = IConversionGenerator::ConversionOpt;
using ConversionOpts = IConversionGenerator::ConversionOpts;

// Brings the primitive results of calls that go through generic code or through
// methods into their static type: such a call may hand back any value. The walk
// also summarises each function body for the nullable lowering and the
// transformation marks, which run next; a body's summary is noted after the walk
// has left it, so it covers the conversions made in it.
class CoercionVisitorGenericCalls final : public LeafSkippingWalk<CoercionVisitorGenericCalls> {
 public:
  CoercionVisitorGenericCalls(const ITypeUtils& typeUtils, IConversionGenerator& conversions,
                              const AstTransformUtils& utils, BodySummary& summary)
      : typeUtils(typeUtils), conversions(conversions), utils(utils), summary(summary) {}

  using LeafSkippingWalk::visit;

  void visit(FunctionDeclaration* node) override { visitFunction(node); }
  void visit(ConstructorDeclaration* node) override { visitFunction(node); }
  void visit(FunctionExpression* node) override { visitFunction(node); }

  // The statements of a function's body are summarised one by one.
  void visit(BlockStatement* node) override {
    if (node != body) return visitChildren(node);
    body = nullptr;
    std::vector<std::unique_ptr<Statement>>& statements = node->body;
    const size_t length = statements.size();
    for (size_t i = 0; i < length && i < statements.size(); ++i) {
      const BodySummary::Bits outer = summary.enter();
      visitNode(statements[i]);
      if (summary.leaveStatement(outer) && statements[i]) {
        statements[i]->setOwnMark(Node::OwnMark::WITHOUT_NULLABLE);
      }
    }
  }

  void visit(ThisExpression*) override { summary.add(BodySummary::THIS_OR_NESTED); }
  void visit(SuperExpression*) override { summary.add(BodySummary::THIS_OR_NESTED); }
  // A leaf passed by is noted as its visit would note it.
  void leaf(Expression* leaf) {
    if (isa<ThisExpression>(leaf) || isa<SuperExpression>(leaf)) summary.add(BodySummary::THIS_OR_NESTED);
  }

  // Members and binary operators are many: what `rewrites` asks of every one it
  // accepts is asked first. The operands are entered in the order of visitChildren.
  void visit(MemberExpression* node) override {
    descend(node->object);
    descend(node->property);
    noteOperator(node, node->safeNavigation || node->computed);
  }
  void visit(BinaryExpression* node) override {
    descend(node->left);
    descend(node->right);
    noteOperator(node, node->op == BinaryExpression::Op::COALESCE);
  }
  void visit(AssignmentExpression* node) override {
    descend(node->right);
    descend(node->left);
    noteOperator(node, true);
  }
  void visit(UpdateExpression* node) override {
    descend(node->argument);
    noteOperator(node, true);
  }

  void visit(ClassDeclaration* node) override {
    auto saved = std::exchange(currentStruct, astutils::node_symbols::getSymbolOfNode(node));
    common::Guard restore([&] { currentStruct = std::move(saved); });
    visitChildren(node);
  }

  void visit(InterfaceDeclaration* node) override {
    auto saved = std::exchange(currentStruct, astutils::node_symbols::getSymbolOfNode(node));
    common::Guard restore([&] { currentStruct = std::move(saved); });
    visitChildren(node);
  }

  // Inner calls are coerced first, since the children are visited before the call.
  // The converted call's slot is looked up in its parent, so the walk tracks no slots.
  // While the nodes a converter made around a call are noted, calls are not converted.
  void visit(CallExpression* node) override {
    if (node == converted) return;
    descend(node->callee);
    descendAll(node->arguments);
    if (converted != nullptr) return;
    // Read in place; copied only for a call that is converted, whose records change.
    const ZorvType& recorded = global_annotation::getZorvType(node);
    if (!conversions.isConvertiblePrimitive(recorded) || !resultNeedsCoercion(node)) return;
    std::unique_ptr<Expression>* slot = slotInParent(node);
    if (slot == nullptr) return;
    const ZorvType type = recorded;
    conversions.applyConverter(*slot, type);
    if (slot->get() == node) return;
    converted = node;
    visitNode(slot->get());
    converted = nullptr;
  }

 private:
  template <class Function>
  void visitFunction(Function* node) {
    const BodySummary::Bits outer = summary.enter();
    BlockStatement* outerBody = std::exchange(body, node->body.get());
    visitChildren(node);
    body = outerBody;
    summary.leave(node, outer);
  }

  template <class Operator>
  void noteOperator(Operator* node, bool candidate) {
    if (candidate && INullableTransformer::rewrites(node, utils)) summary.add(BodySummary::NULLABLE);
  }

  bool resultNeedsCoercion(CallExpression* call) const {
    Expression* callee = call->callee.get();
    if (callee == nullptr) return false;
    // An instantiated generic function or method.
    if (global_annotation::getZorvType(callee).hasGenericArgs()) return true;
    // A method called on an object of a class or interface type.
    if (auto* member = dyn_cast<MemberExpression>(callee)) {
      return !member->computed && member->object &&
             typeUtils.buildGenericArgsMap(global_annotation::getZorvType(member->object.get())) != nullptr;
    }
    // A static method called by its bare name inside its class or interface.
    if (auto* identifier = dyn_cast<Identifier>(callee); identifier && currentStruct) {
      auto symbol = global_annotation::getSymbolOfDecl(identifier);
      auto* function = symbol ? dyn_cast<FunctionDeclaration>(tree_steps::nodeOf(symbol.get())) : nullptr;
      return function != nullptr && global_annotation::hasStructSymbol(function);
    }
    return false;
  }

  const ITypeUtils& typeUtils;
  IConversionGenerator& conversions;
  const AstTransformUtils& utils;
  BodySummary& summary;
  std::shared_ptr<symbol_table::Symbol> currentStruct;
  // The body of the function the walk is in until the walk enters it, else null.
  BlockStatement* body = nullptr;
  // The call whose converter's nodes the walk is noting, or null.
  CallExpression* converted = nullptr;
};

// Converts the parameters of a function body on entry.
class ParamsConverter {
 public:
  explicit ParamsConverter(IConversionGenerator& conversions) : conversions(conversions) {}

  void convert(ConstructorDeclaration* node) {
    if (!node->body) return;
    // After a leading this(...) or super(...), which must stay the first statement.
    const size_t position = astutils::expressions::getAnotherConstrCall(node) != nullptr ? 1 : 0;
    conversions.convertParamsOnEntry(node->params, node->body.get(), position, {});
  }

  void convert(FunctionDeclaration* node) {
    if (!node->body || transformation_annotation::isMarkAsPureAlias(node)) return;
    conversions.convertParamsOnEntry(node->params, node->body.get(), 0, optionsFor(node));
  }

  void convert(FunctionExpression* node) {
    if (!node->body || transformation_annotation::isAuxFullInlineFuncExpr(node)) return;
    conversions.convertParamsOnEntry(node->params, node->body.get(), 0, optionsFor(node));
  }

  // A node of another kind is left alone.
  void convert(Node* node) {
    if (auto* constructor = dyn_cast<ConstructorDeclaration>(node)) {
      convert(constructor);
    } else if (auto* function = dyn_cast<FunctionDeclaration>(node)) {
      convert(function);
    } else if (auto* expression = dyn_cast<FunctionExpression>(node)) {
      convert(expression);
    }
  }

 private:
  // A function that external code may call cannot trust the types of its arguments.
  static ConversionOpts optionsFor(Node* function) {
    if (annotation::isMarkedAsMaybeSendToExternal(function)) return {ConversionOpt::UNTRUSTED_VALUE};
    return {};
  }

  IConversionGenerator& conversions;
};

// Converts the parameters of every function body on entry. Nested functions are
// handled before the function that holds them.
class ParamsOptimizationConversionVisitor final : public SkipTypeAnnotations<VisitorVisitChildrenByDefault> {
 public:
  explicit ParamsOptimizationConversionVisitor(IConversionGenerator& conversions) : converter(conversions) {}

  using SkipTypeAnnotations::visit;

  void visit(ConstructorDeclaration* node) override {
    visitChildren(node);
    converter.convert(node);
  }

  void visit(FunctionDeclaration* node) override {
    visitChildren(node);
    converter.convert(node);
  }

  void visit(FunctionExpression* node) override {
    visitChildren(node);
    converter.convert(node);
  }

 private:
  ParamsConverter converter;
};

class CoercionInserterImpl final : public ICoercionInserter {
 public:
  CoercionInserterImpl(const ITypeUtils& typeUtils, const AstTransformUtils& utils, IConversionGenerator& conversions)
      : typeUtils(typeUtils), utils(utils), conversions(conversions) {}

  void insert(Programs& programs, BodySummary& summary) override {
    CoercionVisitorGenericCalls visitor(typeUtils, conversions, utils, summary);
    for (auto& program : programs) visitor.visitNode(program.get());
  }

  void insertParamsConversions(Programs& programs) override {
    ParamsOptimizationConversionVisitor visitor(conversions);
    for (auto& program : programs) visitor.visitNode(program.get());
  }

  void insertParamsConversions(const std::vector<Node*>& functions) override {
    ParamsConverter converter(conversions);
    for (Node* function : functions) converter.convert(function);
  }

 private:
  const ITypeUtils& typeUtils;
  const AstTransformUtils& utils;
  IConversionGenerator& conversions;
};

}  // namespace

std::unique_ptr<ICoercionInserter> ICoercionInserter::create(const ITypeUtils& typeUtils, AstModifyHelper& helper,
                                                             IConversionGenerator& conversions) {
  return std::make_unique<CoercionInserterImpl>(typeUtils, helper.getTransformUtils(), conversions);
}

}  // namespace zorv::compiler
