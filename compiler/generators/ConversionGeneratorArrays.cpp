// Converter functions of array types: a value from external code is returned as
// it is when it is an array whose elements pass the element type's test at the
// innermost dimension (and are arrays at the outer ones), else a new empty array.

#include "common/TaskTurn.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/generators/ConversionGeneratorImpl.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler::conversion_detail {

namespace {

// The parent link is set before the move because the move leaves the pointer null; the block then
// owns the statement.
void append(parser::BlockStatement* block, std::unique_ptr<parser::Statement> statement) {
  statement->parent = block;
  block->body.push_back(std::move(statement));
}

}  // namespace

// Builds the converter as a nest of for loops, one per array dimension, each placed in the body of
// the one outside it. Every failed test returns a new empty array from the whole converter, so a
// single bad element discards the entire value, and the final return is reached only when all
// loops have run through.
ConversionGeneratorImpl::SymbolPtr ConversionGeneratorImpl::createArrayConverterFunc(const ZorvType& arrayType) {
  common::TaskTurn::awaitTurn();
  parser::FunctionDeclaration* converter =
      createHolderFunction(TypeCreator::createFunctionTypeParamsByValue(arrayType, {Types::EXTERNAL()}, {}, -1));
  const ScopePtr scope = astTransformUtils.getInternalScopeOf(converter->body.get());
  // Must be at least 1: with 0 the loop below would add no test, and the argument would be
  // returned unchecked.
  const uint32_t depth = arrayType.countArrayDepth();
  SymbolPtr current = astutils::node_symbols::getSymbolOfNode(converter->params.front().get());
  parser::BlockStatement* block = converter->body.get();

  // Makes a new identifier node at each use, since a node is moved into one place in the tree and
  // cannot be shared.
  auto id = [&](const SymbolPtr& symbol) { return astCreator.createIdentifier(symbol, scope); };
  auto returnEmpty = [&]() {
    return astCreator.createReturnStmt(astCreator.createArrayExpr({}, arrayType, scope), scope, Types::NONE());
  };
  // Takes the condition that must hold and negates it here, so callers pass the positive test.
  auto failUnless = [&](ExprPtr test) {
    auto negated = astCreator.createUnaryExpression(parser::UnaryExpression::Op::NOT, std::move(test));
    return astCreator.createIfStmt(std::move(negated), returnEmpty(), nullptr);
  };
  // {}.toString.call(x) == "[object Array]"
  auto isArrayTest = [&](const SymbolPtr& symbol) -> ExprPtr {
    // The tag string is compared rather than the constructor because it also recognises arrays
    // created in another frame, where instanceof would fail.
    auto toString =
        astCreator.createMemberExpression(astCreator.createEmptyObjectExpression(scope), "toString", Types::EXTERNAL());
    auto call = astCreator.createMemberExpression(std::move(toString), "call", Types::EXTERNAL());
    std::vector<ExprPtr> arguments;
    arguments.push_back(id(symbol));
    auto tag = astCreator.createCallExpression(std::move(call), std::move(arguments), Types::EXTERNAL());
    return astCreator.createBinaryExpression(parser::BinaryExpression::Op::EQ, std::move(tag),
                                             astCreator.createStringLiteral("[object Array]", scope), Types::NONE());
  };

  // In each round, current is the value to iterate over and block is where its loop goes. For
  // depth 2 the result is a loop over x holding a loop over x[i]; round 0 declares x[i] and makes
  // it current for round 1.
  for (uint32_t k = 0; k < depth; ++k) {
    auto isNull = astCreator.createBinaryExpression(parser::BinaryExpression::Op::EQ, id(current),
                                                    astCreator.createNullLiteral(scope), Types::NONE());
    append(block, astCreator.createIfStmt(std::move(isNull), returnEmpty(), nullptr));
    // The argument itself must be an array too; the elements of outer dimensions
    // are tested below.
    if (k == 0) append(block, failUnless(isArrayTest(current)));

    auto zero = astCreator.createNumericLiteral(0, scope, Types::INT());
    ExprPtr length = astCreator.createMemberExpression(id(current), "length", Types::EXTERNAL());
    // The length is read from an external value, so it goes through the int converter before it
    // initialises an int variable.
    applyConverter(length, Types::INT());
    auto lengthVar = astCreator.createUniqIdVarDeclarator(std::move(length), Types::INT(), nullptr);
    auto indexVar = astCreator.createUniqIdVarDeclarator(std::move(zero), Types::INT(), nullptr);
    // Both symbols are taken while the declarators are still held here; after the moves below,
    // lengthVar and indexVar are null.
    const SymbolPtr lengthSym =
        astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(lengthVar.get()));
    const SymbolPtr indexSym =
        astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(indexVar.get()));
    std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators;
    declarators.push_back(std::move(indexVar));
    declarators.push_back(std::move(lengthVar));
    // Index and length are declared together in the loop's init, so the length is read once and
    // not on every iteration.
    auto init = astCreator.createVarDeclaration(std::move(declarators), Types::INT());
    auto update = astCreator.createUpdateExpression(parser::UpdateExpression::Op::INCREMENT, id(indexSym), true);
    auto test =
        astCreator.createBinaryExpression(parser::BinaryExpression::Op::LT, id(indexSym), id(lengthSym), Types::NONE());
    auto loop = astCreator.createForStatement(std::move(init), std::move(test), std::move(update),
                                              astCreator.createBlockStmt({}, scope));
    // The raw pointer is fetched before the loop is moved into block. It stays usable because the
    // tree now owns the node, and the still empty body is filled through it.
    auto* loopBody = static_cast<parser::BlockStatement*>(loop->body.get());
    append(block, std::move(loop));

    auto element = astCreator.createSubscriptExpression(id(current), id(indexSym), Types::EXTERNAL());
    // The element gets its own variable, so its test and a nested loop read the same stored value
    // instead of indexing again.
    auto [statement, elementSym] = astCreator.createVarStmtAndSym(std::move(element), Types::EXTERNAL(), scope);
    append(loopBody, std::move(statement));
    current = elementSym;

    ExprPtr elementTest;
    const ZorvType& elementType = arrayType.getMultiArrayElementType();
    // Outer dimensions only need to hold arrays; the element type matters in the last round alone.
    // For a two-dimensional int array, k = 0 tests that x[i] is an array and k = 1 tests that
    // x[i][j] is an int.
    if (k + 1 < depth) {
      elementTest = isArrayTest(current);
    } else if (elementType.getKind() == ZorvType::Kind::EMPTY_ARRAY) {
      // An empty-array type names no element type: any element passes.
      elementTest = astCreator.createBoolLiteral(true, scope);
    } else if (elementType.getKind() == ZorvType::Kind::OPTIONAL) {
      // An optional element passes when it is absent or when it fits the base type. The absence
      // check comes first, so the value test is skipped for absent elements.
      auto absent =
          astModifyHelper.createStrictOptionalCheckForType(AstModifyHelper::CheckSign::EQUAL, elementType, id(current));
      auto valueTest = createValueTypeTest(current, elementType.getOptionalBaseType(), scope);
      elementTest = astCreator.createLogicalExpression(parser::LogicalExpression::Op::OR, std::move(absent),
                                                       std::move(valueTest), Types::NONE());
    } else {
      elementTest = createValueTypeTest(current, elementType, scope);
    }
    // Added after the element's declaration, which it reads, and before the nested loop of the
    // next round, which relies on the element being an array.
    append(loopBody, failUnless(std::move(elementTest)));
    block = loopBody;
  }

  auto param = astModifyHelper.createRefToParam(converter->params.front().get(), scope);
  // Appended to the converter's own body, not to block, which by now points at the innermost loop
  // body; a return there would end the check after the first element.
  append(converter->body.get(), astCreator.createReturnStmt(std::move(param), scope, Types::NONE()));
  return astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(converter));
}

}  // namespace zorv::compiler::conversion_detail
