#include "compiler/passes/MainAstTransformValues.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "common/TaskTurn.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/generators/IClosureGenerator.h"
#include "compiler/generators/IConversionGenerator.h"
#include "compiler/generators/IRttiGeneratorHelper.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace zorv::parser;
using ConversionOpt = IConversionGenerator::ConversionOpt;

namespace {

std::unique_ptr<Expression> cloneOf(const Expression& expression) {
  return astutils::expressions::cloneExpression(expression);
}

// A reference made from the symbol of a compiler-made variable takes the declared
// name, which keeps dumps readable (output names come from the symbol).
void nameAfter(Identifier* reference, const VariableStatement* declaration) {
  if (reference->name.empty() && declaration->declaration && !declaration->declaration->declarators.empty()) {
    reference->name = declaration->declaration->declarators.front()->id->name;
  }
}

// A member called directly, obj.m(x), is no method value: most members are, and
// are told so here without asking the closure generator.
bool isCalledDirectly(const MemberExpression* member) {
  const auto* call = dyn_cast<CallExpression>(member->parent);
  return call != nullptr && call->callee.get() == member;
}

}  // namespace

MainAstTransformValues::MainAstTransformValues(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                                               const NodeModifiersManager& modifiers, const AstTransformUtils& utils,
                                               AstModifyHelper& helper, IRttiGeneratorHelper& rtti,
                                               IClosureGenerator& closures, IConversionGenerator& conversions,
                                               Statements& pending)
    : finder(finder),
      wrappers(wrappers),
      modifiers(modifiers),
      utils(utils),
      helper(helper),
      creator(helper.getNodeCreator()),
      rtti(rtti),
      closures(closures),
      conversions(conversions),
      pending(pending) {}

bool MainAstTransformValues::isSmallIntegerType(const ZorvType& type) {
  // Keyword types are equal exactly when their words are: a few comparisons, no hashing.
  if (type.getKind() != ZorvType::Kind::BASE) return false;
  static const std::array<uint32_t, 7> smallIntegers{Types::INT().valueWord(),   Types::UNSIGNED_INT().valueWord(),
                                                     Types::BYTE().valueWord(),  Types::SIGNED_BYTE().valueWord(),
                                                     Types::SHORT().valueWord(), Types::UNSIGNED_SHORT().valueWord(),
                                                     Types::CHAR().valueWord()};
  return std::find(smallIntegers.begin(), smallIntegers.end(), type.valueWord()) != smallIntegers.end();
}

bool MainAstTransformValues::isProperty(const Expression* expression) const {
  return modifiers.isRefToProperty(expression);
}

void MainAstTransformValues::convert(std::unique_ptr<Expression>& expression, const ZorvType& type) {
  conversions.convert(expression, type, &pending, {});
}

void MainAstTransformValues::forceConvert(std::unique_ptr<Expression>& expression, const ZorvType& type) {
  conversions.convert(expression, type, &pending, {ConversionOpt::UNTRUSTED_VALUE});
}

void MainAstTransformValues::extract(std::unique_ptr<Expression>& expression, const ZorvType& type) {
  pending.push_back(helper.extractAsVarStmt(&expression, type));
}

void MainAstTransformValues::pointToSetter(Expression* target) {
  const auto symbol = global_annotation::getSymbolOfDecl(target);
  if (symbol && symbol->kind == symbol_table::Symbol::Kind::GETTER_AND_SETTER) {
    global_annotation::resetSymbolNodeRefersTo(target, symbol->asGetterAndSetter()->setter);
  }
}

void MainAstTransformValues::splitPropertyAccess(Expression* target, std::unique_ptr<Expression>& copy) {
  const auto symbol = global_annotation::getSymbolOfDecl(target);
  if (symbol && symbol->kind == symbol_table::Symbol::Kind::GETTER_AND_SETTER) {
    helper.transformClonedToRhsSetterToGetterCall(&copy);
    global_annotation::resetSymbolNodeRefersTo(target, symbol->asGetterAndSetter()->setter);
  } else {
    // A property without a setter of its own: the read is its getter.
    helper.transformGetterToCall(&copy);
  }
}

// ---- Stores ----

