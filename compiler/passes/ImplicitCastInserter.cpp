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

// The list findParamTypes(count) gives, or null, without taking a share of a list
// the function type holds (see paramTypesFor): a class type leads to the type of its
// first generic argument, and one without arguments to none.
const ZorvType::TypeList* findParamTypesFor(const ZorvType& type, int count, ZorvType::TypeListPtr* built) {
  const ZorvType* reached = &type;
  while (reached->getKind() == Kind::STRUCT) {
    const auto& arguments = reached->getGenericArgs();
    if (!arguments || arguments->empty()) return nullptr;
    reached = &arguments->front().type;
  }
  return reached->paramTypesFor(count, built);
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

// Inlined into the places below, which ask for nearly every value of the tree.
[[gnu::always_inline]] inline void ImplicitCastInserter::insert(std::unique_ptr<Expression>& slot,
                                                                const ZorvType& target) {
  // A missing target type would make a cast to nothing.
  if (!slot || target.getKind() == Kind::NONE) return;
  const ZorvType& source = typeOf(slot.get());
  // A keyword-typed value going to a keyword type, the most common case, takes a
  // cast only when an external value goes to a string place.
  if (source.getKind() == Kind::BASE && target.getKind() == Kind::BASE && !(source == external && target == string)) {
    return;
  }
  insertIfRequired(slot, source, target);
}

// ---- Statements ----

void ImplicitCastInserter::insertAt(IfStatement* node) { insert(node->test, boolean); }
void ImplicitCastInserter::insertAt(WhileStatement* node) { insert(node->test, boolean); }
void ImplicitCastInserter::insertAt(DoWhileStatement* node) { insert(node->test, boolean); }
void ImplicitCastInserter::insertAt(ForStatement* node) { insert(node->test, boolean); }
void ImplicitCastInserter::insertAt(ReturnStatement* node) { insert(node->argument, typeOf(node)); }

void ImplicitCastInserter::insertAt(VariableDeclarator* node) {
  if (!node->init) return;
  auto* declaration = parser::dyn_cast<VariableDeclaration>(node->parent);
  if (declaration && declaration->type) insert(node->init, typeOf(declaration->type.get()));
}

void ImplicitCastInserter::insertAt(ExternalDeclarator* node) { insert(node->init, external); }

// ---- Literals ----

void ImplicitCastInserter::insertAt(ArrayExpression* node) {
  const ZorvType& type = typeOf(node);
  if (!type.isNonEmptyTypedArray() && !type.isExternal() && type.getKind() != Kind::MIXED_ARRAY) return;
  const ZorvType element = type.getArrayElementType();
  for (auto& slot : node->elements) insert(slot, element);
}

void ImplicitCastInserter::insertAt(ObjectExpression* node) {
  const ZorvType& type = typeOf(node);
  ZorvType target = external;
  if (finder.isSystemDictionary(type) && type.getGenericArgs() && !type.getGenericArgs()->empty()) {
    target = type.getGenericArgs()->front().type;
  }
  for (auto& property : node->properties) {
    if (property) insert(property->value, target);
  }
}

// ---- Operators ----

void ImplicitCastInserter::insertAt(UnaryExpression* node) {
  switch (node->op) {
    case UnaryExpression::Op::PLUS:
    case UnaryExpression::Op::MINUS:
    case UnaryExpression::Op::BIT_NOT:
    case UnaryExpression::Op::NOT:
      insert(node->argument, typeOf(node));
      break;
    default:
      break;
  }
}

void ImplicitCastInserter::insertAt(BinaryExpression* node) {
  // An arithmetic operator's operand types are recorded: read in place, not copied.
  if (parser::nodeutils::isArithmeticOperator(node->op)) {
    if (const annotation::TypePair* recorded = annotation::getLeftRightTypes(node)) {
      insert(node->left, recorded->first);
      insert(node->right, recorded->second);
      return;
    }
  }
  const auto [left, right] = utils.getLeftRightCoercionTypes(node);
  insert(node->left, left);
  insert(node->right, right);
}

void ImplicitCastInserter::insertAt(AssignmentExpression* node) {
  const ZorvType& target = typeOf(node->left.get());
  // Only a class type can be a wrapper: another type is its own unwrapped type.
  if (node->op == AssignmentExpression::Op::ASSIGN || target.getKind() != Kind::STRUCT) {
    insert(node->right, target);
  } else {
    insert(node->right, wrappers.unwrapIfWrapperWithoutRecording(target));
  }
}

void ImplicitCastInserter::insertAt(LogicalExpression* node) {
  insert(node->left, boolean);
  insert(node->right, boolean);
}

void ImplicitCastInserter::insertAt(ConditionalExpression* node) {
  insert(node->test, boolean);
  const ZorvType& type = typeOf(node);
  insert(node->alternate, type);
  insert(node->consequent, type);
}

// A call without arguments has nothing to cast: its records are not looked up.
void ImplicitCastInserter::insertAt(NewExpression* node) {
  if (!node->arguments.empty() && !annotation::isMarkedAsFake(node)) {
    insertIntoArguments(node->callee.get(), node->arguments);
  }
}

void ImplicitCastInserter::insertAt(CallExpression* node) {
  if (!node->arguments.empty() && !annotation::isMarkedAsFake(node)) {
    insertIntoArguments(node->callee.get(), node->arguments);
  }
}

void ImplicitCastInserter::insertAt(MemberExpression* node) {
  if (!node->computed) return;
  const ZorvType& object = typeOf(node->object.get());
  if (object.isExternalOrExternalFunc()) {
    insert(node->property, external);
  } else if (finder.isSystemDictionary(object)) {
    insert(node->property, string);
  } else {
    insert(node->property, Types::INT());
  }
}

[[gnu::noinline]] void ImplicitCastInserter::insertIfRequired(std::unique_ptr<Expression>& slot, const ZorvType& source,
                                                              const ZorvType& target) {
  if (!castRequired(external, string, slot.get(), source, target)) return;
  Node* parent = slot->parent;
  auto cast = creator.createImplicitCastExpr(target, std::move(slot));
  creator.setParent(parent, cast.get());
  slot = std::move(cast);
}

void ImplicitCastInserter::insertIntoArguments(Expression* callee,
                                               std::vector<std::unique_ptr<Expression>>& arguments) {
  if (!callee) return;
  // Empty also for a class type without a callable behind it: nothing to check against.
  ZorvType::TypeListPtr built;
  const ZorvType::TypeList* params = findParamTypesFor(typeOf(callee), static_cast<int>(arguments.size()), &built);
  if (params == nullptr) return;
  for (size_t i = 0; i < arguments.size() && i < params->size(); ++i) insert(arguments[i], (*params)[i]);
}

}  // namespace zorv::compiler
