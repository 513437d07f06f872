/*
 * Builds the start-up order between modules, classes, static fields, static constructors and
 * externals as a graph, and reports a cycle in it. A used symbol is first turned into a set of
 * symbols that must be ready before it, by walking the bodies that using it would run. That set
 * becomes edges from each dependency to its dependent, next to edges from a class or module to its
 * members. After edges are added, the graph is checked for a cycle, with the count of edge
 * additions at the last acyclic state deciding how much must be searched. Once the analysis has a
 * cycle on record, no further one is reported.
 */
#include "compiler/validators/StaticDependencyValidator.h"

#include <unordered_set>

#include "compiler/casts/CastChecker.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/ClassFieldsGetter.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::dyn_cast;
using parser::Node;
using symbol_table::Symbol;
using tree_steps::nodeOf;
using SymbolPtr = StaticDependencyValidator::SymbolPtr;
using DependencySet = StaticDependencyValidator::DependencySet;

namespace {

bool isStaticField(const NodeModifiersManager& modifiers, parser::VariableDeclarator* declarator) {
  return modifiers.fromNode(declarator).modifiers.test(parser::Modifiers::STATIC);
}

// The single static constructor of the class; null when it has none or several.
SymbolPtr singleStaticConstructor(parser::ClassDeclaration* declaration) {
  std::shared_ptr<symbol_table::Class> symbol = astutils::node_symbols::getSymbolOfNode(declaration);
  if (!symbol) return nullptr;
  SymbolPtr constructor = symbol->lookupPropertyLocally("<this-static>");
  // Several static constructors share one symbol of kind OVERLOAD, which names no single body to
  // depend on, so it counts as none.
  if (!constructor || constructor->kind == Symbol::Kind::OVERLOAD) return nullptr;
  return constructor;
}

// A static field of a class inside a module, and with no initialiser its class's
// single static constructor, which sets it.
void addStaticField(DependencySet& set, const SymbolPtr& symbol, parser::VariableDeclarator* declarator,
                    parser::ClassDeclaration* owner) {
  // For a static field x in a class whose only static constructor is c, x without an initialiser
  // gives {x, c}, and x with one gives just {x}.
  set.insert_back(symbol);
  if (declarator->init) return;
  if (SymbolPtr constructor = singleStaticConstructor(owner)) set.insert_back(constructor);
}

// The symbol that stands for the nearest enclosing module (its main symbol) or
// class of the node, searched from its parent; null when there is none.
SymbolPtr enclosingModuleOrClass(const Node* node) {
  // The search starts at the parent, so a class asked about itself yields what surrounds it and
  // not itself. The innermost match wins: a method of a class inside a module gives the class.
  for (Node* p = node != nullptr ? node->parent : nullptr; p != nullptr; p = p->parent) {
    if (auto* module = dyn_cast<parser::ModuleDeclaration>(p))
      return astutils::symbols::getMainModuleSymbolOfNode(module);
    if (auto* declaration = dyn_cast<parser::ClassDeclaration>(p))
      return astutils::node_symbols::getSymbolOfNode(declaration);
  }
  return nullptr;
}

// The rule that a cast converting between a class and external goes through.
SymbolPtr conversionRuleOfCast(const CastChecker& castChecker, const parser::CastExpression* cast) {
  if (!cast->expression || !cast->type) return nullptr;
  const ZorvType& source = global_annotation::getExistingZorvType(cast->expression.get());
  const ZorvType& target = global_annotation::getExistingZorvType(cast->type.get());
  for (const ZorvType* type : {&source, &target}) {
    // A missing or erroneous type ends the search here, before the cast checker is asked about it.
    if (type->getKind() == ZorvType::Kind::NONE || type->getKind() == ZorvType::Kind::ERROR) return nullptr;
  }
  if (castChecker.getCastType(source, target) != CastChecker::CAST_VIA_RULE) return nullptr;
  return castChecker.getConversionRuleSym(source, target);
}

// Follows what using a symbol needs at start-up: the bodies of the functions,
// constructors and conversion rules it reaches, each once per collection.
class _DependencyCollector final : public parser::Visitor {
 public:
  _DependencyCollector(const NodeModifiersManager& modifiers, const CastChecker& castChecker)
      : modifiers(modifiers), castChecker(castChecker) {}

// Generates one visit override per node kind, each forwarding to handle with the exact node type.
// Overload resolution then prefers a plain handle for that type over the template below, so giving
// a kind special treatment only takes a new overload. An overload for a base type would not catch
// its derived kinds, since the template matches those better.
#define ZORV_COLLECTOR_VISIT(K, ...) \
  void visit(parser::K* node) override { handle(node); }
  ZORV_AST_NODE_KINDS(ZORV_COLLECTOR_VISIT)
#undef ZORV_COLLECTOR_VISIT

