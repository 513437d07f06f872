// Scanning of numbers, strings, chars, regular expressions and doc comments.
#include <limits>
#include <stdexcept>

#include "parser/lexer/Lexer.h"
#include "parser/lexer/MultiLineIdentEraser.h"
#include "parser/lexer/ParserUtils.h"

namespace zorv::parser {

namespace {

bool isDigit(char32_t c) { return ParserUtils::isDecimalDigit(c); }

// Offset from the current index back to an earlier position on the same line.
int offsetTo(const Scanner::CodePos& from, const Scanner::CodePos& to) {
  // Negative when the target lies earlier: from index 12 back to index 5 gives -7. Both sides are
  // cast before subtracting so that the difference is taken in signed arithmetic.
  return static_cast<int>(to.index) - static_cast<int>(from.index);
}

}  // namespace

// Tries two shortcuts on the raw bytes first, which consume nothing when they don't apply.
// Otherwise it collects the digits in text, hands hex and octal forms to their own scanners, and
// stores the value in fixed notation.
Token* Lexer::scanNumericLiteral() {
  const CodePos start = pos;
  // A number in its own fixed notation (a decimal integer, "0.5"): the token reads its
  // digits from the source.
  if (*pos.ptr >= '0' && *pos.ptr <= '9') {
    if (const char* end = endOfFixedNumber(pos.ptr)) {
      const auto startOffset = static_cast<uint32_t>(pos.ptr - this->text.data());
      moveOverAscii(end);
      return &pushToken(Token::Type::NumericLiteral, TokenKind::None, startOffset, start.index);
    }
    if (const char* end = endOfZeroEndedFraction(pos.ptr)) {
      const auto startOffset = static_cast<uint32_t>(pos.ptr - this->text.data());
      moveOverAscii(end);
      Token& token = pushToken(Token::Type::NumericLiteral, TokenKind::None, startOffset, start.index);
      token.text = TRIMMED_NUMBER_TEXT;
      return &token;
    }
  }
  std::string text;
  // A literal that starts with a point, such as .5, has no integer part and goes straight to the
  // fraction.
  if (nextChar != '.') {
    const char32_t first = next();
    text += static_cast<char>(first);
    // After a leading zero, x or X means hex, 0 to 7 means octal, and 8 or 9 is an error, so 08 is
    // rejected. A plain 0, 0.5 or 0e1 carries on as decimal.
    if (first == '0') {
      if (nextChar == 'x' || nextChar == 'X') {
        next();
        return scanHexLiteral(start);
      }
      if (ParserUtils::isOctalDigit(nextChar)) return scanOctalLiteral(start);
      if (nextChar == '8' || nextChar == '9') throwIllegal();
    }
    while (isDigit(nextChar)) text += static_cast<char>(next());
  }
  if (nextChar == '.') {
    text += static_cast<char>(next());
    while (isDigit(nextChar)) text += static_cast<char>(next());
  }
  // The exponent needs at least one digit after its optional sign, so 1e and 1e+ are errors.
  if (nextChar == 'e' || nextChar == 'E') {
    text += static_cast<char>(next());
    if (nextChar == '+' || nextChar == '-') text += static_cast<char>(next());
    if (!isDigit(nextChar)) throwIllegal();
    while (isDigit(nextChar)) text += static_cast<char>(next());
  }
  const Token::Suffix suffix = scanNumericSuffix();
  // Checked after the suffix has been consumed: 1L passes, while 1Lx and 3in are rejected instead
  // of splitting into two tokens.
  if (ParserUtils::isIdentifierStart(nextChar)) throwIllegal();

  std::string fixed;
  try {
    fixed = ParserUtils::toFixedNotation(text);
  } catch (const std::out_of_range&) {
    // An exponent too large to write out: reported at the literal.
    throwIllegal(offsetTo(pos, start));
  }
  auto token = makeToken(Token::Type::NumericLiteral, start);
  token->text = storeText(std::move(fixed));
  token->suffix = suffix;
  return token;
}

// Expects the 0x prefix to be consumed already; start still points at the zero so that the token
// covers the whole literal. The text is stored in decimal, so 0xFF becomes 255. No suffix is
// scanned here: D and F count as digits, and a following L is an error.
Token* Lexer::scanHexLiteral(Scanner::CodePos start) {
  const CodePos digitsStart = pos;
  uint64_t value = 0;
  bool overflow = false;
  while (ParserUtils::isHexDigit(nextChar)) {
    // Tested before the shift, which would push out the top four bits. Sixteen F digits just fit;
    // a seventeenth sets the flag. The loop still runs to the end of the digits, so malformed
    // literals are reported ahead of overflow.
    if (value > (std::numeric_limits<uint64_t>::max() >> 4)) overflow = true;
    value = (value << 4) | [](char32_t c) -> uint64_t {
      if (c <= '9') return c - '0';
      // Setting bit 0x20 lowercases the letter, so B and b both give 11.
      return (c | 0x20) - 'a' + 10;
    }(next());
  }
  if (pos == digitsStart || ParserUtils::isIdentifierStart(nextChar)) throwIllegal();
  // Wider than 64 bits: the value has no decimal form here.
  if (overflow) throwIllegal(offsetTo(pos, start));
  auto token = makeToken(Token::Type::NumericLiteral, start);
  token->text = storeText(std::to_string(value));
  return token;
}

// Expects the leading zero to be consumed and the next character to be an octal digit. 017 goes
// through 1, then 1 * 8 + 7, and is stored as 15 with the octal flag set.
Token* Lexer::scanOctalLiteral(Scanner::CodePos start) {
  uint64_t value = 0;
  bool overflow = false;
  while (ParserUtils::isOctalDigit(nextChar)) {
    if (value > (std::numeric_limits<uint64_t>::max() >> 3)) overflow = true;
    value = (value << 3) | (next() - '0');
  }
  // The digit test catches 8 and 9, so 0178 is an error and not 017 followed by 8.
  if (ParserUtils::isIdentifierStart(nextChar) || isDigit(nextChar)) throwIllegal();
  if (overflow) throwIllegal(offsetTo(pos, start));
  auto token = makeToken(Token::Type::NumericLiteral, start);
  token->text = storeText(std::to_string(value));
  token->octal = true;
  return token;
}

// Consumes a suffix only if it is valid. Any other character is left in place with None returned,
// and the caller decides whether it may follow a number.
Token::Suffix Lexer::scanNumericSuffix() {
  const char32_t c = nextChar;
  Token::Suffix suffix = Token::Suffix::None;
  switch (c) {
    case 'd':
      suffix = Token::Suffix::d;
      break;
    case 'D':
      suffix = Token::Suffix::D;
      break;
    case 'f':
      suffix = Token::Suffix::f;
      break;
    case 'F':
      suffix = Token::Suffix::F;
      break;
    case 'L':
      suffix = Token::Suffix::L;
      break;
    default:
      break;
  }
  if (suffix != Token::Suffix::None) {
    next();
    return suffix;
  }
  if (c == 'U') {
    next();
    if (nextChar != 'L') throwIllegal();
    next();
    return Token::Suffix::UL;
  }
  // Lowercase l and ul get an error naming the uppercase form; a u without l is simply illegal.
  if (c == 'l') throwError(0, ParserUtils::format(ErrorMessages::IllegalSuffix, "l", "L"));
  if (c == 'u') {
    if (peekNext(1) == 'l') throwError(0, ParserUtils::format(ErrorMessages::IllegalSuffix, "ul", "UL"));
    throwIllegal();
  }
  return Token::Suffix::None;
}

Token* Lexer::scanStringLiteral() {
  const CodePos start = pos;
  {
    // A literal of printable ASCII characters without escapes, on one line, is its own
    // value: the token reads it from the source.
    const char* p = pos.ptr;
    const char q = *p++;
    // Backtick literals have no triple form. An empty "" is not triple either, since its third
    // character is not a quote, and the shortcut below takes it.
    const bool tripleQuoted = q != '`' && p[0] == q && p[1] == q;
    if (!tripleQuoted) {
      while (*p != q && static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) < 0x7F && *p != '\\')
        ++p;
      // If the loop stopped at anything else, such as a backslash, a line end or a non-ASCII byte,
      // the position has not moved and the full scan below starts again from the opening quote.
      if (*p == q) {
        const auto startOffset = static_cast<uint32_t>(pos.ptr - this->text.data());
        moveOverAscii(p + 1);
        return &pushToken(q == '`' ? Token::Type::CharLiteral : Token::Type::StringLiteral, TokenKind::None,
                          startOffset, start.index);
      }
    }
  }
  const char32_t quote = next();
  const bool isChar = quote == '`';
  bool triple = false;
  bool octal = false;
  std::string value;

