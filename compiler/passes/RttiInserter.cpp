#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/Guard.h"
#include "compiler/generators/IRttiGeneratorHelper.h"
#include "compiler/passes/IRttiInserter.h"
#include "compiler/passes/ProgramWalks.h"
#include "compiler/passes/SlotInParent.h"
#include "compiler/passes/StatementWalk.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using namespace parser;
using common::VarGuard;
using Statements = std::vector<std::unique_ptr<Statement>>;

// x.toString(...) where x is of a generic parameter constrained by `*`, an
// enumeration or a function: its value may be anything, so the receiver needs
// the parameter's type information.
bool isToStringOfLooseGenericValue(CallExpression* call, const GlobalSymbolFinder& finder) {
  if (!call->callee || !isa<MemberExpression>(call->callee)) return false;
  auto* member = static_cast<MemberExpression*>(call->callee.get());
  if (member->computed || !member->object || !member->property || !isa<Identifier>(member->property)) {
    return false;
  }
  if (static_cast<Identifier*>(member->property.get())->name != "toString") return false;
  // Without a recorded type (NONE) the call is left as it is.
  const ZorvType& type = global_annotation::getZorvType(member->object.get());
  if (type.getKind() != ZorvType::Kind::GENERIC_PARAMETER) return false;
  for (const ZorvType& constraint : genericParameterConstraintTypes(type, finder)) {
    if (constraint.isConstraintAny() || constraint.isConstraintEnum() || constraint.isConstraintFunction()) {
      return true;
    }
  }
  return false;
}

// The run-time text of a generic parameter read from a name of that parameter.
bool readsGenericParamText(MemberExpression* member) {
  return member->object && isa<Identifier>(member->object) &&
         global_annotation::getZorvType(member->object.get()).getKind() == ZorvType::Kind::GENERIC_PARAMETER;
}

// ---- What the generator may act on, told by reading alone ----
// Each test accepts every node at which the generator's operation changes anything
// (it may accept more): what they read, no operation of the generator changes.

const symbol_table::Struct* ownerOf(const Declaration* declaration) {
  const auto* symbol = global_annotation::getStructSymbol(declaration);
  return symbol != nullptr ? symbol->get() : nullptr;
}

bool ownerHasGenericParams(const Declaration* declaration) {
  const symbol_table::Struct* owner = ownerOf(declaration);
  return owner != nullptr && astutils::symbols::hasGenericParams(owner);
}

// The declaration node of the symbol an expression or the expression of its
// generic instantiation refers to; null when there is none.
Node* referredNode(Expression* expression) {
  const symbol_table::Symbol* symbol = global_annotation::getSymbolOfDecl(expression).get();
  if (symbol == nullptr && isa<GenericInstantiation>(expression)) {
    symbol = global_annotation::getSymbolOfDecl(static_cast<GenericInstantiation*>(expression)->expression.get()).get();
  }
  return symbol != nullptr ? dyn_cast<Node>(symbol->node) : nullptr;
}

// addTypeInfoParamsToConstructor: a constructor of a class with generic parameters.
bool takesTypeInfoParams(ConstructorDeclaration* constructor) {
  if (!constructor->body) return false;
  const symbol_table::Struct* owner = ownerOf(constructor);
  const auto* params = owner != nullptr ? astutils::symbols::getGenericParameterNodesBlock(owner) : nullptr;
  return params != nullptr && !params->empty();
}

// addTypeInfoParamsToFunction: a generic function, or a member of a generic class or
// interface (the function's owner).
bool mayTakeTypeInfoParams(FunctionDeclaration* function, const symbol_table::Struct* owner) {
  if (!function->body) return false;
  if (function->genericParams && !function->genericParams->empty()) return true;
  return owner != nullptr && astutils::symbols::hasGenericParams(owner);
}

