// The conversion generator: its converters of the primitive types,
// boxing and unboxing, conversion of parameters on entry, default values, value
// tests of variables, and the bookkeeping of converted expressions.

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "common/InternalError.h"
#include "common/Maybe.h"
#include "common/TaskTurn.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/generators/ConversionGeneratorImpl.h"
#include "compiler/generators/IRttiGeneratorHelper.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/Base.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace conversion_detail {

namespace {

using parser::BinaryExpression;
using parser::Expression;
using parser::UnaryExpression;

// The list holds pointers so that naming the candidates copies no type; the comparison itself is
// by value, through operator==.
bool isOneOf(const ZorvType& type, std::initializer_list<const ZorvType*> types) {
  return std::any_of(types.begin(), types.end(), [&](const ZorvType* t) { return *t == type; });
}

// A bound of the magnitude of a value within cap: a literal's own, through signs,
// conditionals and the int conversion "| 0" that keep it; cap otherwise.
double valueBound(const Expression* value, double cap) {
  // With no expression to look at, nothing narrows the bound, so the answer is the widest one.
  if (value == nullptr) return cap;
  switch (value->kindId) {
    case parser::NumericLiteral::ID:
      // The literal can only lower the bound: 10 under an int's cap gives 10, while 70000 under a
      // short's cap of 32768 stays at 32768.
      return std::min(cap, std::fabs(static_cast<double>(
                               astutils::expressions::getNumericLiteralValue(const_cast<Expression*>(value)))));
    case parser::UnaryExpression::ID: {
      const auto* unary = static_cast<const UnaryExpression*>(value);
      // A sign leaves the magnitude alone; other unary operators may not (~0 is -1), so they fall
      // back to the cap.
      if (unary->op != UnaryExpression::Op::MINUS && unary->op != UnaryExpression::Op::PLUS) return cap;
      return valueBound(unary->argument.get(), cap);
    }
    case parser::BinaryExpression::ID: {
      const auto* binary = static_cast<const BinaryExpression*>(value);
      const auto* zero = parser::dyn_cast<parser::NumericLiteral>(binary->right.get());
      // Only a right operand spelled exactly "0" is seen through. Or-ing an integer with zero
      // wraps it to 32 bits, which does not raise its magnitude, so the left side's bound still
      // holds. A zero in another spelling gets the cap, which is looser but still a valid bound.
      if (binary->op != BinaryExpression::Op::BIT_OR || zero == nullptr || zero->value != "0") return cap;
      return valueBound(binary->left.get(), cap);
    }
    case parser::ConditionalExpression::ID: {
      const auto* conditional = static_cast<const parser::ConditionalExpression*>(value);
      // Either branch may supply the value, so the larger bound counts: for `c ? 3 : x` with an
      // int x it is 2147483648, not 3. The condition itself plays no part.
      return std::max(valueBound(conditional->consequent.get(), cap), valueBound(conditional->alternate.get(), cap));
    }
    default:
      return cap;
  }
}

// The largest magnitude that an integer operand of at most 32 bits can have; 0 for
// any other operand.
double magnitudeBound(const Expression* operand) {
  const ZorvType* type = operand != nullptr ? global_annotation::getValidZorvType(operand) : nullptr;
  // A bound of 0 makes the whole product's bound 0 in isInexact32BitProduct, so a product with an
  // untyped or non-integer operand is left to the ordinary conversion.
  if (type == nullptr) return 0;
  double bound = 0;
  if (*type == Types::INT()) {
    // The negative end decides for signed types: an int reaches -2147483648 but only +2147483647.
    // The bounds for short and signed byte follow the same rule.
    bound = 2147483648.0;
  } else if (*type == Types::UNSIGNED_INT()) {
    bound = 4294967295.0;
  } else if (*type == Types::SHORT()) {
    bound = 32768.0;
  } else if (*type == Types::UNSIGNED_SHORT() || *type == Types::CHAR()) {
    bound = 65535.0;
  } else if (*type == Types::SIGNED_BYTE()) {
    bound = 128.0;
  } else if (*type == Types::BYTE()) {
    bound = 255.0;
  } else {
    return 0;
  }
  // The type gives the cap and the expression may narrow it, so a small constant factor keeps a
  // product in plain arithmetic.
  return valueBound(operand, bound);
}

// A product of 32-bit integers that a double may not hold exactly (beyond 2^53):
// there `x | 0` would cut the rounded value, not the product.
bool isInexact32BitProduct(const Expression& expression) {
  // Only a multiplication at the very top counts; a product nested in a sum or under another node
  // is not looked for.
  const auto* product = parser::dyn_cast<BinaryExpression>(&expression);
  if (product == nullptr || product->op != BinaryExpression::Op::MUL) return false;
  const double left = magnitudeBound(product->left.get());
  const double right = magnitudeBound(product->right.get());
  // Two int variables can reach 2^62 and are inexact. An int times the literal 10 stays below 2^35
  // and is exact. The border for an int operand is a factor of 4194304 (2^22), which gives exactly
  // 2^53 and still passes as exact.
  return left * right > 9007199254740992.0;
}

}  // namespace

