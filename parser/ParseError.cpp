/*
 * Builds the text of a syntax error, recognises the end-of-input error from that text, and defines
 * the message templates. The constructor writes the "Line <n>: " prefix and isEofErr() parses it
 * back, so the two must change together. Templates with placeholders have to be filled before they
 * reach the constructor, which copies the message as it is.
 */
#include "parser/ParseError.h"

#include <cctype>
#include <cstring>

namespace zorv::parser {

ParseError::ParseError(const std::string& message, uint32_t index, uint32_t line, uint32_t column)
    : text(line == NO_POSITION ? message : "Line " + std::to_string(line) + ": " + message),
      index(index),
      line(line),
      column(column) {}

bool ParseError::isEofErr() const {
  const std::string eos = ErrorMessages::UnexpectedEOS;
  // The bare form, made when the error has no position.
  if (text == eos) return true;
  // "Line " digits ": " message
  const std::string prefix = "Line ";
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  size_t i = prefix.size();
  // The digits are counted by hand as their number varies. The cast matters because std::isdigit
  // is undefined for negative values, which a plain char may hold for non-ASCII text.
  const size_t digitsStart = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  // At least one digit is required, so "Line : " followed by the message does not count.
  if (i == digitsStart) return false;
  return text.compare(i, std::string::npos, ": " + eos) == 0;
}

namespace ErrorMessages {
const char* UnexpectedToken = "Unexpected token %0";
const char* UnexpectedNumber = "Unexpected number";
const char* UnexpectedString = "Unexpected string";
const char* UnexpectedChar = "Unexpected char";
const char* UnexpectedIdentifier = "Unexpected identifier";
// Parser::genUnexpectedErr() picks this for a keyword that is a future reserved word; other
// keywords get UnexpectedToken with their text.
const char* UnexpectedReserved = "Unexpected reserved word";
// isEofErr() compares against this constant, so rewording it here keeps the detection working.
const char* UnexpectedEOS = "Unexpected end of input";
const char* InvalidRegExp = "Invalid regular expression";
const char* UnterminatedRegExp = "Invalid regular expression: missing /";
const char* InvalidLHSInAssignment = "Invalid left-hand side in assignment";
const char* InvalidLHSInForIn = "Invalid left-hand side in for-in";
const char* MultipleDefaultsInSwitch = "More than one default clause in switch statement";
const char* NoCatchOrFinally = "Missing catch or finally after try";
const char* UnknownLabel = "Undefined label '%0'";
const char* Redeclaration = "%0 '%1' has already been declared";
const char* IllegalContinue = "Illegal continue statement";
const char* IllegalBreak = "Illegal break statement";
const char* IllegalReturn = "Illegal return statement";
const char* ExpectedSemicolon = "Expected semicolon (;)";
const char* IllegalModifiedType =
    "Illegal type. `%0' cannot be used on `%1'. Expected `byte`, `short`, `int`, or `long`";
const char* TopLevelScopeOnly =
    "Unexpected `%0' statement inside block or function. This statement can only be used at the "
    "top-level scope";
const char* ExternalIsNotAllowed =
    "Unexpected `%0' statement inside block or function. This statement can only be used at the "
    "top-level scope or inside 'module'";
const char* IllegalSuffix = "Illegal integral suffix `%0'. Use capitalized `%1' suffix instead";
// With "block", as parseBlock() passes, this reads "block statement is not allowed here"; for an
// empty name the parser fills in the text of the next token.
const char* SuchStatementIsNotAllowedHere = "%0 statement is not allowed here";
const char* ModuleIsNotAllowedHere = "Module declaration is not allowed here";
const char* InterfaceIsNotAllowedHere = "Interface declaration is not allowed here";
const char* ClassIsNotAllowedHere = "Class declaration is not allowed here";
const char* ConstructorIsNotAllowedHere = "Constructor declaration is not allowed here";
const char* ExternalAllowedForArgsOnly =
    "`external` can be used only as a statement or as the type for function parameters, class "
    "conversions, or `alias`";
const char* ExternalCantBeUsedForArrays = "`external` cannot be used for arrays. `external` implicitly accepts arrays";
const char* FunctionAllowedForReturnOnly = "`function` can be used only as return type";
const char* FunctionCantBeUsedForArrays =
    "Type `function` cannot be used for arrays. Type `function` implicitly accepts arrays";
const char* CantBeUsedMaybeExternal = "`%0' cannot be used here. Did you mean to use 'external' instead?";
const char* InvalidLHSInForEach = "Invalid left-hand side in foreach";
const char* ForEachRequiresIn = "`foreach` requires token `in`";
const char* WrongEnumType = "`%0' is not allowed as enum type";
const char* CallbackTypeWithMember =
    "Invalid type annotation. Callback types cannot specify a member when used as a type.";
const char* ArrayTypeWithMember = "Invalid type annotation. Array types cannot specify a member when used as a type";
const char* NullableTypeWithMember =
    "Invalid type annotation. Nullable or Existent types cannot specify a member when used as a type";
const char* MissingStringLiteralEnd = "missing terminating %0 character";
// Parser::parse() raises this without a position, so it carries no line prefix.
const char* InvalidFileEncoding = "Invalid file encoding. 'UTF-8' is expected";
const char* DoubleSuperOrThisInConstructorHeader =
    "`%0' cannot be used here because `%1` has already been called in the same header";
const char* GenericConstraintForUnknownParam = "Generic parameter `%0' doesn't exist";
const char* DuplicatedGenericConstraint = "Duplicated constraint for generic parameter `%0'";
const char* WrongUtf16Symbol = "Invalid UTF-16 code unit `\\u%0'";
const char* Utf16SurrogateHighWithoutLow =
    "Invalid UTF-16 surrogate pair. Got high surrogate `\\u%0'. Low surrogate expected";
const char* WrongUtf16SurrogatePair = "Invalid UTF-16 surrogate pair `\\u%0' and `\\u%1'";
}  // namespace ErrorMessages

}  // namespace zorv::parser