// addTypeInfoArgsToNew: a constructor of a class with generic parameters.
bool mayPassTypeInfo(NewExpression* expression) {
  if (!expression->callee) return false;
  Node* node = referredNode(expression->callee.get());
  return node != nullptr && isa<ConstructorDeclaration>(node) &&
         ownerHasGenericParams(static_cast<ConstructorDeclaration*>(node));
}

// addTypeInfoArgsToCtorCall: super(...) or this(...) in a constructor, calling one
// of a class with generic parameters: for super(...) the called constructor's class,
// else the constructor's class's base; for this(...) the constructor's own class.
bool ctorCallMayPassTypeInfo(CallExpression* call) {
  const ConstructorDeclaration* constructor = nullptr;
  for (const Node* walk = call->parent; walk != nullptr && constructor == nullptr; walk = walk->parent) {
    if (isa<ConstructorDeclaration>(walk)) constructor = static_cast<const ConstructorDeclaration*>(walk);
  }
  const symbol_table::Struct* owner = constructor != nullptr ? ownerOf(constructor) : nullptr;
  if (owner == nullptr) return false;
  if (!isa<SuperExpression>(call->callee)) return astutils::symbols::hasGenericParams(owner);
  const symbol_table::Struct* base = nullptr;
  const symbol_table::Symbol* called = global_annotation::getSymbolOfDecl(call->callee.get()).get();
  auto* calledNode = called != nullptr ? dyn_cast<Node>(called->node) : nullptr;
  if (calledNode != nullptr && isa<ConstructorDeclaration>(calledNode)) {
    base = ownerOf(static_cast<ConstructorDeclaration*>(calledNode));
  }
  if (base == nullptr && owner->hasBaseClass) base = owner->bases.front();
  return base != nullptr && astutils::symbols::hasGenericParams(base);
}

// addTypeInfoArgsToCall: super(...) or this(...) as above, a callee with generic
// arguments, or a static member function of a generic class or interface.
bool mayPassTypeInfo(CallExpression* call, const NodeModifiersManager& modifiers) {
  if (!call->callee) return false;
  if ((isa<SuperExpression>(call->callee) || isa<ThisExpression>(call->callee)) && ctorCallMayPassTypeInfo(call)) {
    return true;
  }
  const ZorvType* recorded = global_annotation::getValidZorvType(call->callee.get());
  if (recorded == nullptr || recorded->getKind() != ZorvType::Kind::CALLABLE) return false;
  if (recorded->hasGenericArgs() && recorded->getGenericArgs()) return true;
  Node* node = referredNode(call->callee.get());
  return node != nullptr && isa<FunctionDeclaration>(node) &&
         ownerHasGenericParams(static_cast<FunctionDeclaration*>(node)) &&
         modifiers.hasAnyModifier(node, NodeModifiers::Set{Modifiers::STATIC});
}

// A place where the walk hands something to the generator, with the context the
// walk had there; or the start or end of a declaration list.
struct RttiPlace {
  enum class Kind : uint8_t {
    FUNCTION,     // addTypeInfoParamsToFunction
    CONSTRUCTOR,  // addTypeInfoParamsToConstructor
    NEW,          // addTypeInfoArgsToNew
    CALL,         // addTypeInfoArgsToCall
    WHOLE_CALL,   // a call whose receiver is adapted before its parts are walked: walked whole
    MEMBER,       // resolveRttiMemberExpr
    INSTANCEOF,   // transformInstanceof
    LIST_START,   // the body of a program, module, class or interface
    LIST_END,
  };
  Kind kind;
  // The walk is in a nested function (IRttiGeneratorHelper::startFunction).
  bool nested;
  // LIST_START: the length of the list when it was read.
  uint32_t length;
  union {
    Node* node;
    Statements* list;  // LIST_START
  };
  FunctionDeclaration* method;
  ConstructorDeclaration* constructor;
};

// About as many places as a run of its length holds (one in three lines, a little
// more than the measured programs have).
size_t expectedPlaces(const parser::nodeutils::StatementRange& run) { return parser::nodeutils::linesOf(run) / 3; }

