#include "compiler/passes/AstTransformPreprocess.h"

#include <stdexcept>
#include <utility>

#include "common/Guard.h"
#include "common/InternalError.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/dce/Dce.h"
#include "compiler/passes/OrderedNames.h"
#include "compiler/passes/ProgramWalks.h"
#include "compiler/passes/SlotInParent.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/LeafSkippingWalk.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace parser;
using symbol_table::Symbol;

namespace {

// The node that declares what the symbol names: the getter (or setter) of a
// property pair, the first function of an overload set, else the symbol's own node.
Node* declarationOf(Symbol* symbol) {
  switch (symbol->kind) {
    case Symbol::Kind::GETTER_AND_SETTER: {
      const auto* pair = symbol->asGetterAndSetter();
      Symbol* part = pair->getter ? pair->getter.get() : pair->setter.get();
      return part != nullptr ? static_cast<Node*>(part->node) : nullptr;
    }
    case Symbol::Kind::OVERLOAD: {
      const auto& funcs = symbol->getLocalOverloadedFuncs();
      return funcs.empty() ? nullptr : static_cast<Node*>((*funcs.begin())->node);
    }
    default:
      return static_cast<Node*>(symbol->node);
  }
}

using RefTargets = FuncSpecializedRefReplacer::Targets;
using RefSites = FuncSpecializedRefReplacer::Sites;

// Gathers the sites of the specialised-reference replacer in walk order. A call is
// known to be one only once its callee is final, after its children: its place is
// kept before them and dropped again when it is not one and nothing followed it.
class RefSiteGatherer {
 public:
  RefSiteGatherer(const RefTargets& targets, RefSites& sites) : targets(targets), sites(sites) {}

  size_t enterCall() {
    sites.push_back({nullptr, 0});
    return sites.size() - 1;
  }

  void leaveCall(CallExpression* node, size_t place) {
    if (targets.mayRewrite(node)) {
      sites[place] = {node, sites.size()};
    } else if (place + 1 == sites.size()) {
      sites.pop_back();
    }
  }

  void leaveMember(MemberExpression* node) {
    if (targets.mayRewrite(node)) sites.push_back({node, 0});
  }

 private:
  const RefTargets& targets;
  RefSites& sites;
};

// The sites inside what the preprocess leaves alone.
class RefSiteWalk final : public SkipTypeAnnotations<VisitorVisitChildrenByDefault> {
 public:
  explicit RefSiteWalk(RefSiteGatherer& gatherer) : gatherer(gatherer) {}

  using SkipTypeAnnotations::visit;

  void visit(CallExpression* node) override {
    const size_t place = gatherer.enterCall();
    visitChildren(node);
    gatherer.leaveCall(node, place);
  }

  void visit(MemberExpression* node) override {
    visitChildren(node);
    gatherer.leaveMember(node);
  }

 private:
  RefSiteGatherer& gatherer;
};

// Notes, for the information run of dead-code elimination, whether a conversion of
// the prepared trees is one the run records, and the declared classes and
// interfaces. Each conversion is looked at once its operands are final, after the
// walk of its children, with the target type the run takes.
class CodeInfoHintGatherer {
 public:
  CodeInfoHintGatherer(const GlobalSymbolFinder& finder, Dce::CodeInfoHints* hints)
      : finder(finder),
        hints(hints),
        dictionaryClass(hints != nullptr && finder.isStdLibUsed() ? finder.getSystemDictionarySymbol().get()
                                                                  : nullptr) {}

  // The value converted to the type of the target node.
  void conversion(const Expression* value, const Node* target) {
    if (mayBeDictionary(value)) note(value, global_annotation::getZorvType(target));
  }
  // The elements of a typed array converted to its element type.
  void elements(const ArrayExpression* array) {
    if (!anyDictionary(array->elements)) return;
    const ZorvType& type = global_annotation::getZorvType(array);
    if (!type.isNonEmptyTypedArray()) return;
    const ZorvType element = type.getArrayElementType();
    for (const auto& item : array->elements) {
      if (item != nullptr) note(item.get(), element);
    }
  }
  // The arguments converted to the parameter types of the callee.
  void arguments(const Expression* callee, const std::vector<std::unique_ptr<Expression>>& values) {
    if (callee == nullptr || !anyDictionary(values)) return;
    // Found without failing on a callee the run passes over (one that is no function).
    const auto params = global_annotation::getZorvType(callee).findParamTypes(static_cast<int>(values.size()));
    if (params == nullptr) return;
    for (size_t i = 0; i < values.size() && i < params->size(); ++i) {
      if (values[i] != nullptr) note(values[i].get(), (*params)[i]);
    }
  }
  void declared(const std::shared_ptr<symbol_table::Struct>& symbol) {
    if (hints != nullptr && symbol != nullptr) hints->structs.push_back(symbol.get());
  }
  // A declaration that a walk of the program may meet.
  void declaration() {
    if (hints != nullptr) ++hints->declarations;
  }