void MainAstTransformValues::lowerAssignment(ExprSlot slot) {
  auto* node = static_cast<AssignmentExpression*>(slot->get());
  if (!node->left || !node->right) return;
  const bool property = isProperty(node->left.get());
  const ZorvType targetType = global_annotation::getZorvType(node->left.get());

  if (node->op == AssignmentExpression::Op::ASSIGN) {
    if (property) {
      convert(node->right, targetType);
      extract(node->right, targetType);
    }
  } else {
    const ZorvType rightType = global_annotation::getZorvType(node->right.get());
    const ZorvType unwrapped = wrappers.unwrapIfWrapper(targetType);
    // The old value read before the value was computed, when the value could change it.
    const auto oldValue = transformation_annotation::getOldValueVariable(node->left.get());
    // The converter must see the whole new value, so the operator is spelled out;
    // so must the use of an old value read before.
    const bool spelledOut = isSmallIntegerType(unwrapped) || (unwrapped == Types::DOUBLE() && rightType.isExternal()) ||
                            unwrapped == Types::BOOLEAN() || property || oldValue;
    if (spelledOut) {
      const bool used = astutils::expressions::isResultUsed(node);
      const auto binaryOp = nodeutils::getBinaryOperatorFromAssignment(node->op);
      const ZorvType resultType = utils.getBinExprResType(binaryOp, targetType, rightType);
      node->op = AssignmentExpression::Op::ASSIGN;
      std::unique_ptr<Expression> value = std::move(node->right);
      std::unique_ptr<Expression> copy;
      if (oldValue) {
        if (property) pointToSetter(node->left.get());
        copy = creator.createIdentifier(oldValue, node->left->scope.lock());
        global_annotation::insertType(copy.get(), targetType);
      } else {
        copy = cloneOf(*node->left);
        if (property) splitPropertyAccess(node->left.get(), copy);
      }
      auto binary = creator.createBinaryExpression(binaryOp, std::move(copy), std::move(value), resultType);
      // A made arithmetic expression brings both operands to its own type (the
      // record it may carry says the same); the other operators have their rules.
      if (nodeutils::isArithmeticOperator(binaryOp)) {
        const ZorvType operandType = global_annotation::getZorvType(binary.get());
        convert(binary->left, operandType);
        convert(binary->right, operandType);
      } else {
        const auto [leftType, rightOperandType] = utils.getLeftRightCoercionTypes(binary.get());
        convert(binary->left, leftType);
        convert(binary->right, rightOperandType);
      }
      binary->parent = node;
      node->right = std::move(binary);
      if (used) extract(node->right, Types::NONE());
    }
  }

  forceConvert(node->right, targetType);
  if (!property) return;

  Node* parent = node->parent;
  const bool used = astutils::expressions::isResultUsed(node);
  std::unique_ptr<Expression> kept;
  if (used) {
    if (!isa<Identifier>(node->right)) extract(node->right, Types::NONE());
    kept = cloneOf(*node->right);
  }
  helper.transformSimpleSetterAssignToCall(slot);
  if (used) {
    pending.push_back(creator.createExprStmt(std::move(*slot)));
    kept->parent = parent;
    *slot = std::move(kept);
  }
}