// Finds the places of a run of one program's statements, as the insertion walk
// meets them, without changing anything: the same walk, with the same context, that
// notes where the insertion would call the generator.
class RttiPlaceFinder final : public StatementWalk<RttiPlaceFinder> {
 public:
  using StatementWalk::visit;
  using Kind = RttiPlace::Kind;

  RttiPlaceFinder(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers)
      : finder(finder), modifiers(modifiers) {}

  // The places of a run of a program's statements, in the order the walk of the whole
  // program meets them: the program's list starts in its first run and ends in its
  // last. The walk changes nothing, so the list's length is the one it would read.
  void findRun(const parser::nodeutils::StatementRange& run, std::vector<RttiPlace>* found) {
    places = found;
    places->reserve(expectedPlaces(run));
    Statements& body = run.program->body;
    if (run.begin == 0) {
      RttiPlace& start = add(Kind::LIST_START, nullptr);
      start.list = &body;
      start.length = static_cast<uint32_t>(body.size());
    }
    visitRun(run);
    if (run.end == body.size()) add(Kind::LIST_END, nullptr);
    places = nullptr;
  }

  void visit(Program* node) override { list(node->body); }
  void visit(ModuleDeclaration* node) override { list(node->body); }
  void visit(ClassDeclaration* node) override { list(node->body); }
  void visit(InterfaceDeclaration* node) override { list(node->body); }

  void visit(ConstructorDeclaration* node) override {
    VarGuard<ConstructorDeclaration*> saved(&currentConstructor);
    VarGuard<bool> savedNested(&nested);
    currentConstructor = node;
    nested = false;
    if (takesTypeInfoParams(node)) add(Kind::CONSTRUCTOR, node);
    enterBody(node);
  }

  void visit(FunctionDeclaration* node) override {
    VarGuard<FunctionDeclaration*> saved(&currentMethod);
    VarGuard<bool> savedNested(&nested);
    // global_annotation::hasStructSymbol, read once with the owner.
    const symbol_table::Struct* owner = ownerOf(node);
    nested = owner == nullptr && context() != nullptr;
    if (owner != nullptr) currentMethod = node;
    if (mayTakeTypeInfoParams(node, owner)) add(Kind::FUNCTION, node);
    enterBody(node);
  }

  void visit(FunctionExpression* node) override {
    VarGuard<bool> savedNested(&nested);
    nested = context() != nullptr;
    enterBody(node);
  }

  void visit(NewExpression* node) override {
    descend(node->callee);
    descendAll(node->arguments);
    if (mayPassTypeInfo(node)) add(Kind::NEW, node);
  }

  void visit(CallExpression* node) override {
    if (isToStringOfLooseGenericValue(node, finder)) {
      add(Kind::WHOLE_CALL, node);
      return;
    }
    descend(node->callee);
    descendAll(node->arguments);
    if (mayPassTypeInfo(node, modifiers)) add(Kind::CALL, node);
  }

  void visit(MemberExpression* node) override {
    descend(node->object);
    descend(node->property);
    if (readsGenericParamText(node)) add(Kind::MEMBER, node);
  }

  void visit(BinaryExpression* node) override {
    descend(node->left);
    descend(node->right);
    if (node->op == BinaryExpression::Op::INSTANCEOF) add(Kind::INSTANCEOF, node);
  }

 private:
  Declaration* context() const {
    if (currentMethod != nullptr) return currentMethod;
    return currentConstructor;
  }

  RttiPlace& add(Kind kind, Node* node) {
    RttiPlace& place = places->emplace_back();
    place.kind = kind;
    place.nested = nested;
    place.length = 0;
    place.node = node;
    place.method = currentMethod;
    place.constructor = currentConstructor;
    return place;
  }

  void list(Statements& body) {
    RttiPlace& start = add(Kind::LIST_START, nullptr);
    start.list = &body;
    start.length = static_cast<uint32_t>(body.size());
    statements(body);
    add(Kind::LIST_END, nullptr);
  }

