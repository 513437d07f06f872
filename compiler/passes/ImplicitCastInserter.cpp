#include "compiler/passes/ImplicitCastInserter.h"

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

namespace zorv::compiler {

namespace {

using namespace parser;
using Kind = ZorvType::Kind;

const ZorvType& typeOf(const Node* node) { return global_annotation::getZorvType(node); }

// Whether the types ask for a cast; a fake expression never gets one. The kinds
// are compared first: between two types neither of which is a class or interface
// type, only an external value going to a string or optional place gets a cast.
bool castRequiredByTypes(const ZorvType& external, const ZorvType& string, Expression* expression,
                         const ZorvType& source, const ZorvType& target) {
  const Kind from = source.getKind();
  const Kind to = target.getKind();
  const bool fromStruct = from == Kind::STRUCT;
  const bool toStruct = to == Kind::STRUCT;
  if (!fromStruct && !toStruct) {
    const bool fromExternal = from == Kind::BASE ? source == external : source.isExternalFunc();
    return fromExternal && (to == Kind::OPTIONAL || target == string);
  }
  if (fromStruct != toStruct || isa<ObjectExpression>(expression)) return true;
  // Both are class or interface types: only an upcast (or the same type) stays implicit.
  return !(target == source || target.isBaseOf(source));
}

// Whether a value of type `source` held by `expression` gets an explicit cast
// where `target` is expected. Conversions between primitive types never do.
// The types are asked first: most places need no cast, and then the node's
// records are not looked up.
bool castRequired(const ZorvType& external, const ZorvType& string, Expression* expression, const ZorvType& source,
                  const ZorvType& target) {
  return castRequiredByTypes(external, string, expression, source, target) && !annotation::isMarkedAsFake(expression);
}

}  // namespace

ImplicitCastInserter::ImplicitCastInserter(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                                           AstNodeCreator& creator, const AstTransformUtils& utils)
    : finder(finder),
      wrappers(wrappers),
      creator(creator),
      utils(utils),
      external(Types::EXTERNAL()),
      string(Types::STRING()),
      boolean(Types::BOOLEAN()) {}

void ImplicitCastInserter::insertAt(Node* node) {
  switch (node->kindId) {
    // ---- Statements ----
    case IfStatement::ID:
      insert(static_cast<IfStatement*>(node)->test, boolean);
      return;
    case WhileStatement::ID:
      insert(static_cast<WhileStatement*>(node)->test, boolean);
      return;
    case DoWhileStatement::ID:
      insert(static_cast<DoWhileStatement*>(node)->test, boolean);
      return;
    case ForStatement::ID:
      insert(static_cast<ForStatement*>(node)->test, boolean);
      return;
    case ReturnStatement::ID:
      insert(static_cast<ReturnStatement*>(node)->argument, typeOf(node));
      return;
    case VariableDeclarator::ID: {
      auto* declarator = static_cast<VariableDeclarator*>(node);
      if (!declarator->init) return;
      auto* declaration = parser::dyn_cast<VariableDeclaration>(declarator->parent);
      if (declaration && declaration->type) insert(declarator->init, typeOf(declaration->type.get()));
      return;
    }
    case ExternalDeclarator::ID:
      insert(static_cast<ExternalDeclarator*>(node)->init, external);
      return;

    // ---- Literals ----
    case ArrayExpression::ID: {
      auto* array = static_cast<ArrayExpression*>(node);
      const ZorvType& type = typeOf(array);
      if (!type.isNonEmptyTypedArray() && !type.isExternal() && type.getKind() != Kind::MIXED_ARRAY) return;
      const ZorvType element = type.getArrayElementType();
      for (auto& slot : array->elements) insert(slot, element);
      return;
    }
    case ObjectExpression::ID: {
      auto* object = static_cast<ObjectExpression*>(node);
      const ZorvType& type = typeOf(object);
      ZorvType target = external;
      if (finder.isSystemDictionary(type) && type.getGenericArgs() && !type.getGenericArgs()->empty()) {
        target = type.getGenericArgs()->front().type;
      }
      for (auto& property : object->properties) {
        if (property) insert(property->value, target);
      }
      return;
    }

    // ---- Operators ----
    case UnaryExpression::ID: {
      auto* unary = static_cast<UnaryExpression*>(node);
      switch (unary->op) {
        case UnaryExpression::Op::PLUS:
        case UnaryExpression::Op::MINUS:
        case UnaryExpression::Op::BIT_NOT:
        case UnaryExpression::Op::NOT:
          insert(unary->argument, typeOf(unary));
          break;
        default:
          break;
      }
      return;
    }
    case BinaryExpression::ID: {
      auto* binary = static_cast<BinaryExpression*>(node);
      // An arithmetic operator's operand types are recorded: read in place, not copied.
      if (parser::nodeutils::isArithmeticOperator(binary->op)) {
        if (const annotation::TypePair* recorded = annotation::getLeftRightTypes(binary)) {
          insert(binary->left, recorded->first);
          insert(binary->right, recorded->second);
          return;
        }
      }
      const auto [left, right] = utils.getLeftRightCoercionTypes(binary);
      insert(binary->left, left);
      insert(binary->right, right);
      return;
    }
    case AssignmentExpression::ID: {
      auto* assignment = static_cast<AssignmentExpression*>(node);
      const ZorvType& target = typeOf(assignment->left.get());
      if (assignment->op == AssignmentExpression::Op::ASSIGN) {
        insert(assignment->right, target);
      } else {
        insert(assignment->right, wrappers.unwrapIfWrapperWithoutRecording(target));
      }
      return;
    }
    case LogicalExpression::ID: {
      auto* logical = static_cast<LogicalExpression*>(node);
      insert(logical->left, boolean);
      insert(logical->right, boolean);
      return;
    }
    case ConditionalExpression::ID: {
      auto* conditional = static_cast<ConditionalExpression*>(node);
      insert(conditional->test, boolean);
      const ZorvType& type = typeOf(conditional);
      insert(conditional->alternate, type);
      insert(conditional->consequent, type);
      return;
    }
    // A call without arguments has nothing to cast: its records are not looked up.
    case NewExpression::ID: {
      auto* call = static_cast<NewExpression*>(node);
      if (!call->arguments.empty() && !annotation::isMarkedAsFake(call))
        insertIntoArguments(call->callee.get(), call->arguments);
      return;
    }
    case CallExpression::ID: {
      auto* call = static_cast<CallExpression*>(node);
      if (!call->arguments.empty() && !annotation::isMarkedAsFake(call))
        insertIntoArguments(call->callee.get(), call->arguments);
      return;
    }
    case MemberExpression::ID: {
      auto* member = static_cast<MemberExpression*>(node);
      if (!member->computed) return;
      const ZorvType& object = typeOf(member->object.get());
      if (object.isExternalOrExternalFunc()) {
        insert(member->property, external);
      } else if (finder.isSystemDictionary(object)) {
        insert(member->property, string);
      } else {
        insert(member->property, Types::INT());
      }
      return;
    }
    // A cast written in the source is kept as it is.
    default:
      return;
  }
}

void ImplicitCastInserter::insert(std::unique_ptr<Expression>& slot, const ZorvType& target) {
  // A missing target type would make a cast to nothing.
  if (!slot || target.getKind() == Kind::NONE) return;
  if (!castRequired(external, string, slot.get(), typeOf(slot.get()), target)) return;
  Node* parent = slot->parent;
  auto cast = creator.createImplicitCastExpr(target, std::move(slot));
  creator.setParent(parent, cast.get());
  slot = std::move(cast);
}

void ImplicitCastInserter::insertIntoArguments(Expression* callee,
                                               std::vector<std::unique_ptr<Expression>>& arguments) {
  if (!callee) return;
  // Empty also for a class type without a callable behind it: nothing to check against.
  const ZorvType::TypeListPtr params = typeOf(callee).findParamTypes(static_cast<int>(arguments.size()));
  if (!params) return;
  for (size_t i = 0; i < arguments.size() && i < params->size(); ++i) insert(arguments[i], (*params)[i]);
}

}  // namespace zorv::compiler