  void collectSymbolDependencies(const SymbolPtr& symbol) {
    // May re-enter itself through the handlers below, when a walked body uses further symbols. The
    // recursion ends because visitOnce walks each body a single time, even if functions call each
    // other.
    Node* declaration = nodeOf(symbol.get());
    if (declaration == nullptr) return;
    switch (declaration->kindId) {
      case parser::ClassDeclaration::ID:
        // A class stands for itself and its body is not walked. Outside a module file it adds
        // nothing.
        if (astutils::declarations::ifInModuleFile(declaration)) dependencies.insert_back(symbol);
        break;
      case parser::ModuleDeclaration::ID:
        if (auto main =
                astutils::symbols::getMainModuleSymbolOfNode(static_cast<parser::ModuleDeclaration*>(declaration))) {
          dependencies.insert_back(main);
        }
        break;
      case parser::ExternalDeclarator::ID:
        // An external without an initialiser has nothing to run at start-up, so it imposes no
        // order.
        if (static_cast<parser::ExternalDeclarator*>(declaration)->init) dependencies.insert_back(symbol);
        break;
      case parser::ConstructorDeclaration::ID: {
        if (!astutils::declarations::ifInModuleFile(declaration)) break;
        addParentModuleOrClass(symbol.get());
        // Constructing the object runs the initialisers of its instance fields.
        if (auto* owner = tree_steps::nearestAncestor<parser::ClassDeclaration>(declaration)) {
          for (parser::VariableDeclarator* field : ClassFieldsGetter::getFieldsOfClass(owner)) {
            // Static fields are left out because constructing an object does not initialise them.
            // They join the set only when some walked code refers to them.
            if (!isStaticField(modifiers, field)) field->accept(this);
          }
        }
        declaration->accept(this);
        break;
      }
      case parser::FunctionDeclaration::ID:
        // Unlike constructors and conversion rules, a function is followed even when it is not in
        // a module file, since its body may still use symbols that are.
        addParentModuleOrClass(symbol.get());
        declaration->accept(this);
        break;
      case parser::ConversionRule::ID:
        if (!astutils::declarations::ifInModuleFile(declaration)) break;
        addParentModuleOrClass(symbol.get());
        declaration->accept(this);
        break;
      case parser::VariableDeclarator::ID: {
        auto* declarator = static_cast<parser::VariableDeclarator*>(declaration);
        parser::ClassDeclaration* owner = astutils::declarations::getTopClassOfField(declarator);
        if (owner == nullptr || !astutils::declarations::ifInModuleFile(declarator)) break;
        // A static field is recorded as a dependency without walking its initialiser, whose own
        // needs hang on the field's node in the graph. An instance field has no such node here, so
        // its class is recorded and its initialiser is walked at once.
        if (isStaticField(modifiers, declarator)) {
          addStaticField(dependencies, symbol, declarator, owner);
        } else {
          addParentModuleOrClass(symbol.get());
          declarator->accept(this);
        }
        break;
      }
      default:
        break;
    }
  }

  void addParentModuleOrClass(Symbol* symbol) {
    if (SymbolPtr parent = enclosingModuleOrClass(nodeOf(symbol))) dependencies.insert_back(parent);
  }

  // Moves the set out, so a collector serves for one collection and is dropped afterwards.
  DependencySet takeResult() { return std::move(dependencies); }

 private:
  // Every kind not handled below: all its children.
  template <class K>
  void handle(K* node) {
    visitChildren(node);
  }

  // Kinds whose subtrees say nothing about start-up order here.
  void handle(parser::Program*) {}
  void handle(parser::DocComment*) {}
  void handle(parser::WrongStatement*) {}
  void handle(parser::GlrForkStatement*) {}
  void handle(parser::EnumDeclaration*) {}
  void handle(parser::Enumerator*) {}
  void handle(parser::InterfaceDeclaration*) {}
  void handle(parser::ClassDeclaration*) {}
  void handle(parser::ModuleDeclaration*) {}
  void handle(parser::FunctionDeclarationLink*) {}
  void handle(parser::ExternalDeclarator*) {}
  void handle(parser::ExternalStatement*) {}
  void handle(parser::ImportStatement*) {}
  void handle(parser::ExportStatement*) {}
  void handle(parser::RawExpression*) {}
  void handle(parser::GlrForkExpression*) {}
  void handle(parser::IllegalExpression*) {}

