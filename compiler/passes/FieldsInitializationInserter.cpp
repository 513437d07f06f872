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
  std::vector<const Node*> edited;
  // The constructor's block that got statements at its front; null when the class
  // was left as it was.
  BlockStatement* body = nullptr;
  uint32_t front = 0;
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

  // Rewrites the class, unless shared is set and the rewriting would touch what
  // other threads share (a new scope, a placeholder name, an inlined function taken
  // apart): returns false then, having changed nothing.
  bool rewrite(ClassDeclaration* node, bool shared, ClassNotes* notes) {
    if (!dceResult.isUsed(static_cast<Node*>(node))) return true;
    auto classSymbol = astutils::node_symbols::getSymbolOfNode(node);
    if (!classSymbol) return true;
    Node* kept = dceResult.getUsedConstructor(classSymbol.get());
    if (kept == nullptr || !isa<ConstructorDeclaration>(kept)) return true;
    auto* constructor = static_cast<ConstructorDeclaration*>(kept);
    BlockStatement* body = constructor->body.get();
    if (body == nullptr) return true;
    if (shared && !alone(node, body)) return false;
    auto scope =
        !body->body.empty() ? body->body.front()->scope.lock() : constructor->scope.lock()->createChildScope("");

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
      notes->edited.push_back(declarator);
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
        notes->edited.push_back(fake);
        notes->edited.push_back(fake->body.get());
        for (auto& statement : fake->body->body) front.push_back(std::move(statement));
        fake->body.reset();
      }
      annotation::setFakeConstructor(node, nullptr);
    }
    for (auto& statement : inits) front.push_back(std::move(statement));
    notes->body = body;
    notes->front = static_cast<uint32_t>(front.size());
    for (auto& statement : front) statement->parent = body;
    body->body.insert(body->body.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
    return true;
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

  // Whether the rewriting of the class touches only the class: no new scope for an
  // empty constructor, no field read under a placeholder name, no inlined function
  // taken apart.
  bool alone(ClassDeclaration* node, BlockStatement* body) {
    if (body->body.empty()) return false;
    bool found = true;
    forEachMovedField(node, [&found](VariableDeclarator* declarator) {
      const auto& field = astutils::node_symbols::getSymbolOfNode(declarator);
      if (field == nullptr || field->fqn.empty() ||
          (declarator->init && global_annotation::isAuxFullInlineFuncCall(declarator->init.get()))) {
        found = false;
      }
    });
    return found;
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
    std::vector<ClassNotes> notes(classes.size());
    const size_t chunks = (classes.size() + CLASSES_PER_TASK - 1) / CLASSES_PER_TASK;
    if (!runTasks || chunks < 2) {
      ClassRewriter rewriter(modifiers, helper, dceResult, nullptr);
      for (size_t i = 0; i < classes.size(); ++i) rewriter.rewrite(classes[i], false, &notes[i]);
    } else {
      // The classes that touch only themselves are rewritten on the threads; the
      // others after them on this thread, in their order.
      std::vector<std::vector<size_t>> leftOver(chunks);
      std::mutex typeLock;
      {
        const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
        runTasks(chunks, [&](size_t chunk) {
          ClassRewriter rewriter(modifiers, helper, dceResult, &typeLock);
          const size_t end = std::min(classes.size(), (chunk + 1) * CLASSES_PER_TASK);
          for (size_t i = chunk * CLASSES_PER_TASK; i < end; ++i) {
            if (!rewriter.rewrite(classes[i], true, &notes[i])) leftOver[chunk].push_back(i);
          }
        });
      }
      ClassRewriter rewriter(modifiers, helper, dceResult, nullptr);
      for (const std::vector<size_t>& left : leftOver) {
        for (const size_t i : left) rewriter.rewrite(classes[i], false, &notes[i]);
      }
    }
    for (size_t i = 0; i < classes.size(); ++i) {
      const ClassNotes& noted = notes[i];
      if (noted.body == nullptr) continue;
      for (const Node* node : noted.edited) dceResult.noteEdited(node);
      dceResult.noteInitialisersMoved(classes[i]);
      dceResult.noteInsertedAtFront(noted.body, noted.front);
    }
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
