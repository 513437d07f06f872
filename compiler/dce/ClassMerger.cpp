#include "compiler/dce/ClassMerger.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/PointerSet.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/ExceptionClassCache.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::dyn_cast;
using parser::Modifiers;
using symbol_table::Symbol;
using ClassPtr = std::shared_ptr<symbol_table::Class>;

class ClassMerger::PImpl {
 public:
  PImpl(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers, AstModifyHelper& helper,
        DceResult& dceResult)
      : finder(finder),
        modifiers(modifiers),
        helper(helper),
        ownCreator(std::make_unique<AstNodeCreator>(helper.getGlobalSymbolFinder(), helper.getWrapperManager(),
                                                    helper.getModifiersManager(), helper.getTypeUtils(),
                                                    helper.getTransformUtils())),
        creator(*ownCreator),
        dceResult(dceResult) {}

  bool merge(const ClassPtr& base, const ClassPtr& derived) {
    begin(derived);
    const bool merged = mergeOne(base, derived);
    finish();
    return merged;
  }

  void mergeAncestors(const ClassPtr& derived) {
    begin(derived);
    while (derived->hasBaseClass) {
      ClassPtr base = derived->getBaseClassShared();
      if (base == nullptr || dceResult.hasCast(derived.get(), base.get()) || !mergeOne(base, derived)) break;
    }
    finish();
  }

 private:
  // A member of a base that merging copies: a prototype field statement, or a
  // method (declared in the base or linked there) with a body and not static.
  struct Copied {
    parser::Statement* field = nullptr;
    parser::FunctionDeclaration* method = nullptr;
    bool isVirtual = false;
  };

  // Starts the merges into one class. Its member list and its constructors are
  // about to change, so what was gathered from them as a base is dropped.
  void begin(const ClassPtr& derived) {
    derivedDecl = dyn_cast<parser::ClassDeclaration>(tree_steps::nodeOf(derived.get()));
    copiedMembers.erase(derived.get());
    pendingCopies.clear();
    calls.clear();
    if (derivedDecl != nullptr) {
      for (parser::ConstructorDeclaration* constructor : constructorsOf(derivedDecl)) {
        constructorSteps.erase(constructor);
        pendingCopies.push_back(nullptr);
        calls.push_back(calledWithoutArguments(firstStatement(constructor)));
      }
    }
    newBase = nullptr;
    baseRemoved = false;
  }

  // One merge. Of the tree edits, those that a further merge into the same class
  // would replace again wait for finish(): the copies of leading constructor calls
  // and the declared base, which a chain of merges would otherwise build and drop
  // once per ancestor.
  bool mergeOne(const ClassPtr& base, const ClassPtr& derived) {
    if (exceptionClasses.isException(base.get())) return false;
    if (derivedDecl != nullptr) {
      copyMembers(base, derived);
      optimizeConstructorCalls(base);
    }
    if (base->hasBaseClass) {
      newBase = base->getBaseClassShared();
      derived->replaceBaseClass(newBase.get());
    } else {
      // Never below zero, also when the caller merges into a class that the count missed.
      if (dceResult.inheritanceCount > 0) --dceResult.inheritanceCount;
      derived->rmBaseClass();
      baseRemoved = true;
    }
    return true;
  }

  void finish() {
    if (derivedDecl != nullptr) {
      const auto& constructors = constructorsOf(derivedDecl);
      for (size_t i = 0; i < constructors.size(); ++i) {
        if (pendingCopies[i] == nullptr) continue;
        // The copy keeps the annotations of the base's call, so it calls what that called.
        auto& statements = constructors[i]->body->body;
        dceResult.noteEdited(constructors[i]->body.get());
        statements.front().reset(static_cast<parser::Statement*>(pendingCopies[i]->clone().release()));
        creator.setParent(constructors[i]->body.get(), statements.front().get());
      }
      if (newBase != nullptr) replaceDeclaredBase(newBase);
      if (baseRemoved) removeDeclaredBase();
    }
    derivedDecl = nullptr;
    pendingCopies.clear();
    newBase = nullptr;
  }

