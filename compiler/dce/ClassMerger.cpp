#include "compiler/dce/ClassMerger.h"

#include <unordered_set>
#include <vector>

#include "compiler/dce/DceResult.h"
#include "compiler/services/AstUtils.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TreeSteps.h"
#include "compiler/transform/AstModifyHelper.h"
#include "compiler/transform/AstNodeCreator.h"
#include "compiler/types/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::Modifiers;
using symbol_table::Symbol;
using tree_steps::as;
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
    if (finder.isException(base)) return false;
    auto* derivedDecl = as<parser::ClassDeclaration>(tree_steps::nodeOf(derived.get()));
    if (derivedDecl != nullptr) {
      copyMembers(base, derived, derivedDecl);
      optimizeConstructorCalls(base, derivedDecl);
    }
    if (base->hasBaseClass) {
      reparentToGrandparent(base, derived, derivedDecl);
    } else {
      removeInheritance(derived, derivedDecl);
    }
    return true;
  }

 private:
  bool has(const parser::Node* node, Modifiers modifier) const {
    return modifiers.fromNode(node).modifiers.test(modifier);
  }

  void append(parser::ClassDeclaration* derivedDecl, std::unique_ptr<parser::Statement> member) {
    creator.setParent(derivedDecl, member.get());
    derivedDecl->body.push_back(std::move(member));
  }

  void copyMembers(const ClassPtr& base, const ClassPtr& derived, parser::ClassDeclaration* derivedDecl) {
    auto* baseDecl = as<parser::ClassDeclaration>(tree_steps::nodeOf(base.get()));
    if (baseDecl == nullptr) return;
    // Members are appended to the derived class only, so the base's list stays put.
    for (size_t i = 0; i < baseDecl->body.size(); ++i) {
      parser::Statement* member = baseDecl->body[i].get();
      parser::Statement* inner = AstUtils::getModified(member);
      if (auto* variable = as<parser::VariableStatement>(inner)) {
        if (has(variable, Modifiers::PROTOTYPE)) copyPrototypeField(member, base, derivedDecl);
      } else if (auto* method = as<parser::FunctionDeclaration>(inner)) {
        copyMethod(method, base, derived, derivedDecl);
      } else if (auto* link = dynamic_cast<parser::FunctionDeclarationLink*>(inner)) {
        if (link->target != nullptr) copyMethod(link->target, base, derived, derivedDecl);
      }
    }
  }

  // Whether an override of the method, at any depth, already belongs to the derived
  // class: declared there, or linked there by an earlier merge of a nearer base.
  bool overriddenInDerived(parser::FunctionDeclaration* method, const ClassPtr& derived,
                           parser::ClassDeclaration* derivedDecl) const {
    std::vector<parser::FunctionDeclaration*> pending{method};
    std::unordered_set<parser::FunctionDeclaration*> seen{method};
    while (!pending.empty()) {
      parser::FunctionDeclaration* current = pending.back();
      pending.pop_back();
      for (Symbol* child : global_annotation::getChildrenOverrideMethods(current)) {
        auto* overrider = as<parser::FunctionDeclaration>(tree_steps::nodeOf(child));
        if (overrider == nullptr || !seen.insert(overrider).second) continue;
        const auto* owner = global_annotation::getStructSymbol(overrider);
        if (owner != nullptr && owner->get() == derived.get()) return true;
        if (annotation::wasMergedMergedInto(derivedDecl, overrider)) return true;
        pending.push_back(overrider);
      }
    }
    return false;
  }

  void copyMethod(parser::FunctionDeclaration* method, const ClassPtr& base, const ClassPtr& derived,
                  parser::ClassDeclaration* derivedDecl) {
    if (method->body == nullptr || has(method, Modifiers::STATIC)) return;
    if (has(method, Modifiers::VIRTUAL) && overriddenInDerived(method, derived, derivedDecl)) return;
    append(derivedDecl, creator.createFuncDeclLink(method, base->scope));
    auto* record = method->getAnnotation<annotation::FunctionInfo>();
    if (record == nullptr) record = method->makeAnnotation<annotation::FunctionInfo>();
    record->classesMethodWasCopiedTo.insert(derivedDecl);
  }

  void copyPrototypeField(parser::Statement* member, const ClassPtr& base, parser::ClassDeclaration* derivedDecl) {
    std::unique_ptr<parser::Node> copy = member->clone();
    auto* statement = as<parser::VariableStatement>(AstUtils::getModified(static_cast<parser::Statement*>(copy.get())));
    if (statement == nullptr || statement->declaration == nullptr || statement->declaration->declarators.empty()) {
      return;
    }
    parser::VariableDeclarator* declarator = statement->declaration->declarators.front().get();
    declarator->setSymbol(std::make_shared<Symbol>(Symbol::Kind::TYPED, declarator));
    helper.updateScopeRecursively(copy.get(), base->scope);
    append(derivedDecl, std::unique_ptr<parser::Statement>(static_cast<parser::Statement*>(copy.release())));
  }

  // The declaration of the constructor that a leading this(...) or super(...) calls.
  static parser::ConstructorDeclaration* calledConstructor(parser::CallExpression* call) {
    auto symbol = global_annotation::getSymbolOfDecl(call->callee.get());
    return as<parser::ConstructorDeclaration>(tree_steps::nodeOf(symbol.get()));
  }

  // No instance fields in the owning class, and a body of at most a leading call.
  bool isEmptyConstructor(parser::ConstructorDeclaration* constructor, symbol_table::Struct* owner) const {
    if (AstUtils::hasNonStaticFields(owner, modifiers)) return false;
    if (constructor->body == nullptr || constructor->body->body.empty()) return true;
    return constructor->body->body.size() == 1 && AstUtils::getAnotherConstrCall(constructor) != nullptr;
  }

  void optimizeConstructorCalls(const ClassPtr& base, parser::ClassDeclaration* derivedDecl) {
    for (auto& member : derivedDecl->body) {
      auto* constructor = as<parser::ConstructorDeclaration>(AstUtils::getModified(member.get()));
      if (constructor == nullptr || has(constructor, Modifiers::STATIC)) continue;
      parser::CallExpression* call = AstUtils::getAnotherConstrCall(constructor);
      if (call == nullptr || !call->arguments.empty()) continue;
      parser::ConstructorDeclaration* called = calledConstructor(call);
      if (called == nullptr) continue;
      const auto* owner = global_annotation::getStructSymbol(called);
      if (owner == nullptr || owner->get() != base.get() || !isEmptyConstructor(called, base.get())) continue;
      auto& statements = constructor->body->body;
      if (AstUtils::getAnotherConstrCall(called) == nullptr) {
        statements.erase(statements.begin());
        continue;
      }
      // The copy keeps the annotations of the base's call, so it calls what that called.
      std::unique_ptr<parser::Node> copy = called->body->body.front()->clone();
      statements.front().reset(static_cast<parser::Statement*>(copy.release()));
      creator.setParent(constructor->body.get(), statements.front().get());
    }
  }

  void reparentToGrandparent(const ClassPtr& base, const ClassPtr& derived, parser::ClassDeclaration* derivedDecl) {
    ClassPtr grandparent = base->getBaseClassShared();
    derived->replaceBaseClass(grandparent.get());
    if (derivedDecl == nullptr) return;
    for (auto& type : derivedDecl->inherits) {
      auto symbol = global_annotation::getSymbolOfDecl(type.get());
      if (symbol == nullptr || symbol->kind == Symbol::Kind::INTERFACE) continue;
      auto replacement =
          creator.createFakeTypeAnnotation(TypeCreator::createFromSymbol(grandparent), type->scope.lock());
      type = std::move(replacement);
      creator.setParent(derivedDecl, type.get());
      return;
    }
  }

  void removeInheritance(const ClassPtr& derived, parser::ClassDeclaration* derivedDecl) {
    // Never below zero, also when the caller merges into a class that the count missed.
    if (dceResult.inheritanceCount > 0) --dceResult.inheritanceCount;
    derived->rmBaseClass();
    if (derivedDecl == nullptr) return;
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
};

ClassMerger::ClassMerger(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                         AstModifyHelper& helper, DceResult& dceResult)
    : impl(std::make_unique<PImpl>(finder, modifiers, helper, dceResult)) {}

ClassMerger::~ClassMerger() = default;

bool ClassMerger::merge(const std::shared_ptr<symbol_table::Class>& base,
                        const std::shared_ptr<symbol_table::Class>& derived) {
  return impl->merge(base, derived);
}

}  // namespace zorv::compiler
