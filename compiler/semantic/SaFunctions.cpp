// Constructors and functions: static-constructor rules, equal overloads,
// this(...) cycles, access to the base constructor, method modifiers,
// properties, conditionally inlined intrinsics and overloading across scopes.

#include <unordered_set>

#include "common/Guard.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/DeclarationIdGetter.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/stdlib/StdLib.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/Signatures.h"
#include "compiler/validators/IGenericConstraintValidator.h"
#include "compiler/validators/ModifiersValidator.h"
#include "compiler/validators/StaticDependencyValidator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/NodeUtilsLookups.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::dyn_cast;
using parser::isa;
using parser::Modifiers;
using parser::Node;
using parser::SourceLocation;
using symbol_table::Symbol;
using tree_steps::nodeOf;

namespace {

// Only declarations with locations are compared with each other.
bool bothLocated(const Node* a, const Node* b) { return a->loc && b->loc; }

// Calls visit with each member of an overload set, in declaration order, or with the
// symbol itself, until visit answers true. The set is read where it is kept: a
// declaration's checks must not copy its whole set.
template <class Visit>
void forEachMember(Symbol* symbol, Visit&& visit) {
  // A null symbol, as from a failed lookup, leads to no call of visit, so callers need no check of
  // their own.
  if (symbol == nullptr) return;
  if (symbol->kind != Symbol::Kind::OVERLOAD) {
    visit(symbol);
    return;
  }
  for (const auto& member : symbol->getAllOverloadedFuncs()) {
    if (visit(member.get())) return;
  }
}

// A leading statement of a conditionally inlined function that only names an
// intrinsic: `FORCE_INLINE;` or `SUPPRESS_WARNING(...);`.
bool isMarkerStatement(parser::Statement* statement) {
  auto* expression = dyn_cast<parser::ExpressionStatement>(statement);
  if (expression == nullptr) return false;
  parser::Expression* named = expression->expression.get();
  // A call is judged by its callee, so the bare name and the called form end in the same
  // identifier test. Anything else, such as a member access, is no marker.
  if (auto* call = dyn_cast<parser::CallExpression>(named)) named = call->callee.get();
  auto* identifier = dyn_cast<parser::Identifier>(named);
  return identifier != nullptr && Loader::StdLib::isFakeStdLibNode(identifier);
}

// The first rule that a conditionally inlined function breaks, or null.
const char* condInlineFault(parser::FunctionDeclaration* function) {
  if (function->params.size() != 1) return "'CONDITIONAL_INLINE' function must have one and only one parameter";
  // The emptiness test must come before back(), which needs at least one statement. A body whose
  // only statement is an `if` fails here, since an `if` is neither of the two accepted endings.
  if (!function->body || function->body->body.empty() ||
      !(isa<parser::ExpressionStatement>(function->body->body.back().get()) ||
        isa<parser::ReturnStatement>(function->body->body.back().get()))) {
    return "'CONDITIONAL_INLINE' function must end by either return statement or expression statement";
  }
  const auto& statements = function->body->body;
  // With `FORCE_INLINE; if (a) return 1; return 2;` the search passes the marker at index 0 and
  // finds the `if` at index 1. A body of markers alone can satisfy the ending rule above, and then
  // the search reaches the end, which is why the end is tested before the statement is read.
  auto first = statements.begin();
  while (first != statements.end() && isMarkerStatement(first->get())) ++first;
  if (first == statements.end() || !isa<parser::IfStatement>(first->get())) {
    return "'CONDITIONAL_INLINE' function must begin with if statement";
  }
  return nullptr;
}

// Gives null for members that are not function declarations as well as for functions without the
// property modifier, so one null test covers both.
parser::FunctionDeclaration* propertyFunction(Symbol* member, const NodeModifiersManager& modifiers) {
  auto* function = dyn_cast<parser::FunctionDeclaration>(nodeOf(member));
  return function != nullptr && modifiers.fromNode(function).modifiers.test(Modifiers::PROPERTY) ? function : nullptr;
}

// A type that was not written gives NONE, which callers can tell apart from ERROR, the type of
// something that failed.
const ZorvType& storedType(const Node* node) {
  return node != nullptr ? global_annotation::getZorvType(node) : Types::NONE();
}

}  // namespace