  if (!isChar && nextChar == quote && peekNext(1) == quote) {
    skipCharacters(2);
    triple = true;
  }
  // Guards the first read in the loop; the same test at the loop's end guards later ones. The
  // closing quote breaks out before that test, so a literal may end exactly at the end of the
  // input.
  if (pos.codePointsLeft == 0) throwIllegal();

  for (;;) {
    const char32_t c = next();
    if (c == quote) {
      if (!triple) break;
      // Inside a triple-quoted string, one or two quotes in a row are content; the first run of
      // three closes it.
      if (nextChar == quote && peekNext(1) == quote) {
        skipCharacters(2);
        break;
      }
      value += toUtf8(c);
    } else if (ParserUtils::isLineTerminator(c)) {
      // The line end is already consumed, so the offset of -1 points back at it.
      if (!triple) throwError(-1, ParserUtils::format(ErrorMessages::MissingStringLiteralEnd, toUtf8(quote)));
      value += toUtf8(c);
      handleNewLine(c, &value);
    } else if (c == '\\') {
      const char32_t e = next();
      if (ParserUtils::isLineTerminator(e)) {
        handleNewLine(e, nullptr);  // line continuation: adds nothing
      } else if (e == 'b') {
        value += '\b';
      } else if (e == 'f') {
        value += '\f';
      } else if (e == 'n') {
        value += '\n';
      } else if (e == 'r') {
        value += '\r';
      } else if (e == 't') {
        value += '\t';
      } else if (e == 'v') {
        value += '\v';
      } else if (e == 'u' || e == 'x') {
        const char32_t cp = scanHexEscape(e);
        if (cp == INVALID_CHAR) throwIllegal();
        value += toUtf8(cp);
      } else if (ParserUtils::isOctalDigit(e)) {
        // One to three octal digits, the third only if the first is at most 3, which caps the code
        // at 255. \377 gives 255, while \477 gives 39 followed by a literal 7. A lone \0 does not
        // set the octal flag, but \00 does.
        char32_t code = e - '0';
        if (code != 0) octal = true;
        if (ParserUtils::isOctalDigit(nextChar)) {
          code = code * 8 + (next() - '0');
          octal = true;
          if (e <= '3' && ParserUtils::isOctalDigit(nextChar)) code = code * 8 + (next() - '0');
        }
        value += toUtf8(code);
      } else {
        // An unrecognised escape stands for the character itself, which also covers escaped quotes
        // and backslashes.
        value += toUtf8(e);
      }
    } else {
      value += toUtf8(c);
    }
    if (pos.codePointsLeft == 0) throwIllegal();
  }

