#pragma once

// The semantic analysis pass, internal to compiler/semantic/ and its tests. One
// class holds every visit; the visits are spread over source files by topic:
//   SemanticAnalysis.cpp   the frame: create, analyze, the context operations,
//                          Program and the visits that only walk the tree
//   SaRedeclaration.cpp    re-declaration and shadowing checks
//   SaNames.cpp            identifiers, type names, use before declaration
//   SaDeclarations.cpp     enumerations, interfaces, classes, modules, modifier wrappers
//   SaVariables.cpp        variables, externals, export statements, conversion rules
//   SaFunctions.cpp        constructors and functions
//   SaCalls.cpp            this, super, new and calls
//   SaStatements.cpp       formal parameters, labels, catch clauses of try
//   SaExpressions.cpp      generic instantiations, casts, foreach, function
//                          expressions, instanceof, assignment targets
//   SaMemberAccess.cpp     member access

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/Guard.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/semantic/ISemanticAnalysis.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/NonExpressionAncestors.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::parser::nodeutils {
struct StatementRange;
}  // namespace zorv::parser::nodeutils

namespace zorv::parser {
class Node;
class Identifier;
class Declaration;
class Type;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Class;
class Scope;
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class GlobalSymbolFinder;
class IFileTypes;
class IOverloadChooser;
class ITypeUtils;
class NodeModifiersManager;
class ModifiersValidator;
class VirtualMethodChecker;
class StaticDependencyValidator;
class IGenericVarianceValidator;
class IGenericConstraintValidator;
class IStructInheritanceValidator;
class IUnsupportedGenericValidator;
class NodeModifiers;
struct SemanticAnalysisTestPeer;

// The kind of static member whose body or initialiser is being analysed.
enum class StaticMemberKind : uint32_t { NONE = 0, CONSTRUCTOR = 1, FIELD = 2, METHOD = 3 };

// The visitor comes first among the bases, so that the visits the nodes dispatch to
// need no adjustment of this.
class SemanticAnalysisImpl final : public parser::VisitorWithResult<bool, parser::DumpOnAfterVisitObj<bool>>,
                                   public ISemanticAnalysis {
 public:
  SemanticAnalysisImpl(const CompilationServices& services, DependencyGraph* dependencyGraph,
                       std::vector<symbol_table::Symbol*>* staticConstructors, ErrorLog* errorLog);
  ~SemanticAnalysisImpl() override;

  void analyze(const std::vector<std::unique_ptr<parser::Program>>& programs) override;
  void analyze(const std::vector<std::unique_ptr<parser::Program>>& programs, const TaskRunner& runTasks) override {
    analyze(programs, runTasks, 0);
  }
  void analyze(const std::vector<std::unique_ptr<parser::Program>>& programs, const TaskRunner& runTasks,
               size_t linesPerUnit) override;
  parser::ExternalDeclarator* getCurrentExternalDeclarator() override { return currentExternalDeclarator; }
  parser::VariableDeclarator* getCurrentStaticFieldDeclarator() override { return currentStaticFieldDeclarator; }
  void reportCyclicDependency(const parser::SourceLocation& location, const std::string& name) override;
  bool hasReportedCyclicDependency() override { return cyclicDependencyReported; }
  const std::string& getCurrentScopeName() override { return currentScopeName; }
  parser::ModuleDeclaration* getCurrentModule() override { return currentModule; }
  bool isInStaticContext() override { return inStaticContext; }

#define ZORV_DECLARE_SA_VISIT(K, ...) bool visitRes(parser::K* node) override;
  ZORV_AST_NODE_KINDS(ZORV_DECLARE_SA_VISIT)
#undef ZORV_DECLARE_SA_VISIT

  // A visit calls this class's visitRes directly, not through a second virtual call.
#define ZORV_DIRECT_SA_VISIT(K, ...) \
  void visit(parser::K* node) final { result = visitRes(node); }
  ZORV_AST_NODE_KINDS(ZORV_DIRECT_SA_VISIT)
#undef ZORV_DIRECT_SA_VISIT

 private:
  friend struct SemanticAnalysisTestPeer;

  // A step on what the analysis shares across programs (the graphs, the static
  // constructors, the checks that look into other programs), run on the analysis that
  // owns them.
  using SharedStep = std::function<void(SemanticAnalysisImpl& owner)>;
  // What the walk of one unit leaves for the join: its log in parts, and the shared
  // steps, each to run after the parts before it.
  struct UnitRecord {
    std::vector<ErrorLog> logParts;
    std::vector<std::pair<size_t, SharedStep>> steps;  // the parts before the step, the step
    // The classes and interfaces whose steps check their methods, in program order.
    std::vector<parser::Declaration*> structures;
  };
  // Runs the step on this analysis now, or in a unit's walk records it for the join.
  void inProgramOrder(SharedStep step);
  // The initialiser being analysed depends on what using `symbol` needs.
  void addInitialiserDependency(const std::shared_ptr<symbol_table::Symbol>& symbol);
  // Appends a unit's log parts to the log and runs its steps between them.
  void join(UnitRecord& record);
  // What visitRes(Program) reports before it walks the statements: imports and
  // externals after other statements, and what a module file may not hold.
  void checkProgramStatements(parser::Program* node);
  // Walks the run of top-level statements as visitRes(Program) walks them, the first
  // run of a program with the program's own checks.
  void walkRange(const parser::nodeutils::StatementRange& range);

  // Visits the expression in the slot, if any, as visitNode does. A name, this or super
  // goes to its visitRes directly; a literal, whose visit only walks its children (it
  // has none), is passed by with the result its visit gives: the leaves, about half of
  // the nodes, cost no dispatch through accept.
  void walkExpression(const std::unique_ptr<parser::Expression>& slot) {
    parser::Expression* expression = slot.get();
    if (expression == nullptr) return;
    if (!parser::isLeafExpression(expression)) {
      expression->accept(this);
      return;
    }
    switch (expression->kindId) {
      case parser::Identifier::ID:
        result = visitRes(static_cast<parser::Identifier*>(expression));
        return;
      case parser::ThisExpression::ID:
        result = visitRes(static_cast<parser::ThisExpression*>(expression));
        return;
      case parser::SuperExpression::ID:
        result = visitRes(static_cast<parser::SuperExpression*>(expression));
        return;
      default:
        result = true;
    }
  }
  // walkExpression for each element, the length taken once as visitChildren does.
  void walkExpressions(const std::vector<std::unique_ptr<parser::Expression>>& list) {
    const size_t length = list.size();
    for (size_t i = 0; i < length && i < list.size(); ++i) walkExpression(list[i]);
  }

  // Appends the name to currentScopeName; the guard removes the last component.
  common::Guard enterNamedScope(const std::string& name);

  // Re-declaration and shadowing.
  bool checkRedeclaration(parser::Node* node, parser::Identifier* name);
  void checkShadowing(parser::Node* node, parser::Identifier* name, symbol_table::Scope* scope);
  void checkDeclaration(parser::Node* node, parser::Identifier* name);

  // Use before declaration; false after reporting.
  bool checkVariableUseBeforeDeclaration(parser::Node* user, parser::VariableDeclarator* declarator);
  bool checkExternalUseBeforeDeclaration(parser::Node* user, parser::ExternalDeclarator* declarator);
  bool checkUseBeforeDeclaration(parser::Node* user, parser::Node* declaration);
  // Classes and interfaces outside modules are named after their declaration
  // in the same file; false after reporting. The user's text is built for the
  // report only. User is Identifier, Expression or Type.
  template <class User>
  bool checkClassOrder(User* user, parser::Node* declaration);
  // 4 and 5 of the type-name rules: the class order and the access level.
  bool checkNamedType(parser::Type* type, const std::shared_ptr<symbol_table::Symbol>& symbol);

  // Constructors and functions; false after reporting.
  bool checkStaticConstructor(parser::ConstructorDeclaration* node, const NodeModifiers& modifiers);
  bool checkInstanceConstructor(parser::ConstructorDeclaration* node);
  bool checkConstructorCallChain(parser::ConstructorDeclaration* node);
  bool checkPropertyShape(parser::FunctionDeclaration* node);
  bool checkPropertyOverloadedAsMethod(parser::FunctionDeclaration* node,
                                       const std::shared_ptr<symbol_table::Symbol>& set);
  bool checkPropertyOverloads(parser::FunctionDeclaration* node, const std::shared_ptr<symbol_table::Symbol>& set);
  // OverloadAcrossScopes when `found`, declared in an enclosing scope, is a function.
  void checkOverloadScopes(parser::FunctionDeclaration* function, parser::Node* found, bool* result);

  // What the checks of each member of an overload set ask about the whole set, found
  // once per set: a declaration is compared only with the members whose parameter
  // lists hash alike, and the first property function is looked for once.
  struct OverloadIndex {
    bool indexed = false;
    uint32_t indexedKind = 0;                                            // the node kind whose members are indexed
    size_t members = 0;                                                  // the size of the set when it was indexed
    std::unordered_map<size_t, std::vector<parser::Node*>> bySignature;  // each in declaration order
    bool propertyKnown = false;
    parser::FunctionDeclaration* firstProperty = nullptr;
  };
  OverloadIndex& overloadIndex(symbol_table::Symbol* set);
  // The first member of the set, in declaration order, that is declared before `node`
  // with an equal signature; null when none is.
  template <class Declaration>
  Declaration* earlierEqualOverload(symbol_table::Symbol* set, Declaration* node);

  const CompilationServices& services;
  // The record of the unit being walked, null when this analysis owns what it shares.
  UnitRecord* unit = nullptr;
  const GlobalSymbolFinder& globalSymbolFinder;
  const NodeModifiersManager& nodeModifiersManager;
  const IFileTypes& fileTypes;
  const ITypeUtils& typeUtils;
  const IOverloadChooser& overloadChooser;
  DependencyGraph* dependencyGraph;
  std::vector<symbol_table::Symbol*>* staticConstructors;
  ErrorLog* errorLog;
  std::unique_ptr<ModifiersValidator> modifiersValidator;
  std::unique_ptr<VirtualMethodChecker> virtualMethodChecker;
  std::unique_ptr<StaticDependencyValidator> staticDependencyValidator;
  std::unique_ptr<IGenericVarianceValidator> genericVarianceValidator;
  std::unique_ptr<IGenericConstraintValidator> genericConstraintValidator;
  std::unique_ptr<IStructInheritanceValidator> inheritanceValidator;
  std::unique_ptr<IUnsupportedGenericValidator> unsupportedGenericValidator;
  std::unordered_set<parser::Declaration*> reportedConflicts;
  std::unordered_map<const symbol_table::Symbol*, OverloadIndex> overloadIndexes;  // looked up, never walked
  NonExpressionAncestors nonExpressionAncestors;  // the pass leaves the trees' shape as it is
  parser::ExternalDeclarator* currentExternalDeclarator = nullptr;
  parser::VariableDeclarator* currentStaticFieldDeclarator = nullptr;
  parser::ModuleDeclaration* currentModule = nullptr;
  bool cyclicDependencyReported = false;
  bool inConstructor = false;
  bool inStaticContext = false;
  std::string currentScopeName;
  symbol_table::Class* currentClass = nullptr;
  StaticMemberKind staticMemberKind = StaticMemberKind::NONE;
  // The declaration of the variable statement being walked and the statement's
  // modifiers, which fromNode gives each of its declarators as well: looked up once.
  const parser::VariableDeclaration* statementDeclaration = nullptr;
  NodeModifiers statementModifiers;
};

}  // namespace zorv::compiler
