#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/passes/IFieldsInitializationInserter.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace parser;

namespace {

using Statements = std::vector<std::unique_ptr<Statement>>;

// The classes in the order the insertion meets them: those of used modules, not
// those nested in bodies or in other classes.
class ClassCollector final : public VisitorVisitChildrenByDefault {
 public:
  ClassCollector(const DceResult& dceResult, std::vector<ClassDeclaration*>* classes)
      : dceResult(dceResult), classes(classes) {}

  using VisitorVisitChildrenByDefault::visit;

  void visit(ClassDeclaration* node) override { classes->push_back(node); }
  void visit(ModuleDeclaration* node) override {
    if (dceResult.isUsed(static_cast<const ModuleDeclaration*>(node))) visitChildren(node);
  }
  void visit(BlockStatement* /*node*/) override {}
  void visit(ExpressionStatement* /*node*/) override {}
  void visit(FunctionDeclaration* /*node*/) override {}
  void visit(VariableStatement* /*node*/) override {}

 private:
  const DceResult& dceResult;
  std::vector<ClassDeclaration*>* classes;
};

// What the rewriting of one class notes in the elimination result, kept apart so
// that classes rewritten on several threads note in the order of the classes.
struct ClassNotes {
  // Set when the classes are rewritten on the calling thread, one after the other:
  // everything is noted in it at once.
  DceResult* direct = nullptr;
  std::vector<const Node*> edited;
  // The constructor's block that got statements at its front; null when the class
  // was left as it was.
  BlockStatement* body = nullptr;
  uint32_t front = 0;
  // A class whose empty constructor needs a scope: the constructor, and the scope
  // made for it on the calling thread.
  ConstructorDeclaration* constructor = nullptr;
  std::shared_ptr<symbol_table::Scope> scope;

  [[gnu::always_inline]] void noteEdited(const Node* node) {
    if (direct != nullptr) {
      direct->noteEdited(node);
    } else {
      edited.push_back(node);
    }
  }

  // The class's initialisers moved into the constructor's block, which got count
  // statements at its front.
  [[gnu::always_inline]] void rewritten(const ClassDeclaration* declaration, BlockStatement* block, uint32_t count) {
    if (direct != nullptr) {
      direct->noteInitialisersMoved(declaration);
      direct->noteInsertedAtFront(block, count);
      return;
    }
    body = block;
    front = count;
  }

  // Notes in the result what the class's rewriting kept here, if anything.
  void noteIn(DceResult& dceResult, const ClassDeclaration* declaration) const {
    if (body == nullptr) return;
    for (const Node* node : edited) dceResult.noteEdited(node);
    dceResult.noteInitialisersMoved(declaration);
    dceResult.noteInsertedAtFront(body, front);
  }
};

// Puts the initialisation of every kept instance field, and the statements of the
// class's fake constructor, at the front of the class's kept constructor.
class ClassRewriter {
 public:
  // With a lock, the rewriter may run on several threads at once: the generic
  // argument maps, whose service fills caches, are asked for under it.
  ClassRewriter(const NodeModifiersManager& modifiers, AstModifyHelper& helper, const DceResult& dceResult,
                std::mutex* typeLock)
      : modifiers(modifiers),
        creator(helper.getNodeCreator()),
        typeUtils(helper.getTypeUtils()),
        helper(helper),
        dceResult(dceResult),
        typeLock(typeLock) {}

  enum class Mode {
    // Anything the rewriting needs is made.
    SERIAL,
    // On one of several threads: a class whose rewriting would touch what other
    // threads share is left as it is (a placeholder name, an inlined function taken
    // apart), and so is one whose empty constructor needs a new scope.
    SHARED,
    // On one of several threads, with the scope made for the empty constructor.
    SHARED_WITH_SCOPE,
  };
  enum class Outcome { DONE, NEEDS_SCOPE, LEFT };