  auto token = makeToken(isChar ? Token::Type::CharLiteral : Token::Type::StringLiteral, start);
  token->octal = octal;
  if (triple) {
    std::string erased = MultiLineIdentEraser::eraseIdents(std::move(value));
    // The raw form is built from the text with indentation removed, and before that text is moved
    // into storage.
    std::string raw = stringValueToRawValue(erased);
    token->text = storeText(std::move(erased), std::move(raw));
  } else if (value != sourceText(token->startOffset + 1, token->endOffset - 1)) {
    // Escapes or line ends decoded: the value differs from the text between the quotes.
    token->text = storeText(std::move(value));
  }
  return token;
}

// Builds a double-quoted, single-line literal from a decoded value: line ends, quotes and
// backslashes are escaped, and other bytes are copied unchanged.
std::string Lexer::stringValueToRawValue(const std::string& value) {
  std::string raw = "\"";
  for (size_t i = 0; i < value.size(); ++i) {
    const char b = value[i];
    if (b == '\n') {
      raw += "\\n";
    } else if (b == '\r') {
      raw += "\\r";
    } else if (b == '"') {
      raw += "\\\"";
    } else if (b == '\\') {
      // U+2028 and U+2029 are line terminators that take three bytes in UTF-8. Skipping two here
      // plus the loop's own step passes the whole character.
      raw += "\\\\";
    } else if (value.compare(i, 3, "\xE2\x80\xA8") == 0) {
      raw += "\\u2028";
      i += 2;
    } else if (value.compare(i, 3, "\xE2\x80\xA9") == 0) {
      raw += "\\u2029";
      i += 2;
    } else {
      raw += b;
    }
  }
  return raw + "\"";
}