 private:
  void note(const Expression* value, const ZorvType& target) {
    if (Dce::recordsDictionaryConversion(finder, value, target)) hints->dictionaryConversion = true;
  }
  // Whether the value is of a dictionary type while no conversion has been noted.
  bool mayBeDictionary(const Expression* value) const {
    if (dictionaryClass == nullptr || value == nullptr || hints->dictionaryConversion) return false;
    const ZorvType& type = global_annotation::getZorvType(value);
    return type.getKind() == ZorvType::Kind::STRUCT && type.getStructSymbol().get() == dictionaryClass;
  }
  bool anyDictionary(const std::vector<std::unique_ptr<Expression>>& values) const {
    for (const auto& value : values) {
      if (mayBeDictionary(value.get())) return true;
    }
    return false;
  }

  const GlobalSymbolFinder& finder;
  Dce::CodeInfoHints* hints;
  // Null when no hints are asked for or the program has no dictionary class.
  const symbol_table::Struct* dictionaryClass;
};

class _Preprocess final : public parser::LeafSkippingWalk<_Preprocess> {
 public:
  // With `unlisted`, the methods made go into no scope: they are appended there, for
  // the caller to enter them once every name is settled. `deferred`: the names
  // taken are deferred (FakeIdGen::Deferral).
  _Preprocess(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers, AstModifyHelper& helper,
              RefSiteGatherer& sites, CodeInfoHintGatherer& hints,
              std::vector<FunctionDeclaration*>* unlisted = nullptr, bool deferred = false)
      : finder(finder),
        modifiers(modifiers),
        helper(helper),
        creator(helper.getNodeCreator()),
        sites(sites),
        hints(hints),
        unlisted(unlisted),
        deferred(deferred) {}

  using LeafSkippingWalk::visit;

  // A bare reference to an instance member becomes this.member. Only a reference
  // held in an expression slot is one; that slot is looked up in the parent, last,
  // so the walk tracks no slots.
  void visit(Identifier* node) override {
    if (!currentStruct) return;
    // The own name of a parameter or function is held in no expression slot: it is
    // never a reference, and its symbol need not be looked at.
    if (node->parent != nullptr &&
        (node->parent->kindId == FormalParameter::ID || node->parent->kindId == FunctionDeclaration::ID)) {
      return;
    }
    // Read in place: the record moves to the member expression with the others.
    const std::shared_ptr<Symbol>& symbol = global_annotation::getSymbolOfDecl(node);
    if (!symbol) return;
    Node* declaration = declarationOf(symbol.get());
    if (declaration == nullptr) return;
    switch (declaration->kindId) {
      case EnumDeclaration::ID:
      case ConstructorDeclaration::ID:
      case ConversionRule::ID:
        return;
      default:
        break;
    }
    if (!astutils::declarations::ifStructMember(declaration)) return;
    if (modifiers.fromNode(declaration).modifiers.test(Modifiers::STATIC)) return;
    if (std::unique_ptr<Expression>* slot = slotInParent(node)) rewriteAsMember(node, symbol, *slot);
  }

  // The name after "." is a member name, never a reference of its own.
  void visit(MemberExpression* node) override {
    descend(node->object);
    if (node->computed) descend(node->property);
    sites.leaveMember(node);
  }

  void visit(GroupExpression* node) override {
    visitChildren(node);
    std::unique_ptr<Expression>* slot = slotInParent(node);
    if (slot == nullptr) return;
    std::unique_ptr<Expression> inner = std::move(node->expression);
    if (inner) inner->parent = node->parent;
    *slot = std::move(inner);  // destroys the group
  }

