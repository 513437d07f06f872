/*
 * Rewrites the typed catch clauses of a try statement into the single untyped clause that
 * JavaScript has. Each clause becomes a test and a body that starts by binding the caught value to
 * the clause's own variable. The pairs are then folded into one if/else chain, which ends in the
 * catch-all body or in a rethrow. Nodes are moved out of the old handlers and not copied, so
 * whatever is needed from a handler has to be read before its parts are taken.
 */
#include <utility>
#include <vector>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/generators/ITryCatchTransformer.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"

namespace zorv::compiler {

namespace {

using parser::BlockStatement;
using parser::Expression;
using parser::Statement;

// Keeps nothing between calls except references to its services, so one instance can transform
// many statements.
class TryCatchTransformerImpl final : public ITryCatchTransformer {
 public:
  TryCatchTransformerImpl(const GlobalSymbolFinder& finder, AstModifyHelper& helper)
      : finder(finder), helper(helper), creator(helper.getNodeCreator()) {}

  void transform(parser::TryStatement* statement) override {
    // Without the standard library the handlers are left as written.
    if (statement->handlers.empty() || !finder.isStdLibUsed()) return;
    const auto tryScope = statement->scope.lock();
    auto caught = creator.createFormalParam(Types::EXTERNAL(), false, tryScope);
    const auto caughtSymbol = caught->symbol;
    // Read before the loop, which moves the parameters out of the handlers.
    const bool lastHasParam = statement->handlers.back()->param != nullptr;

    // (test, body) per clause in source order; the catch-all clause has no test.
    std::vector<std::pair<std::unique_ptr<Expression>, std::unique_ptr<BlockStatement>>> clauses;
    for (auto& handler : statement->handlers) {
      std::unique_ptr<BlockStatement> body = std::move(handler->body);
      if (!handler->param) {
        clauses.emplace_back(nullptr, std::move(body));
        continue;
      }
      const auto bodyScope = body->scope.lock();
      // The test comes first because it reads the type from the parameter that the next statement
      // gives away. The body's slot stays empty until the binding has been inserted.
      clauses.emplace_back(buildTest(handler->param.get(), caughtSymbol, bodyScope), nullptr);
      auto binding = helper.transformParamToVarStmt(std::move(handler->param),
                                                    creator.createIdentifier(caughtSymbol, bodyScope), bodyScope);
      binding->parent = body.get();
      // Goes to the front so that the variable is set before the clause's own statements use it.
      body->body.insert(body->body.begin(), std::move(binding));
      clauses.back().second = std::move(body);
    }

    std::unique_ptr<Statement> tail;
    if (lastHasParam) {
      // An exception that no clause accepts must keep propagating, as it would without this try.
      tail = creator.createThrowStmt(creator.createIdentifier(caughtSymbol, tryScope));
    } else {
      // Only the last clause can become the final else, so a clause without a parameter is
      // expected to be last.
      std::unique_ptr<BlockStatement> catchAll = std::move(clauses.back().second);
      clauses.pop_back();
      // A lone catch-all needs no chain; its body becomes the body of the new clause directly.
      if (clauses.empty()) {
        replaceHandlers(statement, std::move(caught), std::move(catchAll));
        return;
      }
      tail = std::move(catchAll);
    }
    // Folding from the back makes the first clause the outermost if. Clauses T1 and T2 give if T1,
    // else if T2, else the tail, so a derived type listed before its base is still tested first.
    for (auto it = clauses.rbegin(); it != clauses.rend(); ++it) {
      tail = creator.createIfStmt(std::move(it->first), std::move(it->second), std::move(tail));
    }
    std::vector<std::unique_ptr<Statement>> chain;
    chain.push_back(std::move(tail));
    auto block = creator.createBlockStmt(std::move(chain), tryScope->createChildScope(""));
    replaceHandlers(statement, std::move(caught), std::move(block));
  }

 private:
  // !(E instanceof System.Exception) for an external clause, E instanceof T otherwise.
  std::unique_ptr<Expression> buildTest(parser::FormalParameter* param,
                                        const std::shared_ptr<symbol_table::Symbol>& caughtSymbol,
                                        const std::shared_ptr<symbol_table::Scope>& scope) {
    const ZorvType type = global_annotation::getZorvType(param->type.get());
    auto ref = creator.createIdentifier(caughtSymbol, scope);
    // A thrown JavaScript string enters an external clause, while a System.Exception passes it by
    // and goes to the next clause or the tail.
    if (type.isExternalOrExternalFunc()) {
      return creator.createUnaryExpression(
          parser::UnaryExpression::Op::NOT,
          helper.createInstanceOfWithType(std::move(ref), finder.getSystemExceptionType()));
    }
    return helper.createInstanceOfWithType(std::move(ref), type);
  }

  void replaceHandlers(parser::TryStatement* statement, std::unique_ptr<parser::FormalParameter> caught,
                       std::unique_ptr<BlockStatement> body) {
    // By now the bodies to keep have been moved out, so clearing destroys only what is left of the
    // old handlers.
    statement->handlers.clear();
    auto clause = creator.createCatchClause(std::move(caught), std::move(body), statement->scope.lock());
    clause->parent = statement;
    statement->handlers.push_back(std::move(clause));
  }

  const GlobalSymbolFinder& finder;
  AstModifyHelper& helper;
  AstNodeCreator& creator;
};

}  // namespace

// The transformer stores references to the finder and the helper, so both must outlive it. The
// other two services are not used.
std::unique_ptr<ITryCatchTransformer> ITryCatchTransformer::create(const GlobalSymbolFinder& finder,
                                                                   const WrapperManager& /*wrappers*/,
                                                                   AstModifyHelper& helper,
                                                                   IRttiGeneratorHelper& /*rtti*/) {
  return std::make_unique<TryCatchTransformerImpl>(finder, helper);
}

}  // namespace zorv::compiler