  const GlobalSymbolFinder& finder;
  // Read while its cache is read-only.
  const NodeModifiersManager& modifiers;
  std::vector<RttiPlace>* places = nullptr;
  ConstructorDeclaration* currentConstructor = nullptr;
  FunctionDeclaration* currentMethod = nullptr;
  bool nested = false;
};

// Walks every program and hands each place that needs run-time type information
// (signatures, `new`, calls, `instanceof`, `toString` on loosely constrained generic
// values, run-time texts of generic parameters) to the generator, with the
// enclosing method or constructor as context. The visitor is the first base, so that
// the many visits reach the overrides without a this-adjusting thunk.
class RttiInserterImpl final : public StatementWalk<RttiInserterImpl>, public IRttiInserter {
 public:
  using StatementWalk::visit;
  // Only an instanceof test is replaced in its slot, which is looked up in its
  // parent: the walk tracks no slots.
  RttiInserterImpl(const GlobalSymbolFinder& finder, NodeModifiersManager& modifiers, IRttiGeneratorHelper& rtti)
      : finder(finder), modifiers(modifiers), rtti(rtti) {}

  void insert(Programs& programs) override {
    for (auto& program : programs) visitNode(program.get());
  }

  // The generator's operations change the tree only where the walk has passed,
  // except for what they add to declaration lists (objects in holders, fields,
  // string conversions in library classes): a list the walk had not yet entered
  // is walked with what was added to it, after its own statements, as the single
  // walk reads a list's length when it enters it. So the places found before any
  // change, handed over in order, with each list's additions walked at its end,
  // are the single walk's calls.
  void insert(Programs& programs, const common::TaskRunner& runTasks) override {
    if (!runTasks) {
      insert(programs);
      return;
    }
    finder.lookUpClassesForThreads();
    if (finder.isStdLibUsed()) (void)finder.getSystemObjectType();
    // A long program's places are found in runs of its statements, joined in order.
    const StatementRuns runs = statementRuns(programs);
    std::vector<std::vector<RttiPlace>> places(runs.size());
    {
      // The walks read modifiers on several threads: meanwhile the cache is only read.
      const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
      walkRunsAsTasks<RttiPlaceFinder>(
          runs, runTasks, [&] { return std::make_unique<RttiPlaceFinder>(finder, modifiers); },
          [&](RttiPlaceFinder& walk, size_t index) { walk.findRun(runs[index], &places[index]); });
    }
    std::vector<OpenList> open;
    for (const std::vector<RttiPlace>& program : places) {
      for (const RttiPlace& place : program) handOver(place, &open);
    }
  }

  void visit(ConstructorDeclaration* node) override {
    VarGuard<ConstructorDeclaration*> saved(&currentConstructor);
    currentConstructor = node;
    const common::Guard function = rtti.startFunction(false);
    rtti.addTypeInfoParamsToConstructor(node);
    enterBody(node);
  }

  void visit(FunctionDeclaration* node) override {
    VarGuard<FunctionDeclaration*> saved(&currentMethod);
    const bool method = global_annotation::hasStructSymbol(node);
    // A free function inside a method or constructor has a `this` of its own.
    const common::Guard function = rtti.startFunction(!method && context() != nullptr);
    if (method) currentMethod = node;
    rtti.addTypeInfoParamsToFunction(node);
    enterBody(node);
  }

  void visit(FunctionExpression* node) override {
    const common::Guard function = rtti.startFunction(context() != nullptr);
    enterBody(node);
  }

  void visit(NewExpression* node) override {
    descend(node->callee);
    descendAll(node->arguments);
    rtti.addTypeInfoArgsToNew(node, context());
  }

  void visit(CallExpression* node) override {
    if (isToStringOfLooseGenericValue(node, finder)) rtti.adaptGenericReceiverCall(node, context());
    descend(node->callee);
    descendAll(node->arguments);
    rtti.addTypeInfoArgsToCall(node, context());
  }