// ---- overload sets ----

SemanticAnalysisImpl::OverloadIndex& SemanticAnalysisImpl::overloadIndex(Symbol* set) { return overloadIndexes[set]; }

template <class Declaration>
Declaration* SemanticAnalysisImpl::earlierEqualOverload(Symbol* set, Declaration* node) {
  // The set's declarations are grouped by signature hash once and then reused: in a set of 50, a
  // visit compares its node with one bucket rather than with 49 others. The groups are rebuilt
  // when the number of members changes, say from 3 to 4, or when the index was built for another
  // kind of declaration. The set must be an overload symbol, since its member list is read
  // directly.
  OverloadIndex& index = overloadIndex(set);
  const auto& members = set->getAllOverloadedFuncs();
  if (!index.indexed || index.indexedKind != Declaration::ID || index.members != members.size()) {
    index.bySignature.clear();
    for (const auto& member : members) {
      if (auto* declaration = dyn_cast<Declaration>(nodeOf(member.get()))) {
        index.bySignature[signatureHash(declaration)].push_back(declaration);
      }
    }
    index.indexed = true;
    index.indexedKind = Declaration::ID;
    index.members = members.size();
  }
  const auto bucket = index.bySignature.find(signatureHash(node));
  if (bucket == index.bySignature.end()) return nullptr;
  for (parser::Node* member : bucket->second) {
    // The cast relies on the rebuild test above: indexedKind equals Declaration::ID, so the
    // buckets hold nodes of this type and no other.
    auto* other = static_cast<Declaration*>(member);
    // Only earlier declarations count, so of two equal overloads the later one finds the earlier
    // and not the other way round. A node without a location cannot be ordered and is passed over.
    if (other == node || !bothLocated(node, other) || node->isBefore(*other)) continue;
    // Equal hashes merely make two signatures candidates; the full comparison decides. In turn,
    // signatures that compare equal must hash equally, or the match would sit in a bucket that is
    // never searched.
    if (eqFunctionSignature(node, other)) return other;
  }
  return nullptr;
}

// ---- constructors ----

bool SemanticAnalysisImpl::visitRes(parser::ConstructorDeclaration* node) {
  const NodeModifiers modifiers = nodeModifiersManager.fromNode(node);
  // The guard restores the old value on both returns. The flag must be set before the children are
  // visited, because the visits of `this(...)` and `super(...)` calls read it to tell whether they
  // are in a constructor.
  common::VarGuard<bool> restoreInConstructor(&inConstructor);
  inConstructor = true;
  if (modifiers.modifiers.test(Modifiers::STATIC)) return checkStaticConstructor(node, modifiers);
  return checkInstanceConstructor(node);
}