  Outcome rewrite(ClassDeclaration* node, Mode mode, ClassNotes* notes) {
    if (!dceResult.isUsed(static_cast<Node*>(node))) return Outcome::DONE;
    auto classSymbol = astutils::node_symbols::getSymbolOfNode(node);
    if (!classSymbol) return Outcome::DONE;
    Node* kept = dceResult.getUsedConstructor(classSymbol.get());
    if (kept == nullptr || !isa<ConstructorDeclaration>(kept)) return Outcome::DONE;
    auto* constructor = static_cast<ConstructorDeclaration*>(kept);
    BlockStatement* body = constructor->body.get();
    if (body == nullptr) return Outcome::DONE;
    if (mode == Mode::SHARED) {
      if (!touchesOnlyItself(node)) return Outcome::LEFT;
      if (body->body.empty()) {
        notes->constructor = constructor;
        return Outcome::NEEDS_SCOPE;
      }
    }
    std::shared_ptr<symbol_table::Scope> scope;
    if (!body->body.empty()) {
      scope = body->body.front()->scope.lock();
    } else if (mode == Mode::SHARED_WITH_SCOPE) {
      scope = std::move(notes->scope);
    } else {
      scope = constructor->scope.lock()->createChildScope("");
    }

    // Every field is read through `this` of the class's own type: the type and its
    // generic arguments, which give each field's type, are made once for the class.
    const ZorvType thisType = TypeCreator::createFromSymbol(classSymbol);
    GenericArgsMapPtr thisArgs;
    if (typeLock != nullptr) {
      const std::lock_guard<std::mutex> hold(*typeLock);
      thisArgs = typeUtils.buildGenericArgsMap(thisType);
    } else {
      thisArgs = typeUtils.buildGenericArgsMap(thisType);
    }

    Statements inits;
    forEachMovedField(node, [&](VariableDeclarator* declarator) {
      // The initialiser moves into the constructor.
      notes->noteEdited(declarator);
      const auto& field = astutils::node_symbols::getSymbolOfNode(declarator);
      const ZorvType fieldType = typeUtils.substituteGenericParamsByMap(TypeCreator::createFromSymbol(field), thisArgs);
      auto target =
          creator.createMemberExpression(creator.createThisExpr(classSymbol, thisType, scope), field, fieldType);
      std::unique_ptr<Expression> value;
      if (declarator->init) {
        if (global_annotation::isAuxFullInlineFuncCall(declarator->init.get())) {
          helper.extractAuxFullInlinedFunction(&declarator->init, &inits);
        }
        value = std::move(declarator->init);
      } else {
        value = creator.createUndefinedLiteral(scope);
      }
      inits.push_back(creator.createAssignStmt(std::move(target), std::move(value)));
    });

    FunctionDeclaration* fake = annotation::getFakeConstructor(node);
    Statements front;
    if (fake != nullptr) {
      if (fake->body) {
        notes->noteEdited(fake);
        notes->noteEdited(fake->body.get());
        for (auto& statement : fake->body->body) front.push_back(std::move(statement));
        fake->body.reset();
      }
      annotation::setFakeConstructor(node, nullptr);
    }
    for (auto& statement : inits) front.push_back(std::move(statement));
    notes->rewritten(node, body, static_cast<uint32_t>(front.size()));
    for (auto& statement : front) statement->parent = body;
    body->body.insert(body->body.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
    return Outcome::DONE;
  }

 private:
  // Calls move for every used instance field of the class whose initialiser moves
  // into the constructor, in declaration order.
  template <class Move>
  void forEachMovedField(ClassDeclaration* node, Move&& move) {
    for (auto& member : node->body) {
      Statement* statement = astutils::declarations::getModified(member.get());
      if (statement == nullptr || !isa<VariableStatement>(statement)) continue;
      if (modifiers.fromNode(statement).modifiers.test(Modifiers::STATIC)) continue;
      auto* declaration = static_cast<VariableStatement*>(statement)->declaration.get();
      if (declaration == nullptr || modifiers.fromNode(declaration).modifiers.test(Modifiers::PROTOTYPE)) continue;
      for (auto& declarator : declaration->declarators) {
        if (declarator->init && parser::isa<IllegalExpression>(declarator->init.get())) continue;
        if (!dceResult.isUsed(static_cast<Node*>(declarator.get()))) continue;
        move(declarator.get());
      }
    }
  }

  // Whether the rewriting of the class makes no placeholder name and takes no
  // inlined function apart.
  bool touchesOnlyItself(ClassDeclaration* node) {
    bool only = true;
    forEachMovedField(node, [&only](VariableDeclarator* declarator) {
      const auto& field = astutils::node_symbols::getSymbolOfNode(declarator);
      if (field == nullptr || field->fqn.empty() ||
          (declarator->init && global_annotation::isAuxFullInlineFuncCall(declarator->init.get()))) {
        only = false;
      }
    });
    return only;
  }

  const NodeModifiersManager& modifiers;
  AstNodeCreator& creator;
  const ITypeUtils& typeUtils;
  AstModifyHelper& helper;
  const DceResult& dceResult;
  std::mutex* typeLock;
};

class FieldsInitializationInserterImpl final : public IFieldsInitializationInserter {
 public:
  FieldsInitializationInserterImpl(NodeModifiersManager& modifiers, AstModifyHelper& helper, DceResult& dceResult)
      : modifiers(modifiers), helper(helper), dceResult(dceResult) {}