void MainAstTransformValues::lowerUpdate(ExprSlot slot) {
  auto* node = static_cast<UpdateExpression*>(slot->get());
  if (!node->argument) return;
  Expression* argument = node->argument.get();
  const ZorvType argType = global_annotation::getZorvType(argument);
  const ZorvType unwrapped = wrappers.unwrapIfWrapper(argType);
  const bool property = isProperty(argument);
  // long, float, double and external values keep JavaScript's own operators.
  if (!isSmallIntegerType(unwrapped) && !property) return;

  const ZorvType updType = global_annotation::getZorvType(node);
  LocationKeeper location = LocationKeeper::takeLocationFrom(node);
  const auto binaryOp =
      node->op == UpdateExpression::Op::INCREMENT ? BinaryExpression::Op::ADD : BinaryExpression::Op::SUB;
  std::unique_ptr<Expression> copy = cloneOf(*argument);
  if (property) splitPropertyAccess(argument, copy);
  Node* parent = node->parent;
  std::unique_ptr<Expression> replacement;

  if (!node->prefix && astutils::expressions::isResultUsed(node)) {
    // The old value is kept in a variable that takes the expression's place.
    auto [declaration, old] = creator.createUniqNamedVarStmtAndId(std::move(copy), argType, nullptr);
    nameAfter(old.get(), declaration.get());
    std::unique_ptr<Expression> oldValue = cloneOf(*old);
    convert(oldValue, unwrapped);
    std::unique_ptr<Expression> store =
        creator.createSimpleAssignFromUpdateExpr(binaryOp, std::move(node->argument), std::move(oldValue), unwrapped);
    auto* assignment = static_cast<AssignmentExpression*>(store.get());
    wrapNewValue(assignment->right, unwrapped, updType);
    global_annotation::insertTypeIfDifferent(assignment, updType);
    global_annotation::insertTypeIfDifferent(assignment->left.get(), updType);
    if (property) helper.transformSimpleSetterAssignToCall(&store);
    location.moveLocationTo(store.get());
    pending.push_back(std::move(declaration));
    pending.push_back(creator.createExprStmt(std::move(store)));
    replacement = std::move(old);
  } else {
    const bool used = astutils::expressions::isResultUsed(node);
    convert(copy, unwrapped);
    std::unique_ptr<Expression> store =
        creator.createSimpleAssignFromUpdateExpr(binaryOp, std::move(node->argument), std::move(copy), unwrapped);
    auto* assignment = static_cast<AssignmentExpression*>(store.get());
    wrapNewValue(assignment->right, unwrapped, updType);
    global_annotation::insertTypeIfDifferent(assignment, updType);
    global_annotation::insertTypeIfDifferent(assignment->left.get(), updType);
    std::unique_ptr<Expression> kept;
    if (property && used) {
      extract(assignment->right, Types::NONE());
      kept = cloneOf(*assignment->right);
    }
    if (property) helper.transformSimpleSetterAssignToCall(&store);
    location.moveLocationTo(store.get());
    if (kept) {
      pending.push_back(creator.createExprStmt(std::move(store)));
      replacement = std::move(kept);
    } else {
      replacement = std::move(store);
    }
  }
  replacement->parent = parent;
  *slot = std::move(replacement);
}

void MainAstTransformValues::wrapNewValue(std::unique_ptr<Expression>& sum, const ZorvType& sumType,
                                          const ZorvType& type) {
  // The sum was just made, of the small integer type it is stored as: no record marks
  // it fake or converted, so the forced conversion is its converter.
  if (sumType == type) {
    conversions.applyConverter(sum, type);
  } else {
    forceConvert(sum, type);
  }
}

void MainAstTransformValues::lowerDeclarator(VariableDeclarator* declarator) {
  if (declarator->parent == nullptr || !isa<VariableDeclaration>(declarator->parent)) return;
  auto* declaration = static_cast<VariableDeclaration*>(declarator->parent);
  const ZorvType* declared = astutils::symbols::recordedDeclaredType(*declaration, *declarator);
  if (declared == nullptr) return;
  if (declarator->init) {
    forceConvert(declarator->init, *declared);
  } else if (astutils::symbols::isDefaultInitRequired(declarator)) {
    declarator->init = conversions.createDefaultValue(*declared, declarator->scope);
    if (declarator->init) declarator->init->parent = declarator;
  }
}

void MainAstTransformValues::lowerReturn(ReturnStatement* statement) {
  if (!statement->argument) return;
  const ZorvType* returned = global_annotation::getValidZorvType(statement);
  if (returned != nullptr && returned->getKind() != ZorvType::Kind::NONE) forceConvert(statement->argument, *returned);
}

void MainAstTransformValues::lowerUnary(UnaryExpression* unary) {
  if (!unary->argument || !annotation::isMarkedAsRequiringUnaryConversion(unary)) return;
  convert(unary->argument, global_annotation::getZorvType(unary));
}

// ---- Casts ----

void MainAstTransformValues::extractCastOperand(CastExpression* cast) {
  if (isa<Identifier>(cast->expression)) return;
  const ZorvType type = global_annotation::getZorvType(cast->expression.get());
  auto [declaration, reference] = creator.createUniqNamedVarStmtAndId(std::move(cast->expression), type, nullptr);
  nameAfter(reference.get(), declaration.get());
  reference->parent = cast;
  cast->expression = std::move(reference);
  pending.push_back(std::move(declaration));
}