  void handle(parser::Identifier* node) {
    // An identifier that merely names a declaration or a member is not a use, so it adds nothing.
    if (!node->isReference()) return;
    collectIfDeclared(global_annotation::getSymbolOfDecl(node));
  }

  void handle(parser::IdentifierType* node) {
    if (node->isBuiltIn() || node->isMemberName()) return;
    collectIfDeclared(global_annotation::getSymbolOfDecl(node));
  }

  void handle(parser::MemberedType* node) {
    if (node->object) node->object->accept(this);
    collectIfDeclared(global_annotation::getSymbolOfDecl(static_cast<parser::Type*>(node)));
  }

  // A cast through a conversion rule runs the rule's body.
  void handle(parser::CastExpression* node) {
    // The target type is not visited, so naming a class in a cast does not by itself make that
    // class a dependency.
    visitNode(node->expression);
    if (SymbolPtr rule = conversionRuleOfCast(castChecker, node)) collectSymbolDependencies(rule);
  }

  void handle(parser::NewExpression* node) {
    if (SymbolPtr constructor = global_annotation::getSymbolOfDecl(static_cast<parser::Expression*>(node))) {
      collectSymbolDependencies(constructor);
    }
    // The arguments are evaluated as well, and so may have needs of their own, whether or not a
    // constructor was resolved.
    visitChildren(node);
  }

  void handle(parser::CallExpression* node) {
    // With a resolved target the callee is not visited as a whole, as that would look up the
    // method name again. Without one, for example when the callee is itself a computed value,
    // whatever the callee expression refers to is collected instead.
    if (SymbolPtr target = global_annotation::getSymbolOfDecl(static_cast<parser::Expression*>(node))) {
      collectSymbolDependencies(target);
      // The object of a method call is evaluated too: B.inst.m() needs B.inst.
      if (auto* member = dyn_cast<parser::MemberExpression>(calleeUnderWrappers(node->callee.get()))) {
        visitNode(member->object);
      }
    } else {
      visitNode(node->callee);
    }
    for (auto& argument : node->arguments) visitNode(argument);
  }

  void handle(parser::MemberExpression* node) {
    visitNode(node->object);
    // Here the symbol is attached to the whole member expression and not to its property, so it is
    // read from the node itself. In the other case the property is walked like an ordinary
    // expression.
    if (astutils::expressions::isStringifiableExpression(node)) {
      collectIfDeclared(global_annotation::getSymbolOfDecl(static_cast<parser::Expression*>(node)));
    } else {
      visitNode(node->property);
    }
  }

  void handle(parser::ConstructorDeclaration* node) { visitOnce(node); }
  void handle(parser::ConversionRule* node) { visitOnce(node); }
  void handle(parser::FunctionDeclaration* node) { visitOnce(node); }
  void handle(parser::VariableDeclarator* node) { visitOnce(node); }

  template <class K>
  void visitOnce(K* node) {
    // The node is marked before its children are walked. Marking it afterwards would let a
    // recursive function walk its own body without end.
    if (!visited.insert(node).second) return;
    visitChildren(node);
  }

  void collectIfDeclared(const SymbolPtr& symbol) {
    // Symbols with no declaration node have no body or initialiser to follow.
    if (symbol && nodeOf(symbol.get()) != nullptr) collectSymbolDependencies(symbol);
  }

  // The callee under grouping parentheses and a generic instantiation.
  static Node* calleeUnderWrappers(parser::Expression* callee) {
    Node* current = callee;
    // Peels wrappers in whatever order they nest, so that (a.m) and a generic instantiation of a.m
    // both lead to the member expression a.m.
    while (current != nullptr) {
      if (auto* group = dyn_cast<parser::GroupExpression>(current)) {
        current = group->expression.get();
      } else if (auto* instantiation = dyn_cast<parser::GenericInstantiation>(current)) {
        current = instantiation->expression.get();
      } else {
        break;
      }
    }
    return current;
  }

  const NodeModifiersManager& modifiers;
  const CastChecker& castChecker;
  DependencySet dependencies;
  // Declarations already walked in this collection. Each collection starts with an empty set, so
  // the same body is walked again for another dependent.
  std::unordered_set<Node*> visited;
};

}  // namespace

StaticDependencyValidator::StaticDependencyValidator(const GlobalSymbolFinder& /*finder*/,
                                                     const NodeModifiersManager& modifiers,
                                                     const CastChecker& castChecker, DependencyGraph* graph,
                                                     ISemanticAnalysis& analysis)
    : modifiers(modifiers), castChecker(castChecker), graph(graph), analysis(analysis) {}