// Besides storing its services, the constructor precomputes two bit masks indexed by keyword
// number, so that a type can later be tested with one shift instead of a chain of comparisons.
ConversionGeneratorImpl::ConversionGeneratorImpl(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                                                 const ITypeUtils& typeUtils, const CastChecker& castChecker,
                                                 AstModifyHelper& helper, IRttiGeneratorHelper& rtti,
                                                 const IEnumUtils& enumUtils)
    : globalSymbolFinder(finder),
      wrapperManager(wrappers),
      typeUtils(typeUtils),
      castChecker(castChecker),
      astCreator(helper.getNodeCreator()),
      astModifyHelper(helper),
      astTransformUtils(helper.getTransformUtils()),
      rttiHelper(rtti),
      enumUtils(enumUtils),
      useStdLib(finder.isStdLibUsed()) {
  arrayConverterFuncs.max_load_factor(1.0f);
  callbackConverterFuncs.max_load_factor(1.0f);
  conversionRuleFuncs.max_load_factor(1.0f);
  enumRangeCheckFuncs.max_load_factor(1.0f);
  // The loop below stops at this keyword. One numbered after it would get no bit in
  // convertiblePrimitiveWords, so this constant must name the highest keyword number.
  constexpr auto lastKeyword = static_cast<uint32_t>(type::Base::Kind::CONSTRAINT_FUNCTION);
  static_assert(lastKeyword < CONVERTER_SLOTS, "every keyword word has a bit");
  for (uint32_t word = 0; word <= lastKeyword; ++word) {
    const ZorvType type{type::Base(static_cast<type::Base::Kind>(word))};
    // Null and void get no bit here, even though void does have a converter and therefore a bit in
    // converterWords: the two masks answer different questions and must not be merged.
    if (type.isPrimitive() && !type.isNull() && !type.isVoid()) convertiblePrimitiveWords |= uint32_t{1} << word;
  }
  using Kind = type::Base::Kind;
  // This list has to agree with the cases of convertByWord, whose default returns the value
  // unchanged. Long, unsigned long and float are listed although their value stays as it is,
  // because applyConverter marks only expressions whose type has a bit here, and
  // getUnconvertedExpr relies on that mark.
  for (const Kind kind :
       {Kind::BOOLEAN, Kind::BYTE, Kind::SIGNED_BYTE, Kind::SHORT, Kind::UNSIGNED_SHORT, Kind::CHAR, Kind::INT,
        Kind::UNSIGNED_INT, Kind::STRING, Kind::DOUBLE, Kind::VOID, Kind::LONG, Kind::UNSIGNED_LONG, Kind::FLOAT}) {
    converterWords |= uint32_t{1} << static_cast<uint32_t>(kind);
  }
}

ConversionGeneratorImpl::~ConversionGeneratorImpl() = default;

namespace {

// The digits of the converters' constants, each interned once for the process: a
// constant's literal takes its name with no lookup in the compilation's table.
using DigitsEntry = common::Name::Entry;
const DigitsEntry DIGITS_0{common::hashName("0"), "0"};
const DigitsEntry DIGITS_16{common::hashName("16"), "16"};
const DigitsEntry DIGITS_24{common::hashName("24"), "24"};
const DigitsEntry DIGITS_255{common::hashName("255"), "255"};
const DigitsEntry DIGITS_65535{common::hashName("65535"), "65535"};

}  // namespace

