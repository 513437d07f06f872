// Literals, raw JavaScript, array and object literals and function expressions.
// Literal texts are written as the tree holds them, except that "0.0" becomes
// "0", a character becomes its code point, and a string's raw text loses every
// line break, so that the program stays on one line.

#include <algorithm>
#include <string>
#include <string_view>

#include "compiler/codegen/CodeGenImpl.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "parser/lexer/Scanner.h"

namespace zorv::compiler {

using namespace parser;

namespace {

// Parents that never need the parentheses around an object literal or a
// function expression.
bool isSafeParentForObject(const Node* parent) {
  if (parent == nullptr) return false;
  switch (parent->kindId) {
    case VariableDeclarator::ID:
    case Property::ID:
    case UnaryExpression::ID:
    case AssignmentExpression::ID:
      return true;
    default:
      return false;
  }
}

// The length of the line terminator at text[i] (LF, CR, CR LF, U+2028, U+2029);
// 0 when there is none.
size_t lineTerminatorLength(const std::string& text, size_t i) {
  if (text[i] == '\n') return 1;
  if (text[i] == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  if (text.compare(i, 3, "\xE2\x80\xA8") == 0 || text.compare(i, 3, "\xE2\x80\xA9") == 0) return 3;
  return 0;
}

// Drops line continuations (a backslash before a line terminator adds nothing
// to the value) and writes every other line terminator as its escape.
std::string rawStringOnOneLine(const std::string& raw) {
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      const size_t continuation = lineTerminatorLength(raw, i + 1);
      if (continuation != 0) {
        i += 1 + continuation;
      } else {
        text += raw[i];
        text += raw[i + 1];
        i += 2;
      }
      continue;
    }
    const size_t terminator = lineTerminatorLength(raw, i);
    if (terminator == 0) {
      text += raw[i++];
      continue;
    }
    if (raw[i] == '\n') {
      text += "\\n";
      i += 1;
    } else if (raw[i] == '\r') {
      text += "\\r";  // a CR LF pair gives both escapes
      i += 1;
    } else {
      text += raw.compare(i, 3, "\xE2\x80\xA8") == 0 ? "\\u2028" : "\\u2029";
      i += 3;
    }
  }
  return text;
}

}  // namespace

void CodeGenImpl::visit(NullLiteral* node) {
  NodeGuard bracket = callNodeListener(node);
  out << "null";
}

void CodeGenImpl::visit(UndefinedLiteral* node) {
  // Written as the unary expression "void 0": as the object of an access or a
  // callee it needs parentheses, or the access would apply to the 0.
  ParenGuard parens = wrapByGroupExprIfNeeded(ExprOrder::Op::UNARY);
  NodeGuard bracket = callNodeListener(node);
  out << "void 0";
}

void CodeGenImpl::visit(BooleanLiteral* node) {
  NodeGuard bracket = callNodeListener(node);
  out << (node->value ? "true" : "false");
}

void CodeGenImpl::visit(StringLiteral* node) {
  if (nodeListener != nullptr) [[unlikely]] {
    writeString<true>(node);
  } else {
    writeString<false>(node);
  }
}

template <bool LISTENING>
void CodeGenImpl::writeString(StringLiteral* node) {
  NodeBracket<LISTENING> bracket = bracketNode<LISTENING>(node);
  // Most literals have neither a backslash nor a line terminator: written as they stand.
  const std::string& raw = node->raw;
  // One pass over the bytes: a search for any of several bytes scans the set per byte.
  const bool plain =
      std::none_of(raw.begin(), raw.end(), [](char c) { return c == '\\' || c == '\n' || c == '\r' || c == '\xE2'; });
  if (plain) {
    out << raw;
  } else {
    out << rawStringOnOneLine(raw);
  }
}

void CodeGenImpl::visit(RegExpLiteral* node) {
  NodeGuard bracket = callNodeListener(node);
  out << "/" << node->pattern << "/" << node->flags;
}

void CodeGenImpl::visit(NumericLiteral* node) {
  if (nodeListener != nullptr) [[unlikely]] {
    writeNumber<true>(node);
  } else {
    writeNumber<false>(node);
  }
}

template <bool LISTENING>
void CodeGenImpl::writeNumber(NumericLiteral* node) {
  NodeBracket<LISTENING> bracket = bracketNode<LISTENING>(node);
  const bool zero = writeNumberValue(node->value);
  if (needsNumberDot() && (zero || node->value.view().find('.') == std::string_view::npos)) out << ".";
}

