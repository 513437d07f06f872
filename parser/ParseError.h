#pragma once

#include <cstdint>
#include <string>

namespace zorv::parser {

// One syntax error of the lexer or the parser; thrown and stored by value.
class ParseError {
 public:
  static constexpr uint32_t NO_POSITION = 0xFFFFFFFFu;

  ParseError(const std::string& message, uint32_t index, uint32_t line, uint32_t column);

  // True when the message is the end-of-input message, with or without the line prefix.
  bool isEofErr() const;

  std::string text;  // "Line <n>: <message>", or the bare message when line is NO_POSITION
  uint32_t index;
  uint32_t line;
  uint32_t column;
};

// The message templates of all parse errors; "%0" and "%1" are filled by ParserUtils::format.
namespace ErrorMessages {
extern const char* UnexpectedToken;
extern const char* UnexpectedNumber;
extern const char* UnexpectedString;
extern const char* UnexpectedChar;
extern const char* UnexpectedIdentifier;
extern const char* UnexpectedReserved;
extern const char* UnexpectedEOS;
extern const char* InvalidRegExp;
extern const char* UnterminatedRegExp;
extern const char* InvalidLHSInAssignment;
extern const char* InvalidLHSInForIn;
extern const char* MultipleDefaultsInSwitch;
extern const char* NoCatchOrFinally;
extern const char* UnknownLabel;
extern const char* Redeclaration;
extern const char* IllegalContinue;
extern const char* IllegalBreak;
extern const char* IllegalReturn;
extern const char* ExpectedSemicolon;
extern const char* IllegalModifiedType;
extern const char* TopLevelScopeOnly;
extern const char* ExternalIsNotAllowed;
extern const char* IllegalSuffix;
extern const char* SuchStatementIsNotAllowedHere;
extern const char* ModuleIsNotAllowedHere;
extern const char* InterfaceIsNotAllowedHere;
extern const char* ClassIsNotAllowedHere;
extern const char* ConstructorIsNotAllowedHere;
extern const char* ExternalAllowedForArgsOnly;
extern const char* ExternalCantBeUsedForArrays;
extern const char* FunctionAllowedForReturnOnly;
extern const char* FunctionCantBeUsedForArrays;
extern const char* CantBeUsedMaybeExternal;
extern const char* InvalidLHSInForEach;
extern const char* ForEachRequiresIn;
extern const char* WrongEnumType;
extern const char* CallbackTypeWithMember;
extern const char* ArrayTypeWithMember;
extern const char* NullableTypeWithMember;
extern const char* MissingStringLiteralEnd;
extern const char* InvalidFileEncoding;
extern const char* DoubleSuperOrThisInConstructorHeader;
extern const char* GenericConstraintForUnknownParam;
extern const char* DuplicatedGenericConstraint;
extern const char* WrongUtf16Symbol;
extern const char* Utf16SurrogateHighWithoutLow;
extern const char* WrongUtf16SurrogatePair;
}  // namespace ErrorMessages

}  // namespace zorv::parser