// Builds `value op digits`. The given type is that of the result, while the constant is annotated
// as int whatever the result is. The value must not be null.
ConversionGeneratorImpl::ExprPtr ConversionGeneratorImpl::withConstant(BinaryExpression::Op op, ExprPtr value,
                                                                       const common::Name::Entry& digits,
                                                                       const ZorvType& type) {
  std::unique_ptr<parser::NumericLiteral> constant =
      astCreator.createNumericLiteral(common::Name::onFixedEntry(digits));
  // The scope is copied from the value while it is still here; two lines on, the value has been
  // moved into the new expression.
  constant->scope = value->scope;
  global_annotation::insertType(constant.get(), Types::INT());
  return astCreator.createBinaryExpression(op, std::move(value), std::move(constant), type);
}

// Wraps x in the JavaScript operation that forces it into the keyword type's range.
// getUnconvertedExpr takes these shapes apart again by position, so changing the nesting or the
// operand order of a case means changing it there too. x must not be null; marking the result and
// restoring its parent are left to applyConverter.
ConversionGeneratorImpl::ExprPtr ConversionGeneratorImpl::convertByWord(ExprPtr x, uint32_t word) {
  using Kind = type::Base::Kind;
  using Op = BinaryExpression::Op;
  switch (static_cast<Kind>(word)) {
    case Kind::BOOLEAN:
      return astCreator.createUnaryExpression(UnaryExpression::Op::NOT,
                                              astCreator.createUnaryExpression(UnaryExpression::Op::NOT, std::move(x)));
    case Kind::BYTE:
      // Masking keeps the low eight bits: 300 becomes 44 and -1 becomes 255.
      return withConstant(Op::BIT_AND, std::move(x), DIGITS_255, Types::BYTE());
    case Kind::SIGNED_BYTE:
      // The left shift moves bit 7 into the sign position and the arithmetic right shift spreads
      // it back, so 200 becomes -56. A mask alone would lose the sign.
      return withConstant(Op::SHR, withConstant(Op::SHL, std::move(x), DIGITS_24, Types::SIGNED_BYTE()), DIGITS_24,
                          Types::SIGNED_BYTE());
    case Kind::SHORT:
      // The same two shifts with 16 bits: 40000 becomes -25536.
      return withConstant(Op::SHR, withConstant(Op::SHL, std::move(x), DIGITS_16, Types::SHORT()), DIGITS_16,
                          Types::SHORT());
    case Kind::UNSIGNED_SHORT:
      return withConstant(Op::BIT_AND, std::move(x), DIGITS_65535, Types::UNSIGNED_SHORT());
    case Kind::CHAR:
      return withConstant(Op::BIT_AND, std::move(x), DIGITS_65535, Types::CHAR());
    case Kind::INT:
      // Or-ing with zero drops the fraction and wraps to 32 signed bits: 3.7 gives 3 and NaN gives
      // 0.
      return withConstant(Op::BIT_OR, std::move(x), DIGITS_0, Types::INT());
    case Kind::UNSIGNED_INT:
      // The unsigned shift by zero reinterprets the 32 bits without a sign: -1 gives 4294967295.
      return withConstant(Op::USHR, std::move(x), DIGITS_0, Types::UNSIGNED_INT());
    case Kind::STRING: {
      // Made in a statement of its own because it needs x's scope, which is out of reach once x
      // has been moved into the addition.
      auto empty = astCreator.createEmptyString(x->scope.get());
      return astCreator.createBinaryExpression(Op::ADD, std::move(x), std::move(empty), Types::STRING());
    }
    case Kind::DOUBLE:
      return astCreator.createUnaryExpression(UnaryExpression::Op::PLUS, std::move(x));
    case Kind::VOID: {
      // The operator is represented as a call of an identifier named void, giving `void(x)`; the
      // operand is therefore found among the call's arguments when the conversion is undone.
      auto callee = astCreator.createIdentifier("void", true, x->scope.lock(), Types::EXTERNAL(), nullptr);
      std::vector<ExprPtr> arguments;
      arguments.push_back(std::move(x));
      return astCreator.createCallExpression(std::move(callee), std::move(arguments), Types::NONE());
    }
    default:  // long, unsigned long and float keep their value
      return x;
  }
}

// ---- Converted expressions ----

void ConversionGeneratorImpl::recordConverted(Expression* expression) {
  // The mark sits on the outermost node of a conversion, not on the operand inside it.
  expression->setOwnMark(parser::Node::OwnMark::CONVERTED);
}

bool ConversionGeneratorImpl::isConverted(Expression* expression) const {
  return expression != nullptr && expression->hasOwnMark(parser::Node::OwnMark::CONVERTED);
}

// ---- Operations ----