std::unique_ptr<Statement> MainAstTransformValues::createCastErrorThrow(CastExpression* cast, const ZorvType& target,
                                                                        bool downCast, Declaration* owner) {
  // The library's creators of the errors are looked up, and the type information of
  // a generic parameter is shared.
  common::TaskTurn::awaitTurn();
  Expression* operand = cast->expression.get();
  const auto scope = operand->scope.lock();
  std::shared_ptr<symbol_table::Symbol> exceptionCreator;
  if (finder.isStdLibUsed()) {
    exceptionCreator = downCast ? finder.getDownCastErrExceptionCreator() : finder.getNullCastErrExceptionCreator();
  }
  if (!exceptionCreator) {
    auto callee = creator.createIdentifier("Error", true, scope, Types::EXTERNAL(), nullptr);
    return creator.createThrowStmt(creator.createNewExpr(std::move(callee), {}, Types::EXTERNAL()));
  }
  std::vector<std::unique_ptr<Expression>> arguments;
  // The value's class name, or the value itself seen as a string.
  arguments.push_back(downCast ? helper.createRefToFqnField(cloneOf(*operand))
                               : helper.wrapByUnsafeCast(cloneOf(*operand), Types::STRING()));
  // Inside a method or constructor a generic parameter's name is read from its
  // run-time type information.
  if (target.getKind() == ZorvType::Kind::GENERIC_PARAMETER && owner != nullptr) {
    arguments.push_back(rtti.createRttiMemberExpr(target, scope, owner));
  } else {
    arguments.push_back(creator.createStringLiteral(target.toString(), scope));
  }
  return creator.createThrowStmt(
      creator.createCallExpressionOfSym(exceptionCreator, std::move(arguments), nullptr, Types::NONE()));
}

void MainAstTransformValues::lowerCast(CastExpression* cast, Declaration* owner) {
  if (!cast->expression) return;
  const ZorvType* annotated = cast->type ? global_annotation::getValidZorvType(cast->type.get()) : nullptr;
  if (annotated != nullptr) {
    const ZorvType target = *annotated;
    if (astutils::expressions::isDownCast(cast)) {
      extractCastOperand(cast);
      auto test = creator.createUnaryExpression(UnaryExpression::Op::NOT,
                                                helper.createInstanceOfWithType(cloneOf(*cast->expression), target));
      auto fail = createCastErrorThrow(cast, target, true, owner);
      pending.push_back(creator.createIfStmt(std::move(test), std::move(fail), nullptr));
    }
    if (astutils::expressions::isOptionalUnwrap(global_annotation::getZorvType(cast->expression.get()), target)) {
      extractCastOperand(cast);
      auto value = cloneOf(*cast->expression);
      std::unique_ptr<Expression> test;
      const auto equal = AstModifyHelper::CheckSign::EQUAL;
      if (target.isNullable()) {
        test = helper.createStrictUndefinedCheck(equal, std::move(value));
      } else if (target.isExistent()) {
        test = helper.createStrictNullCheck(equal, std::move(value));
      } else {
        test = helper.createNullCheck(equal, std::move(value));
      }
      auto fail = createCastErrorThrow(cast, target, false, owner);
      pending.push_back(creator.createIfStmt(std::move(test), std::move(fail), nullptr));
    }
  }
  // A regular-expression literal left in place is already the native value.
  if (isa<RegExpLiteral>(cast->expression)) return;
  // The checks above test the value before it is converted.
  conversions.convert(cast->expression, global_annotation::getZorvType(cast), &pending, {});
}

// ---- Reads ----

void MainAstTransformValues::lowerIdentifier(ExprSlot slot) {
  Expression* identifier = slot->get();
  if (isProperty(identifier) && !astutils::expressions::isLeftHandSide(identifier)) helper.transformGetterToCall(slot);
}