  bool has(const parser::Node* node, Modifiers modifier) const {
    return modifiers.fromNode(node).modifiers.test(modifier);
  }

  void append(std::unique_ptr<parser::Statement> member) {
    dceResult.noteMembersAppended(derivedDecl, static_cast<uint32_t>(derivedDecl->body.size()));
    creator.setParent(derivedDecl, member.get());
    derivedDecl->body.push_back(std::move(member));
  }

  // What merging copies from the base, in member order; gathered once while the
  // base's member list stays as it is.
  const std::vector<Copied>& copiedMembersOf(const ClassPtr& base) {
    auto [entry, added] = copiedMembers.try_emplace(base.get());
    if (!added) return entry->second;
    auto* baseDecl = dyn_cast<parser::ClassDeclaration>(tree_steps::nodeOf(base.get()));
    if (baseDecl == nullptr) return entry->second;
    const parser::FunctionDeclaration* fakeConstructor = annotation::getFakeConstructor(baseDecl);
    for (const auto& member : baseDecl->body) {
      parser::Statement* inner = astutils::declarations::getModified(member.get());
      parser::FunctionDeclaration* method = nullptr;
      if (auto* variable = dyn_cast<parser::VariableStatement>(inner)) {
        if (has(variable, Modifiers::PROTOTYPE)) entry->second.push_back({member.get(), nullptr, false});
        continue;
      }
      if (auto* declared = dyn_cast<parser::FunctionDeclaration>(inner)) {
        method = declared;
      } else if (auto* link = parser::dyn_cast<parser::FunctionDeclarationLink>(inner)) {
        method = link->target;
      }
      if (method == nullptr || method->body == nullptr || has(method, Modifiers::STATIC)) continue;
      // The fake constructor holds code that the base's own constructor runs; nothing
      // calls it as a method, so a link to it would be dead in every derived class.
      if (method == fakeConstructor) continue;
      entry->second.push_back({nullptr, method, has(method, Modifiers::VIRTUAL)});
    }
    return entry->second;
  }

  void copyMembers(const ClassPtr& base, const ClassPtr& derived) {
    for (const Copied& member : copiedMembersOf(base)) {
      if (member.field != nullptr) {
        copyPrototypeField(member.field, base);
      } else if (!member.isVirtual || !overriddenInDerived(member.method, derived)) {
        copyMethod(member.method, base);
      }
    }
  }

  // The methods recorded as overriding the method.
  const std::vector<parser::FunctionDeclaration*>& overridersOf(parser::FunctionDeclaration* method) {
    auto [entry, added] = overriders.try_emplace(method);
    if (added) {
      for (Symbol* child : global_annotation::getChildrenOverrideMethods(method)) {
        if (auto* overrider = dyn_cast<parser::FunctionDeclaration>(tree_steps::nodeOf(child))) {
          entry->second.push_back(overrider);
        }
      }
    }
    return entry->second;
  }

  // The overrides of a method at any depth, as a walk that found none in a derived
  // class met them: the classes that declare them, the methods themselves, and those
  // of them that were already copied into some class then. Every later copy is made
  // by copyMethod, which notes it in copiedInto.
  struct Overrides {
    common::PointerSet<symbol_table::Struct> owners;
    common::PointerSet<parser::FunctionDeclaration> methods;
    std::vector<parser::FunctionDeclaration*> copiedBefore;
  };

