#include "compiler/passes/ImplicitCastInserter.h"

#include <stdexcept>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler {

namespace {

using namespace parser;
using Kind = ZorvType::Kind;

const ZorvType& typeOf(const Node* node) { return global_annotation::getZorvType(node); }

// The types compared with on every place, looked up once.
struct CommonTypes {
  const ZorvType& external = Types::EXTERNAL();
  const ZorvType& string = Types::STRING();
  const ZorvType& boolean = Types::BOOLEAN();
};

// Whether the types ask for a cast; a fake expression never gets one. The kinds
// are compared first: between two types neither of which is a class or interface
// type, only an external value going to a string or optional place gets a cast.
bool castRequiredByTypes(const CommonTypes& common, Expression* expression, const ZorvType& source,
                         const ZorvType& target) {
  const Kind from = source.getKind();
  const Kind to = target.getKind();
  const bool fromStruct = from == Kind::STRUCT;
  const bool toStruct = to == Kind::STRUCT;
  if (!fromStruct && !toStruct) {
    const bool external = from == Kind::BASE ? source == common.external : source.isExternalFunc();
    return external && (to == Kind::OPTIONAL || target == common.string);
  }
  if (fromStruct != toStruct || isa<ObjectExpression>(expression)) return true;
  // Both are class or interface types: only an upcast (or the same type) stays implicit.
  return !(target == source || target.isBaseOf(source));
}

// Whether a value of type `source` held by `expression` gets an explicit cast
// where `target` is expected. Conversions between primitive types never do.
// The types are asked first: most places need no cast, and then the node's
// records are not looked up.
bool castRequired(const CommonTypes& common, Expression* expression, const ZorvType& source, const ZorvType& target) {
  return castRequiredByTypes(common, expression, source, target) && !annotation::isMarkedAsFake(expression);
}

class _Visitor final : public SkipTypeAnnotations<VisitorVisitChildrenByDefault> {
 public:
  _Visitor(const GlobalSymbolFinder& finder, const WrapperManager& wrappers, AstNodeCreator& creator,
           const AstTransformUtils& utils)
      : finder(finder), wrappers(wrappers), creator(creator), utils(utils) {}

  using SkipTypeAnnotations::visit;

  // Replaces the expression in the slot by a cast to the target when the rule asks for one.
  void insertCastIfRequired(std::unique_ptr<Expression>& slot, const ZorvType& target) {
    // A missing target type would make a cast to nothing.
    if (!slot || target.getKind() == Kind::NONE) return;
    if (!castRequired(common, slot.get(), typeOf(slot.get()), target)) return;
    Node* parent = slot->parent;
    auto cast = creator.createImplicitCastExpr(target, std::move(slot));
    creator.setParent(parent, cast.get());
    slot = std::move(cast);
  }

  // ---- Nodes that hold nothing to check (type annotations are skipped too) ----
  void visit(FormalParameter*) override {}
  void visit(GenericParameter*) override {}
  void visit(EmptyStatement*) override {}
  void visit(BreakStatement*) override {}
  void visit(ContinueStatement*) override {}
  void visit(DebuggerStatement*) override {}
  void visit(EnumDeclaration*) override {}
  void visit(InterfaceDeclaration*) override {}
  void visit(ImportStatement*) override {}
  void visit(ExportStatement*) override {}
  void visit(GenericInstantiation*) override {}
  void visit(ThisExpression*) override {}
  void visit(SuperExpression*) override {}
  void visit(RawExpression*) override {}

  // ---- Statements ----
  void visit(IfStatement* node) override {
    visitChildren(node);
    insertCastIfRequired(node->test, common.boolean);
  }

  void visit(WhileStatement* node) override {
    visitChildren(node);
    insertCastIfRequired(node->test, common.boolean);
  }

  void visit(DoWhileStatement* node) override {
    visitChildren(node);
    insertCastIfRequired(node->test, common.boolean);
  }

  void visit(ForStatement* node) override {
    visitChildren(node);
    insertCastIfRequired(node->test, common.boolean);
  }

  void visit(ReturnStatement* node) override {
    if (!node->argument) return;
    visitNode(node->argument.get());
    insertCastIfRequired(node->argument, typeOf(node));
  }

  void visit(VariableDeclarator* node) override {
    if (!node->init) return;
    visitNode(node->init.get());
    auto* declaration = parser::dyn_cast<VariableDeclaration>(node->parent);
    if (declaration && declaration->type) insertCastIfRequired(node->init, typeOf(declaration->type.get()));
  }

  void visit(ExternalDeclarator* node) override {
    if (!node->init) return;
    visitNode(node->init.get());
    insertCastIfRequired(node->init, Types::EXTERNAL());
  }

  // ---- Literals ----
  void visit(ArrayExpression* node) override {
    visitChildren(node);
    const ZorvType& type = typeOf(node);
    if (!type.isNonEmptyTypedArray() && !type.isExternal() && type.getKind() != Kind::MIXED_ARRAY) return;
    const ZorvType element = type.getArrayElementType();
    for (auto& slot : node->elements) insertCastIfRequired(slot, element);
  }