// Reads a regular expression character by character from the current position. Comments are
// skipped first so that the start index falls on the opening slash.
std::shared_ptr<RegExpToken> Lexer::scanRegExp() {
  skipComment();
  const uint32_t startIndex = pos.index;
  const std::string unterminated = ErrorMessages::UnterminatedRegExp;
  std::string text = toUtf8(next());
  if (pos.codePointsLeft == 0) throwError(0, unterminated);

  bool inClass = false;
  bool closed = false;
  while (pos.codePointsLeft > 0) {
    const char32_t c = next();
    text += toUtf8(c);
    // The escaped character is taken together with its backslash, so \/ does not close the
    // expression and \] does not end a class.
    if (c == '\\') {
      if (pos.codePointsLeft == 0) break;
      const char32_t escaped = next();
      if (ParserUtils::isLineTerminator(escaped)) throwError(0, unterminated);
      text += toUtf8(escaped);
    } else if (ParserUtils::isLineTerminator(c)) {
      throwError(0, unterminated);
    } else if (inClass) {
      if (c == ']') inClass = false;
    } else if (c == '[') {
      // A slash inside a class is content: /[/]/ has the pattern [/].
      inClass = true;
    } else if (c == '/') {
      closed = true;
      break;
    }
  }
  if (!closed) throwError(0, unterminated);
  // Taken before flags are appended to text, as it strips just the first and last characters: /ab/
  // gives ab.
  std::string pattern = text.substr(1, text.size() - 2);

  std::string flags;
  while (pos.codePointsLeft > 0 && ParserUtils::isIdentifierPart(nextChar)) {
    const char32_t c = next();
    // Escapes are not accepted in flags. A backslash at the very end of the input lands in flags
    // instead and is rejected by testRegExpFlags.
    if (c == '\\' && pos.codePointsLeft > 0) {
      if (nextChar == 'u') next();
      throwIllegal();
    }
    flags += toUtf8(c);
    text += toUtf8(c);
  }
  // Characters were consumed directly, so lookahead tokens kept from before would no longer match
  // the position.
  resetLookaheads();
  testRegExpFlags(flags);
  return std::make_shared<RegExpToken>(std::move(text), std::move(pattern), std::move(flags), startIndex, pos.index);
}

// Accepts i, g, m and y in any order, each at most once; no flags at all is fine, and gig fails at
// the second g.
void Lexer::testRegExpFlags(const std::string& flags) const {
  std::string seen;
  for (char f : flags) {
    if ((f != 'i' && f != 'g' && f != 'm' && f != 'y') || seen.find(f) != std::string::npos)
      throwError(0, ErrorMessages::InvalidRegExp);
    seen += f;
  }
}

Token* Lexer::scanDocCommentLiteral() {
  const CodePos start = pos;
  skipCharacters(3);
  while (pos.codePointsLeft > 0) {
    const char32_t c = next();
    if (ParserUtils::isLineTerminator(c)) {
      handleNewLine(c, nullptr);
    } else if (c == '*' && pos.codePointsLeft > 0 && nextChar == '/') {
      next();
      return makeToken(Token::Type::DocCommentLiteral, start);
    }
  }
  throwIllegal();
}

}  // namespace zorv::parser