  // Whether an override of the method, at any depth, already belongs to the derived
  // class: declared there, or linked there by an earlier merge of a nearer base.
  // The answers found for one derived class are kept while its ancestors are merged
  // into it: merges only add links, so an answer never turns back to false, and the
  // method of each further ancestor finds the override below it in one step. A walk
  // that finds no override keeps what it met, so that a method overridden in many
  // classes (toString) is not walked again for every class that merges its owner.
  bool overriddenInDerived(parser::FunctionDeclaration* method, const ClassPtr& derived) {
    if (overridesKnownFor != derived.get()) {
      overridesKnownFor = derived.get();
      overriddenInKnown.clear();
    }
    if (overriddenInKnown.contains(method)) return true;
    if (auto gathered = overrides.find(method); gathered != overrides.end()) {
      if (!overriddenIn(gathered->second, derived.get())) return false;
      overriddenInKnown.insert(method);
      return true;
    }
    pending.assign(1, method);
    seen.clear();
    seen.insert(method);
    met.clear();
    while (!pending.empty()) {
      parser::FunctionDeclaration* current = pending.back();
      pending.pop_back();
      for (parser::FunctionDeclaration* overrider : overridersOf(current)) {
        if (!seen.insert(overrider).second) continue;
        if (overriddenInKnown.contains(overrider)) {
          overriddenInKnown.insert(method);
          return true;
        }
        const auto* owner = global_annotation::getStructSymbol(overrider);
        if ((owner != nullptr && owner->get() == derived.get()) ||
            annotation::wasMergedMergedInto(derivedDecl, overrider)) {
          overriddenInKnown.insert(method);
          return true;
        }
        met.push_back({overrider, owner != nullptr ? owner->get() : nullptr});
        pending.push_back(overrider);
      }
    }
    Overrides& kept = overrides[method];
    for (const auto& [overrider, owner] : met) {
      kept.methods.insert(overrider);
      if (owner != nullptr) kept.owners.insert(owner);
      if (!annotation::getClassesMethodWasCopiedTo(overrider).empty()) kept.copiedBefore.push_back(overrider);
    }
    return false;
  }

  // What the walk of overriddenInDerived answers, from what an earlier walk kept.
  bool overriddenIn(const Overrides& below, const symbol_table::Class* derived) const {
    if (below.owners.contains(derived)) return true;
    for (parser::FunctionDeclaration* overrider : below.copiedBefore) {
      if (annotation::wasMergedMergedInto(derivedDecl, overrider)) return true;
    }
    if (auto copied = copiedInto.find(derivedDecl); copied != copiedInto.end()) {
      for (const parser::FunctionDeclaration* linked : copied->second) {
        if (below.methods.contains(linked)) return true;
      }
    }
    return false;
  }

  void copyMethod(parser::FunctionDeclaration* method, const ClassPtr& base) {
    append(creator.createFuncDeclLink(method, base->scope));
    auto* record = method->getAnnotation<annotation::FunctionInfo>();
    if (record == nullptr) record = method->makeAnnotation<annotation::FunctionInfo>();
    record->classesMethodWasCopiedTo.insert(derivedDecl);
    copiedInto[derivedDecl].push_back(method);
  }

  void copyPrototypeField(parser::Statement* member, const ClassPtr& base) {
    std::unique_ptr<parser::Node> copy = member->clone();
    auto* statement = dyn_cast<parser::VariableStatement>(
        astutils::declarations::getModified(static_cast<parser::Statement*>(copy.get())));
    if (statement == nullptr || statement->declaration == nullptr || statement->declaration->declarators.empty()) {
      return;
    }
    parser::VariableDeclarator* declarator = statement->declaration->declarators.front().get();
    declarator->setSymbol(std::make_shared<Symbol>(Symbol::Kind::TYPED, declarator));
    helper.updateScopeRecursively(copy.get(), base->scope);
    append(std::unique_ptr<parser::Statement>(static_cast<parser::Statement*>(copy.release())));
  }

  static parser::Statement* firstStatement(parser::ConstructorDeclaration* constructor) {
    if (constructor->body == nullptr || constructor->body->body.empty()) return nullptr;
    return constructor->body->body.front().get();
  }