void CodeGenImpl::visit(CharLiteral* node) {
  NodeGuard bracket = callNodeListener(node);
  out << static_cast<uint32_t>(Utf8Utils::getFirstChar(node->value));
  if (needsNumberDot()) out << ".";
}

// An integer written as the object of a dotted access gets a second ".", so that
// the access is not read as its decimal point. Nodes that write only their
// operand (casts, parentheses, transparent calls, enumerators) keep the context,
// so it holds for the number they write.
bool CodeGenImpl::needsNumberDot() const {
  return exprOrder == ExprOrder::Op::MEMBER && dottedObjectFlag && !memberPropertyFlag;
}

void CodeGenImpl::visit(RawExpression* node) {
  const bool bare = exprOrder == ExprOrder::Op::STMT && !exprOrderWrapEqual;
  if (bare) {
    out << node->code;
  } else {
    out << "(" << node->code << ")";
  }
}

void CodeGenImpl::visit(ArrayExpression* node) {
  const ExprOrder::Op own = ExprOrder::getOrderOf(node, ExprOrder::Type::WHOLE);
  ParenGuard parens = wrapByGroupExprIfNeeded(own);
  ExprOrderGuard order = setExprOrderWrappingEqual(ExprOrder::getOrderOf(node, ExprOrder::Type::ELEMENTS), true);
  NodeGuard bracket = callNodeListener(node);
  out << "[";
  bool first = true;
  for (auto& element : node->elements) {
    if (!first) out << ",";
    first = false;
    visitNode(element);
  }
  out << "]";
}

void CodeGenImpl::visit(Property* node) {
  ExprOrderGuard order = setExprOrder(ExprOrder::Op::ASSIGN);
  NodeGuard bracket = callNodeListener(node);
  visitNode(node->key);
  out << ":";
  visitNode(node->value);
}

void CodeGenImpl::visit(ObjectExpression* node) {
  if (!dictionaryMakerName.empty() && annotation::isMarkedAsDictionaryBacking(node)) {
    writeDictionaryBacking(node);
    return;
  }
  // A "{" at the start of a statement would open a block.
  ParenGuard parens = wrapByGroupExprIf(!isSafeParentForObject(node->parent));
  NodeGuard bracket = callNodeListener(node);
  out << "{";
  bool first = true;
  for (auto& property : node->properties) {
    if (!first) out << ",";
    first = false;
    if (property) visit(property.get());
  }
  out << "}";
}

// A dictionary's backing object: the maker's call with each key, as a string, and
// its value. A literal would give "__proto__" its special meaning, and the object
// would inherit Object.prototype's members.
void CodeGenImpl::writeDictionaryBacking(ObjectExpression* node) {
  NodeGuard bracket = callNodeListener(node);
  out << dictionaryMakerName << "(";
  ExprOrderGuard order = setExprOrder(ExprOrder::Op::ASSIGN);
  bool first = true;
  for (auto& property : node->properties) {
    if (!property) continue;
    if (!first) out << ",";
    first = false;
    NodeGuard propertyBracket = callNodeListener(property.get());
    if (const auto* name = dyn_cast<Identifier>(property->key.get())) {
      NodeGuard keyBracket = callNodeListener(property->key.get());
      out << '"' << name->name << '"';
    } else {
      visitNode(property->key);
    }
    out << ",";
    visitNode(property->value);
  }
  out << ")";
}

void CodeGenImpl::visit(FunctionExpression* node) {
  bool wrap = true;
  const Node* parent = node->parent;
  if (isa<CallExpression>(parent)) {
    const auto* call = static_cast<const CallExpression*>(parent);
    if (call->callee.get() != node) {
      wrap = false;  // an argument
    } else {
      wrap = !isSafeParentForObject(parent->parent);
    }
  } else {
    wrap = !isSafeParentForObject(parent);
  }
  ParenGuard parens = wrapByGroupExprIf(wrap);
  NodeGuard bracket = callNodeListener(node);
  ExprOrderGuard order = setExprOrder(ExprOrder::Op::STMT);

  out << "function";
  if (node->id) {
    out << " ";
    visit(node->id.get());
  }
  const ZorvType* stored = global_annotation::getValidZorvType(node);
  const ZorvType& type = stored != nullptr ? *stored : Types::NONE();
  generateParams(node->params, type);
  out << "{";
  if (type.hasVariadicParam()) generateExtractingParamsForVariadicParmFunc(node->params, type);
  if (node->body) {
    for (auto& statement : node->body->body) visitNode(statement);
  }
  out << "}";
}

}  // namespace zorv::compiler
