/*
 * Answers questions about expression nodes from three sources: the node kinds below an expression,
 * the parent links above it, and the types and symbols that global_annotation attaches to nodes.
 * The position queries therefore need a tree whose parent links are set, and the type and
 * declaration queries need the annotations in place. Conversions to dotted text run in two stages,
 * a shape check and then an unchecked walk that relies on it. Number reading also has two stages,
 * saturated magnitude first and signed clamping last. No state is kept between calls.
 */
#include "compiler/services/AstUtilsExpressions.h"

#include <limits>

#include "common/InternalError.h"
#include "common/StringUtils.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler::astutils::expressions {

using namespace zorv::parser;

// ---- Dotted names ----

std::string getRootName(const std::string& name) {
  const auto dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string getScopeName(const std::string& name) {
  // Searching from the right splits "a.b.c" into the scope "a.b" here and the member "c" in
  // getMemberName. A plain "c" has an empty scope, so code that joins the two again must leave out
  // the dot in that case.
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

std::string getMemberName(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

bool isSuperModuleOf(const std::string& a, const std::string& b) {
  // The length test makes b[a.size()] a valid index and demands at least one character after the
  // dot. With a = "x.y", "x.y.z" passes, "x.y" and "x.y." are too short, and "x.yzz" fails the dot
  // test.
  return b.size() >= a.size() + 2 && b.starts_with(a) && b[a.size()] == '.';
}

std::string getCommonFqnPrefix(const std::string& a, const std::string& b) {
  // From here on a is the shorter name, so b[a.size()] exists whenever the lengths differ. The
  // swap happens at most once.
  if (a.size() > b.size()) return getCommonFqnPrefix(b, a);
  std::string prefix = common::getCommonPrefix(a, b);
  if (prefix.empty()) return prefix;
  // The whole of a matched, which counts only if b ends there too or goes on with a new component:
  // "a.b" and "a.b.c" give "a.b".
  if (prefix.size() == a.size() && (b.size() == a.size() || b[a.size()] == '.')) return prefix;
  // Otherwise the match may stop in the middle of a component and is cut back to the last dot:
  // "foo.bar" and "foo.baz" share "foo.ba", which becomes "foo". "foo" and "foobar" share no full
  // component and give an empty string.
  const auto dot = prefix.rfind('.');
  return dot == std::string::npos ? std::string() : prefix.substr(0, dot);
}

// ---- Identifier expressions ----

namespace {

bool isAllowedLeaf(const Node* node, bool allowThis) {
  return isa<Identifier>(node) || (allowThis && isa<ThisExpression>(node));
}

// An allowed leaf, or a member chain whose accesses are all non-computed and whose
// objects and final property pass the same test.
bool isNameChain(Expression* expression, bool allowThis) {
  if (isAllowedLeaf(expression, allowThis)) return true;
  // Objects are checked by recursion, while a property that is itself a member expression is
  // followed by the loop, so chains nested on either side are accepted.
  for (auto* member = dyn_cast<MemberExpression>(expression); member != nullptr;) {
    // A computed access such as a[b] has no dotted form, so one anywhere in the chain rejects the
    // whole expression.
    if (member->computed || !isNameChain(member->object.get(), allowThis)) return false;
    Expression* property = member->property.get();
    if (auto* next = dyn_cast<MemberExpression>(property)) {
      member = next;
      continue;
    }
    return isAllowedLeaf(property, allowThis);
  }
  return false;
}

// Call this only after isNameChain has accepted the expression: whatever is neither an identifier
// nor "this" is cast to MemberExpression without a test.
std::string chainText(Expression* expression) {
  if (auto* id = dyn_cast<Identifier>(expression)) return id->name;
  if (isa<ThisExpression>(expression)) return "this";
  auto* member = static_cast<MemberExpression*>(expression);
  return chainText(member->object.get()) + "." + chainText(member->property.get());
}

}  // namespace

std::string identifierNodeToStr(Identifier* id) { return id->name; }

std::string identifierNodeToStr(Expression* expression) {
  if (auto* id = dyn_cast<Identifier>(expression)) return id->name;
  // Anything but a plain identifier takes the checked path, so an expression that is not a name
  // chain ends in internal error 4 rather than in an empty string.
  return identifierExpressionWithThisSuperToString(expression);
}

std::string identifierNodeToStr(Type* type) { return nodeutils::annotationTypeToString(type); }

bool isIdentifierExpression(Expression* expression) { return isNameChain(expression, false); }

bool isStringifiableExpression(Expression* expression) { return isNameChain(expression, true); }

std::string identifierExpressionToString(Expression* expression) {
  // This check guards the unchecked cast in chainText. It is the stricter of the two: this.x is
  // refused here but converted by identifierExpressionWithThisSuperToString.
  if (!isIdentifierExpression(expression))
    common::internalError(
        "Internal Error 1: Tried to convert identifier to string but received invalid identifier expression.");
  return chainText(expression);
}

std::string identifierExpressionWithThisSuperToString(Expression* expression) {
  if (!isStringifiableExpression(expression))
    common::internalError(
        "Internal Error 4: Tried to convert MemberExpression to string but received invalid expression.");
  return chainText(expression);
}

bool isSuperMemberNonComputeExpression(Expression* expression) {
  auto* member = dyn_cast<MemberExpression>(expression);
  return member != nullptr && isSuperMemberNonComputeExpression(member);
}

bool isSuperMemberNonComputeExpression(MemberExpression* expression) {
  // Walks from the outermost access inwards through the objects. For super.a.b the object is first
  // super.a and then super, which gives true; a call or other node in between ends the walk with
  // false.
  for (MemberExpression* member = expression; member != nullptr;) {
    // Tested before the object, so super[x] is rejected as well.
    if (member->computed) return false;
    Expression* object = member->object.get();
    if (isa<SuperExpression>(object)) return true;
    member = dyn_cast<MemberExpression>(object);
  }
  return false;
}

// ---- Literals ----

bool isNonNullLiteral(Expression* expression) {
  // Only the node's own kind counts: a literal in parentheses or under a minus sign falls to the
  // default, as does a null literal.
  switch (expression->kindId) {
    case ArrayExpression::ID:
    case ObjectExpression::ID:
    case RegExpLiteral::ID:
    case StringLiteral::ID:
    case NumericLiteral::ID:
    case BooleanLiteral::ID:
      return true;
    default:
      return false;
  }
}

// "Positive" means written without a sign operator, so 0 qualifies too.
bool isUnsuffixedPositiveNumber(Expression* expression) {
  auto* literal = dyn_cast<NumericLiteral>(expression);
  return literal != nullptr && literal->suffix.empty();
}

bool isUnsuffixedNegativeNumber(Expression* expression) {
  auto* unary = dyn_cast<UnaryExpression>(expression);
  // The operand must be the literal itself. A parenthesised one, as in -(5), does not match here,
  // although getNumericLiteralValue does read it.
  return unary != nullptr && unary->op == UnaryExpression::Op::MINUS &&
         isUnsuffixedPositiveNumber(unary->argument.get());
}

bool isUnsuffixedNumericExpression(Expression* expression) {
  return isUnsuffixedPositiveNumber(expression) || isUnsuffixedNegativeNumber(expression);
}

namespace {

// 2^63 is one more than the largest int64_t, so this magnitude fits only with a negative sign.
constexpr uint64_t kMagnitudeOfMin = uint64_t{1} << 63;

// A number read from a literal's text: sign and saturated magnitude.
struct ReadNumber {
  bool negative = false;
  uint64_t magnitude = 0;

  int64_t clamped() const {
    if (negative) {
      // The minimum is returned directly because its magnitude cannot be held in an int64_t and
      // then negated. Smaller magnitudes convert and negate without overflow.
      return magnitude >= kMagnitudeOfMin ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    }
    return magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                  : static_cast<int64_t>(magnitude);
  }
};

int digitValue(char c, unsigned base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  // The base decides which letters count: 'a' has the value 10, which is a digit in base 16 but
  // gives -1 in base 10.
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// Leading white space and a sign are accepted; "0x"/"0X" starts hexadecimal
// digits; reading stops at the first other character (so a fraction is dropped).
ReadNumber readNumber(const std::string& text) {
  ReadNumber result;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  // Either sign is consumed by the increment, but only '-' sets the flag.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) result.negative = text[i++] == '-';
  unsigned base = 10;
  // Looking at two characters needs the i + 1 bound. A bare "0x" leaves no digits to read and
  // yields 0.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (; i < text.size(); ++i) {
    const int digit = digitValue(text[i], base);
    if (digit < 0) break;
    const auto d = static_cast<uint64_t>(digit);
    // The limit is tested before multiplying, since unsigned arithmetic would wrap silently. In
    // base 10, 1844674407370955161 followed by 5 is exactly the maximum, while a following 6
    // saturates. Once saturated, the value stays at the maximum for all further digits.
    result.magnitude = result.magnitude > (kMax - d) / base ? kMax : result.magnitude * base + d;
  }
  return result;
}

Expression* withoutGroups(Expression* expression) {
  while (auto* group = dyn_cast<GroupExpression>(expression)) expression = group->expression.get();
  return expression;
}

}  // namespace

int64_t getNumericLiteralValue(Expression* expression) {
  expression = withoutGroups(expression);
  if (auto* unary = dyn_cast<UnaryExpression>(expression)) {
    // Operators other than minus pass the operand's value through unchanged, so +5 gives 5.
    if (unary->op != UnaryExpression::Op::MINUS) return getNumericLiteralValue(unary->argument.get());
    // Negating the literal's magnitude itself keeps the lowest value reachable.
    if (auto* literal = dyn_cast<NumericLiteral>(withoutGroups(unary->argument.get()))) {
      // For -9223372036854775808 the text gives the magnitude 2^63, the flipped sign makes it
      // negative, and clamped() returns the exact minimum. Clamping the literal before negating
      // would give a result one too high.
      ReadNumber number = readNumber(literal->value);
      number.negative = !number.negative;
      return number.clamped();
    }
    const int64_t value = getNumericLiteralValue(unary->argument.get());
    // Reached when the operand is not a bare literal, for example another unary minus. The minimum
    // has no positive counterpart, so its negation is clamped to the maximum.
    return value == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -value;
  }
  if (auto* literal = dyn_cast<NumericLiteral>(expression)) return readNumber(literal->value).clamped();
  // Any other kind of expression gives 0, which a caller cannot tell from a literal zero.
  return 0;
}

// ---- Position of an expression in its parent ----

bool isLeftHandSideOfAssignExpr(Expression* expression) {
  auto* assignment = dyn_cast<AssignmentExpression>(expression->parent);
  // Compared by node identity, so only the direct left operand matches, not a name nested inside
  // it: in a.b = 1 that is a.b, not a.
  return assignment != nullptr && assignment->left.get() == expression;
}

bool isLeftHandSideOfForEach(Expression* expression) {
  // Only the expression of the loop's own left-hand statement is its target, not
  // one inside the iterated expression or a body statement.
  Node* parent = expression->parent;
  // The target lies two levels below the loop, because the loop's left side is a statement that
  // wraps the expression.
  Node* grandParent = parent ? parent->parent : nullptr;
  if (auto* loop = dyn_cast<ForInStatement>(grandParent)) return loop->left.get() == parent;
  if (auto* loop = dyn_cast<ForEachStatement>(grandParent)) return loop->left.get() == parent;
  return false;
}

bool isLeftHandSide(Expression* expression) {
  return isa<UpdateExpression>(expression->parent) || isLeftHandSideOfAssignExpr(expression) ||
         isLeftHandSideOfForEach(expression);
}

// Together with isLeftAndRightHandSide this splits the cases of isLeftHandSide in two: x = 1 and
// loop targets belong here, x += 1 and x++ belong there.
bool isPureLeftHandSide(Expression* expression) {
  auto* assignment = dyn_cast<AssignmentExpression>(expression->parent);
  if (assignment != nullptr && assignment->left.get() == expression) {
    return assignment->op == AssignmentExpression::Op::ASSIGN;
  }
  return isLeftHandSideOfForEach(expression);
}

bool isLeftAndRightHandSide(Expression* expression) {
  if (isa<UpdateExpression>(expression->parent)) return true;
  auto* assignment = dyn_cast<AssignmentExpression>(expression->parent);
  return assignment != nullptr && assignment->left.get() == expression &&
         assignment->op != AssignmentExpression::Op::ASSIGN;
}

bool isRightHandSide(Expression* expression) {
  Node* node = expression;
  Node* parent = expression->parent;
  // Parentheses are climbed with node kept one step below parent, because the assignment's right
  // side is then the outermost group and not the expression: in a = (b), b is matched through its
  // group.
  while (isa<GroupExpression>(parent)) {
    node = parent;
    parent = parent->parent;
  }
  auto* assignment = dyn_cast<AssignmentExpression>(parent);
  // Only the left side of a plain "=" gives false. The target of a compound assignment gives true
  // because its old value is read, and so does an expression outside any assignment.
  return assignment == nullptr || assignment->op != AssignmentExpression::Op::ASSIGN || assignment->right.get() == node;
}

bool isResultUsed(Expression* expression) {
  Node* parent = expression->parent;
  if (isa<ExpressionStatement>(parent)) return false;
  auto* loop = dyn_cast<ForStatement>(parent);
  // The update part of a for loop is evaluated for its effect only; other positions in the loop
  // count as used.
  return loop == nullptr || loop->update.get() != expression;
}

bool isCallExprCallee(Expression* expression) {
  Node* node = expression;
  Node* parent = expression->parent;
  // Climbs through parentheses and generic instantiations to the outermost wrapper. In
  // (f<int>)(x), f reaches the call by way of the instantiation and the group.
  for (;; node = parent, parent = parent->parent) {
    if (auto* instantiation = dyn_cast<GenericInstantiation>(parent)) {
      // Within an instantiation only the instantiated expression leads to the callee, not another
      // child such as a type argument.
      if (instantiation->expression.get() != node) return false;
    } else if (!isa<GroupExpression>(parent)) {
      break;
    }
  }
  auto* call = dyn_cast<CallExpression>(parent);
  // Separates the callee from an argument: in g(f) the parent of f is the call, but its callee is
  // g.
  return call != nullptr && call->callee.get() == node;
}

// ---- Other expression queries ----

Expression* unpackGroupExpressions(Expression* expression) { return withoutGroups(expression); }

std::unique_ptr<Expression> cloneExpression(const Expression& expression) {
  // Ownership moves from the clone's pointer to the new one at once. The unchecked cast relies on
  // the clone having the same node kind as its source.
  return std::unique_ptr<Expression>(static_cast<Expression*>(expression.clone().release()));
}

Expression* unwrapNopExpr(Expression* expression, UnwrapNopExprOpts options) {
  // Wrappers may be nested in any order, so each round removes one layer until none applies. With
  // CAST set, a cast inside parentheses is removed down to its operand; without it, the cast node
  // is returned.
  for (;;) {
    if (auto* call = dyn_cast<CallExpression>(expression)) {
      // A transparent call stands for its last argument, and the emptiness test protects the
      // back() below.
      if (!global_annotation::isTransparentCall(call) || call->arguments.empty()) return expression;
      expression = call->arguments.back().get();
    } else if (auto* group = dyn_cast<GroupExpression>(expression)) {
      expression = group->expression.get();
    } else if (auto* cast = dyn_cast<CastExpression>(expression); cast && options.test(UnwrapNopExprOpt::CAST)) {
      expression = cast->expression.get();
    } else if (auto* instantiation = dyn_cast<GenericInstantiation>(expression);
               instantiation && options.test(UnwrapNopExprOpt::GENERIC_INSTANTIATION)) {
      expression = instantiation->expression.get();
    } else {
      return expression;
    }
  }
}

bool isFunctionLikeNode(symbol_table::NodeBase* node) {
  if (node == nullptr) return false;
  switch (node->kindId) {
    case ConstructorDeclaration::ID:
    case FunctionDeclaration::ID:
    case ConversionRule::ID:
    case FunctionExpression::ID:
      return true;
    default:
      return false;
  }
}

namespace {

// A cast from a generic parameter to a class or interface can fail unless the target
// is one of the parameter's class or interface constraints or an ancestor of one, or
// the root class.
bool isDownCastFromGenericParam(const ZorvType& target, const ZorvType& source) {
  const auto symbol = source.getGenericParameterSymbol();
  // Without a symbol or a declaration the constraints are skipped and the target alone decides.
  auto* declaration = symbol ? parser::dyn_cast<GenericParameter>(symbol->node) : nullptr;
  if (declaration != nullptr) {
    for (const auto& constraint : declaration->constraints) {
      const ZorvType& bound = global_annotation::getZorvType(constraint.get());
      // If T is constrained to Bar and Bar derives from Foo, casting T to Bar or to Foo cannot
      // fail.
      if (bound == target || target.isBaseOf(bound)) return false;
    }
  }
  // Dereferenced without a test, so the target must be of kind STRUCT, which isDownCast ensures.
  const auto& targetSymbol = target.getStructSymbol();
  return targetSymbol->kind != symbol_table::Symbol::Kind::CLASS || targetSymbol->hasBaseClass;
}

}  // namespace

bool isDownCast(CastExpression* cast) {
  const ZorvType* target = global_annotation::getValidZorvType(cast->type.get());
  const ZorvType* source = global_annotation::getValidZorvType(cast->expression.get());
  // Without a valid type on both sides nothing can be decided, and the answer is false.
  if (target == nullptr || source == nullptr) return false;
  const auto targetKind = target->getKind();
  if (targetKind == ZorvType::Kind::STRUCT && source->getKind() == ZorvType::Kind::GENERIC_PARAMETER) {
    return isDownCastFromGenericParam(*target, *source);
  }
  if ((targetKind != ZorvType::Kind::STRUCT && targetKind != ZorvType::Kind::GENERIC_PARAMETER) ||
      source->getKind() != ZorvType::Kind::STRUCT) {
    return false;
  }
  // The source is a class or interface here, and nothing in its type shows that the object matches
  // the type parameter.
  if (targetKind == ZorvType::Kind::GENERIC_PARAMETER) return true;
  if (source->isBaseOf(*target)) return true;
  // An interface that the source type does not derive from may still be implemented by the
  // object's actual class, so the cast counts as a down cast.
  if (target->isInterfaceObject()) return !target->isBaseOf(*source);
  return false;
}

bool isOptionalUnwrap(const ZorvType& from, const ZorvType& to) {
  if (from.getKind() != ZorvType::Kind::OPTIONAL || to.isExternal()) return false;
  if (to.getKind() != ZorvType::Kind::OPTIONAL) return true;
  // A target that admits both null and non-existent loses nothing, so no unwrapping takes place.
  // Going from that kind to a narrower optional does count, by the comparison below.
  if (to.getOptionalKind() == ZorvType::OptionalKind::NULLABLE_AND_EXISTENT) return false;
  return from.getOptionalKind() != to.getOptionalKind();
}

bool isDictIndexOp(const Expression* expression, const GlobalSymbolFinder& finder) {
  if (!isa<MemberExpression>(expression)) return false;
  const auto* member = static_cast<const MemberExpression*>(expression);
  // Only d[k] qualifies, not d.k, and the object's type is looked up only once the access is known
  // to be computed.
  return member->computed && finder.isSystemDictionary(global_annotation::getExistingZorvType(member->object.get()));
}

namespace {

uint32_t kindCodeOf(const std::shared_ptr<symbol_table::Symbol>& symbol) {
  if (!symbol) return 0;
  switch (symbol->kind) {
    case symbol_table::Symbol::Kind::CLASS:
    case symbol_table::Symbol::Kind::INTERFACE:
      return 1;
    case symbol_table::Symbol::Kind::ENUM:
      return 2;
    case symbol_table::Symbol::Kind::MODULE:
      return 3;
    case symbol_table::Symbol::Kind::GENERIC_PARAM:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

uint32_t getKindOfNodeDecl(Expression* expression) {
  // Decided before the symbol lookup, so these two give 0 whatever symbol is attached to them.
  if (isa<ThisExpression>(expression) || isa<SuperExpression>(expression)) return 0;
  return kindCodeOf(global_annotation::getSymbolOfDecl(expression));
}

uint32_t getKindOfNodeDecl(Type* type) { return kindCodeOf(global_annotation::getSymbolOfDecl(type)); }

CallExpression* getAnotherConstrCall(ConstructorDeclaration* constructor) {
  // A constructor may have no body, and front() below needs at least one statement.
  if (!constructor->body || constructor->body->body.empty()) return nullptr;
  auto* statement = dyn_cast<ExpressionStatement>(constructor->body->body.front().get());
  auto* call = statement ? dyn_cast<CallExpression>(statement->expression.get()) : nullptr;
  if (call == nullptr) return nullptr;
  const Node* callee = call->callee.get();
  // The callee must be this or super itself; a method call such as super.f() has a member
  // expression as callee and gives null.
  return isa<ThisExpression>(callee) || isa<SuperExpression>(callee) ? call : nullptr;
}

int32_t getAnotherConstrCallStmtIndex(ConstructorDeclaration* constructor) {
  // The call is recognised only as the first statement, so 0 is the only index possible and -1
  // means there is none.
  return getAnotherConstrCall(constructor) ? 0 : -1;
}

}  // namespace zorv::compiler::astutils::expressions