void ConversionGeneratorImpl::applyConverter(ExprPtr& expr, const ZorvType& type) {
  // Only keyword types have converters; every keyword number is below the slot count.
  if (type.getKind() != ZorvType::Kind::BASE || type.valueWord() >= CONVERTER_SLOTS) return;
  const uint32_t word = type.valueWord();
  // A keyword without a converter, or an empty slot, leaves everything as it was, including the
  // converted mark.
  if (((converterWords >> word) & 1u) == 0 || !expr) return;
  // The replacement is a new node that does not know its place in the tree, so the old parent is
  // kept here and put back after the conversion.
  parser::Node* parent = expr->parent;
  // `type` may be the expression's own annotation, gone once the expression is replaced.
  // A keyword type's word is its keyword number.
  const bool isUnsigned = word == static_cast<uint32_t>(type::Base::Kind::UNSIGNED_INT);
  if ((isUnsigned || word == static_cast<uint32_t>(type::Base::Kind::INT)) && isInexact32BitProduct(*expr)) {
    // Math.imul(a, b) is the product modulo 2^32 as an int; >>> 0 makes it unsigned.
    expr = multiplyAs32Bit(std::move(expr));
    // For example 4294967295 * 1 as unsigned operands: Math.imul gives -1, and the shift by zero
    // turns that into 4294967295. A signed result needs no second step.
    if (isUnsigned) expr = convertByWord(std::move(expr), word);
  } else {
    expr = convertByWord(std::move(expr), word);
  }
  expr->parent = parent;
  // The mark is set last, on whichever node ended up in the slot; for long, unsigned long and
  // float that is the original expression itself.
  recordConverted(expr.get());
}

// Converts only where plain multiplication could lose low bits. Exact products, other expressions,
// empty slots and types other than int and unsigned int are left untouched and unmarked.
void ConversionGeneratorImpl::convertInexactProduct(ExprPtr& expr) {
  const ZorvType* type = expr ? global_annotation::getValidZorvType(expr.get()) : nullptr;
  if (type == nullptr || (*type != Types::INT() && *type != Types::UNSIGNED_INT())) return;
  if (isInexact32BitProduct(*expr)) applyConverter(expr, *type);
}

// Moves both factors out of the product into `Math.imul(left, right)` and lets the emptied node
// go. The cast is unchecked, so the argument must be a binary expression; applyConverter ensures
// this by testing isInexact32BitProduct first. The result is typed int even for unsigned factors.
ConversionGeneratorImpl::ExprPtr ConversionGeneratorImpl::multiplyAs32Bit(ExprPtr product) {
  auto* binary = static_cast<BinaryExpression*>(product.get());
  const ScopePtr scope = product->scope.lock();
  auto host = astCreator.createIdentifier("Math", true, scope, Types::EXTERNAL(), nullptr);
  auto imul = astCreator.createMemberExpression(std::move(host), "imul", Types::EXTERNAL());
  std::vector<ExprPtr> arguments;
  arguments.push_back(std::move(binary->left));
  arguments.push_back(std::move(binary->right));
  return astCreator.createCallExpression(std::move(imul), std::move(arguments), Types::INT());
}

void ConversionGeneratorImpl::autobox(ExprPtr& expr, const ZorvType& wrapperType) {
  ZorvType wrapper = wrapperType;
  // A wrapper of kind NONE asks for the one that matches the expression's own type. That type has
  // to be read before the expression is moved into the boxing call below.
  if (wrapper.getKind() == ZorvType::Kind::NONE) {
    const ZorvType* own = global_annotation::getValidZorvType(expr.get());
    wrapper = wrapperManager.getWrapperOf(own != nullptr ? *own : Types::NONE());
  }
  registerBoxingTypes(wrapper);
  expr = astModifyHelper.wrapByAutoboxing(std::move(expr), wrapper);
}

// Registers the wrapper's type arguments at once but leaves the member in place and hands the
// boxing itself to the helper. Unlike autobox it does not work out a missing wrapper, so the
// caller has to pass a real one.
void ConversionGeneratorImpl::deferAutobox(parser::MemberExpression* member, const ZorvType& wrapperType) {
  registerBoxingTypes(wrapperType);
  astModifyHelper.deferBoxing(member, wrapperType);
}

void ConversionGeneratorImpl::registerBoxingTypes(const ZorvType& wrapper) {
  if (const auto& arguments = wrapper.getGenericArgs()) {
    for (const GenericArgType& argument : *arguments) {
      // An argument that still contains a generic parameter is not a concrete type yet, so it is
      // skipped here.
      if (!typeUtils.containsGenericParam(argument.type)) rttiHelper.registerRttiType(argument.type);
    }
  }
}

