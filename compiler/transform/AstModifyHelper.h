#pragma once

// The composite tree rewrites that the transformation passes share: one object
// per compilation, owned by the helpers holder. It keeps the program-wide
// services, the symbol dependency graph, the conditional-inline checker and the
// scope updater, and the holder classes that receive compiler-made free members.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/DirectedGraph.h"
#include "common/EnumBitSet.h"
#include "common/Maybe.h"

namespace zorv::parser {
class CallExpression;
class ClassDeclaration;
class Declaration;
class Expression;
class GenericParameter;
class Identifier;
class IfStatement;
class Node;
class NumericLiteral;
class Parameter;
class Program;
class Statement;
class Structure;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Scope;
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class AstTransformUtils;
class ConditionalInlineChecker;
class GlobalSymbolFinder;
class IScopeUpdater;
class ITypeUtils;
class NodeModifiersManager;
class WrapperManager;
class ZorvType;

class AstModifyHelper {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;
  using Graph = DirectedGraph<symbol_table::Symbol*>;

  // Which holder class receives a free internal member.
  enum class HolderType : uint32_t { GLOBAL = 0, MAIN_FILE = 1 };

  enum class MethodCreateOpt : uint32_t {
    FORCE_INLINE = 0,
    STATIC = 1,
    OVERRIDE = 2,
    PROPERTY = 3,
    CANT_CAUSE_SPLIT = 4,
    ADD_FIRST = 5,
  };
  using MethodCreateOpts = common::EnumBitSet<MethodCreateOpt>;

  // A deferred tree edit; empty when default-constructed.
  class QueuedTask {
   public:
    QueuedTask() = default;
    explicit QueuedTask(std::function<void()> action) : action(std::move(action)) {}
    explicit operator bool() const { return static_cast<bool>(action); }
    void operator()() const {
      if (action) action();
    }

   private:
    std::function<void()> action;
  };
  using QueuedTasks = std::vector<QueuedTask>;

  // The services and the graph must outlive the helper.
  AstModifyHelper(GlobalSymbolFinder* finder, const NodeModifiersManager& modifiers, const WrapperManager& wrappers,
                  const ITypeUtils& typeUtils, const AstTransformUtils& transformUtils, Graph* dependencyGraph);
  AstModifyHelper(const AstModifyHelper&) = delete;
  AstModifyHelper& operator=(const AstModifyHelper&) = delete;
  ~AstModifyHelper();

  // Makes the holder classes of compiler-made free functions and variables.
  void createInternalFreeFunctionsContainers(Programs& programs, Maybe<parser::Program*> mainProgram);
  // Runs the tasks in order, then empties the list.
  static void execQueuedTasks(QueuedTasks& tasks);
  // Sets the scope on the expression-level nodes of the subtree.
  void updateScopeRecursively(parser::Node* root, const std::shared_ptr<symbol_table::Scope>& scope);

  const ConditionalInlineChecker& getCondInlineChecker() const { return *condInlineChecker; }
  GlobalSymbolFinder* getGlobalSymbolFinder() const { return gsf; }
  const WrapperManager& getWrapperManager() const { return wrapperManager; }
  const NodeModifiersManager& getModifiersManager() const { return modifiersManager; }
  const ITypeUtils& getTypeUtils() const { return typeUtils; }
  const AstTransformUtils& getTransformUtils() const { return transformUtils; }
  Graph* getDependencyGraph() const { return dependencyGraph; }
  parser::ClassDeclaration* getInternalGlobalHolder() const { return internalGlobalHolder; }
  parser::ClassDeclaration* getInternalMainFileHolder() const { return internalMainFileHolder; }

  // Expression rewrites
  // The sign of a generated null or undefined test.
  enum class CheckSign : uint32_t { EQUAL = 0, NOT_EQUAL = 1 };
  using ExprSlot = std::unique_ptr<parser::Expression>*;
  using WeakScope = std::weak_ptr<symbol_table::Scope>;