  // The constructor that the statement calls when it is a leading this() or super()
  // without arguments.
  static parser::ConstructorDeclaration* calledWithoutArguments(parser::Statement* first) {
    auto* statement = dyn_cast<parser::ExpressionStatement>(first);
    auto* call = statement != nullptr ? dyn_cast<parser::CallExpression>(statement->expression.get()) : nullptr;
    if (call == nullptr || !call->arguments.empty()) return nullptr;
    const parser::Node* callee = call->callee.get();
    if (dyn_cast<parser::ThisExpression>(callee) == nullptr && dyn_cast<parser::SuperExpression>(callee) == nullptr)
      return nullptr;
    auto symbol = global_annotation::getSymbolOfDecl(call->callee.get());
    return dyn_cast<parser::ConstructorDeclaration>(tree_steps::nodeOf(symbol.get()));
  }

  // What merging the owner of a called constructor does to the call: nothing unless
  // the constructor is empty (no instance fields in its class, and a body of at most
  // a leading call); then the call goes, or becomes a copy of that leading call.
  struct ConstructorStep {
    symbol_table::Struct* owner = nullptr;
    bool empty = false;
    parser::Statement* leadingCall = nullptr;              // its copy replaces the call; none: the call goes
    parser::ConstructorDeclaration* calledNext = nullptr;  // what the copy calls without arguments
  };

  const ConstructorStep& stepOf(parser::ConstructorDeclaration* called) {
    auto [entry, added] = constructorSteps.try_emplace(called);
    if (!added) return entry->second;
    ConstructorStep& step = entry->second;
    const auto* owner = global_annotation::getStructSymbol(called);
    step.owner = owner != nullptr ? owner->get() : nullptr;
    if (step.owner == nullptr) return step;
    if (astutils::expressions::getAnotherConstrCall(called) != nullptr) {
      step.leadingCall = called->body->body.front().get();
      step.calledNext = calledWithoutArguments(step.leadingCall);
    }
    auto [fields, asked] = hasInstanceFields.try_emplace(step.owner, false);
    if (asked) fields->second = astutils::symbols::hasNonStaticFields(step.owner, modifiers);
    step.empty = !fields->second && (called->body == nullptr || called->body->body.empty() ||
                                     (called->body->body.size() == 1 && step.leadingCall != nullptr));
    return step;
  }

  // The non-static constructors of the class, in member order. Merges append only
  // links and prototype fields, so the list is taken once per class rather than
  // from its member list, which grows with every ancestor merged into it.
  const std::vector<parser::ConstructorDeclaration*>& constructorsOf(parser::ClassDeclaration* declaration) {
    auto [entry, added] = instanceConstructors.try_emplace(declaration);
    if (added) {
      for (auto& member : declaration->body) {
        auto* constructor = dyn_cast<parser::ConstructorDeclaration>(astutils::declarations::getModified(member.get()));
        if (constructor != nullptr && !has(constructor, Modifiers::STATIC)) entry->second.push_back(constructor);
      }
    }
    return entry->second;
  }

  // A leading call of an empty base constructor without arguments is removed, or
  // becomes a copy of that constructor's own leading call. The copy is made by
  // finish(): until then the statement it copies stands for it.
  void optimizeConstructorCalls(const ClassPtr& base) {
    const auto& constructors = constructorsOf(derivedDecl);
    for (size_t i = 0; i < constructors.size(); ++i) {
      if (calls[i] == nullptr) continue;
      const ConstructorStep& step = stepOf(calls[i]);
      if (step.owner != base.get() || !step.empty) continue;
      if (step.leadingCall == nullptr) {
        auto& statements = constructors[i]->body->body;
        dceResult.noteRemovedAtFront(constructors[i]->body.get(), 1);
        statements.erase(statements.begin());
        pendingCopies[i] = nullptr;
        calls[i] = calledWithoutArguments(firstStatement(constructors[i]));
      } else {
        pendingCopies[i] = step.leadingCall;
        calls[i] = step.calledNext;
      }
    }
  }