bool SemanticAnalysisImpl::checkStaticConstructor(parser::ConstructorDeclaration* node,
                                                  const NodeModifiers& modifiers) {
  // Both guards live until the children have been visited, so a `this` or `super` in the body is
  // judged in a static context and the outer context comes back afterwards.
  common::VarGuard<bool> restoreStatic(&inStaticContext);
  common::VarGuard<StaticMemberKind> restoreKind(&staticMemberKind);
  inStaticContext = true;
  staticMemberKind = StaticMemberKind::CONSTRUCTOR;
  bool result = true;
  const ErrorLog::Params className{{"className", currentScopeName}};

  // The written modifiers are tested, not the effective ones, so an access level that merely
  // applies by default is no error.
  const NodeModifiers::Set& written = modifiers.explicitModifiers;
  if (written.test(Modifiers::PUBLIC) || written.test(Modifiers::PROTECTED) || written.test(Modifiers::PRIVATE)) {
    parser::StatementModifier* access = parser::nodeutils::getLastAccessModifierNode(node);
    errorLog->error(ErrorCode::StaticConstructorAccessModifier, {access != nullptr ? access->getLoc() : node->getLoc()},
                    className);
    result = false;
  }
  if (!node->params.empty()) {
    errorLog->error(ErrorCode::StaticConstructorParameters, {parser::nodeutils::getLocationWithModifiers(node)},
                    className);
    result = false;
  }
  if (annotation::isMarkedAsOverloaded(node)) {
    const auto scope = node->scope.lock();
    const std::shared_ptr<Symbol> set = scope ? scope->lookupLocally("<this-static>") : nullptr;
    // The first declared constructor reports for the whole set. With A, B and C in that order, the
    // visit of A collects all three locations and reports them; the visits of B and C meet A
    // first, clear `first` and stop, so they add no report. All three still answer false.
    ErrorLog::Locations locations{parser::nodeutils::getLocationWithModifiers(node)};
    bool first = true;
    forEachMember(set.get(), [&](Symbol* member) {
      auto* other = dyn_cast<parser::ConstructorDeclaration>(nodeOf(member));
      if (other == nullptr || other == node || !bothLocated(node, other)) return false;
      if (other->isBefore(*node)) {
        first = false;
        return true;
      }
      locations.push_back(parser::nodeutils::getLocationWithModifiers(other));
      return false;
    });
    if (first) errorLog->error(ErrorCode::SeveralStaticConstructors, locations, className);
    result = false;
  } else if (astutils::declarations::ifInModuleFile(node)) {
    // Only a static constructor that is not overloaded gets here, so a set of several adds neither
    // entries nor dependencies. The shared list is filled in program order, which keeps its
    // sequence independent of when each unit is analysed.
    inProgramOrder([node](SemanticAnalysisImpl& owner) {
      if (const std::shared_ptr<Symbol> symbol =
              astutils::node_symbols::getSymbolOfNode(static_cast<parser::Symboled*>(node))) {
        owner.staticConstructors->push_back(symbol.get());
      }
      owner.staticDependencyValidator->setStaticConstructorDependencies(node);
    });
  }
  // The body is walked even when the declaration was faulty, so errors inside it are still found.
  visitChildren(node);
  return result;
}

bool SemanticAnalysisImpl::checkInstanceConstructor(parser::ConstructorDeclaration* node) {
  const auto scope = node->scope.lock();
  const std::shared_ptr<Symbol> set = scope ? scope->lookupLocally("<this>") : nullptr;
  if (set && set->kind == Symbol::Kind::OVERLOAD) {
    // A constructor already named as the earlier half of a conflict answers false at once, so a
    // visit that comes after that report repeats nothing and does not walk the body.
    if (reportedConflicts.contains(node)) return false;
    // The later declaration reports and names the earlier one. Returning here also skips the check
    // of its constructor call and the walk of its body.
    if (parser::ConstructorDeclaration* other = earlierEqualOverload(set.get(), node)) {
      errorLog->error(ErrorCode::ConflictingMethodSignatures, {node->getLoc(), other->getLoc()},
                      {{"signature1", parser::nodeutils::lookups::funcSignatureAsString(node)},
                       {"signature2", parser::nodeutils::lookups::funcSignatureAsString(other)}});
      reportedConflicts.insert(other);
      return false;
    }
  }

  bool result = true;
  if (parser::CallExpression* call = astutils::expressions::getAnotherConstrCall(node)) {
    const std::shared_ptr<Symbol> target = global_annotation::getSymbolOfDecl(call->callee.get());
    Node* targetNode = nodeOf(target.get());
    // A call whose target has no declaration makes the answer false without an error from here,
    // and the children are still visited.
    if (targetNode == nullptr) {
      result = false;
    } else if (isa<parser::SuperExpression>(call->callee.get())) {
      // A call without a location of its own is reported at the name of the base class in the
      // class header instead.
      const SourceLocation& location =
          call->loc ? call->getLoc() : astutils::symbols::getLocationOfClassInheritId(node);
      result = modifiersValidator->validateMemberAccessLevel(call, targetNode, target->fqn, location);
    } else {
      result = checkConstructorCallChain(node);
    }
  }
  visitChildren(node);
  return result;
}