  // Getter reads and setter writes become calls of the accessor functions.
  void transformGetterToCall(ExprSlot slot);
  void transformSimpleSetterAssignToCall(ExprSlot slot);
  void transformClonedToRhsSetterToGetterCall(ExprSlot slot);
  // unsafe_cast<T>(e): a fake identity call that retypes e and emits nothing.
  std::unique_ptr<parser::Expression> wrapByUnsafeCast(std::unique_ptr<parser::Expression> expr,
                                                       const ZorvType& target);
  // new B(e) with the constructor of B that takes an A.
  std::unique_ptr<parser::Expression> wrapByCastViaConstr(std::unique_ptr<parser::Expression> expr,
                                                          const ZorvType& source, const ZorvType& target);
  // new W(e); a NONE wrapper type means the wrapper of e's type.
  std::unique_ptr<parser::Expression> wrapByAutoboxing(std::unique_ptr<parser::Expression> expr,
                                                       const ZorvType& wrapper);
  // e becomes e.valueOf().
  void insertUnBoxing(ExprSlot slot);
  // e becomes e != null.
  void wrapByNullComparison(ExprSlot slot);
  std::unique_ptr<parser::Expression> createNullCheck(CheckSign sign, std::unique_ptr<parser::Expression> expr);
  std::unique_ptr<parser::Expression> createStrictNullCheck(CheckSign sign, std::unique_ptr<parser::Expression> expr);
  std::unique_ptr<parser::Expression> createStrictUndefinedCheck(CheckSign sign,
                                                                 std::unique_ptr<parser::Expression> expr);
  // The test that matches the absent values of an optional type.
  std::unique_ptr<parser::Expression> createStrictOptionalCheckForType(CheckSign sign, const ZorvType& type,
                                                                       std::unique_ptr<parser::Expression> expr);
  // !!e
  std::unique_ptr<parser::Expression> createBoolConversion(std::unique_ptr<parser::Expression> expr);
  // e instanceof C; undefined (e dropped) for a type that is neither a struct nor a generic parameter.
  std::unique_ptr<parser::Expression> createInstanceOfWithType(std::unique_ptr<parser::Expression> expr,
                                                               const ZorvType& type);
  // if (x == null) return <"null", "undefined" or x + "">;
  std::unique_ptr<parser::IfStatement> createIfOptionalReturnOptString(
      const std::shared_ptr<symbol_table::Symbol>& variable, const WeakScope& scope);
  // The value of a variable of the type that has not been assigned.
  std::unique_ptr<parser::Expression> createDefaultValue(const ZorvType& type, const WeakScope& scope);
  std::unique_ptr<parser::Expression> createRefToParam(parser::Parameter* param, const WeakScope& scope);
  // object.<type-information field of the generic parameter>
  std::unique_ptr<parser::Expression> createRefToTypeInfoField(std::unique_ptr<parser::Expression> object,
                                                               parser::GenericParameter* param,
                                                               parser::Structure* structure);
  // One field per generic parameter, made on first request.
  std::shared_ptr<symbol_table::Symbol> createGenericTypeInfoField(parser::Structure* structure,
                                                                   parser::GenericParameter* param);
  // object.<fully qualified name field>
  std::unique_ptr<parser::Expression> createRefToFqnField(std::unique_ptr<parser::Expression> object);
  // ({}).name.call
  std::unique_ptr<parser::Expression> createEmptyObjectCallee(const std::string& name, const WeakScope& scope);
  // var <k> = this; at the start of a function or constructor body, for its closures.
  void addVariableKeepingThisForClosure(parser::Declaration* decl);
  std::unique_ptr<parser::Identifier> createRefToThisForClosure(parser::Declaration* decl);
  bool shouldBeInlined(parser::CallExpression* call) const;
  // (function () { s1; ...; return r; })() becomes r, the statements moved to out.
  void extractAuxFullInlinedFunction(ExprSlot slot, std::vector<std::unique_ptr<parser::Statement>>* out);
  // An instance method that calls the static method with this.<first instance field> first.
  std::shared_ptr<symbol_table::Symbol> createNonStaticMethodFromStatic(
      const std::shared_ptr<symbol_table::Symbol>& staticMethod);
  // Nothing when the text is not a decimal integer in the 64-bit range.
  static Maybe<long long> getIntValue(parser::NumericLiteral* literal);
  static long long getNumericLiteralValue(parser::Expression* expr);
  std::shared_ptr<symbol_table::Scope> getTopElementsScope(parser::Program* program);

 private:
  GlobalSymbolFinder* gsf;
  const WrapperManager& wrapperManager;
  const NodeModifiersManager& modifiersManager;
  const ITypeUtils& typeUtils;
  const AstTransformUtils& transformUtils;
  Graph* dependencyGraph;
  std::unique_ptr<ConditionalInlineChecker> condInlineChecker;
  std::unique_ptr<IScopeUpdater> scopeUpdater;
  parser::ClassDeclaration* internalGlobalHolder = nullptr;
  parser::ClassDeclaration* internalMainFileHolder = nullptr;
  std::unordered_map<parser::Declaration*, std::shared_ptr<symbol_table::Symbol>> closureThisVars;
};

}  // namespace zorv::compiler