// Replaces the expression by a call of its parameterless valueOf. The type must be recorded on the
// expression, since it is where the method is looked up; without one the compile stops with an
// internal error. The result is not marked as converted.
void ConversionGeneratorImpl::unbox(ExprPtr& expr) {
  const ZorvType* type = global_annotation::getValidZorvType(expr.get());
  if (type == nullptr)
    common::internalError("Internal Error 40: Expected a recorded type on an operand of a transformed expression.");
  const auto& structSymbol = type->getStructSymbol();
  auto method = globalSymbolFinder.getValidMethodWithParams(structSymbol.get(), "valueOf", {});
  // Without the standard library a class has no valueOf to call.
  if (!method) return;
  // As in applyConverter, the call takes over the place of the old node, so its parent link has to
  // be carried across.
  parser::Node* parent = expr->parent;
  expr = astCreator.createMethodCall(std::move(expr), method, {});
  expr->parent = parent;
}

ConversionGeneratorImpl::ParamMode ConversionGeneratorImpl::paramModeOf(const ZorvType& type, bool untrusted) const {
  // Primitives are converted in every function; an untrusted one additionally checks the value
  // first. An int parameter is thus PLAIN in ordinary code and GUARDED in an untrusted function.
  if (isConvertiblePrimitive(type)) return untrusted ? ParamMode::GUARDED : ParamMode::PLAIN;
  // Beyond the primitives, only untrusted functions convert anything, and an external type accepts
  // whatever is passed.
  if (!untrusted || type.isExternal()) return ParamMode::NONE;
  if (type.getKind() == ZorvType::Kind::MIXED_ARRAY || type.getKind() == ZorvType::Kind::EMPTY_ARRAY ||
      type.isNonEmptyTypedArray()) {
    return ParamMode::ARRAY;
  }
  if (type.getKind() == ZorvType::Kind::CALLABLE) return ParamMode::CALLBACK;
  return ParamMode::NONE;
}

bool ConversionGeneratorImpl::convertParamsOnEntryInBody(const std::vector<std::unique_ptr<parser::Parameter>>& params,
                                                         parser::BlockStatement* body, size_t insertPos,
                                                         ConversionOpts opts) {
  // Only the parameters of an untrusted function take converter functions.
  if (opts.test(ConversionOpt::UNTRUSTED_VALUE)) {
    // All parameters are examined before the body is touched, so a false result means that nothing
    // has changed and the caller can still take the other path. Arrays and callbacks are the modes
    // refused here.
    for (const auto& param : params) {
      const ParamMode mode = paramModeOf(TypeCreator::getTypeOfNode(param.get(), true), true);
      if (mode == ParamMode::ARRAY || mode == ParamMode::CALLBACK) return false;
    }
  }
  convertParamsOnEntry(params, body, insertPos, opts);
  return true;
}