// Follows this(...) calls through constructors declared before `node`; a chain
// that comes back reports the cycle once, from its last declared constructor.
bool SemanticAnalysisImpl::checkConstructorCallChain(parser::ConstructorDeclaration* node) {
  // The search depends on declaration order, which a node without a location does not have.
  if (!node->loc) return true;
  std::vector<parser::ConstructorDeclaration*> chain{node};
  std::unordered_set<parser::ConstructorDeclaration*> visited{node};
  for (parser::ConstructorDeclaration* current = node;;) {
    parser::CallExpression* call = astutils::expressions::getAnotherConstrCall(current);
    if (call == nullptr || !isa<parser::ThisExpression>(call->callee.get())) return true;
    auto* next =
        dyn_cast<parser::ConstructorDeclaration>(nodeOf(global_annotation::getSymbolOfDecl(call->callee.get()).get()));
    // Stopping at a constructor declared later leaves the report to that one. If A calls B, B
    // calls C and C calls A, declared in that order, the visits of A and B stop at their first
    // step, as B and C come later. The visit of C follows A and B, returns to C, and reports all
    // three.
    if (next == nullptr || node->isBefore(*next)) return true;
    // This test also ends the loop: each round either returns or adds a new constructor to
    // `visited`, so the rounds are bounded by the number of constructors.
    if (visited.contains(next)) {
      ErrorLog::Locations locations;
      for (parser::ConstructorDeclaration* constructor : chain) locations.push_back(constructor->getLoc());
      // The chain is in call order, C, A, B in the example above; sorting puts the locations in
      // source order for the report.
      parser::nodeutils::sortLocations(locations);
      errorLog->error(ErrorCode::RecursiveConstructorCall, locations);
      return false;
    }
    visited.insert(next);
    chain.push_back(next);
    current = next;
  }
}

// ---- functions ----

bool SemanticAnalysisImpl::visitRes(parser::FunctionDeclaration* node) {
  const NodeModifiers modifiers = nodeModifiersManager.fromNode(node);
  const bool isMethod = astutils::declarations::ifStructMethod(node);
  const bool isStaticMethod = isMethod && modifiers.modifiers.test(Modifiers::STATIC);
  const bool isProperty = modifiers.modifiers.test(Modifiers::PROPERTY);
  common::VarGuard<bool> restoreStatic(&inStaticContext);
  common::VarGuard<bool> restoreInConstructor(&inConstructor);
  common::VarGuard<StaticMemberKind> restoreKind(&staticMemberKind);
  // The flag is only ever raised here, so a function nested in a static method stays static
  // although it has no static modifier itself.
  inStaticContext = inStaticContext || isStaticMethod;
  // A function declared inside a constructor is no constructor code, so a `this(...)` call in it
  // is reported as outside one.
  inConstructor = false;
  if (isStaticMethod) staticMemberKind = StaticMemberKind::METHOD;
  // A static method is emitted as a global object: the later passes ask about each one.
  astutils::declarations::rememberCompiledAsGlobalObject(node, isStaticMethod, nodeModifiersManager);
  bool result = true;
  const std::shared_ptr<Symbol> symbol = astutils::node_symbols::getSymbolOfNode(static_cast<parser::Symboled*>(node));

  if (node->genericParams && symbol) {
    genericConstraintValidator->validateConstraintDeclarations(symbol.get(), *node->genericParams);
  }
  if (annotation::isMarkedAsCondInline(node)) {
    // The fault is reported but does not change the answer, and the remaining checks go on.
    if (const char* fault = condInlineFault(node))
      errorLog->error(ErrorCode::FreeText, {node->getLoc()}, {{"text", fault}});
  }
  checkDeclaration(node, node->id.get());
  result = checkRedeclaration(node, node->id.get()) && result;

  // Modifiers wrap the declaration in the tree, so the direct parent of a `public static` method
  // is a modifier node; stepping over those finds the class or interface.
  Node* owner = tree_steps::firstNonModifierAncestor(node);
  if (isa<parser::ClassDeclaration>(owner) || isa<parser::InterfaceDeclaration>(owner)) {
    parser::Identifier* ownerName = DeclarationIdGetter::get(owner);
    if (ownerName != nullptr && node->id && ownerName->name == node->id->name)
      errorLog->error(ErrorCode::MethodNamedAsClass, {node->getLoc()});
  }
  if (symbol && astutils::declarations::isPresentInDependencyGraph(node, nodeModifiersManager)) {
    // The parent is looked up while the closure is built, during this visit, and not when the
    // closure runs. The cycle flag is read only when it runs, since an earlier step may have set
    // it by then.
    inProgramOrder(
        [node, member = symbol.get(), parent = StaticDependencyValidator::parentOf(node)](SemanticAnalysisImpl& owner) {
          if (!owner.cyclicDependencyReported)
            owner.staticDependencyValidator->setDependencyOnParent(node, member, parent);
        });
  }
  // The check stands on the left of `&&` so that it runs, and reports, even when an earlier one
  // has already failed. The lines below that combine results keep the same order.
  if (isMethod) result = modifiersValidator->validateMethodModifiers(node, modifiers) && result;
  if (isProperty) result = checkPropertyShape(node) && result;

  const auto scope = node->scope.lock();
  const std::shared_ptr<Symbol> named = scope && node->id ? scope->lookupLocally(node->id->name) : nullptr;
  if (named) {
    if (named->kind == Symbol::Kind::OVERLOAD) {
      // This mirrors the constructors: the earlier half of a reported conflict is not checked
      // again, and both exits here skip the property checks, the scope check and the walk of the
      // body.
      if (reportedConflicts.contains(node)) return false;
      if (parser::FunctionDeclaration* other = earlierEqualOverload(named.get(), node)) {
        errorLog->error(ErrorCode::ConflictingMethodSignatures, {node->getLoc(), other->getLoc()},
                        {{"signature1", parser::nodeutils::lookups::funcSignatureAsString(node)},
                         {"signature2", parser::nodeutils::lookups::funcSignatureAsString(other)}});
        reportedConflicts.insert(other);
        return false;
      }
    }
    // A property is compared with the other accessors in the set, while a plain method only asks
    // whether the set contains a property at all.
    if (named->kind == Symbol::Kind::OVERLOAD && annotation::isMarkedAsOverloaded(node)) {
      result =
          (isProperty ? checkPropertyOverloads(node, named) : checkPropertyOverloadedAsMethod(node, named)) && result;
    }
  }

  if (scope && node->id) {
    symbol_table::Scope* own = scope.get();
    scope->visitAllNestedScopes(
        [this, node, own, &result](symbol_table::Scope* visited) {
          // Functions of the same name in the function's own scope are ordinary overloads, dealt
          // with above. The same name in another visited scope is the error, and answering false
          // keeps the traversal going so that each one found is reported.
          if (visited == own) return false;
          const std::shared_ptr<Symbol> found = visited->lookupLocally(node->id->name);
          forEachMember(found.get(), [&](Symbol* member) {
            checkOverloadScopes(node, nodeOf(member), &result);
            return false;
          });
          return false;
        },
        true);
  }
  visitChildren(node);
  return result;
}

