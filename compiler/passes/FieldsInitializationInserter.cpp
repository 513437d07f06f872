#include <memory>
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

// Puts the initialisation of every kept instance field, and the statements of the
// class's fake constructor, at the front of the class's kept constructor.
class FieldsInitializationInserterVisitor final : public VisitorVisitChildrenByDefault {
 public:
  FieldsInitializationInserterVisitor(const NodeModifiersManager& modifiers, AstModifyHelper& helper,
                                      DceResult& dceResult)
      : modifiers(modifiers),
        creator(helper.getNodeCreator()),
        typeUtils(helper.getTypeUtils()),
        helper(helper),
        dceResult(dceResult) {}

  using VisitorVisitChildrenByDefault::visit;

  void visit(ClassDeclaration* node) override { rewriteClass(node); }
  void visit(ModuleDeclaration* node) override {
    if (dceResult.isUsed(static_cast<const ModuleDeclaration*>(node))) visitChildren(node);
  }
  void visit(BlockStatement* /*node*/) override {}
  void visit(ExpressionStatement* /*node*/) override {}
  void visit(FunctionDeclaration* /*node*/) override {}
  void visit(VariableStatement* /*node*/) override {}

 private:
  void rewriteClass(ClassDeclaration* node) {
    if (!dceResult.isUsed(static_cast<Node*>(node))) return;
    auto classSymbol = astutils::node_symbols::getSymbolOfNode(node);
    if (!classSymbol) return;
    Node* kept = dceResult.getUsedConstructor(classSymbol.get());
    if (kept == nullptr || !isa<ConstructorDeclaration>(kept)) return;
    auto* constructor = static_cast<ConstructorDeclaration*>(kept);
    BlockStatement* body = constructor->body.get();
    if (body == nullptr) return;
    auto scope =
        !body->body.empty() ? body->body.front()->scope.lock() : constructor->scope.lock()->createChildScope("");

    // Every field is read through `this` of the class's own type: the type and its
    // generic arguments, which give each field's type, are made once for the class.
    const ZorvType thisType = TypeCreator::createFromSymbol(classSymbol);
    const GenericArgsMapPtr thisArgs = typeUtils.buildGenericArgsMap(thisType);

    Statements inits;
    for (auto& member : node->body) {
      Statement* statement = astutils::declarations::getModified(member.get());
      if (statement == nullptr || !isa<VariableStatement>(statement)) continue;
      if (modifiers.fromNode(statement).modifiers.test(Modifiers::STATIC)) continue;
      auto* declaration = static_cast<VariableStatement*>(statement)->declaration.get();
      if (declaration == nullptr || modifiers.fromNode(declaration).modifiers.test(Modifiers::PROTOTYPE)) continue;
      for (auto& declarator : declaration->declarators) {
        if (declarator->init && parser::isa<IllegalExpression>(declarator->init.get())) continue;
        if (!dceResult.isUsed(static_cast<Node*>(declarator.get()))) continue;
        // The initialiser moves into the constructor.
        dceResult.noteEdited(declarator.get());
        const auto& field = astutils::node_symbols::getSymbolOfNode(declarator.get());
        const ZorvType fieldType =
            typeUtils.substituteGenericParamsByMap(TypeCreator::createFromSymbol(field), thisArgs);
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
      }
    }

    FunctionDeclaration* fake = annotation::getFakeConstructor(node);
    Statements front;
    if (fake != nullptr) {
      if (fake->body) {
        dceResult.noteEdited(fake);
        dceResult.noteEdited(fake->body.get());
        for (auto& statement : fake->body->body) front.push_back(std::move(statement));
        fake->body.reset();
      }
      annotation::setFakeConstructor(node, nullptr);
    }
    for (auto& statement : inits) front.push_back(std::move(statement));
    dceResult.noteInitialisersMoved(node);
    dceResult.noteInsertedAtFront(body, static_cast<uint32_t>(front.size()));
    for (auto& statement : front) statement->parent = body;
    body->body.insert(body->body.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
  }

  const NodeModifiersManager& modifiers;
  AstNodeCreator& creator;
  const ITypeUtils& typeUtils;
  AstModifyHelper& helper;
  DceResult& dceResult;
};

class FieldsInitializationInserterImpl final : public IFieldsInitializationInserter {
 public:
  FieldsInitializationInserterImpl(const NodeModifiersManager& modifiers, AstModifyHelper& helper, DceResult& dceResult)
      : modifiers(modifiers), helper(helper), dceResult(dceResult) {}

  void insert(Programs& programs) override {
    FieldsInitializationInserterVisitor visitor(modifiers, helper, dceResult);
    for (auto& program : programs) visitor.visitNode(program.get());
  }

 private:
  const NodeModifiersManager& modifiers;
  AstModifyHelper& helper;
  DceResult& dceResult;
};

}  // namespace

std::unique_ptr<IFieldsInitializationInserter> IFieldsInitializationInserter::create(
    const NodeModifiersManager& modifiers, AstModifyHelper& helper, DceResult& dceResult) {
  return std::make_unique<FieldsInitializationInserterImpl>(modifiers, helper, dceResult);
}

}  // namespace zorv::compiler
