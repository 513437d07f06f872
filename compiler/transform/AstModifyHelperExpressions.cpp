// The expression-level rewrites of the modify helper.

#include <stdexcept>

#include "compiler/transform/AstModifyHelper.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {
// Throws std::logic_error. The [[noreturn]] mark lets members with a result type, such as
// createDefaultValue, consist of this one call without a return statement. The text is the same
// from each member here, so a handler that needs to know which rewrite was asked for must learn it
// from somewhere other than the message.
[[noreturn]] void notBuilt() { throw std::logic_error("not built yet"); }
}  // namespace

// The slot parameter is unnamed, so nothing is read or written through it before the exception
// leaves the call. The same holds for the other members that take a slot.
void AstModifyHelper::transformGetterToCall(ExprSlot /*slot*/) { notBuilt(); }
void AstModifyHelper::transformSimpleSetterAssignToCall(ExprSlot /*slot*/) { notBuilt(); }
void AstModifyHelper::transformClonedToRhsSetterToGetterCall(ExprSlot /*slot*/) { notBuilt(); }
// The expression comes by value, so its ownership has already left the caller when the body runs.
// While the exception unwinds, the expression is destroyed with the parameter: a caller that moved
// a subtree out of the tree cannot put it back after catching.
std::unique_ptr<parser::Expression> AstModifyHelper::wrapByUnsafeCast(std::unique_ptr<parser::Expression> /*expr*/,
                                                                      const ZorvType& /*target*/) {
  notBuilt();
}
std::unique_ptr<parser::Expression> AstModifyHelper::wrapByCastViaConstr(std::unique_ptr<parser::Expression> /*expr*/,
                                                                         const ZorvType& /*source*/,
                                                                         const ZorvType& /*target*/) {
  notBuilt();
}
std::unique_ptr<parser::Expression> AstModifyHelper::wrapByAutoboxing(std::unique_ptr<parser::Expression> /*expr*/,
                                                                      const ZorvType& /*wrapper*/) {
  notBuilt();
}
void AstModifyHelper::insertUnBoxing(ExprSlot /*slot*/) { notBuilt(); }
void AstModifyHelper::wrapByNullComparison(ExprSlot /*slot*/) { notBuilt(); }
// As with the wrap members, an expression moved in here is gone after the throw; the sign has no
// effect on that.
std::unique_ptr<parser::Expression> AstModifyHelper::createNullCheck(CheckSign /*sign*/,
                                                                     std::unique_ptr<parser::Expression> /*expr*/) {
  notBuilt();
}
std::unique_ptr<parser::Expression> AstModifyHelper::createStrictNullCheck(
    CheckSign /*sign*/, std::unique_ptr<parser::Expression> /*expr*/) {
  notBuilt();
}
std::unique_ptr<parser::Expression> AstModifyHelper::createStrictUndefinedCheck(
    CheckSign /*sign*/, std::unique_ptr<parser::Expression> /*expr*/) {
  notBuilt();
}
std::unique_ptr<parser::Expression> AstModifyHelper::createStrictOptionalCheckForType(
    CheckSign /*sign*/, const ZorvType& /*type*/, std::unique_ptr<parser::Expression> /*expr*/) {
  notBuilt();
}
std::unique_ptr<parser::Expression> AstModifyHelper::createBoolConversion(
    std::unique_ptr<parser::Expression> /*expr*/) {
  notBuilt();
}
std::unique_ptr<parser::Expression> AstModifyHelper::createInstanceOfWithType(
    std::unique_ptr<parser::Expression> /*expr*/, const ZorvType& /*type*/) {
  notBuilt();
}
std::unique_ptr<parser::IfStatement> AstModifyHelper::createIfOptionalReturnOptString(
    const std::shared_ptr<symbol_table::Symbol>& /*variable*/, const WeakScopePtr& /*scope*/) {
  notBuilt();
}
// No expression is handed over here, so a caller that catches the exception still has its tree as
// it was before the call.
std::unique_ptr<parser::Expression> AstModifyHelper::createDefaultValue(const ZorvType& /*type*/,
                                                                        const WeakScopePtr& /*scope*/) {
  notBuilt();
}
std::unique_ptr<parser::Expression> AstModifyHelper::createRefToParam(parser::Parameter* /*param*/,
                                                                      const WeakScopePtr& /*scope*/) {
  notBuilt();
}
// Ownership is mixed: object belongs to this call and is destroyed on the throw, while param and
// structure are raw pointers whose nodes stay with the caller.
std::unique_ptr<parser::Expression> AstModifyHelper::createRefToTypeInfoField(
    std::unique_ptr<parser::Expression> /*object*/, parser::GenericParameter* /*param*/,
    parser::Structure* /*structure*/) {
  notBuilt();
}
std::shared_ptr<symbol_table::Symbol> AstModifyHelper::createGenericTypeInfoField(parser::Structure* /*structure*/,
                                                                                  parser::GenericParameter* /*param*/) {
  notBuilt();
}
std::unique_ptr<parser::Expression> AstModifyHelper::createRefToFqnField(std::unique_ptr<parser::Expression> /*object*/) {
  notBuilt();
}
std::unique_ptr<parser::Expression> AstModifyHelper::createEmptyObjectCallee(const std::string& /*name*/,
                                                                             const WeakScopePtr& /*scope*/) {
  notBuilt();
}
void AstModifyHelper::addVariableKeepingThisForClosure(parser::Declaration* /*decl*/) { notBuilt(); }
std::unique_ptr<parser::Identifier> AstModifyHelper::createRefToThisForClosure(parser::Declaration* /*decl*/) {
  notBuilt();
}
// The exception takes the place of an answer, so a caller cannot mistake the outcome for false.
bool AstModifyHelper::shouldBeInlined(parser::CallExpression* /*call*/) const { notBuilt(); }
// The throw comes before out is used, so statements already gathered in the vector remain there
// unchanged.
void AstModifyHelper::extractAuxFullInlinedFunction(ExprSlot /*slot*/,
                                                    std::vector<std::unique_ptr<parser::Statement>>* /*out*/) {
  notBuilt();
}
std::shared_ptr<symbol_table::Symbol> AstModifyHelper::createNonStaticMethodFromStatic(
    const std::shared_ptr<symbol_table::Symbol>& /*staticMethod*/) {
  notBuilt();
}
// Leaves by exception and not with an empty Maybe, so a caller's test for emptiness is not
// reached.
Maybe<long long> AstModifyHelper::getIntValue(parser::NumericLiteral* /*literal*/) { notBuilt(); }
long long AstModifyHelper::getNumericLiteralValue(parser::Expression* /*expr*/) { notBuilt(); }
std::shared_ptr<symbol_table::Scope> AstModifyHelper::getTopElementsScope(parser::Program* /*program*/) {
  notBuilt();
}

}  // namespace zorv::compiler