  void insert(Programs& programs) override { insert(programs, nullptr); }

  void insert(Programs& programs, const common::TaskRunner& runTasks) override {
    std::vector<ClassDeclaration*> classes;
    ClassCollector collector(dceResult, &classes);
    for (auto& program : programs) collector.visitNode(program.get());
    const size_t chunks = (classes.size() + CLASSES_PER_TASK - 1) / CLASSES_PER_TASK;
    ClassRewriter rewriter(modifiers, helper, dceResult, nullptr);
    if (!runTasks || chunks < 2) {
      ClassNotes notes;
      notes.direct = &dceResult;
      for (ClassDeclaration* declaration : classes) rewriter.rewrite(declaration, ClassRewriter::Mode::SERIAL, &notes);
      return;
    }
    // The classes are rewritten on the threads, except those whose rewriting makes a
    // placeholder name or takes an inlined function apart: those are rewritten on this
    // thread, and the scopes of empty constructors made, in the order of the classes,
    // as one thread makes them; the classes that waited for a scope are then rewritten
    // on the threads.
    std::vector<ClassNotes> notes(classes.size());
    std::vector<std::vector<size_t>> needScope(chunks);
    std::vector<std::vector<size_t>> left(chunks);
    std::mutex typeLock;
    const auto onThreads = [&](ClassRewriter::Mode mode, const std::vector<std::vector<size_t>>* only) {
      const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
      runTasks(chunks, [&](size_t chunk) {
        ClassRewriter shared(modifiers, helper, dceResult, &typeLock);
        const auto rewrite = [&](size_t i) {
          const ClassRewriter::Outcome outcome = shared.rewrite(classes[i], mode, &notes[i]);
          if (outcome == ClassRewriter::Outcome::NEEDS_SCOPE) needScope[chunk].push_back(i);
          if (outcome == ClassRewriter::Outcome::LEFT) left[chunk].push_back(i);
        };
        if (only != nullptr) {
          for (const size_t i : (*only)[chunk]) rewrite(i);
          return;
        }
        const size_t end = std::min(classes.size(), (chunk + 1) * CLASSES_PER_TASK);
        for (size_t i = chunk * CLASSES_PER_TASK; i < end; ++i) rewrite(i);
      });
    };
    onThreads(ClassRewriter::Mode::SHARED, nullptr);
    bool anyScope = false;
    for (size_t chunk = 0; chunk < chunks; ++chunk) {
      // Both lists are in class order: the earlier of their fronts comes first.
      size_t s = 0;
      size_t l = 0;
      const std::vector<size_t>& scopes = needScope[chunk];
      const std::vector<size_t>& alone = left[chunk];
      while (s < scopes.size() || l < alone.size()) {
        if (l == alone.size() || (s < scopes.size() && scopes[s] < alone[l])) {
          ClassNotes& noted = notes[scopes[s++]];
          noted.scope = noted.constructor->scope.lock()->createChildScope("");
          anyScope = true;
        } else {
          const size_t i = alone[l++];
          rewriter.rewrite(classes[i], ClassRewriter::Mode::SERIAL, &notes[i]);
        }
      }
    }
    if (anyScope) onThreads(ClassRewriter::Mode::SHARED_WITH_SCOPE, &needScope);
    for (size_t i = 0; i < classes.size(); ++i) notes[i].noteIn(dceResult, classes[i]);
  }

 private:
  // Classes per task: enough to outweigh handing out a task.
  static constexpr size_t CLASSES_PER_TASK = 32;

  NodeModifiersManager& modifiers;
  AstModifyHelper& helper;
  DceResult& dceResult;
};

}  // namespace

std::unique_ptr<IFieldsInitializationInserter> IFieldsInitializationInserter::create(NodeModifiersManager& modifiers,
                                                                                     AstModifyHelper& helper,
                                                                                     DceResult& dceResult) {
  return std::make_unique<FieldsInitializationInserterImpl>(modifiers, helper, dceResult);
}

}  // namespace zorv::compiler
