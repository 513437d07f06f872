// Range-check functions of enumerations: one per enumeration declaration, true
// for exactly the values of its enumerators. The body is a constant, an equality,
// a range test or a switch over the values; all but the switch are force-inlined.

#include "common/TaskTurn.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/casts/IEnumUtils.h"
#include "compiler/generators/ConversionGeneratorImpl.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::conversion_detail {

// The function is built on the first request for a declaration and shared by later requests.
// createEnumRangeCheck negates a call to it to guard a throw statement, so a false result here
// becomes an exception in the generated program.
ConversionGeneratorImpl::SymbolPtr ConversionGeneratorImpl::getEnumRangeCheckFunc(const ZorvType& enumType) {
  common::TaskTurn::awaitTurn();
  using parser::BinaryExpression;
  using parser::LogicalExpression;

  const ZorvType& underlying = enumType.getEnumUnderlyingType();
  auto* declaration = parser::dyn_cast<parser::EnumDeclaration>(enumType.getEnumObjSymbol()->node);
  // The subscript adds an empty symbol for a declaration seen for the first time. References into
  // an unordered_map stay valid when the table grows, so the entry can be filled through this one
  // at the end of the method.
  SymbolPtr& entry = enumRangeCheckFuncs[declaration];
  if (entry) return entry;

  // A first request must come before finish, after which createHolderFunction is an internal
  // error; a symbol already in the table is returned above without reaching this call.
  parser::FunctionDeclaration* check =
      createHolderFunction(TypeCreator::createFunctionTypeParamsByValue(Types::BOOLEAN(), {underlying}, {}, -1));
  const std::set<int64_t>& values = enumUtils.getValues(declaration);
  const Maybe<IEnumUtils::Range> range = enumUtils.getRange(declaration);
  const ScopePtr scope = astTransformUtils.getInternalScopeOf(check->body.get());
  const SymbolPtr param = astutils::node_symbols::getSymbolOfNode(check->params.front().get());
  // Each use of the parameter needs an identifier node of its own, because the tree owns its nodes
  // through unique pointers.
  auto p = [&]() -> ExprPtr { return astCreator.createIdentifier(param, scope); };
  auto literal = [&](int64_t value, const ZorvType& type) {
    return astCreator.createNumericLiteral(value, scope, type);
  };
  auto binary = [&](BinaryExpression::Op op, ExprPtr left, ExprPtr right) -> ExprPtr {
    return astCreator.createBinaryExpression(op, std::move(left), std::move(right), Types::NONE());
  };
  auto both = [&](ExprPtr left, ExprPtr right) -> ExprPtr {
    return astCreator.createLogicalExpression(LogicalExpression::Op::AND, std::move(left), std::move(right),
                                              Types::NONE());
  };

  std::unique_ptr<parser::Statement> statement;
  bool forceInline = true;
  if (values.size() == 1) {
    auto test = binary(BinaryExpression::Op::STRICT_EQ, p(), literal(*values.begin(), Types::UNSIGNED_INT()));
    statement = astCreator.createReturnStmt(std::move(test), scope, Types::NONE());
  } else if (values.empty()) {
    // No value belongs to an empty enumeration, so the check throws for whatever it is given.
    statement = astCreator.createReturnStmt(astCreator.createBoolLiteral(false, scope), scope, Types::NONE());
  } else if (range.has_value()) {
    // Only a value that its underlying type holds unchanged can be a member:
    // a fraction would pass the comparisons alone.
    ExprPtr test = createConvertedEqualsTest(param, underlying, scope);
    if (range->min == 0) {
      // With a lower bound of 0, one unsigned comparison covers both bounds. For the range 0 to 3,
      // -1 >>> 0 is 4294967295 and fails <= 3, while 2 stays 2 and passes.
      auto unsignedValue = binary(BinaryExpression::Op::USHR, p(), literal(0, Types::UNSIGNED_INT()));
      test = both(std::move(test), binary(BinaryExpression::Op::LE, std::move(unsignedValue),
                                          literal(range->max, Types::UNSIGNED_INT())));
    } else {
      // For a range of 2 to 4 the test becomes the conversion test && 2 <= p && p <= 4.
      test = both(std::move(test), binary(BinaryExpression::Op::LE, literal(range->min, underlying), p()));
      test = both(std::move(test), binary(BinaryExpression::Op::LE, p(), literal(range->max, underlying)));
    }
    statement = astCreator.createReturnStmt(std::move(test), scope, Types::NONE());
  } else {
    forceInline = false;
    std::vector<std::unique_ptr<parser::SwitchCase>> cases;
    size_t index = 0;
    for (int64_t value : values) {
      std::vector<std::unique_ptr<parser::Statement>> body;
      // Only the last case gets a body, and the empty ones before it fall through to it: the
      // values 1, 5 and 9 give case 1: case 5: case 9: return true.
      if (++index == values.size()) {
        body.push_back(astCreator.createReturnStmt(astCreator.createBoolLiteral(true, scope), scope, Types::NONE()));
      }
      cases.push_back(astCreator.createSwitchCase(literal(value, underlying), std::move(body), scope));
    }
    std::vector<std::unique_ptr<parser::Statement>> fallback;
    fallback.push_back(astCreator.createReturnStmt(astCreator.createBoolLiteral(false, scope), scope, Types::NONE()));
    // A null test makes this the default case, which answers false for a value that no case names.
    cases.push_back(astCreator.createSwitchCase(nullptr, std::move(fallback), scope));
    statement = astCreator.createSwitchStmt(p(), std::move(cases));
  }
  statement->parent = check->body.get();
  check->body->body.push_back(std::move(statement));
  if (forceInline) annotation::markAsForceInline(check);

  // The entry is set only when the body is complete; until then it holds an empty symbol.
  entry = astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(check));
  return entry;
}

}  // namespace zorv::compiler::conversion_detail
