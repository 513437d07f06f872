#include "compiler/generators/IRttiGeneratorHelper.h"

#include "compiler/transform/AstModifyHelper.h"
#include "compiler/transform/AstNodeCreator.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

// Generates nothing yet: type tests stay as written and the run-time text of a
// type is its compile-time text.
class RttiGeneratorHelperImpl final : public IRttiGeneratorHelper {
 public:
  explicit RttiGeneratorHelperImpl(AstModifyHelper& helper) : helper(helper) {}

  common::Guard startAstTraverse() override { return {}; }
  void addTypeInfoParamsToConstructor(parser::ConstructorDeclaration* /*constructor*/) override {}
  void addTypeInfoParamsToFunction(parser::FunctionDeclaration* /*function*/) override {}
  void addTypeInfoArgsToCall(parser::CallExpression* /*call*/, parser::Declaration* /*declaration*/) override {}
  void addTypeInfoArgsToNew(parser::NewExpression* /*newExpr*/, parser::Declaration* /*declaration*/) override {}
  void transformInstanceof(parser::BinaryExpression* /*binary*/, ExprPtr& /*slot*/,
                           parser::Declaration* /*declaration*/) override {}
  ExprPtr createInstanceofTest(ExprPtr& tested, ZorvType type, parser::Declaration* /*declaration*/) override {
    return helper.createInstanceOfWithType(std::move(tested), type);
  }
  ExprPtr createRttiExpr(const ZorvType& type, const WeakScope& scope, parser::Declaration* declaration) override {
    return createTypeInfoExpr(type, scope, declaration);
  }
  ExprPtr createRttiMemberExpr(const ZorvType& type, const WeakScope& scope,
                               parser::Declaration* /*declaration*/) override {
    return helper.getNodeCreator().createStringLiteral(type.toString(), scope.lock());
  }
  void addInterfaceFlags(symbol_table::Class* /*classSymbol*/) override {}
  void adaptGenericReceiverCall(parser::CallExpression* /*call*/, parser::Declaration* /*declaration*/) override {}
  void registerRttiType(const ZorvType& /*type*/) override {}
  void finish() override {}
  ExprPtr createTypeInfoExpr(const ZorvType& /*type*/, const WeakScope& scope,
                             parser::Declaration* /*declaration*/) override {
    return helper.getNodeCreator().createUndefinedLiteral(scope.lock());
  }

 private:
  AstModifyHelper& helper;
};

}  // namespace

std::unique_ptr<IRttiGeneratorHelper> IRttiGeneratorHelper::create(
    const GlobalSymbolFinder& /*finder*/, const WrapperManager& /*wrappers*/, const NodeModifiersManager& /*modifiers*/,
    const ITypeUtils& /*typeUtils*/, AstModifyHelper& helper, ToStringSpecializationGen& /*toStringGen*/) {
  return std::make_unique<RttiGeneratorHelperImpl>(helper);
}

}  // namespace zorv::compiler