  // The run-time text of a generic parameter that the main lowering wrote into
  // the failure message of a cast reads the type information passed here.
  void visit(MemberExpression* node) override {
    descend(node->object);
    descend(node->property);
    if (readsGenericParamText(node)) rtti.resolveRttiMemberExpr(node, context());
  }

  void visit(BinaryExpression* node) override {
    descend(node->left);
    descend(node->right);
    if (node->op != BinaryExpression::Op::INSTANCEOF) return;
    // The generator replaces the test in the slot that owns it.
    if (auto* slot = slotInParent(node)) rtti.transformInstanceof(node, *slot, context());
  }

 private:
  // A declaration list being handed over: its start place and its length when the
  // single walk would have entered it.
  struct OpenList {
    const RttiPlace* start;
    size_t length;
  };

  Declaration* context() const {
    if (currentMethod != nullptr) return currentMethod;
    return currentConstructor;
  }

  void handOver(const RttiPlace& place, std::vector<OpenList>* open) {
    using Kind = RttiPlace::Kind;
    if (place.kind == Kind::LIST_START) {
      open->push_back(OpenList{&place, place.list->size()});
      return;
    }
    if (place.kind == Kind::LIST_END) {
      const OpenList list = open->back();
      open->pop_back();
      if (list.length > list.start->length) walkAdded(*list.start, list.length);
      return;
    }
    VarGuard<FunctionDeclaration*> savedMethod(&currentMethod);
    VarGuard<ConstructorDeclaration*> savedConstructor(&currentConstructor);
    currentMethod = place.method;
    currentConstructor = place.constructor;
    const common::Guard function = rtti.startFunction(place.nested);
    switch (place.kind) {
      case Kind::FUNCTION:
        rtti.addTypeInfoParamsToFunction(static_cast<FunctionDeclaration*>(place.node));
        break;
      case Kind::CONSTRUCTOR:
        rtti.addTypeInfoParamsToConstructor(static_cast<ConstructorDeclaration*>(place.node));
        break;
      case Kind::NEW:
        rtti.addTypeInfoArgsToNew(static_cast<NewExpression*>(place.node), context());
        break;
      case Kind::CALL:
        rtti.addTypeInfoArgsToCall(static_cast<CallExpression*>(place.node), context());
        break;
      case Kind::WHOLE_CALL:
        visit(static_cast<CallExpression*>(place.node));
        break;
      case Kind::MEMBER: {
        auto* member = static_cast<MemberExpression*>(place.node);
        if (readsGenericParamText(member)) rtti.resolveRttiMemberExpr(member, context());
        break;
      }
      case Kind::INSTANCEOF: {
        auto* binary = static_cast<BinaryExpression*>(place.node);
        if (auto* slot = slotInParent(binary)) rtti.transformInstanceof(binary, *slot, context());
        break;
      }
      default:
        break;
    }
  }

  // Walks the statements added to a list before the single walk would have entered
  // it, up to the length it would have read, in the list's context.
  void walkAdded(const RttiPlace& start, size_t length) {
    VarGuard<FunctionDeclaration*> savedMethod(&currentMethod);
    VarGuard<ConstructorDeclaration*> savedConstructor(&currentConstructor);
    currentMethod = start.method;
    currentConstructor = start.constructor;
    const common::Guard function = rtti.startFunction(start.nested);
    Statements& list = *start.list;
    for (size_t i = start.length; i < length && i < list.size(); ++i) statement(list[i]);
  }

  const GlobalSymbolFinder& finder;
  NodeModifiersManager& modifiers;
  IRttiGeneratorHelper& rtti;
  ConstructorDeclaration* currentConstructor = nullptr;
  FunctionDeclaration* currentMethod = nullptr;
};

}  // namespace

std::unique_ptr<IRttiInserter> IRttiInserter::create(const GlobalSymbolFinder& finder, NodeModifiersManager& modifiers,
                                                     IRttiGeneratorHelper& rtti) {
  return std::make_unique<RttiInserterImpl>(finder, modifiers, rtti);
}

}  // namespace zorv::compiler