// Puts one assignment per convertible parameter into the body, in parameter order, such as `x = x
// | 0` for an int. Parameters with mode NONE get no statement.
void ConversionGeneratorImpl::convertParamsOnEntry(const std::vector<std::unique_ptr<parser::Parameter>>& params,
                                                   parser::BlockStatement* body, size_t insertPos,
                                                   ConversionOpts opts) {
  const bool untrusted = opts.test(ConversionOpt::UNTRUSTED_VALUE);
  // All statements of one call share the new scope of an empty body.
  ScopePtr emptyBodyScope;
  // A body with statements lends the scope of its first one. An empty body gets a child scope,
  // created on first need, so a function whose parameters need no conversion gains no scope.
  auto entryScope = [&]() -> ScopePtr {
    if (!body->body.empty()) return body->body.front()->scope.lock();
    if (!emptyBodyScope) {
      if (auto bodyScope = body->scope.lock()) emptyBodyScope = bodyScope->createChildScope("");
    }
    return emptyBodyScope;
  };

  // Collected aside and inserted after the loop: entryScope looks at whether the body is empty,
  // and adding statements along the way would change its answer between parameters.
  Statements assignments;
  for (const auto& param : params) {
    const ZorvType type = TypeCreator::getTypeOfNode(param.get(), true);
    const ParamMode mode = paramModeOf(type, untrusted);
    if (mode == ParamMode::NONE) continue;

    ExprPtr value = astModifyHelper.createRefToParam(param.get(), entryScope());
    // The assignment's target is the same reference: its name and type are taken
    // from the first one, before the converters wrap it, instead of being worked
    // out from the symbol again.
    const auto* reference = static_cast<const parser::Identifier*>(value.get());
    // Copied out, because the converters below take over the node that reference points to.
    const common::Name name = reference->name;
    const ZorvType referenceType = global_annotation::getZorvType(reference);
    switch (mode) {
      case ParamMode::NONE:
        break;
      case ParamMode::PLAIN:
        applyConverter(value, type);
        break;
      case ParamMode::GUARDED: {
        ScopePtr scope = entryScope();
        // For a byte b the result is `b = (b & 255) === b ? b & 255 : 0 & 255`. Passing 300 gives
        // 44, which differs from 300, so b becomes 0; passing 44 keeps 44.
        auto test = createValueTypeTest(astutils::node_symbols::getSymbolOfNode(param.get()), type, scope);
        applyConverter(value, type);
        auto fallback = createDefaultValue(type, scope);
        value = astCreator.createConditionalExpression(std::move(test), std::move(value), std::move(fallback), type);
        break;
      }
      case ParamMode::ARRAY:
        convertArrayViaFunction(value, type);
        break;
      case ParamMode::CALLBACK:
        convertExternalToCallback(value, type);
        break;
    }
    auto target = astCreator.createNamedIdentifier(name, true, entryScope(), referenceType,
                                                   astutils::node_symbols::getSymbolOfNode(param.get()));
    assignments.push_back(astCreator.createAssignStmt(std::move(target), std::move(value)));
  }

  // A position past the end means appending; without the clamp the iterator below would run out of
  // range.
  insertPos = std::min(insertPos, body->body.size());
  // The statements go straight into the body's vector, so their parent links are set by hand.
  for (auto& statement : assignments) statement->parent = body;
  body->body.insert(body->body.begin() + static_cast<std::ptrdiff_t>(insertPos),
                    std::make_move_iterator(assignments.begin()), std::make_move_iterator(assignments.end()));
}

ConversionGeneratorImpl::ExprPtr ConversionGeneratorImpl::createDefaultValue(const ZorvType& type,
                                                                             const WeakScope& weakScope) {
  const ScopePtr scope = weakScope.lock();
  const auto kind = type.getKind();
  if (kind == ZorvType::Kind::MIXED_ARRAY || kind == ZorvType::Kind::EMPTY_ARRAY || type.isNonEmptyTypedArray()) {
    return astCreator.createArrayExpr({}, type, scope);
  }
  // These two tests come before the primitives: a nullable int defaults to null, not to 0.
  if (type.isExistent()) return astCreator.createUndefinedLiteral(scope);
  if (type.isNullable()) return astCreator.createNullLiteral(scope);
  if (type == Types::STRING()) return astCreator.createStringLiteral("", scope);
  if (type == Types::BOOLEAN()) return astCreator.createBoolLiteral(false, scope);
  if (isOneOf(type, {&Types::INT(), &Types::UNSIGNED_INT(), &Types::BYTE(), &Types::SIGNED_BYTE(), &Types::SHORT(),
                     &Types::UNSIGNED_SHORT(), &Types::CHAR()})) {
    // The zero passes through the converter like any other value, so an int's default is `0 | 0`
    // and carries the converted mark.
    ExprPtr zero = astCreator.createNumericLiteral(0, scope, type);
    applyConverter(zero, type);
    return zero;
  }
  if (isOneOf(type, {&Types::LONG(), &Types::UNSIGNED_LONG(), &Types::FLOAT(), &Types::DOUBLE()})) {
    return astCreator.createNumericLiteral(0, scope, type);
  }
  if (type.isVoid()) return astCreator.createUndefinedLiteral(scope);
  // Kinds not handled so far yield undefined, except structs, which yield null, and enums, which
  // continue below.
  if (kind == ZorvType::Kind::STRUCT) return astCreator.createNullLiteral(scope);
  if (kind != ZorvType::Kind::ENUM) return astCreator.createUndefinedLiteral(scope);

  const ZorvType& underlying = type.getEnumUnderlyingType();
  int64_t first = 0;
  const auto& enumSymbol = type.getEnumObjSymbol();
  auto* declaration = enumSymbol ? parser::dyn_cast<parser::EnumDeclaration>(enumSymbol->node) : nullptr;
  // An enum defaults to the value of its first enumerator, so one that starts at 5 gives 5 rather
  // than 0. Zero remains when there is no declaration, no enumerator or no value on the first one.
  if (declaration != nullptr && !declaration->enumerators.empty() && declaration->enumerators.front()->value) {
    first = astutils::expressions::getNumericLiteralValue(declaration->enumerators.front()->value.get());
  }
  ExprPtr value = astCreator.createNumericLiteral(first, scope, underlying);
  applyConverter(value, underlying);
  return value;
}