// A getter takes no parameter; a setter takes one, not variadic, and returns void.
bool SemanticAnalysisImpl::checkPropertyShape(parser::FunctionDeclaration* node) {
  bool result = true;
  // The location of the property word is found only for a report.
  const auto propertyLocation = [node] {
    return parser::nodeutils::getLocationWithModifier(node, Modifiers::PROPERTY);
  };
  // The number of parameters tells the accessors apart: none is a getter and has nothing to check
  // here, one is a setter, and more than one fits neither.
  if (node->params.size() == 1) {
    const parser::FormalParameter* parameter = parser::nodeutils::getFormalParameter(node->params.front().get());
    if (parameter != nullptr && parameter->isVariadic) {
      errorLog->error(ErrorCode::VariadicSetter, {node->getLoc()});
      result = false;
    }
    const ZorvType& returned = storedType(node->returnType.get());
    // A return type that failed to type is ERROR and is not reported a second time as a wrong
    // setter type.
    if (returned != Types::ERROR() && returned != Types::VOID()) {
      errorLog->error(ErrorCode::SetterReturnNotVoid, {propertyLocation()});
      result = false;
    }
  } else if (node->params.size() > 1) {
    errorLog->error(ErrorCode::TooManyPropertyParameters, {propertyLocation()});
    result = false;
  }
  return result;
}

