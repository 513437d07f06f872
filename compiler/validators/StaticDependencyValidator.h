#pragma once

// Fills the static dependency graph: an edge A -> B records that B depends on A
// for its static initialisation, so A is set up first (an enclosing module or
// class before its member, a used symbol before its user). Reports the first
// cycle through the semantic analysis (CyclicDependency).

#include <memory>
#include <string>

#include "common/LinkedHashSet.h"
#include "compiler/semantic/ISemanticAnalysis.h"

namespace zorv::parser {
class Node;
class CastExpression;
class ConstructorDeclaration;
class ExternalDeclarator;
class VariableDeclarator;
struct SourceLocation;
}  // namespace zorv::parser

namespace zorv::compiler {

class CastChecker;
class GlobalSymbolFinder;
class NodeModifiersManager;

class StaticDependencyValidator {
 public:
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
  // In insertion order, so node ids never depend on pointer values.
  using DependencySet = common::LinkedHashSet<SymbolPtr>;

  StaticDependencyValidator(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                            const CastChecker& castChecker, DependencyGraph* graph, ISemanticAnalysis& analysis);

  // The declarator whose initialiser is being analysed depends on what using
  // `symbol` needs.
  void validateAndUpdateGraph(const SymbolPtr& symbol);
  // The same for the initialiser of external, else of the static field.
  void validateAndUpdateGraph(const SymbolPtr& symbol, parser::ExternalDeclarator* external,
                              parser::VariableDeclarator* field);
  // Puts a static constructor under its class and makes it depend on what its body uses.
  void setStaticConstructorDependencies(parser::ConstructorDeclaration* constructor);
  // An edge from the nearest enclosing module (its main symbol) or class to the member.
  void setDependencyOnParentModuleOrClass(parser::Node* node, symbol_table::Symbol* symbol);
  // The same with that module or class found before (parentOf), which reads the tree only.
  void setDependencyOnParent(parser::Node* node, symbol_table::Symbol* symbol, symbol_table::Symbol* parent);
  // The main symbol of the nearest module around the node, else the nearest class; null if none.
  static symbol_table::Symbol* parentOf(const parser::Node* node);
  // The conversion rule that the written cast runs; null for any other cast.
  SymbolPtr conversionRuleOf(const parser::CastExpression* cast) const;

  DependencySet collectAllDependencies(const SymbolPtr& symbol);
  DependencySet collectAllDependenciesOfVarDeclarator(const SymbolPtr& symbol);
  void setAndCheckDependencies(const SymbolPtr& dependent, const DependencySet& dependencies, const std::string& name,
                               const parser::SourceLocation& location);
  // Another caller added edges into `into` since additionsBefore: a graph known to be
  // acyclic before them stays known so when they close no cycle, and the next check
  // again searches only what its node reaches. Reports nothing.
  void noteEdgesInto(uint64_t additionsBefore, DirectedGraphBase::NodeId into);
  // Whether the graph is known to be acyclic now, without a search.
  bool knownAcyclic() const;

 private:
  // Reports the first cycle once. `into` is the node that every edge added since
  // additionsBefore points to: when the graph was found acyclic just before them, a
  // new cycle passes through it, and only what it reaches is searched.
  void reportIfCyclic(const parser::SourceLocation& location, const std::string& name, uint64_t additionsBefore,
                      DirectedGraphBase::NodeId into);
  // Whether reportIfCyclic would report: no cycle was reported and the edges closed one.
  bool closesFirstCycle(uint64_t additionsBefore, DirectedGraphBase::NodeId into);

  const NodeModifiersManager& modifiers;
  const CastChecker& castChecker;
  DependencyGraph* graph;
  // The edge-addition count at which the graph was last found acyclic.
  uint64_t acyclicAt = static_cast<uint64_t>(-1);
  ISemanticAnalysis& analysis;
};

}  // namespace zorv::compiler
