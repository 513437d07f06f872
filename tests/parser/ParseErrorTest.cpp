/*
 * Checks how ParseError builds its text from a message and a line, when it counts as an
 * end-of-input error, and the exact wording of some message constants.
 */
#include <gtest/gtest.h>

#include "parser/ParseError.h"

namespace zorv::parser {
namespace {

// The numbers are index, line and column; a line of 0xFFFFFFFF leaves out the "Line N: " prefix.
TEST(ParseError, TextCarriesLinePrefixUnlessPositionless) {
  EXPECT_EQ(ParseError("Unexpected identifier", 10, 3, 4).text, "Line 3: Unexpected identifier");
  EXPECT_EQ(ParseError("Unexpected identifier", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF).text, "Unexpected identifier");
}

// The whole message has to match: an added "!" or a "Line : " in front gives false, while the line
// number makes no difference.
TEST(ParseError, IsEofErr) {
  struct Case {
    uint32_t line;
    const char* message;
    bool eof;
  } cases[] = {
      {0xFFFFFFFF, "Unexpected end of input", true},   {7, "Unexpected end of input", true},
      {123, "Unexpected end of input", true},          {7, "Unexpected identifier", false},
      {0xFFFFFFFF, "Unexpected end of input!", false}, {0xFFFFFFFF, "Line : Unexpected end of input", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseError(c.message, 0, c.line, 1).isEofErr(), c.eof) << c.line << " " << c.message;
  }
}

// Some placeholders open with a backquote and close with an apostrophe, others use backquotes on
// both sides; evening them out breaks this test.
TEST(ParseError, MessagesKeepTheirQuotingByteForByte) {
  EXPECT_STREQ(ErrorMessages::IllegalModifiedType,
               "Illegal type. `%0' cannot be used on `%1'. Expected `byte`, `short`, `int`, or `long`");
  EXPECT_STREQ(ErrorMessages::WrongUtf16SurrogatePair, "Invalid UTF-16 surrogate pair `\\u%0' and `\\u%1'");
  EXPECT_STREQ(ErrorMessages::DoubleSuperOrThisInConstructorHeader,
               "`%0' cannot be used here because `%1` has already been called in the same header");
}

}  // namespace
}  // namespace zorv::parser