// Finds the operand inside a conversion that turned out to be redundant, by walking the shapes
// that convertByWord builds. Gives null when the expression is not marked, has no type or does not
// have the expected shape, or when the operand's type differs from the result's.
parser::Expression* ConversionGeneratorImpl::getUnconvertedExpr(Expression* expression) const {
  if (!isConverted(expression)) return nullptr;
  const ZorvType* type = global_annotation::getValidZorvType(expression);
  if (type == nullptr) return nullptr;
  // These converters add no node, so the marked expression is its own operand.
  if (isOneOf(*type, {&Types::LONG(), &Types::UNSIGNED_LONG(), &Types::FLOAT()})) return expression;

  auto leftOf = [](Expression* e) -> Expression* {
    auto* binary = parser::dyn_cast<BinaryExpression>(e);
    return binary != nullptr ? binary->left.get() : nullptr;
  };
  auto operandOf = [](Expression* e) -> Expression* {
    auto* unary = parser::dyn_cast<UnaryExpression>(e);
    return unary != nullptr ? unary->argument.get() : nullptr;
  };
  Expression* inner = nullptr;
  if (isOneOf(*type, {&Types::BYTE(), &Types::UNSIGNED_SHORT(), &Types::CHAR(), &Types::INT(), &Types::UNSIGNED_INT(),
                      &Types::STRING()})) {
    inner = leftOf(expression);
  } else if (*type == Types::DOUBLE()) {
    inner = operandOf(expression);
  } else if (*type == Types::BOOLEAN()) {
    // Two steps down, through both negations of `!!x`; the shifts of signed byte and short below
    // are nested twice in the same way.
    inner = operandOf(operandOf(expression));
  } else if (*type == Types::SIGNED_BYTE() || *type == Types::SHORT()) {
    inner = leftOf(leftOf(expression));
  } else if (type->isVoid()) {
    auto* call = parser::dyn_cast<parser::CallExpression>(expression);
    if (call != nullptr && !call->arguments.empty()) inner = call->arguments.front().get();
  }
  if (inner == nullptr) return nullptr;
  const ZorvType* innerType = global_annotation::getValidZorvType(inner);
  // With an int x, `x | 0` gives back x; with a double x it gives null, since the conversion does
  // real work there. A product rewritten to Math.imul gives null too: the call has no left
  // operand, and under `>>> 0` it is typed int, not unsigned int.
  return innerType != nullptr && *innerType == *type ? inner : nullptr;
}

// Runs the tasks that createHolderFunction queued and then closes the generator. The flag is
// raised only afterwards, so a holder requested while the tasks run is not refused.
void ConversionGeneratorImpl::finish() {
  AstModifyHelper::execQueuedTasks(queuedTasks);
  finished = true;
}

parser::FunctionDeclaration* ConversionGeneratorImpl::createHolderFunction(const ZorvType& functionType) {
  // Comes before the first look at the shared state, here the finished flag and the task queue.
  common::TaskTurn::awaitTurn();
  // The holder receives its functions only when finish runs the tasks.
  if (finished)
    common::internalError(
        "Internal Error 70: A conversion function was synthesised after the conversion generator finished.");
  // The slot has to exist first, because the request below passes its address along.
  queuedTasks.emplace_back();
  return astModifyHelper.createFreeEmptyBodyInternalFunc(AstModifyHelper::HolderType::GLOBAL, functionType,
                                                         Maybe<DceResult*>(), &queuedTasks.back());
}

void ConversionGeneratorImpl::convertArrayViaFunction(ExprPtr& expr, const ZorvType& arrayType) {
  common::TaskTurn::awaitTurn();
  // One converter function serves all conversions to the same array type. The lookup adds an empty
  // entry for a new type, and the reference to it is held while the function is created, so
  // entries must stay in place if others are added meanwhile.
  SymbolPtr& function = arrayConverterFuncs[arrayType];
  if (!function) function = createArrayConverterFunc(arrayType);
  // Read before the expression moves into the argument list, as the call is created in the same
  // scope.
  ScopePtr scope = expr->scope.lock();
  std::vector<ExprPtr> arguments;
  arguments.push_back(std::move(expr));
  expr = astCreator.createCallExpressionOfSym(function, std::move(arguments), scope, arrayType);
}

