#include <cstdint>
#include <vector>

#include "common/Guard.h"
#include "compiler/generators/IClosureGenerator.h"
#include "compiler/passes/BodySummary.h"
#include "compiler/passes/ITransformationMarker.h"
#include "compiler/passes/MethodValueSummary.h"
#include "compiler/passes/ProgramWalks.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using namespace parser;
using common::VarGuard;

// Marks every constructor, method and fake constructor whose `this` is read inside a
// nested function, a function expression or the object of an access that becomes a
// closure: there `this` means something else in the output, so the main lowering
// keeps the owner's `this` in a variable. The walk changes no node: it lists the
// owners to mark, so that walks of several programs may read one another's nodes
// at the same time.
class TransformationMarkerVisitor final : public SkipTypeAnnotations<VisitorVisitChildrenByDefault> {
 public:
  using SkipTypeAnnotations::visit;
  TransformationMarkerVisitor(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                              const IClosureGenerator& closures, const BodySummary& summary,
                              const MethodValueSummary& methodValues, std::vector<Declaration*>& owners)
      : finder(finder),
        modifiers(modifiers),
        closures(closures),
        summary(summary),
        methodValues(methodValues),
        owners(owners) {}

  void visit(ClassDeclaration* node) override {
    VarGuard<ClassDeclaration*> saved(&currentClass);
    VarGuard<unsigned> savedDepth(&functionDepth);
    currentClass = node;
    functionDepth = 0;
    visitChildren(node);
  }

  void visit(ConstructorDeclaration* node) override {
    if (marksNothingIn(node, insideNestedFunction, true)) return;
    VarGuard<Declaration*> saved(&currentThisOwner);
    VarGuard<unsigned> savedDepth(&functionDepth);
    currentThisOwner = node;
    ++functionDepth;
    visitChildren(node);
  }

  void visit(FunctionDeclaration* node) override {
    const bool method = global_annotation::hasStructSymbol(node);
    if (marksNothingIn(node, insideNestedFunction || (!method && currentThisOwner != nullptr), method)) return;
    VarGuard<Declaration*> savedOwner(&currentThisOwner);
    VarGuard<bool> savedNested(&insideNestedFunction);
    VarGuard<unsigned> savedDepth(&functionDepth);
    ++functionDepth;
    if (method) {
      currentThisOwner = node;
    } else if (currentThisOwner != nullptr) {
      insideNestedFunction = true;
    }
    visitChildren(node);
  }

  void visit(FunctionExpression* node) override {
    if (marksNothingIn(node, insideNestedFunction || currentThisOwner != nullptr, false)) return;
    VarGuard<bool> saved(&insideNestedFunction);
    VarGuard<unsigned> savedDepth(&functionDepth);
    ++functionDepth;
    if (currentThisOwner != nullptr) insideNestedFunction = true;
    visitChildren(node);
  }

  void visit(VariableDeclarator* node) override {
    if (!node->init) return;
    VarGuard<Declaration*> saved(&currentThisOwner);
    // The field test first: it keeps the many local temporaries of the lowering from
    // asking (and filling) the modifier cache. A field lies in no function of its
    // class, so inside one the parent steps of the test are not taken.
    if (functionDepth == 0 && astutils::declarations::ifClassField(node) &&
        !modifiers.fromNode(node).modifiers.test(Modifiers::STATIC)) {
      // Without a class or a fake constructor there is no owner to mark.
      currentThisOwner = currentClass != nullptr ? annotation::getFakeConstructor(currentClass) : nullptr;
    }
    visitNode(node->init.get());
  }

  // Whether an access becomes a closure matters only for a `this` read below it, so
  // it is asked when one is found, once per access.
  void visit(MemberExpression* node) override {
    const size_t depth = accesses.size();
    if (!node->computed) accesses.push_back({node, Closure::UNKNOWN});
    visitNode(node->object.get());
    if (node->computed) visitNode(node->property.get());
    accesses.resize(depth);
  }

  void visit(ThisExpression* node) override { markOwner(node); }
  void visit(SuperExpression* node) override { markOwner(node); }