// A method that is no property shares its name with a property function.
bool SemanticAnalysisImpl::checkPropertyOverloadedAsMethod(parser::FunctionDeclaration* node,
                                                           const std::shared_ptr<Symbol>& set) {
  OverloadIndex& index = overloadIndex(set.get());
  // The set is searched once and the outcome kept for its other methods. The separate flag is
  // needed because a null firstProperty is also a valid outcome, meaning that the set has no
  // property.
  if (!index.propertyKnown) {
    index.propertyKnown = true;
    for (const auto& member : set->getAllOverloadedFuncs()) {
      // The field is assigned in every round, so it ends as null when no member is a property and
      // as the first one found otherwise.
      index.firstProperty = propertyFunction(member.get(), nodeModifiersManager);
      if (index.firstProperty != nullptr) break;
    }
  }
  if (index.firstProperty == nullptr) return true;
  errorLog->error(
      ErrorCode::PropertyOverloadedAsMethod,
      {node->getLoc(), parser::nodeutils::getLocationWithModifier(index.firstProperty, Modifiers::PROPERTY)},
      {{"symbol", set->fqn}});
  return false;
}

// The getter's type is every setter's parameter type; setters without a getter
// cannot be overloaded yet.
bool SemanticAnalysisImpl::checkPropertyOverloads(parser::FunctionDeclaration* node,
                                                  const std::shared_ptr<Symbol>& set) {
  if (node->params.empty()) {
    const ZorvType& getterType = storedType(node->returnType.get());
    // Without a usable getter type each setter would seem to differ, so nothing is compared.
    if (getterType == Types::ERROR()) return true;
    std::vector<SourceLocation> differing;
    forEachMember(set.get(), [&](Symbol* member) {
      parser::FunctionDeclaration* setter = propertyFunction(member, nodeModifiersManager);
      if (setter == nullptr || setter->params.size() != 1) return false;
      const parser::FormalParameter* parameter = parser::nodeutils::getFormalParameter(setter->params.front().get());
      const ZorvType& parameterType = storedType(parameter != nullptr ? parameter->type.get() : nullptr);
      // A parameter whose type was not written or failed to type is no evidence of a mismatch and
      // is left out.
      if (parameterType.getKind() == ZorvType::Kind::NONE || parameterType == Types::ERROR()) return false;
      if (parameterType != getterType) {
        differing.push_back(parser::nodeutils::getLocationWithModifier(setter, Modifiers::PROPERTY));
      }
      return false;
    });
    if (differing.empty()) return true;
    parser::nodeutils::sortLocations(differing);
    // The getter is inserted after the sort so that it leads the report wherever it is declared.
    // For a `number` getter with one `number` and one `string` setter, the list is the getter
    // followed by the `string` setter.
    differing.insert(differing.begin(), parser::nodeutils::getLocationWithModifier(node, Modifiers::PROPERTY));
    errorLog->error(ErrorCode::GetterSetterTypeMismatch, differing, {{"fqn", set->fqn}});
    return false;
  }
  // When the set has a getter, the getter's own visit compares the types, so a setter has nothing
  // left to do. What follows is for setters without one.
  if (node->params.size() != 1 || overloadChooser.getGetter(set)) return true;
  std::vector<SourceLocation> setters;
  forEachMember(set.get(), [&](Symbol* member) {
    if (parser::FunctionDeclaration* property = propertyFunction(member, nodeModifiersManager)) {
      setters.push_back(parser::nodeutils::getLocationWithModifier(property, Modifiers::PROPERTY));
    }
    return false;
  });
  // A single setter next to plain methods passes here; that mixture is reported from the methods,
  // in checkPropertyOverloadedAsMethod.
  if (setters.size() < 2) return true;
  parser::nodeutils::sortLocations(setters);
  errorLog->error(ErrorCode::FreeText, setters, {{"text", "Overloaded setters are not implemented yet"}});
  return false;
}

// The result is written only on a conflict and never set back to true, so a failure from an
// earlier check or member is kept. A variable or class of the same name in another scope is no
// overload and is ignored.
void SemanticAnalysisImpl::checkOverloadScopes(parser::FunctionDeclaration* function, Node* found, bool* result) {
  if (!isa<parser::FunctionDeclaration>(found)) return;
  errorLog->error(ErrorCode::OverloadAcrossScopes, {function->getLoc(), found->getLoc()});
  *result = false;
}

// A link stands for a declaration visited where it is written; its target is
// never walked a second time.
bool SemanticAnalysisImpl::visitRes(parser::FunctionDeclarationLink*) { return false; }

}  // namespace zorv::compiler