// ---- Value tests ----

ConversionGeneratorImpl::ExprPtr ConversionGeneratorImpl::createValueTypeTest(const SymbolPtr& variable,
                                                                              const ZorvType& type,
                                                                              const WeakScope& weakScope) {
  // Types that typeof can tell apart are tested by name. The integer types need the round trip
  // below, since typeof gives "number" for 3.5 and 300 as well.
  if (isOneOf(type, {&Types::DOUBLE(), &Types::STRING(), &Types::BOOLEAN()})) {
    return createTypeofTest(variable, type, weakScope);
  }
  if (isOneOf(type, {&Types::BYTE(), &Types::SIGNED_BYTE(), &Types::SHORT(), &Types::UNSIGNED_SHORT(), &Types::INT(),
                     &Types::UNSIGNED_INT(), &Types::CHAR()})) {
    return createConvertedEqualsTest(variable, type, weakScope);
  }
  const ScopePtr scope = weakScope.lock();
  if (type.isVoid()) {
    return astCreator.createBinaryExpression(BinaryExpression::Op::STRICT_EQ,
                                             astCreator.createIdentifier(variable, scope),
                                             astCreator.createUndefinedLiteral(scope), Types::NONE());
  }
  // Types without a test of their own pass unconditionally, so a caller must not take a true
  // literal as proof of the type.
  return astCreator.createBoolLiteral(true, scope);
}

ConversionGeneratorImpl::ExprPtr ConversionGeneratorImpl::createTypeofTest(const SymbolPtr& variable,
                                                                           const ZorvType& type,
                                                                           const WeakScope& weakScope) {
  const ScopePtr scope = weakScope.lock();
  const char* name = nullptr;
  if (type == Types::DOUBLE()) {
    name = "number";
  } else if (type == Types::STRING()) {
    name = "string";
  } else if (type == Types::BOOLEAN()) {
    name = "boolean";
  } else if (type.getKind() == ZorvType::Kind::CALLABLE) {
    // createValueTypeTest does not send callable types here; this branch serves direct calls.
    name = "function";
  } else {
    return astCreator.createBoolLiteral(true, scope);
  }
  // The test is about the value at run time, so the variable is first cast to the external type,
  // away from its declared one.
  auto cast = astModifyHelper.wrapByUnsafeCast(astCreator.createIdentifier(variable, scope), Types::EXTERNAL());
  auto typeOf = astCreator.createUnaryExpression(UnaryExpression::Op::TYPEOF, std::move(cast));
  // Loose equality is enough because typeof yields a string and the other side is one too.
  return astCreator.createBinaryExpression(BinaryExpression::Op::EQ, std::move(typeOf),
                                           astCreator.createStringLiteral(name, scope), Types::NONE());
}

// Accepts a value only if converting it changes nothing. For an int, 3.5 becomes 3, "5" becomes
// the number 5 and NaN becomes 0; each differs strictly from the original and fails.
ConversionGeneratorImpl::ExprPtr ConversionGeneratorImpl::createConvertedEqualsTest(const SymbolPtr& variable,
                                                                                    const ZorvType& type,
                                                                                    const WeakScope& weakScope) {
  const ScopePtr scope = weakScope.lock();
  // The variable appears twice in the test, and each appearance needs a node of its own because
  // the tree owns its nodes uniquely.
  ExprPtr converted = astCreator.createIdentifier(variable, scope);
  applyConverter(converted, type);
  return astCreator.createBinaryExpression(BinaryExpression::Op::STRICT_EQ, std::move(converted),
                                           astCreator.createIdentifier(variable, scope), Types::NONE());
}

}  // namespace conversion_detail

std::unique_ptr<IConversionGenerator> IConversionGenerator::create(
    const GlobalSymbolFinder& finder, const WrapperManager& wrappers, const ITypeUtils& typeUtils,
    const CastChecker& castChecker, AstModifyHelper& helper, IRttiGeneratorHelper& rtti, const IEnumUtils& enumUtils) {
  return std::make_unique<conversion_detail::ConversionGeneratorImpl>(finder, wrappers, typeUtils, castChecker, helper,
                                                                      rtti, enumUtils);
}

}  // namespace zorv::compiler