  // The run-time test of a down-cast or an instanceof against the class's own generic
  // parameter, or against a generic instance with it as a type argument, reads the
  // parameter's type information from the object.
  void visit(CastExpression* node) override {
    visitChildren(node);
    if (node->type && astutils::expressions::isDownCast(node)) {
      markOwnerForTestOf(global_annotation::getZorvType(node->type.get()));
    }
  }
  void visit(BinaryExpression* node) override {
    visitChildren(node);
    if (node->op == BinaryExpression::Op::INSTANCEOF && node->right) {
      markOwnerForTestOf(global_annotation::getZorvType(node->right.get()));
    }
  }
  // So do the type arguments passed to a constructor or a generic function, those of
  // a static method's class (written, or the class's own when the call is unqualified)
  // and the receiver of `toString` on a value that may be anything.
  void visit(NewExpression* node) override {
    visitChildren(node);
    markOwnerForArgsOf(global_annotation::getZorvType(node));
  }
  void visit(CallExpression* node) override {
    visitChildren(node);
    if (!insideNestedFunction || !node->callee) return;
    Expression* callee = node->callee.get();
    const ZorvType& calleeType = global_annotation::getZorvType(callee);
    if (calleeType.getKind() == ZorvType::Kind::CALLABLE) markOwnerForArgsOf(calleeType);
    if (isa<GenericInstantiation>(callee)) {
      callee = static_cast<GenericInstantiation*>(callee)->expression.get();
    }
    const bool staticOfGeneric = isStaticMethodOfGenericStruct(callee);
    if (isa<MemberExpression>(callee)) {
      auto* member = static_cast<MemberExpression*>(callee);
      if (member->computed || !member->object) return;
      const ZorvType& object = global_annotation::getZorvType(member->object.get());
      if (staticOfGeneric) {
        markOwnerForArgsOf(object);
      } else if (isToStringOfLooseValue(member, object)) {
        markOwnerForTypeInfo(object);
      }
    } else if (isa<Identifier>(callee) && staticOfGeneric && currentClass != nullptr) {
      // An unqualified call passes the caller's class's own parameters.
      const auto classSymbol = astutils::node_symbols::getSymbolOfNode(currentClass);
      for (const ZorvType& param : astutils::symbols::getGenericParametersAsTypes(classSymbol.get())) {
        markOwnerForTypeInfo(param);
      }
    }
  }

 private:
  // Outside a nested function only `this` and `super` are marked, and nested
  // functions are where the walk enters one: a function that holds none of them,
  // and is no nested function itself, is passed by. So is a method or constructor
  // (`owner`) without nested functions whose `this` can reach no closure, as it
  // takes no method as a value. A function that is no nested function and no
  // method has no owner of `this` around it: only a method of a class declared in
  // it could be marked.
  bool marksNothingIn(const Node* function, bool nestedInside, bool owner) const {
    if (nestedInside) return false;
    if (summary.lacks(function, BodySummary::THIS_OR_NESTED)) return true;
    if (!owner) return methodValues.lacks(function, MethodValueSummary::CLASS);
    return methodValues.lacks(function, MethodValueSummary::METHOD_VALUE | MethodValueSummary::CLASS) &&
           summary.lacks(function, BodySummary::NESTED);
  }

  void markOwner(Expression* node) {
    if (currentThisOwner == nullptr || (!insideNestedFunction && !insideClosure())) return;
    if (global_annotation::getZorvType(node).isExternal()) return;
    noteOwner();
  }

  void markOwnerForTestOf(const ZorvType& type) {
    const ZorvType& tested = type.getKind() == ZorvType::Kind::OPTIONAL ? type.getOptionalBaseType() : type;
    markOwnerForTypeInfo(tested);
    markOwnerForArgsOf(tested);
  }

  void markOwnerForArgsOf(const ZorvType& type) {
    if (!insideNestedFunction || !type.hasGenericArgs() || type.getGenericArgs() == nullptr) return;
    for (const auto& argument : *type.getGenericArgs()) markOwnerForTypeInfo(argument.type);
  }

  // A static method of a generic class or interface receives the type information of
  // its class's arguments.
  bool isStaticMethodOfGenericStruct(Expression* callee) const {
    const auto symbol = global_annotation::getSymbolOfDecl(callee);
    auto* function = symbol ? dyn_cast<FunctionDeclaration>(symbol->node) : nullptr;
    if (function == nullptr || !modifiers.fromNode(function).modifiers.test(Modifiers::STATIC) ||
        annotation::isMarkedAsNoGenericRttiParams(function)) {
      return false;
    }
    const auto* owner = global_annotation::getStructSymbol(function);
    return owner != nullptr && *owner && astutils::symbols::hasGenericParams(owner->get());
  }

  // x.toString() on a value of a generic parameter that may hold anything (constrained
  // by `*`, an enumeration or a function) reads the parameter's type information.
  bool isToStringOfLooseValue(MemberExpression* member, const ZorvType& object) const {
    if (object.getKind() != ZorvType::Kind::GENERIC_PARAMETER || !member->property ||
        !isa<Identifier>(member->property) || static_cast<Identifier*>(member->property.get())->name != "toString") {
      return false;
    }
    for (const ZorvType& constraint : genericParameterConstraintTypes(object, finder)) {
      if (constraint.isConstraintAny() || constraint.isConstraintEnum() || constraint.isConstraintFunction()) {
        return true;
      }
    }
    return false;
  }

