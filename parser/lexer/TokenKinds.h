#pragma once

#include <cstdint>
#include <string_view>

namespace zorv::parser {

// The one list of the punctuators and keywords, each with the kind the lexer gives
// its token so that the parser compares kinds rather than text.
// P(Name, "text"): a punctuator; K(Name, "text"): a keyword.
#define ZORV_TOKEN_KINDS(P, K)        \
  P(LeftParen, "(")                   \
  P(RightParen, ")")                  \
  P(LeftBracket, "[")                 \
  P(RightBracket, "]")                \
  P(LeftBrace, "{")                   \
  P(RightBrace, "}")                  \
  P(Comma, ",")                       \
  P(Dot, ".")                         \
  P(Ellipsis, "...")                  \
  P(Colon, ":")                       \
  P(Semicolon, ";")                   \
  P(Tilde, "~")                       \
  P(Less, "<")                        \
  P(Greater, ">")                     \
  P(LessEqual, "<=")                  \
  P(GreaterEqual, ">=")               \
  P(Equal, "==")                      \
  P(NotEqual, "!=")                   \
  P(StrictEqual, "===")               \
  P(StrictNotEqual, "!==")            \
  P(Assign, "=")                      \
  P(Not, "!")                         \
  P(Plus, "+")                        \
  P(Minus, "-")                       \
  P(Star, "*")                        \
  P(Percent, "%")                     \
  P(Ampersand, "&")                   \
  P(Bar, "|")                         \
  P(Caret, "^")                       \
  P(Slash, "/")                       \
  P(Question, "?")                    \
  P(PlusPlus, "++")                   \
  P(MinusMinus, "--")                 \
  P(AmpersandAmpersand, "&&")         \
  P(BarBar, "||")                     \
  P(ShiftLeft, "<<")                  \
  P(ShiftRight, ">>")                 \
  P(ShiftRightUnsigned, ">>>")        \
  P(PlusAssign, "+=")                 \
  P(MinusAssign, "-=")                \
  P(StarAssign, "*=")                 \
  P(PercentAssign, "%=")              \
  P(AmpersandAssign, "&=")            \
  P(BarAssign, "|=")                  \
  P(CaretAssign, "^=")                \
  P(SlashAssign, "/=")                \
  P(QuestionAssign, "?=")             \
  P(ShiftLeftAssign, "<<=")           \
  P(ShiftRightAssign, ">>=")          \
  P(ShiftRightUnsignedAssign, ">>>=") \
  P(PlusQuestion, "+?")               \
  P(QuestionPlus, "?+")               \
  P(QuestionQuestion, "??")           \
  P(QuestionDot, "?.")                \
  K(If, "if")                         \
  K(In, "in")                         \
  K(Do, "do")                         \
  K(Var, "var")                       \
  K(For, "for")                       \
  K(New, "new")                       \
  K(Try, "try")                       \
  K(Let, "let")                       \
  K(This, "this")                     \
  K(Else, "else")                     \
  K(Case, "case")                     \
  K(With, "with")                     \
  K(Enum, "enum")                     \
  K(While, "while")                   \
  K(Break, "break")                   \
  K(Catch, "catch")                   \
  K(Throw, "throw")                   \
  K(Const, "const")                   \
  K(Yield, "yield")                   \
  K(Return, "return")                 \
  K(Typeof, "typeof")                 \
  K(Delete, "delete")                 \
  K(Switch, "switch")                 \
  K(Default, "default")               \
  K(Finally, "finally")               \
  K(Function, "function")             \
  K(Continue, "continue")             \
  K(Debugger, "debugger")             \
  K(Instanceof, "instanceof")         \
  K(Import, "import")                 \
  K(Export, "export")                 \
  K(Module, "module")                 \
  K(Foreach, "foreach")               \
  K(Typeid, "typeid")                 \
  K(Interface, "interface")           \
  K(Class, "class")                   \
  K(Super, "super")                   \
  K(Where, "where")                   \
  K(Ascend, "ascend")                 \
  K(Descend, "descend")               \
  K(Bool, "bool")                     \
  K(String, "string")                 \
  K(Byte, "byte")                     \
  K(Short, "short")                   \
  K(Int, "int")                       \
  K(Long, "long")                     \
  K(Float, "float")                   \
  K(Double, "double")                 \
  K(Char, "char")                     \
  K(Void, "void")                     \
  K(Auto, "auto")                     \
  K(External, "external")             \
  K(Unsigned, "unsigned")             \
  K(Signed, "signed")                 \
  K(Public, "public")                 \
  K(Protected, "protected")           \
  K(Private, "private")               \
  K(Static, "static")                 \
  K(Final, "final")                   \
  K(Property, "property")             \
  K(Abstract, "abstract")             \
  K(Virtual, "virtual")               \
  K(Override, "override")             \
  K(Overwrite, "overwrite")           \
  K(Extends, "extends")               \
  K(Implements, "implements")         \
  K(Package, "package")               \
  K(Implicit, "implicit")             \
  K(Explicit, "explicit")             \
  K(Optional, "optional")             \
  K(Alias, "alias")                   \
  K(Inline, "inline")

// The kind of a punctuator or keyword token; None for every other token.
enum class TokenKind : uint8_t {
  None = 0,
#define ZORV_TOKEN_KIND_ENUM(Name, text) Name,
  ZORV_TOKEN_KINDS(ZORV_TOKEN_KIND_ENUM, ZORV_TOKEN_KIND_ENUM)
#undef ZORV_TOKEN_KIND_ENUM
};

namespace token_kinds {

struct Entry {
  std::string_view text;
  TokenKind kind;
  bool keyword;
};

inline constexpr Entry ENTRIES[] = {
#define ZORV_TOKEN_KIND_PUNCTUATOR(Name, text) {text, TokenKind::Name, false},
#define ZORV_TOKEN_KIND_KEYWORD(Name, text) {text, TokenKind::Name, true},
    ZORV_TOKEN_KINDS(ZORV_TOKEN_KIND_PUNCTUATOR, ZORV_TOKEN_KIND_KEYWORD)
#undef ZORV_TOKEN_KIND_PUNCTUATOR
#undef ZORV_TOKEN_KIND_KEYWORD
};

// Only reached in constant evaluation, where calling it makes a text that names no
// punctuator (or keyword) a compile error.
inline void notATokenOfThatSort() {}

consteval TokenKind find(std::string_view text, bool keyword) {
  for (const Entry& entry : ENTRIES) {
    if (entry.text == text && entry.keyword == keyword) return entry.kind;
  }
  notATokenOfThatSort();
  return TokenKind::None;
}

}  // namespace token_kinds

// A punctuator written as its text, turned into its kind at compile time: parser code
// reads `match("<", n)` and compares kinds.
struct Punct {
  consteval Punct(const char* text) : kind(token_kinds::find(text, false)), text(text) {}  // NOLINT
  TokenKind kind;
  const char* text;
};

// A keyword written as its text, turned into its kind at compile time.
struct Kw {
  consteval Kw(const char* text) : kind(token_kinds::find(text, true)), text(text) {}  // NOLINT
  TokenKind kind;
  const char* text;
};

// Kinds of the word and operator classes the parser asks about.
constexpr bool isAssignmentKind(TokenKind kind) {
  switch (kind) {
    case TokenKind::Assign:
    case TokenKind::StarAssign:
    case TokenKind::SlashAssign:
    case TokenKind::PercentAssign:
    case TokenKind::PlusAssign:
    case TokenKind::MinusAssign:
    case TokenKind::ShiftLeftAssign:
    case TokenKind::ShiftRightAssign:
    case TokenKind::ShiftRightUnsignedAssign:
    case TokenKind::AmpersandAssign:
    case TokenKind::CaretAssign:
    case TokenKind::BarAssign:
    case TokenKind::QuestionAssign:
      return true;
    default:
      return false;
  }
}

constexpr bool isModifierKind(TokenKind kind) {
  switch (kind) {
    case TokenKind::Public:
    case TokenKind::Protected:
    case TokenKind::Private:
    case TokenKind::Static:
    case TokenKind::Final:
    case TokenKind::Property:
    case TokenKind::Abstract:
    case TokenKind::Virtual:
    case TokenKind::Override:
    case TokenKind::Overwrite:
      return true;
    default:
      return false;
  }
}

constexpr bool isTypeModifierKind(TokenKind kind) { return kind == TokenKind::Unsigned || kind == TokenKind::Signed; }

// The primitive type keywords, "external" and "function".
constexpr bool isPrimitiveOrExternalTypeKind(TokenKind kind) {
  switch (kind) {
    case TokenKind::Bool:
    case TokenKind::String:
    case TokenKind::Byte:
    case TokenKind::Short:
    case TokenKind::Int:
    case TokenKind::Long:
    case TokenKind::Float:
    case TokenKind::Double:
    case TokenKind::Char:
    case TokenKind::Void:
    case TokenKind::Auto:
    case TokenKind::External:
    case TokenKind::Function:
      return true;
    default:
      return false;
  }
}

// The text of a punctuator or keyword kind; empty for None.
std::string_view tokenKindText(TokenKind kind);
// The kind of a punctuator text; None when the text is no punctuator.
TokenKind punctuatorKind(std::string_view text);
// The kind of a keyword; None when the word is no keyword.
TokenKind keywordKind(std::string_view word);

}  // namespace zorv::parser