  void visit(NewExpression* node) override {
    descend(node->callee);
    descendAll(node->arguments);
    if (!finder.isSystemDictionary(global_annotation::getZorvType(node))) {
      hints.arguments(node->callee.get(), node->arguments);
      return;
    }
    auto backing = creator.createEmptyObjectExpression(node->scope.lock());
    annotation::markAsDictionaryBacking(backing.get());
    backing->parent = node;
    node->arguments.insert(node->arguments.begin(), std::move(backing));
    if (node->callee) {
      const ZorvType& ctorType = global_annotation::getZorvType(node->callee.get());
      if (ctorType.getKind() == ZorvType::Kind::CALLABLE) {
        global_annotation::insertType(node->callee.get(),
                                      TypeCreator::createFunctionTypeWithExtraParam(ctorType, Types::EXTERNAL(), 0));
      }
    }
    hints.arguments(node->callee.get(), node->arguments);
  }

  void visit(CallExpression* node) override {
    dropArrayMethodInstantiation(node);
    const size_t place = sites.enterCall();
    descend(node->callee);
    descendAll(node->arguments);
    sites.leaveCall(node, place);
    hints.arguments(node->callee.get(), node->arguments);
  }

  void visit(ReturnStatement* node) override {
    descend(node->argument);
    hints.conversion(node->argument.get(), node);
  }

  void visit(FunctionDeclaration* node) override {
    hints.declaration();
    visitChildren(node);
  }

  // The declarator's own name is no reference (it is held in no expression slot):
  // only the initial value is walked.
  void visit(VariableDeclarator* node) override {
    hints.declaration();
    descend(node->init);
    auto* declaration = dyn_cast<VariableDeclaration>(node->parent);
    if (declaration != nullptr && declaration->type != nullptr)
      hints.conversion(node->init.get(), declaration->type.get());
  }

  void visit(CastExpression* node) override {
    visitChildren(node);
    if (node->type != nullptr) hints.conversion(node->expression.get(), node->type.get());
  }

  void visit(AssignmentExpression* node) override {
    descend(node->right);
    descend(node->left);
    if (node->left != nullptr) hints.conversion(node->right.get(), node->left.get());
  }

  void visit(ArrayExpression* node) override {
    descendAll(node->elements);
    hints.elements(node);
  }

  void visit(ClassDeclaration* node) override {
    auto saved = std::exchange(currentStruct, astutils::node_symbols::getSymbolOfNode(node));
    common::Guard restore([&] { currentStruct = std::move(saved); });
    hints.declared(currentStruct);
    hints.declaration();
    addFakeConstructor(node);
    visitChildren(node);
  }

  void visit(InterfaceDeclaration* node) override {
    auto saved = std::exchange(currentStruct, astutils::node_symbols::getSymbolOfNode(node));
    common::Guard restore([&] { currentStruct = std::move(saved); });
    hints.declared(currentStruct);
    visitChildren(node);
  }

  void visit(ConstructorDeclaration* node) override {
    hints.declaration();
    visitChildren(node);
    const auto* owner = global_annotation::getStructSymbol(node);
    if (owner == nullptr || !*owner || !finder.isSystemDictionary(*owner)) return;
    addDictionaryBackingParam(node);
  }

  // A name passed by is visited directly; the visits of the other leaves do nothing.
  void leaf(Expression* leaf) {
    if (isa<Identifier>(leaf)) visit(static_cast<Identifier*>(leaf));
  }

  // Enumerations, like type syntax, hold no references to rewrite; the replacer's
  // sites in them are gathered all the same.
  void visit(EnumDeclaration* node) override { RefSiteWalk(sites).visitChildren(node); }

 private:
  // The reference in the slot becomes this.member. Kept out of the visit of a name,
  // which nearly every name leaves early, so that the visit stays small.
  [[gnu::noinline]] void rewriteAsMember(Identifier* node, const std::shared_ptr<Symbol>& symbol,
                                         std::unique_ptr<Expression>& slot) {
    auto scope = node->scope.lock();
    auto member = creator.createMemberExpression(creator.createThisExpr(currentStruct, scope), symbol,
                                                 global_annotation::getZorvType(node));
    member->parent = node->parent;
    node->moveAllAnnotationsTo(member.get(), AnnotationsHolder::MoveStrategy::OVERWRITE);
    MemberExpression* made = member.get();
    slot = std::move(member);  // destroys the name
    sites.leaveMember(made);
  }