void MainAstTransformValues::lowerMember(ExprSlot slot, Declaration* owner) {
  auto* member = static_cast<MemberExpression*>(slot->get());
  if (!member->object) return;

  if (member->computed) {
    // Nothing converts an index before it selects the element.
    truncateQuotient(member->property);
    const ZorvType& objectType = global_annotation::getZorvType(member->object.get());
    if (wrappers.isWrapper(objectType) || finder.isSystemDictionary(objectType)) conversions.unbox(member->object);
    const ZorvType& indexed = global_annotation::getZorvType(member->object.get());
    const auto kind = indexed.getKind();
    const bool array =
        kind == ZorvType::Kind::MIXED_ARRAY || kind == ZorvType::Kind::EMPTY_ARRAY || indexed.isNonEmptyTypedArray();
    if (array && !astutils::expressions::isLeftHandSide(member)) {
      // The element read is brought into its element type.
      conversions.convert(*slot, global_annotation::getZorvType(member), &pending, {ConversionOpt::UNTRUSTED_VALUE});
    }
    return;
  }

  const auto& recorded = global_annotation::getSymbolOfDecl(member);
  if (recorded && astutils::declarations::isCompiledAsGlobalObject(recorded.get(), modifiers)) {
    // A static member is one global object: the class before it disappears. The
    // member's records move to the identifier, so the symbol is held apart.
    const auto symbol = recorded;
    const ZorvType objectType = global_annotation::getZorvType(member->object.get());
    auto identifier =
        creator.createIdentifier(true, member->scope.lock(), global_annotation::getZorvType(member), symbol);
    identifier->parent = member->parent;
    member->moveAllAnnotationsTo(identifier.get(), AnnotationsHolder::MoveStrategy::OVERWRITE);
    Identifier* replacement = identifier.get();
    *slot = std::move(identifier);
    transformation_annotation::setOriginalMemExprObjectType(replacement, objectType);
    lowerIdentifier(slot);
    return;
  }
  // Only a value of a type with a wrapper is boxed: other objects skip the fuller test,
  // which gives the wrapper it found. A member whose boxing was deferred is boxed.
  if (wrappers.hasWrapper(global_annotation::getZorvType(member->object.get())) &&
      AstModifyHelper::deferredBoxingOf(*member) == nullptr) {
    const ZorvType wrapper = wrappers.autoBoxingWrapper(member);
    if (wrapper.getKind() != ZorvType::Kind::NONE) {
      if (mayDeferBoxing(member)) {
        conversions.deferAutobox(member, wrapper);
      } else {
        conversions.autobox(member->object, wrapper);
      }
    }
  }
  if (isProperty(member) && !astutils::expressions::isLeftHandSide(member)) {
    helper.transformGetterToCall(slot);
  } else if (!isCalledDirectly(member) && closures.isClosureRequired(member)) {
    common::TaskTurn::awaitTurn();
    closures.generateClosure(member, owner, slot);
  }
}

bool MainAstTransformValues::mayDeferBoxing(MemberExpression* member) const {
  // Only the receiver of a library method that the inliner copies into its call (a
  // native one is given such a body) can be taken apart there; the call may be the
  // getter call that a property read becomes.
  const auto* function = tree_steps::nodeAs<FunctionDeclaration>(global_annotation::getSymbolOfDecl(member).get());
  const annotation::FunctionInfo* marks = function != nullptr ? annotation::functionInfoOf(function) : nullptr;
  if (marks == nullptr || !(marks->forceInline || marks->condInline || marks->native)) return false;
  if (isProperty(member)) return !astutils::expressions::isLeftHandSide(member);
  const auto* call = dyn_cast<CallExpression>(member->parent);
  return call != nullptr && call->callee.get() == member;
}

// ---- Integer quotients ----

void MainAstTransformValues::lowerArguments(Expression* callee, std::vector<std::unique_ptr<Expression>>& arguments) {
  if (callee == nullptr) return;
  // Only a quotient, or a conditional that may hold one, is ever truncated: a call
  // without such an argument need not look at its callee.
  auto mayTruncate = [](const std::unique_ptr<Expression>& argument) {
    const Expression* value = argument.get();
    if (value == nullptr) return false;
    if (isa<ConditionalExpression>(value)) return true;
    const auto* binary = dyn_cast<BinaryExpression>(value);
    return binary != nullptr && binary->op == BinaryExpression::Op::DIV;
  };
  if (std::none_of(arguments.begin(), arguments.end(), mayTruncate)) return;
  // A native method becomes a call of the host's method and a forced-inline one is
  // copied into the call: neither keeps a body that converts its parameters.
  auto* function = tree_steps::nodeAs<FunctionDeclaration>(global_annotation::getSymbolOfDecl(callee).get());
  if (function == nullptr || !(annotation::isMarkedAsNative(function) || annotation::isMarkedAsForceInline(function))) {
    return;
  }
  for (auto& argument : arguments) truncateQuotient(argument);
}

void MainAstTransformValues::truncateQuotient(std::unique_ptr<Expression>& expression) {
  Expression* value = expression.get();
  if (value == nullptr) return;
  if (auto* conditional = dyn_cast<ConditionalExpression>(value)) {
    truncateQuotient(conditional->consequent);
    truncateQuotient(conditional->alternate);
    return;
  }
  // int / int is computed as a double; the type checker typed this one as an integer.
  auto* binary = dyn_cast<BinaryExpression>(value);
  if (binary == nullptr || binary->op != BinaryExpression::Op::DIV) return;
  const ZorvType type = global_annotation::getZorvType(binary);
  if (isSmallIntegerType(type)) forceConvert(expression, type);
}

}  // namespace zorv::compiler