SymbolPtr StaticDependencyValidator::conversionRuleOf(const parser::CastExpression* cast) const {
  return conversionRuleOfCast(castChecker, cast);
}

// Takes the dependent from the declarator the analysis is currently in, so it must be called while
// that initialiser is being analysed. Outside both kinds of declarator nothing is added.
void StaticDependencyValidator::validateAndUpdateGraph(const SymbolPtr& symbol) {
  validateAndUpdateGraph(symbol, analysis.getCurrentExternalDeclarator(), analysis.getCurrentStaticFieldDeclarator());
}

void StaticDependencyValidator::validateAndUpdateGraph(const SymbolPtr& symbol, parser::ExternalDeclarator* external,
                                                       parser::VariableDeclarator* field) {
  // After a reported cycle the graph is no longer extended from here, which also saves the walk
  // over the bodies.
  if (analysis.hasReportedCyclicDependency()) return;
  SymbolPtr dependent;
  parser::Identifier* id = nullptr;
  parser::Expression* init = nullptr;
  // The external takes precedence when both declarators are given.
  if (external != nullptr) {
    dependent = astutils::node_symbols::getSymbolOfNode(static_cast<parser::Symboled*>(external));
    id = external->id.get();
    init = external->init.get();
  } else if (field != nullptr) {
    if (!astutils::declarations::ifInModuleFile(field)) return;
    dependent = astutils::node_symbols::getSymbolOfNode(static_cast<parser::Symboled*>(field));
    id = field->id.get();
    init = field->init.get();
  } else {
    return;
  }
  if (!dependent) return;
  // The name and the initialiser's location serve only the report. Without them it falls back to
  // an empty name and the fake location.
  setAndCheckDependencies(dependent, collectAllDependencies(symbol), id != nullptr ? id->name : std::string(),
                          init != nullptr ? init->getLoc() : parser::SourceLocation::FAKE_LOCATION);
}

void StaticDependencyValidator::setStaticConstructorDependencies(parser::ConstructorDeclaration* constructor) {
  SymbolPtr symbol = astutils::node_symbols::getSymbolOfNode(static_cast<parser::Symboled*>(constructor));
  if (!symbol) return;
  // Adds the edge from the class to its static constructor, and checks it, before the needs of the
  // body are added.
  setDependencyOnParentModuleOrClass(constructor, symbol.get());
  DependencySet dependencies = collectAllDependencies(symbol);
  // Its body may read a field without initialiser, which names the constructor itself.
  dependencies.erase(symbol);
  std::string className;
  if (const auto* owner = global_annotation::getStructSymbol(constructor); owner != nullptr && *owner) {
    className = (*owner)->fqn;
  }
  setAndCheckDependencies(symbol, dependencies, "static constructor of " + className, constructor->getLoc());
}

void StaticDependencyValidator::setDependencyOnParentModuleOrClass(parser::Node* node, Symbol* symbol) {
  if (node == nullptr || symbol == nullptr) return;
  setDependencyOnParent(node, symbol, parentOf(node));
}

// The returned raw pointer owns nothing, so the symbol must be kept alive by another owner, such
// as its declaration.
Symbol* StaticDependencyValidator::parentOf(const parser::Node* node) { return enclosingModuleOrClass(node).get(); }

void StaticDependencyValidator::setDependencyOnParent(parser::Node* node, Symbol* symbol, Symbol* parent) {
  if (node == nullptr || symbol == nullptr || parent == nullptr) return;
  const auto member = graph->addNodeIfNotExist(symbol);
  const auto owner = graph->addNodeIfNotExist(parent);
  // The count has to be read before the edge goes in, as the cycle check compares it with the last
  // state known to be acyclic.
  const uint64_t additionsBefore = graph->getEdgeAdditions();
  // Edges run from what must be ready first to what needs it, here from the owner to its member.
  graph->addEdge(owner, member);
  // The location is made only for the report.
  if (closesFirstCycle(additionsBefore, member)) analysis.reportCyclicDependency(node->getLoc(), symbol->fqn);
}