  // An empty method, first in the class body, that later passes fill with code to
  // run at construction.
  void addFakeConstructor(ClassDeclaration* node) {
    auto classSymbol = astutils::node_symbols::getSymbolOfNode(node);
    AstModifyHelper::MethodCreateOpts options{AstModifyHelper::MethodCreateOpt::ADD_FIRST};
    if (unlisted != nullptr) options.set(AstModifyHelper::MethodCreateOpt::UNLISTED);
    auto symbol = helper.createEmptyMethodWithUniqId(Types::VOID_NO_ARG_CB(), classSymbol, options);
    auto* method = static_cast<FunctionDeclaration*>(symbol->node);
    annotation::markAsFake(method);
    annotation::setFakeConstructor(node, method);
    if (unlisted != nullptr) unlisted->push_back(method);
  }

  // The library's dictionary constructor takes its backing object as a new first
  // parameter instead of making one: its second statement `this.mData = {}`
  // assigns the parameter.
  void addDictionaryBackingParam(ConstructorDeclaration* node) {
    // Its parameter enters a scope under its name at once: its program never takes
    // deferred names.
    if (deferred) common::internalError("dictionary constructor: prepared with deferred names");
    auto param = helper.addUniqNameParamTo(node, Types::EXTERNAL());
    annotation::setOrigFuncType(node, global_annotation::getZorvType(node));
    if (!node->body || node->body->body.size() < 2) {
      common::internalError("dictionary constructor: no second statement");
    }
    auto* statement = node->body->body.at(1).get();
    if (!isa<ExpressionStatement>(statement)) {
      common::internalError("dictionary constructor: the second statement is no assignment");
    }
    auto* expression = static_cast<ExpressionStatement*>(statement)->expression.get();
    if (expression == nullptr || !isa<AssignmentExpression>(expression)) {
      common::internalError("dictionary constructor: the second statement is no assignment");
    }
    auto* assignment = static_cast<AssignmentExpression*>(expression);
    auto reference = creator.createIdentifier(param, node->body->scope.lock());
    reference->parent = assignment;
    assignment->right = std::move(reference);
  }

  // xs.map<string>(f) becomes xs.map(f), the method reference typed as instantiated.
  void dropArrayMethodInstantiation(CallExpression* node) {
    if (!node->callee || !isa<GenericInstantiation>(node->callee)) return;
    auto* instantiation = static_cast<GenericInstantiation*>(node->callee.get());
    auto symbol = global_annotation::getSymbolOfDecl(instantiation);
    if (!symbol || symbol->node == nullptr) return;
    auto* declaration = static_cast<Node*>(symbol->node);
    if (!isa<FunctionDeclaration>(declaration)) return;
    auto* function = static_cast<FunctionDeclaration*>(declaration);
    if (!global_annotation::hasStructSymbol(function)) return;
    const auto* owner = global_annotation::getStructSymbol(function);
    if (owner == nullptr || !*owner || !finder.isSystemArray(*owner)) return;
    std::unique_ptr<Expression> inner = std::move(instantiation->expression);
    if (!inner) return;
    global_annotation::insertType(inner.get(), global_annotation::getZorvType(instantiation));
    inner->parent = node;
    node->callee = std::move(inner);  // destroys the instantiation
  }

  const GlobalSymbolFinder& finder;
  const NodeModifiersManager& modifiers;
  AstModifyHelper& helper;
  AstNodeCreator& creator;
  RefSiteGatherer& sites;
  CodeInfoHintGatherer& hints;
  std::vector<FunctionDeclaration*>* unlisted;
  const bool deferred;
  std::shared_ptr<symbol_table::Struct> currentStruct;
};

// The index of the program that declares the library's dictionary class, whose
// constructor the preprocess gives a new parameter; the number of programs when
// none does.
size_t dictionaryProgram(const AstTransformPreprocess::Programs& programs, const GlobalSymbolFinder& finder) {
  if (!finder.isStdLibUsed()) return programs.size();
  const auto& symbol = finder.getSystemDictionarySymbol();
  const Node* node = symbol != nullptr ? static_cast<const Node*>(symbol->node) : nullptr;
  while (node != nullptr && node->parent != nullptr) node = node->parent;
  for (size_t i = 0; i < programs.size(); ++i) {
    if (programs[i].get() == node) return i;
  }
  return programs.size();
}

// What the preprocess of one run of a program's statements gathered and made.
struct PreparedRun {
  RefSites sites;
  Dce::CodeInfoHints hints;
  // The methods made, whose symbols enter their classes' scopes once every name is settled.
  std::vector<FunctionDeclaration*> unlisted;
};

}  // namespace

