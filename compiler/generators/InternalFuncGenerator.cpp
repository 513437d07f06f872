/*
 * Writes the bodies of functions the compiler supplies itself straight into the syntax tree. One
 * path puts a return statement at the head of the two library toString methods, building their
 * text from the class name held in a field of `this`. The other makes, on demand, a small method
 * that returns the length of a callable type, and keeps it in a map so that equal types get the
 * same method. The finder and the helper are held by reference, so both must outlive the
 * generator.
 */
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/generators/IInternalFuncGenerator.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolContainers.h"

namespace zorv::compiler {

namespace {

using parser::BinaryExpression;
using parser::Expression;
using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
using ScopePtr = std::shared_ptr<symbol_table::Scope>;

class InternalFuncGeneratorImpl final : public IInternalFuncGenerator {
 public:
  InternalFuncGeneratorImpl(const GlobalSymbolFinder& finder, AstModifyHelper& helper)
      : finder(finder), helper(helper), creator(helper.getNodeCreator()) {}

  // The checks come before the first node is made, so a function that is not one of the two, or
  // lacks a symbol, body, owner or scope, is left as it was.
  void generateInternalFuncBody(parser::FunctionDeclaration* function) override {
    if (!function->symbol || !function->body) return;
    const std::string& name = function->symbol->fqn;
    const bool isObject = name == "System.Object.toString";
    if (!isObject && name != "System.Exception.toString") return;
    const auto* owner = global_annotation::getStructSymbol(function);
    if (owner == nullptr || !*owner) return;
    // Only the exception text calls getMessage, so the lookup is skipped for the object method,
    // where a null symbol is expected.
    const SymbolPtr getMessage = isObject ? nullptr : finder.getExceptionSymbol()->lookupPropertyLocally("getMessage");
    if (!isObject && !getMessage) return;

    const ScopePtr bodyScope = function->body->scope.lock();
    if (!bodyScope) return;
    const ScopePtr scope = bodyScope->createChildScope("");
    // The name is read from a field at run time instead of being written in as a literal.
    auto fqnField = helper.createRefToFqnField(creator.createThisExpr(*owner, scope));
    std::unique_ptr<Expression> text;
    if (isObject) {
      // "[object " + <class name> + "]"
      auto left =
          creator.createBinaryExpression(BinaryExpression::Op::ADD, creator.createStringLiteral("[object ", scope),
                                         std::move(fqnField), Types::STRING());
      text = creator.createBinaryExpression(BinaryExpression::Op::ADD, std::move(left),
                                            creator.createStringLiteral("]", scope), Types::STRING());
    } else {
      // <class name> + ": " + this.getMessage()
      auto left = creator.createBinaryExpression(BinaryExpression::Op::ADD, std::move(fqnField),
                                                 creator.createStringLiteral(": ", scope), Types::STRING());
      // A class named a.E whose getMessage returns "bad" gives "a.E: bad".
      text = creator.createBinaryExpression(
          BinaryExpression::Op::ADD, std::move(left),
          creator.createCallExpressionOfMemberSymViaThis(getMessage, {}, scope, Types::STRING()), Types::STRING());
    }
    auto statement = creator.createReturnStmt(std::move(text), scope, Types::NONE());
    statement->parent = function->body.get();
    // The return goes in front of whatever the body already holds, so those statements stay in the
    // tree but are no longer reached.
    function->body->body.insert(function->body->body.begin(), std::move(statement));
    annotation::markAsNonInternal(function);
  }

  SymbolPtr getSystemFunctionLengthForType(const ZorvType& type) override {
    // External functions share one symbol from the finder, whatever their parameters, and never
    // enter the map.
    if (type.isExternalFunc()) return finder.getSystemFunctionLengthForExternalSym();
    auto found = lengthMethods.find(type);
    if (found != lengthMethods.end()) return found->second;

    const ZorvType methodType = TypeCreator::createFromSymbol(finder.getSystemFunctionLengthSym());
    // A variadic type has no fixed count and answers positive infinity; otherwise the count
    // becomes a literal, so a type with two formal parameters returns 2.
    const bool variadic = type.hasVariadicParam();
    const auto paramCount = static_cast<int64_t>(type.getFormalParamsNumber());
    auto body = [this, variadic, paramCount](parser::FunctionDeclaration* /*method*/,
                                             const AstModifyHelper::WeakScopePtr& weakScope) {
      const ScopePtr scope = weakScope.lock();
      std::unique_ptr<Expression> value =
          variadic ? creator.createMemberExpression(finder.getPositiveInfinitySymbol(), scope)
                   : creator.createNumericLiteral(paramCount, scope, Types::INT());
      std::vector<std::unique_ptr<parser::Statement>> statements;
      statements.push_back(creator.createReturnStmt(std::move(value), scope, Types::NONE()));
      return creator.createBlockStmt(std::move(statements), scope);
    };
    using Opt = AstModifyHelper::MethodCreateOpt;
    SymbolPtr method = helper.createMethodWithUniqId(methodType, finder.getSystemFunctionSymbol(), body,
                                                     {Opt::FORCE_INLINE, Opt::PROPERTY, Opt::CANT_CAUSE_SPLIT});
    // Stored once the method exists, so a later request for an equal type returns at the lookup
    // above without adding a second method.
    lengthMethods.emplace(type, method);
    return method;
  }

 private:
  const GlobalSymbolFinder& finder;
  AstModifyHelper& helper;
  AstNodeCreator& creator;
  // Keyed by structural type equality: equal callable types share one method.
  std::unordered_map<ZorvType, SymbolPtr> lengthMethods;
};

}  // namespace

std::unique_ptr<IInternalFuncGenerator> IInternalFuncGenerator::create(const GlobalSymbolFinder& finder,
                                                                       AstModifyHelper& helper) {
  return std::make_unique<InternalFuncGeneratorImpl>(finder, helper);
}

}  // namespace zorv::compiler