// Gives the needs of a symbol used directly in an initialiser. Classes, modules, externals and
// static fields stand for themselves, while functions, constructors and conversion rules are
// walked by a fresh collector. An empty set means that the use imposes no order.
DependencySet StaticDependencyValidator::collectAllDependencies(const SymbolPtr& symbol) {
  Node* declaration = nodeOf(symbol.get());
  if (declaration == nullptr) return {};
  switch (declaration->kindId) {
    case parser::ClassDeclaration::ID:
      if (astutils::declarations::ifInModuleFile(declaration)) return DependencySet{symbol};
      return {};
    case parser::ConstructorDeclaration::ID:
    case parser::ConversionRule::ID: {
      if (!astutils::declarations::ifInModuleFile(declaration)) return {};
      _DependencyCollector collector(modifiers, castChecker);
      collector.collectSymbolDependencies(symbol);
      return collector.takeResult();
    }
    case parser::ModuleDeclaration::ID: {
      auto main = astutils::symbols::getMainModuleSymbolOfNode(static_cast<parser::ModuleDeclaration*>(declaration));
      if (!main) return {};
      return DependencySet{SymbolPtr(main)};
    }
    case parser::FunctionDeclaration::ID: {
      _DependencyCollector collector(modifiers, castChecker);
      // The function's own class or module is added by hand, because walking the declaration
      // covers only what lies inside it.
      collector.addParentModuleOrClass(symbol.get());
      declaration->accept(&collector);
      return collector.takeResult();
    }
    case parser::VariableDeclarator::ID:
      return collectAllDependenciesOfVarDeclarator(symbol);
    case parser::ExternalDeclarator::ID:
      if (static_cast<parser::ExternalDeclarator*>(declaration)->init) return DependencySet{symbol};
      return {};
    default:
      return {};
  }
}

DependencySet StaticDependencyValidator::collectAllDependenciesOfVarDeclarator(const SymbolPtr& symbol) {
  auto* declarator = dyn_cast<parser::VariableDeclarator>(nodeOf(symbol.get()));
  if (declarator == nullptr) return {};
  parser::ClassDeclaration* owner = astutils::declarations::getTopClassOfField(declarator);
  if (owner == nullptr) return {};
  // Instance fields give an empty set here, whereas the collector follows their initialisers when
  // it meets them inside a walked body.
  if (!isStaticField(modifiers, declarator) || !astutils::declarations::ifInModuleFile(declarator)) return {};
  DependencySet result;
  addStaticField(result, symbol, declarator, owner);
  return result;
}

void StaticDependencyValidator::setAndCheckDependencies(const SymbolPtr& dependent, const DependencySet& dependencies,
                                                        const std::string& name,
                                                        const parser::SourceLocation& location) {
  // With nothing to depend on, the dependent does not even get a node through this path.
  if (dependencies.empty()) return;
  const auto to = graph->addNodeIfNotExist(dependent.get());
  const uint64_t additionsBefore = graph->getEdgeAdditions();
  // Every edge of this batch ends in the same node: {A, B} for f gives A to f and B to f. The
  // short cycle check relies on this, so edges into other nodes must not be mixed in.
  for (const SymbolPtr& dependency : dependencies) graph->addEdge(graph->addNodeIfNotExist(dependency.get()), to);
  reportIfCyclic(location, name, additionsBefore, to);
}

void StaticDependencyValidator::noteEdgesInto(uint64_t additionsBefore, DirectedGraphBase::NodeId into) {
  // Lets a caller that added edges itself move the acyclic mark forward without a report. Those
  // edges must all end in `into`, and the count must have been taken before them. If the check
  // fails the mark stays behind, so the next check that may report searches the whole graph.
  if (additionsBefore == acyclicAt && !graph->isOnCycle(into)) acyclicAt = graph->getEdgeAdditions();
}

// True as long as no edge addition has been counted since the graph was last found acyclic.
bool StaticDependencyValidator::knownAcyclic() const { return acyclicAt == graph->getEdgeAdditions(); }

// A full cycle check after every addition would cost the square of the graph.
void StaticDependencyValidator::reportIfCyclic(const parser::SourceLocation& location, const std::string& name,
                                               uint64_t additionsBefore, DirectedGraphBase::NodeId into) {
  if (closesFirstCycle(additionsBefore, into)) analysis.reportCyclicDependency(location, name);
}

bool StaticDependencyValidator::closesFirstCycle(uint64_t additionsBefore, DirectedGraphBase::NodeId into) {
  if (analysis.hasReportedCyclicDependency()) return false;
  // If the graph was acyclic before this batch, a new cycle must use one of the new edges and so
  // pass through `into`, which makes a search from that node enough. With the mark at 5 and a
  // batch raising the count from 5 to 7, only `into` is checked and the mark moves to 7. If the
  // next batch starts at 9, two additions went unchecked and the whole graph is searched.
  const bool cyclic = additionsBefore == acyclicAt ? graph->isOnCycle(into) : graph->hasCycle();
  // The mark moves only on an acyclic result, otherwise later checks would build on a graph that
  // already has a cycle.
  if (!cyclic) acyclicAt = graph->getEdgeAdditions();
  return cyclic;
}

}  // namespace zorv::compiler