FuncSpecializedRefReplacer::Sites AstTransformPreprocess::prepare(Programs& programs, const GlobalSymbolFinder& finder,
                                                                  const NodeModifiersManager& modifiers,
                                                                  AstModifyHelper& helper, Dce::CodeInfoHints* hints) {
  const RefTargets targets(finder);
  RefSites sites;
  RefSiteGatherer gatherer(targets, sites);
  CodeInfoHintGatherer hintGatherer(finder, hints);
  _Preprocess visitor(finder, modifiers, helper, gatherer, hintGatherer);
  for (auto& program : programs) visitor.visitNode(program.get());
  return sites;
}

FuncSpecializedRefReplacer::Sites AstTransformPreprocess::prepare(Programs& programs, const GlobalSymbolFinder& finder,
                                                                  const NodeModifiersManager& modifiers,
                                                                  AstModifyHelper& helper, Dce::CodeInfoHints* hints,
                                                                  const common::TaskRunner& runTasks) {
  if (!runTasks) return prepare(programs, finder, modifiers, helper, hints);
  // The programs are prepared in runs of their statements (a long program in several).
  // A run's preprocess changes only its own nodes. The placeholder names of the
  // methods it makes come out as those of a walk of one run after the other, in
  // program order (visitWithOrderedNames); the methods enter their classes' scopes
  // after every run is prepared, when every name is settled. The program of the
  // dictionary class gives a constructor a parameter, which enters a scope at once:
  // it is one run, which takes its names directly.
  const RefTargets targets(finder);
  finder.lookUpClassesForThreads();
  const size_t dictionary = dictionaryProgram(programs, finder);
  const StatementRuns runs = statementRuns(programs, dictionary);
  size_t direct = runs.size();
  for (size_t index = 0; index < runs.size() && dictionary < programs.size(); ++index) {
    if (runs[index].program == programs[dictionary].get()) direct = index;
  }
  std::vector<PreparedRun> prepared(runs.size());
  visitWithOrderedNames(
      runs.size(), runTasks, helper.getFakeIdGen(),
      [&](size_t index, bool deferred) {
        PreparedRun& part = prepared[index];
        RefSiteGatherer gatherer(targets, part.sites);
        CodeInfoHintGatherer hintGatherer(finder, hints != nullptr ? &part.hints : nullptr);
        _Preprocess walk(finder, modifiers, helper, gatherer, hintGatherer, &part.unlisted, deferred);
        const parser::nodeutils::StatementRange& run = runs[index];
        for (size_t i = run.begin; i < run.end; ++i) walk.visitNode(run.program->body[i]);
      },
      direct);
  // The first run's sites stay where they are; a call's end in the others is the
  // index after its last inner site, counted in the joined list.
  size_t total = 0;
  for (const PreparedRun& part : prepared) total += part.sites.size();
  RefSites sites = prepared.empty() ? RefSites() : std::move(prepared.front().sites);
  sites.reserve(total);
  for (size_t index = 0; index < runs.size(); ++index) {
    PreparedRun& part = prepared[index];
    for (FunctionDeclaration* method : part.unlisted) {
      method->scope.lock()->insertSymbol(method->id->name, method->symbol);
    }
    const size_t offset = sites.size();
    if (index > 0) {
      for (const FuncSpecializedRefReplacer::Site& site : part.sites) {
        sites.push_back({site.node, site.end != 0 ? site.end + offset : 0});
      }
    }
    if (hints != nullptr) {
      hints->dictionaryConversion = hints->dictionaryConversion || part.hints.dictionaryConversion;
      hints->structs.insert(hints->structs.end(), part.hints.structs.begin(), part.hints.structs.end());
      hints->declarations += part.hints.declarations;
    }
  }
  return sites;
}

}  // namespace zorv::compiler