  // The first declared base that is not an interface becomes the new base class.
  void replaceDeclaredBase(const ClassPtr& base) {
    for (auto& type : derivedDecl->inherits) {
      auto symbol = global_annotation::getSymbolOfDecl(type.get());
      if (symbol == nullptr || symbol->kind == Symbol::Kind::INTERFACE) continue;
      auto replacement = creator.createFakeTypeAnnotation(TypeCreator::createFromSymbol(base), type->scope.lock());
      type = std::move(replacement);
      creator.setParent(derivedDecl, type.get());
      return;
    }
  }

  // The first declared base that is a class goes; interfaces stay.
  void removeDeclaredBase() {
    auto& inherits = derivedDecl->inherits;
    for (auto it = inherits.begin(); it != inherits.end(); ++it) {
      auto symbol = global_annotation::getSymbolOfDecl(it->get());
      if (symbol != nullptr && symbol->kind == Symbol::Kind::CLASS) {
        inherits.erase(it);
        return;
      }
    }
  }

  const GlobalSymbolFinder& finder;
  const NodeModifiersManager& modifiers;
  AstModifyHelper& helper;
  // Made here until the helper hands out its own node creator.
  std::unique_ptr<AstNodeCreator> ownCreator;
  AstNodeCreator& creator;
  DceResult& dceResult;

  // The class being merged into, from begin() to finish(), and its waiting edits:
  // per constructor (as constructorsOf lists them) the statement whose copy becomes
  // its first statement, and the new declared base class or its removal.
  parser::ClassDeclaration* derivedDecl = nullptr;
  std::vector<parser::Statement*> pendingCopies;
  // Per constructor, what its current leading call calls without arguments, if anything.
  std::vector<parser::ConstructorDeclaration*> calls;
  ClassPtr newBase;
  bool baseRemoved = false;

  // Facts that merging leaves unchanged, gathered once per class.
  // Merging never changes these answers: exception classes are never merged away,
  // and a class merged away has no exception among its ancestors.
  ExceptionClassCache exceptionClasses{finder};
  std::unordered_map<const symbol_table::Struct*, bool> hasInstanceFields;
  std::unordered_map<const parser::ClassDeclaration*, std::vector<parser::ConstructorDeclaration*>>
      instanceConstructors;
  std::unordered_map<const symbol_table::Class*, std::vector<Copied>> copiedMembers;
  std::unordered_map<const parser::ConstructorDeclaration*, ConstructorStep> constructorSteps;
  std::unordered_map<const parser::FunctionDeclaration*, std::vector<parser::FunctionDeclaration*>> overriders;
  std::unordered_map<const parser::FunctionDeclaration*, Overrides> overrides;
  // The methods that copyMethod linked into each class; looked up only.
  std::unordered_map<const parser::ClassDeclaration*, std::vector<parser::FunctionDeclaration*>> copiedInto;
  // The derived class of the answers kept, and the methods found overridden there.
  const symbol_table::Class* overridesKnownFor = nullptr;
  std::unordered_set<const parser::FunctionDeclaration*> overriddenInKnown;
  // The walk's work lists, kept to spare allocations; met holds each override and its class.
  std::vector<parser::FunctionDeclaration*> pending;
  std::unordered_set<const parser::FunctionDeclaration*> seen;
  std::vector<std::pair<parser::FunctionDeclaration*, const symbol_table::Struct*>> met;
};

ClassMerger::ClassMerger(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                         AstModifyHelper& helper, DceResult& dceResult)
    : impl(std::make_unique<PImpl>(finder, modifiers, helper, dceResult)) {}

ClassMerger::~ClassMerger() = default;

bool ClassMerger::merge(const std::shared_ptr<symbol_table::Class>& base,
                        const std::shared_ptr<symbol_table::Class>& derived) {
  return impl->merge(base, derived);
}

void ClassMerger::mergeAncestors(const std::shared_ptr<symbol_table::Class>& derived) { impl->mergeAncestors(derived); }

}  // namespace zorv::compiler
