#pragma once

// Small trees for the symbol-table tests, made through the node factory the way
// the parser makes them (parent links on, reference flags as the parser sets
// them). Every fixture states the source text it stands for, so that it can be
// replaced by parsing that text; the finders and record readers below work on
// any built Program.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "parser/ast/SyntaxTreeDelegate.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::symbol_table::testing {

using namespace zorv::parser;

using Stmts = std::vector<std::unique_ptr<Statement>>;
using Exprs = std::vector<std::unique_ptr<Expression>>;
using Types = std::vector<std::unique_ptr<Type>>;
using Params = std::vector<std::unique_ptr<Parameter>>;

template <class T, class... A>
std::vector<std::unique_ptr<T>> list(A&&... entries) {
  std::vector<std::unique_ptr<T>> result;
  (result.push_back(std::forward<A>(entries)), ...);
  return result;
}

template <class... A>
Stmts stmts(A&&... entries) {
  return list<Statement>(std::forward<A>(entries)...);
}

class TreeBuilder {
 public:
  TreeBuilder();

  // Names.
  std::unique_ptr<Identifier> ref(const std::string& name);   // a name in expression position
  std::unique_ptr<Identifier> name(const std::string& name);  // a declared name
  // A type annotation; "A.B.C" becomes nested membered types, built-in names are flagged.
  std::unique_ptr<Type> type(const std::string& dotted);
  // Array<T> written as generic instantiation type.
  std::unique_ptr<Type> generic(std::unique_ptr<Type> base, Types arguments);

  // Expressions.
  // "a.b.c": the identifier a followed by "." accesses.
  std::unique_ptr<Expression> path(const std::string& dotted);
  std::unique_ptr<Expression> index(std::unique_ptr<Expression> object, std::unique_ptr<Expression> key);
  std::unique_ptr<Expression> num(const std::string& value);
  std::unique_ptr<Expression> assign(std::unique_ptr<Expression> target, std::unique_ptr<Expression> value);
  std::unique_ptr<Expression> call(std::unique_ptr<Expression> callee, Exprs arguments = {});
  std::unique_ptr<FunctionExpression> funcExpr(const std::string& name, Params params, Stmts body);

  // Statements.
  std::unique_ptr<Statement> exprStmt(std::unique_ptr<Expression> e);
  // "<type> a = init, b;": one declarator per name, the initialiser on the first.
  std::unique_ptr<Statement> var(const std::string& typeName, std::vector<std::string> names,
                                 std::unique_ptr<Expression> init = nullptr);
  std::unique_ptr<Statement> external(std::vector<std::string> names);
  std::unique_ptr<BlockStatement> block(Stmts body);
  std::unique_ptr<Statement> ifStmt(std::unique_ptr<Expression> test, std::unique_ptr<Statement> then,
                                    std::unique_ptr<Statement> otherwise = nullptr);
  std::unique_ptr<Statement> forStmt(std::unique_ptr<Statement> init, std::unique_ptr<Statement> body);
  std::unique_ptr<Statement> tryCatch(Stmts tryBody, const std::string& paramType, const std::string& param,
                                      Stmts catchBody);
  std::unique_ptr<Statement> labeled(const std::string& label, std::unique_ptr<Statement> body);
  std::unique_ptr<Statement> breakTo(const std::string& label);
  std::unique_ptr<Statement> import(const std::string& dotted);
  std::unique_ptr<Statement> fork(std::unique_ptr<Statement> first, std::unique_ptr<Statement> second);

  // Declarations.
  std::unique_ptr<Parameter> param(const std::string& typeName, const std::string& name);
  std::unique_ptr<GenericParameterList> generics(std::vector<std::string> names);
  std::unique_ptr<Statement> func(const std::string& returnType, const std::string& name, Params params = {},
                                  Stmts body = {}, std::unique_ptr<GenericParameterList> genericParams = nullptr);
  std::unique_ptr<Statement> cls(const std::string& name, Stmts members = {}, std::vector<std::string> bases = {},
                                 std::unique_ptr<GenericParameterList> genericParams = nullptr);
  std::unique_ptr<Statement> iface(const std::string& name, Stmts members = {}, std::vector<std::string> bases = {});
  // enum E { a = <value of a>, b, ... }
  std::unique_ptr<Statement> enm(const std::string& name,
                                 std::vector<std::pair<std::string, std::unique_ptr<Expression>>> enumerators);
  // "module A.B { ... }" becomes nested declarations, as the parser makes it.
  std::unique_ptr<Statement> module(const std::string& dotted, Stmts body);
  std::unique_ptr<Statement> ctor(Params params = {}, bool isStatic = false);
  std::unique_ptr<Statement> conversion(ConversionRule::Direction direction);
  std::unique_ptr<Statement> modified(Modifiers modifier, std::unique_ptr<Statement> statement);

  std::unique_ptr<Program> program(Stmts body);

  SyntaxTreeDelegate f;
};

// Every node of the tree in walk order (link targets left out).
std::vector<Node*> allNodes(Program* program);

// The nodes of class T (by kind ID) in walk order, only those with the given name
// when one is given (declarations by their name identifier).
template <class T>
std::vector<T*> nodesOf(Program* program, const std::string& name = "");

// The name of an identifier, identifier type or named declaration; else empty.
std::string nameOf(const Node* node);

template <class T>
std::vector<T*> nodesOf(Program* program, const std::string& name) {
  std::vector<T*> result;
  for (Node* node : allNodes(program)) {
    if (node->kindId == T::ID && (name.empty() || nameOf(node) == name)) result.push_back(static_cast<T*>(node));
  }
  return result;
}

// The names in the builder's records, in record order.
std::vector<std::string> relocatedIds(Program* program);
std::vector<std::string> relocatedTypes(Program* program);
std::vector<std::string> conflictNames(Program* program);
std::vector<std::string> inheritanceList(Program* program);

// The symbol the scope holds under the name, following the path "a.b" through
// member scopes (no inheritance, no lookup outwards).
std::shared_ptr<Symbol> entry(const std::shared_ptr<Scope>& scope, const std::string& name);

}  // namespace zorv::symbol_table::testing

namespace zorv::symbol_table::testing {

// A declaring node for symbols made by hand.
class FakeNode : public NodeBase {
 public:
  explicit FakeNode(uint32_t kindId = 0, bool external = false) : NodeBase(kindId), external(external) {}
  bool hasExternalType() const override { return external; }
  std::string getAstNodeName() const override { return "FakeNode"; }

  bool external;
};

}  // namespace zorv::symbol_table::testing