  void visit(ObjectExpression* node) override {
    visitChildren(node);
    const ZorvType& type = typeOf(node);
    ZorvType target = Types::EXTERNAL();
    if (finder.isSystemDictionary(type) && type.getGenericArgs() && !type.getGenericArgs()->empty()) {
      target = type.getGenericArgs()->front().type;
    }
    for (auto& property : node->properties) {
      if (property) insertCastIfRequired(property->value, target);
    }
  }

  // ---- Operators ----
  void visit(UnaryExpression* node) override {
    visitChildren(node);
    switch (node->op) {
      case UnaryExpression::Op::PLUS:
      case UnaryExpression::Op::MINUS:
      case UnaryExpression::Op::BIT_NOT:
      case UnaryExpression::Op::NOT:
        insertCastIfRequired(node->argument, typeOf(node));
        break;
      default:
        break;
    }
  }

  void visit(BinaryExpression* node) override {
    visitChildren(node);
    // An arithmetic operator's operand types are recorded: read in place, not copied.
    if (parser::nodeutils::isArithmeticOperator(node->op)) {
      if (const annotation::TypePair* recorded = annotation::getLeftRightTypes(node)) {
        insertCastIfRequired(node->left, recorded->first);
        insertCastIfRequired(node->right, recorded->second);
        return;
      }
    }
    const auto [left, right] = utils.getLeftRightCoercionTypes(node);
    insertCastIfRequired(node->left, left);
    insertCastIfRequired(node->right, right);
  }

  void visit(AssignmentExpression* node) override {
    visitChildren(node);
    const ZorvType& target = typeOf(node->left.get());
    if (node->op == AssignmentExpression::Op::ASSIGN) {
      insertCastIfRequired(node->right, target);
    } else {
      insertCastIfRequired(node->right, wrappers.unwrapIfWrapperWithoutRecording(target));
    }
  }

  // The operands are wrapped first; visiting the children then enters the casts.
  void visit(LogicalExpression* node) override {
    insertCastIfRequired(node->left, common.boolean);
    insertCastIfRequired(node->right, common.boolean);
    visitChildren(node);
  }

  void visit(ConditionalExpression* node) override {
    visitChildren(node);
    insertCastIfRequired(node->test, common.boolean);
    const ZorvType& type = typeOf(node);
    insertCastIfRequired(node->alternate, type);
    insertCastIfRequired(node->consequent, type);
  }

  // A call without arguments has nothing to cast: its records are not looked up.
  void visit(NewExpression* node) override {
    visitChildren(node);
    if (!node->arguments.empty() && !annotation::isMarkedAsFake(node))
      checkArguments(node->callee.get(), node->arguments);
  }

  void visit(CallExpression* node) override {
    visitChildren(node);
    if (!node->arguments.empty() && !annotation::isMarkedAsFake(node))
      checkArguments(node->callee.get(), node->arguments);
  }

  void visit(MemberExpression* node) override {
    visitChildren(node);
    if (!node->computed) return;
    const ZorvType& object = typeOf(node->object.get());
    if (object.isExternalOrExternalFunc()) {
      insertCastIfRequired(node->property, Types::EXTERNAL());
    } else if (finder.isSystemDictionary(object)) {
      insertCastIfRequired(node->property, Types::STRING());
    } else {
      insertCastIfRequired(node->property, Types::INT());
    }
  }

  // A cast written in the source is kept as it is; casts inside its operand are still inserted.
  void visit(CastExpression* node) override { visitNode(node->expression.get()); }

 private:
  void checkArguments(Expression* callee, std::vector<std::unique_ptr<Expression>>& arguments) {
    if (!callee) return;
    // Empty also for a class type without a callable behind it: nothing to check against.
    const ZorvType::TypeListPtr params = typeOf(callee).findParamTypes(static_cast<int>(arguments.size()));
    if (!params) return;
    for (size_t i = 0; i < arguments.size() && i < params->size(); ++i)
      insertCastIfRequired(arguments[i], (*params)[i]);
  }

  const GlobalSymbolFinder& finder;
  const WrapperManager& wrappers;
  AstNodeCreator& creator;
  const AstTransformUtils& utils;
  const CommonTypes common;
};

}  // namespace

void ImplicitCastInserter::insert(Programs& programs, const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                                  AstModifyHelper& helper, const AstTransformUtils& utils, const TaskRunner& runTasks) {
  // The finder looks these classes up on first need and keeps them: looked up here,
  // the threads only read them.
  (void)finder.getSystemArraySymbol();
  (void)finder.getSystemDictionarySymbol();
  (void)finder.getSystemEnumerationSymbol();
  (void)finder.getSystemFunctionSymbol();
  const std::vector<size_t> order = parser::nodeutils::longestProgramsFirst(programs, programs.size());
  AstNodeCreator& creator = helper.getNodeCreator();
  runTasks(programs.size(),
           [&](size_t task) { _Visitor(finder, wrappers, creator, utils).visitNode(programs[order[task]].get()); });
}

}  // namespace zorv::compiler