  // Only an instance method reads its class's type information through `this`:
  // constructors and static methods have it in parameters, which closures see.
  // Field initialisers (the fake constructor) are read outside any method.
  void markOwnerForTypeInfo(const ZorvType& type) {
    if (!insideNestedFunction || currentThisOwner == nullptr || !isa<FunctionDeclaration>(currentThisOwner) ||
        type.getKind() != ZorvType::Kind::GENERIC_PARAMETER ||
        modifiers.fromNode(currentThisOwner).modifiers.test(Modifiers::STATIC) ||
        (currentClass != nullptr && currentThisOwner == annotation::getFakeConstructor(currentClass))) {
      return;
    }
    const auto owner = astutils::symbols::getGenericParamOwnerSym(type);
    if (owner == nullptr ||
        (owner->kind != symbol_table::Symbol::Kind::CLASS && owner->kind != symbol_table::Symbol::Kind::INTERFACE)) {
      return;
    }
    noteOwner();
  }

  // Lists the current owner of `this` to be marked; an owner is listed once per run of marks in it.
  void noteOwner() {
    if (owners.empty() || owners.back() != currentThisOwner) owners.push_back(currentThisOwner);
  }

  // Whether one of the accesses the walk is in becomes a closure.
  bool insideClosure() {
    for (auto& access : accesses) {
      if (access.closure == Closure::UNKNOWN) {
        access.closure = closures.isClosureRequired(access.member) ? Closure::YES : Closure::NO;
      }
      if (access.closure == Closure::YES) return true;
    }
    return false;
  }

  enum class Closure : uint8_t { UNKNOWN, NO, YES };
  struct Access {
    MemberExpression* member;
    Closure closure;
  };

  const GlobalSymbolFinder& finder;
  const NodeModifiersManager& modifiers;
  const IClosureGenerator& closures;
  const BodySummary& summary;
  const MethodValueSummary& methodValues;
  std::vector<Declaration*>& owners;
  ClassDeclaration* currentClass = nullptr;
  Declaration* currentThisOwner = nullptr;
  // The non-computed accesses whose object the walk is in, outermost first.
  std::vector<Access> accesses;
  // The functions, constructors and function expressions the walk is in, counted
  // from the innermost class.
  unsigned functionDepth = 0;
  bool insideNestedFunction = false;
};

class TransformationMarkerImpl final : public ITransformationMarker {
 public:
  TransformationMarkerImpl(const GlobalSymbolFinder& finder, NodeModifiersManager& modifiers,
                           const IClosureGenerator& closures)
      : finder(finder), modifiers(modifiers), closures(closures) {}

  void mark(Programs& programs, const BodySummary& summary, const MethodValueSummary& methodValues,
            const TaskRunner& runTasks) override {
    // The owners to mark, per program (per run of a long program's statements on
    // threads). No walk writes: the finder's lazily found object type is found here,
    // and the modifiers' cache takes no entry meanwhile.
    std::vector<std::vector<Declaration*>> owners;
    {
      (void)finder.getSystemObjectType();
      const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
      if (runTasks) {
        const StatementRuns runs = statementRuns(programs);
        const std::vector<size_t> order = parser::nodeutils::longestRangesFirst(runs);
        owners.resize(runs.size());
        runTasks(runs.size(), [&](size_t task) {
          const nodeutils::StatementRange& run = runs[order[task]];
          TransformationMarkerVisitor visitor(finder, modifiers, closures, summary, methodValues, owners[order[task]]);
          for (size_t i = run.begin; i < run.end; ++i) visitor.visitNode(run.program->body[i]);
        });
      } else {
        owners.resize(programs.size());
        for (size_t index = 0; index < programs.size(); ++index) {
          TransformationMarkerVisitor visitor(finder, modifiers, closures, summary, methodValues, owners[index]);
          visitor.visitNode(programs[index].get());
        }
      }
    }
    for (const auto& list : owners) {
      for (Declaration* owner : list) transformation_annotation::markAsVarKeepingThisForClosureRequired(owner);
    }
  }

 private:
  const GlobalSymbolFinder& finder;
  NodeModifiersManager& modifiers;
  const IClosureGenerator& closures;
};

}  // namespace

std::unique_ptr<ITransformationMarker> ITransformationMarker::create(const GlobalSymbolFinder& finder,
                                                                     NodeModifiersManager& modifiers,
                                                                     const IClosureGenerator& closures) {
  return std::make_unique<TransformationMarkerImpl>(finder, modifiers, closures);
}

}  // namespace zorv::compiler
