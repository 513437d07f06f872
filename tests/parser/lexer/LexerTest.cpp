#include <gtest/gtest.h>
#include <utf8.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "parser/ast/Nodes.h"
#include "parser/lexer/Lexer.h"
#include "parser/lexer/LineStarts.h"
#include "tests/parser/lexer/LexerTestUtil.h"

namespace zorv::parser {
namespace {

using testing::describe;
using testing::errorOf;

TEST(LexerTest, LookaheadThenLexReturnsTheQueuedTokens) {
  Lexer lexer("a + b;");
  const Token* queued[4];
  for (unsigned i = 0; i < 4; ++i) queued[i] = lexer.lookahead(3 - i).get();
  // The kept tokens after those join the queue too, up to the end of the text.
  EXPECT_EQ(lexer.queuedCount(), 5u);
  EXPECT_EQ(lexer.index(), 0u);  // looking ahead does not move
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(lexer.lex().get(), queued[3 - i]) << i;
  EXPECT_EQ(lexer.index(), 6u);
}

// Positions are rebuilt from a token's offsets: after each token the lexer must stand
// where a walk over the text stands, also past characters outside the BMP (two UTF-16
// units, one code point) and after taking tokens from the array again.
TEST(LexerTest, PositionsRebuiltFromTokensCountCodePointsAndUnits) {
  const char* const texts[] = {
      "a \"\xF0\x9F\x98\x80\" b",
      "/* \xF0\x9D\x92\x9C\xF0\x9D\x92\x9C */ x `\xF0\x9F\x98\x80` y",
      "'\xC3\xA9\xE2\x82\xAC' z // \xF0\x9F\x98\x80",
      "p + q",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::string source(text);
    Lexer lexer(source);
    const auto start = lexer.getCurState();
    std::vector<std::string> firstPass;
    for (unsigned pass = 0; pass < 2; ++pass) {
      lexer.restoreState(start);
      for (;;) {
        const Lexer::TokenPtr token = lexer.lex();
        const std::string rest(lexer.position().ptr, lexer.position().end);
        EXPECT_EQ(lexer.position().codePointsLeft, static_cast<uint32_t>(Utf8Utils::calcLen(rest)));
        std::u16string before;
        utf8::utf8to16(source.begin(), source.end() - static_cast<std::ptrdiff_t>(rest.size()),
                       std::back_inserter(before));
        EXPECT_EQ(lexer.index(), before.size());
        EXPECT_EQ(token.end().codePointsLeft, lexer.position().codePointsLeft);
        if (pass == 0) firstPass.push_back(describe(token));
        if (token->type == Token::Type::EndOfFile) break;
      }
    }
    EXPECT_EQ(testing::lexAll(lexer), std::vector<std::string>{firstPass.back()});
  }
}

// Tokens sit in fixed blocks: one handed out stays where it is however many follow.
TEST(LexerTest, TokensStayPutAcrossManyBlocks) {
  std::string text;
  for (unsigned i = 0; i < 5000; ++i) text += "w" + std::to_string(i) + " ";
  Lexer lexer(text);
  EXPECT_EQ(lexer.text.data(), text.data());  // read where it is, not copied
  const Lexer::TokenPtr first = lexer.lex();
  const Token copy = *first;
  for (unsigned i = 1; i < 5000; ++i) ASSERT_EQ(lexer.lex().value(), "w" + std::to_string(i));
  EXPECT_EQ(first.value(), "w0");
  EXPECT_EQ(first->endOffset, copy.endOffset);
  EXPECT_EQ(lexer.lex()->type, Token::Type::EndOfFile);
}

TEST(LexerTest, LookaheadReferenceSurvivesAppends) {
  Lexer lexer("a b c d e f g h i j k l m n o p");
  const auto first = lexer.lookahead(0);  // a token handed out stays valid while more are scanned
  const Token* token = first.get();
  lexer.lookahead(15);
  EXPECT_EQ(first.get(), token);
  EXPECT_EQ(first.value(), "a");
}

TEST(LexerTest, EndOfFileRepeats) {
  Lexer lexer("a b");
  auto eof = lexer.lookahead(5);
  EXPECT_EQ(eof->type, Token::Type::EndOfFile);
  EXPECT_EQ(lexer.queuedCount(), 3u);
  EXPECT_EQ(lexer.lookahead(2).get(), eof.get());
  EXPECT_EQ(lexer.lookahead(9).get(), eof.get());
  lexer.lex();
  lexer.lex();
  EXPECT_EQ(lexer.lex().get(), eof.get());
  EXPECT_EQ(lexer.lex()->type, Token::Type::EndOfFile);
  EXPECT_EQ(lexer.lex()->type, Token::Type::EndOfFile);
}

TEST(LexerTest, ConsumingMovesLinesAfterTheToken) {
  Lexer lexer("a\n'x\\\ny' b");
  lexer.lex();
  EXPECT_EQ(lexer.currentLine(), 1u);
  const auto str = lexer.lex();
  EXPECT_EQ(str->lineNumber, 3u);  // the line where the literal ends
  EXPECT_EQ(lexer.currentLine(), 3u);
  EXPECT_EQ(lexer.currentLineStart(), 6u);
  EXPECT_FALSE(lexer.isTokenOnNextLine(str.get()));
  Lexer two("a\nb");
  two.lex();
  EXPECT_TRUE(two.isTokenOnNextLine(two.peek().get()));
}

// After consuming a token, and after skipToNextToken, the lexer works its place out
// from the token it stands at: it must be where scanning the text token by token
// stands, line and line start included, also after a literal that spans lines, CR LF
// and lone CR line ends, and characters outside the BMP (two UTF-16 units).
TEST(LexerTest, PlaceAtATokenIsWhereScanningStands) {
  const char* const texts[] = {
      "a\n  b\r\n\tc\rd",
      "x = 'p\\\nq'  y\n'r\\\r\ns'",
      "'\xF0\x9F\x98\x80' z\n\n  w",
      "f(g) /* c\n */ .h // e\n  v",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::string source(text);
    Lexer lexer(source);
    Lexer scanner(source);
    const auto expectSamePlace = [&](const char* step) {
      SCOPED_TRACE(step);
      const Lexer::Pos at = lexer.curPos();
      const Lexer::Pos scanned = scanner.curPos();
      EXPECT_EQ(at.pos.ptr, scanned.pos.ptr);
      EXPECT_EQ(at.pos.index, scanned.pos.index);
      EXPECT_EQ(lexer.index(), scanned.pos.index);
      EXPECT_EQ(at.pos.codePointsLeft, scanned.pos.codePointsLeft);
      EXPECT_EQ(at.lineNumber, scanned.lineNumber);
      EXPECT_EQ(at.lineStart, scanned.lineStart);
      EXPECT_EQ(lexer.currentLine(), scanned.lineNumber);
      EXPECT_EQ(lexer.currentLineStart(), scanned.lineStart);
      EXPECT_EQ(errorOf([&] { lexer.throwError(0, "m"); }), errorOf([&] { scanner.throwError(0, "m"); }));
    };
    for (;;) {
      const Lexer::TokenPtr token = lexer.lex();
      EXPECT_EQ(describe(token), describe(scanner.advance()));
      expectSamePlace("after the token");
      if (token->type == Token::Type::EndOfFile) break;
      lexer.skipToNextToken();
      scanner.skipComment();
      expectSamePlace("at the next token");
    }
  }
}

TEST(LexerTest, RestoreState) {
  Lexer lexer("a >> b");
  const auto start = lexer.getCurState();
  lexer.lookahead(2);
  lexer.restoreState(start);           // same position and mode: lane kept
  EXPECT_EQ(lexer.queuedCount(), 4u);  // a >> b and the end

  lexer.lex();
  const auto afterA = lexer.getCurState();
  const auto shift = lexer.lex();
  EXPECT_EQ(shift.value(), ">>");
  const auto b = lexer.peek();
  lexer.restoreState(afterA);  // back: the tokens read since serve again, position back
  EXPECT_EQ(lexer.queuedCount(), 3u);
  EXPECT_EQ(lexer.position(), afterA.pos);
  EXPECT_EQ(lexer.lex().get(), shift.get());
  EXPECT_EQ(lexer.lex().get(), b.get());

  Lexer multi("a\n\nb c");
  multi.lex();
  multi.lex();
  const auto onLine3 = multi.getCurState();
  multi.lex();
  multi.restoreState(onLine3);
  EXPECT_EQ(multi.currentLine(), 3u);
  EXPECT_EQ(multi.currentLineStart(), 3u);
  EXPECT_EQ(describe(multi.lex()), "Identifier c [5,6) L3@3");

  // The other generic mode at the same position turns to its own lane, which reads
  // the tokens read so far as that mode does.
  Lexer generic("a >> b");
  generic.lex();
  auto generic_state = generic.getCurState();
  generic_state.genericMode = true;
  generic.peek();
  generic.restoreState(generic_state);
  EXPECT_EQ(generic.queuedCount(), 2u);  // > >
  EXPECT_TRUE(generic.genericMode);
  EXPECT_EQ(generic.lex().value(), ">");
}

TEST(LexerTest, StateOrderAndPrinting) {
  Lexer lexer("a\n  b");
  lexer.lex();
  const auto s1 = lexer.getCurState();
  lexer.lex();
  auto s2 = lexer.getCurState();
  EXPECT_TRUE(s1 < s2);
  EXPECT_FALSE(s2 < s1);
  auto s2g = s2;
  s2g.genericMode = true;
  EXPECT_TRUE(s2 < s2g);
  EXPECT_FALSE(s2 == s2g);
  s2.lineNumber = 99;  // line fields are not compared
  EXPECT_TRUE(s2 == lexer.getCurState());
  std::ostringstream os;
  os << lexer.getCurState() << " / " << s2g;
  EXPECT_EQ(os.str(), "2:3 / 2:3 in the generic mode");
}

TEST(LexerTest, FailedScanKeepsEarlierTokensQueued) {
  Lexer lexer("a b @ c");
  EXPECT_EQ(errorOf([&] { lexer.lookahead(3); }), "Line 1: Unexpected token ILLEGAL @4 1:5");
  ASSERT_EQ(lexer.queuedCount(), 2u);
  EXPECT_EQ(lexer.lex().value(), "a");
}

TEST(LexerTest, ErrorPositions) {
  Lexer lexer("ab\n  cd ef");
  lexer.lex();
  const auto cd = lexer.lex();
  EXPECT_EQ(errorOf([&] { lexer.throwError(*cd, "m"); }), "Line 2: m @5 2:3");
  const auto at = lexer.curPos();
  lexer.lex();
  EXPECT_EQ(errorOf([&] { lexer.throwError(at, "m"); }), "Line 2: m @7 2:5");
  EXPECT_EQ(errorOf([&] { lexer.throwError(-1, "m"); }), "Line 2: m @9 2:7");
  const ParseError e = lexer.genError(0, "m");
  EXPECT_EQ(e.index, 10u);
  EXPECT_EQ(e.column, 8u);
}

TEST(LexerTest, InvalidUtf8FailsConstruction) {
  EXPECT_THROW(Lexer("a \xE2\x82"), utf8::invalid_utf8);
  EXPECT_THROW(Lexer("\xED\xA0\x80"), utf8::invalid_utf8);
}

}  // namespace
}  // namespace zorv::parser

namespace zorv::parser {
namespace {

TEST(LexerModesTest, GenericModeSplitsShiftsAndKeepsALanePerMode) {
  Lexer lexer("a<b<c>> d");
  lexer.lex();
  EXPECT_EQ(lexer.lookahead(4).value(), ">>");
  {
    auto same = lexer.inGenericMode(false);  // unchanged: lane kept
    EXPECT_EQ(lexer.queuedCount(), 7u);      // < b < c >> d and the end
  }
  EXPECT_EQ(lexer.queuedCount(), 7u);
  {
    // The generic lane reads the tokens read so far, up to the first it splits and
    // its pieces.
    auto generic = lexer.inGenericMode(true);
    EXPECT_TRUE(lexer.genericMode);
    EXPECT_EQ(lexer.queuedCount(), 6u);  // < b < c > >
    EXPECT_EQ(lexer.lookahead(4).value(), ">");
    EXPECT_EQ(lexer.lookahead(5).value(), ">");
    {
      auto nested = lexer.inGenericMode(true);  // already on: lane kept
      EXPECT_EQ(lexer.queuedCount(), 6u);
    }
    EXPECT_EQ(lexer.queuedCount(), 6u);
    EXPECT_TRUE(lexer.genericMode);
  }
  // Ending the guard restored the mode and took up the lane of that mode.
  EXPECT_FALSE(lexer.genericMode);
  EXPECT_EQ(lexer.queuedCount(), 7u);
  EXPECT_EQ(lexer.lookahead(4).value(), ">>");
}

// The lane of a mode is taken up again where its tokens are what a scan would give: from
// the place it was scanned from, or from the start or end of one of its tokens; not
// from inside a token. The tokens of the whole text are such a lane from its start.
TEST(LexerModesTest, ALaneServesFromTheStartOrEndOfOneOfItsTokens) {
  Lexer lexer("a>>=b c d");
  const auto start = lexer.getCurState();
  EXPECT_EQ(lexer.lookahead(4).value(), "d");  // a >>= b c d
  {
    auto generic = lexer.inGenericMode(true);
    EXPECT_EQ(lexer.lookahead(6).value(), "d");  // a > > = b c d
    for (const char* expected : {"a", ">", ">"}) EXPECT_EQ(lexer.lex().value(), expected);
  }
  // Normal mode from inside ">>=": its lane does not serve.
  EXPECT_TRUE(lexer.queuedCount() == 0);
  EXPECT_EQ(lexer.lex().value(), "=");
  EXPECT_EQ(lexer.lookahead(1).value(), "c");
  {
    // Generic mode from the end of its "=": its last tokens serve as they are.
    auto generic = lexer.inGenericMode(true);
    EXPECT_EQ(lexer.queuedCount(), 4u);  // b c d and the end
    EXPECT_EQ(lexer.peek().value(), "b");
  }
  // Back to the normal lane, scanned from this very place: b c d and the end.
  EXPECT_EQ(lexer.queuedCount(), 4u);
  EXPECT_EQ(lexer.lookahead(2).value(), "d");
  lexer.restoreState(start);
  // Back to the start: the normal tokens read from there serve again, ">>=" whole.
  EXPECT_EQ(lexer.queuedCount(), 6u);
  EXPECT_EQ(lexer.lookahead(1).value(), ">>=");
  {
    // The generic tokens were read from the start too: all of them serve again.
    auto generic = lexer.inGenericMode(true);
    EXPECT_EQ(lexer.queuedCount(), 8u);
    EXPECT_EQ(lexer.lookahead(1).value(), ">");
  }
  Lexer fresh("a>>=b c d");
  EXPECT_EQ(testing::lexAll(lexer), testing::lexAll(fresh));
}

TEST(LexerModesTest, TextReadAgainGivesTheTokensOfTheModeInForce) {
  const std::string text = "a>>=b && c\n  >> d";
  Lexer lexer(text);
  const auto start = lexer.getCurState();
  std::vector<std::string> generic;
  {
    auto guard = lexer.inGenericMode(true);
    for (unsigned i = 0; i < 10; ++i) generic.emplace_back(lexer.lookahead(i).value());
  }
  EXPECT_EQ(generic, (std::vector<std::string>{"a", ">", ">", "=", "b", "&&", "c", ">", ">", "d"}));
  // Read first in the generic mode, then in the normal one, then again after a restore:
  // every reading equals that of a fresh lexer, positions and lines included.
  Lexer fresh(text);
  const auto expected = testing::lexAll(fresh);
  EXPECT_EQ(testing::lexAll(lexer), expected);
  lexer.restoreState(start);
  EXPECT_EQ(testing::lexAll(lexer), expected);
}

// Tokens kept from a scan outside generic and doc-comment mode are served again only
// where the other mode reads the text alike: read in the normal mode first, then from
// the same places in the other mode, every token equals that of a fresh lexer in it.
TEST(LexerModesTest, KeptTokensServeAnotherModeOnlyWhereItReadsAlike) {
  const struct {
    const char* text;
    bool generic;  // else doc-comment mode
  } cases[] = {
      {"a >> b >>= c != d", true},
      {"x\n  >>>\n/* c */ <= y === z", true},
      {"a && b || c ++ d", true},
      // A piece of a split shift opens a comment that the normal reading does not see.
      {"a <<!-- c\n >>= d", true},
      {"f(a < b, c >>= d)\n x >>>= y += 1 ?= z", true},
      {"a /** d */ b /**/ c /* e */ /** f\n g */ h", false},
      {"/** d */\n/** e */ x", false},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    Lexer fresh(text);
    auto freshMode = c.generic ? fresh.inGenericMode(true) : fresh.shouldParseDocComment(true);
    const auto expected = testing::lexAll(fresh);

    Lexer lexer(text);
    const auto start = lexer.getCurState();
    testing::lexAll(lexer);
    lexer.restoreState(start);
    auto mode = c.generic ? lexer.inGenericMode(true) : lexer.shouldParseDocComment(true);
    EXPECT_EQ(testing::lexAll(lexer), expected) << text;
  }
}

// The tokens of the text as the scanners give them one by one in generic mode, up to
// and with the end of the file.
std::vector<std::string> scanInGenericMode(const std::string& text) {
  Lexer scanner(text);
  auto mode = scanner.inGenericMode(true);
  std::vector<std::string> tokens;
  for (;;) {
    const Lexer::TokenPtr token = scanner.advance();
    tokens.push_back(describe(token));
    if (token->type == Token::Type::EndOfFile) return tokens;
  }
}

// The generic lane takes the normal tokens that it reads alike from the normal lane and
// scans the others again: for every punctuator, the tokens read that way equal those
// that the scanners give token by token in generic mode, pieces and positions included.
TEST(LexerModesTest, GenericLaneFromTheNormalOneSplitsEveryPunctuatorAsAScanWould) {
  std::string text;
  unsigned punctuators = 0;
  for (const token_kinds::Entry& entry : token_kinds::ENTRIES) {
    if (entry.keyword) continue;
    text += "a ";
    text += entry.text;
    text += (++punctuators % 4 == 0) ? "\n" : " ";
  }
  text += "z";
  const std::vector<std::string> expected = scanInGenericMode(text);
  ASSERT_GT(expected.size(), 2 * punctuators);

  // Read in generic mode from the start, and after the normal reading of the whole text.
  Lexer generic(text);
  auto genericMode = generic.inGenericMode(true);
  EXPECT_EQ(testing::lexAll(generic), expected);
  Lexer lexer(text);
  const auto start = lexer.getCurState();
  testing::lexAll(lexer);
  lexer.restoreState(start);
  auto mode = lexer.inGenericMode(true);
  EXPECT_EQ(testing::lexAll(lexer), expected);
}

// The same where the split tokens follow characters of two and four bytes, whose
// indices are not their byte offsets, and stand next to comments, to a "=" that joins
// no piece, to a comment opened by a piece and on lines of their own.
TEST(LexerModesTest, GenericLaneSplitsAsAScanWouldAfterWideCharactersAndNextToComments) {
  const char* const texts[] = {
      "s = '\U0001F600\U0001F600' <= t;\n u >>= '\u00e9' == v",
      "a >>=/* c */b !==// d\n e >==f",
      "p <<!-- q\n r\n  >>>=\n\u00e9 += 1",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Lexer lexer(text);
    auto mode = lexer.inGenericMode(true);
    EXPECT_EQ(testing::lexAll(lexer), scanInGenericMode(text));
  }
}

// The generic lane starts afresh where generic mode is asked for far past the tokens it
// holds, and again where the lexer goes back before them; the main lane frees tokens
// behind meanwhile, also just after the generic lane started afresh. Each token read in
// generic mode at the start of a line, consumed or looked ahead, equals the one that the
// scanners give there token by token.
TEST(LexerModesTest, GenericModeFarApartOrBackwardsReadsAsAScanWould) {
  constexpr unsigned LINES = 1500;
  constexpr unsigned GENERIC_TOKENS = 9;  // "a7", ">", ">", "=", "b", "<", "=", "c", ";"
  constexpr unsigned MAIN_TOKENS = 6;     // "a7", ">>=", "b", "<=", "c", ";"
  std::string text;
  for (unsigned i = 0; i < LINES; ++i) text += "a" + std::to_string(i) + " >>= b <= c;\n";
  const std::vector<std::string> expected = scanInGenericMode(text);
  ASSERT_EQ(expected.size(), LINES * GENERIC_TOKENS + 1);
  const struct {
    unsigned every;  // lines between the runs of reads in generic mode
    unsigned run;    // lines read one after the other in each run
    unsigned back;   // lines gone back for each read, if any
    bool release;    // tokens behind freed after each read
  } cases[] = {
      {1, 1, 0, false},    {30, 1, 0, false},  {30, 3, 0, true},  {1, 1, 0, true},
      {500, 480, 0, true}, {30, 1, 40, false}, {45, 2, 1, false}, {7, 1, 25, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "every " << c.every << " run " << c.run << " back " << c.back << " release "
                                      << c.release);
    Lexer lexer(text);
    std::vector<Lexer::State> lineStarts;
    for (unsigned line = 0; line < LINES; ++line) {
      lineStarts.push_back(lexer.getCurState());
      if (line % c.every < c.run) {
        const Lexer::State here = lexer.getCurState();
        const unsigned from = line >= c.back ? line - c.back : 0;
        lexer.restoreState(lineStarts[from]);
        {
          auto generic = lexer.inGenericMode(true);
          const size_t first = size_t{from} * GENERIC_TOKENS;
          // Past the end of a line, and at the last one the end of the file.
          const size_t ahead = std::min<size_t>(GENERIC_TOKENS + 3, expected.size() - first);
          for (unsigned n = 0; n < ahead; ++n) {
            ASSERT_EQ(describe(lexer.lookahead(n)), expected[first + n]) << "line " << from << " token " << n;
          }
          for (unsigned n = 0; n < 4; ++n) ASSERT_EQ(describe(lexer.lex()), expected[first + n]);
        }
        lexer.restoreState(here);
        if (c.release) lexer.releaseBehind();
      }
      for (unsigned n = 0; n < MAIN_TOKENS; ++n) lexer.lex();
    }
    EXPECT_EQ(lexer.lex()->type, Token::Type::EndOfFile);
  }
}

// A scan that fails past the tokens read so far fails alike from lookahead and from
// consuming, in either mode and whichever mode read the text first; the tokens before
// it stay readable. A failed lookahead leaves the lexer where the scan failed, and the
// caller puts it back, as the parser does.
TEST(LexerModesTest, FailedScanReachedByLookaheadInEitherMode) {
  const struct {
    const char* text;
    bool generic;     // the mode of the lookahead that fails
    bool otherFirst;  // the other mode read as far as it could first
    unsigned queued;  // tokens before the failure
    const char* error;
  } cases[] = {
      {"a >>= b @ c", true, false, 5, "Line 1: Unexpected token ILLEGAL @8 1:9"},
      {"a >>= b @ c", true, true, 5, "Line 1: Unexpected token ILLEGAL @8 1:9"},
      {"a >>= b @ c", false, true, 3, "Line 1: Unexpected token ILLEGAL @8 1:9"},
      {"x < y >>\n 'open", true, true, 5, "Line 2: Unexpected token ILLEGAL @15 2:7"},
      {"x < y >>\n 'open", false, true, 4, "Line 2: Unexpected token ILLEGAL @15 2:7"},
      {"p >= q /* open", true, false, 4, "Line 1: Unexpected token ILLEGAL @14 1:15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Lexer lexer(c.text);
    if (c.otherFirst) {
      auto other = lexer.inGenericMode(!c.generic);
      const auto start = lexer.getCurState();
      EXPECT_NE(errorOf([&] { lexer.lookahead(20); }), "no error");
      lexer.restoreState(start);
    }
    auto mode = lexer.inGenericMode(c.generic);
    const auto start = lexer.getCurState();
    EXPECT_EQ(errorOf([&] { lexer.lookahead(c.queued); }), c.error);
    lexer.restoreState(start);
    EXPECT_EQ(lexer.queuedCount(), c.queued);
    EXPECT_EQ(errorOf([&] { lexer.lookahead(c.queued + 3); }), c.error);
    lexer.restoreState(start);
    for (unsigned i = 0; i < c.queued; ++i) EXPECT_NE(lexer.lex()->type, Token::Type::EndOfFile);
    EXPECT_EQ(errorOf([&] { lexer.lex(); }), c.error);
  }
}

// The parser frees the tokens behind each statement of the program's body. A lexer that
// frees them reads like one that keeps them: ahead in either mode, inside a split
// token, and all over again after going back to the start.
TEST(LexerModesTest, ReleasingTokensBehindChangesNoReading) {
  const struct {
    const char* name;
    bool genericAhead;  // look ahead in generic mode on every line
    bool insideSplit;   // read from inside a split ">>=" now and then
  } cases[] = {
      {"normal lane only", false, false},
      {"generic lane grown", true, false},
      {"lanes from inside split tokens", true, true},
      {"inside split tokens without the generic lane", false, true},
  };
  std::string text;
  // Numbers and strings with escapes have texts of their own.
  for (unsigned i = 0; i < 3000; ++i) {
    text += "a" + std::to_string(i) + " >>= /* c */ " + (i % 2 == 0 ? "0x1F" : "'b\\x41'") + ";\n";
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = [&](bool release) {
      Lexer lexer(text);
      const auto start = lexer.getCurState();
      std::vector<std::string> log;
      const Lexer::State startGeneric{start.pos, start.lineNumber, start.lineStart, true};
      Lexer::State lastTokenStart = start;
      for (unsigned line = 0; line < 3000; ++line) {
        if (line % 1100 == 0 && line > 0) {
          if (release) lexer.releaseBehind();
          // Back to the start of the last token read, then to the start of the text in
          // generic mode, a place no lane serves any more, and on again.
          const auto here = lexer.getCurState();
          lexer.restoreState(lastTokenStart);
          log.push_back(describe(lexer.peek()));
          lexer.restoreState(startGeneric);
          for (unsigned i = 0; i < 3; ++i) log.push_back(describe(lexer.lex()));
          lexer.restoreState(here);
        }
        if (c.genericAhead) {
          auto generic = lexer.inGenericMode(true);
          for (unsigned n : {0u, 4u}) log.push_back(describe(lexer.lookahead(n)));
        }
        log.push_back(describe(lexer.lex()));
        if (c.insideSplit && line % 300 == 0) {
          {
            auto generic = lexer.inGenericMode(true);
            log.push_back(describe(lexer.lex()));  // the first ">" of ">>="
          }
          for (unsigned i = 0; i < 2; ++i) log.push_back(describe(lexer.lex()));  // >= and a literal
        } else {
          for (unsigned i = 0; i < 2; ++i) log.push_back(describe(lexer.lex()));
        }
        lexer.skipToNextToken();
        lastTokenStart = lexer.getCurState();
        log.push_back(describe(lexer.lex()));  // ;
      }
      lexer.restoreState(start);
      for (const std::string& token : testing::lexAll(lexer)) log.push_back(token);
      lexer.restoreState(start);
      auto generic = lexer.inGenericMode(true);
      for (const std::string& token : testing::lexAll(lexer)) log.push_back(token);
      return log;
    };
    const std::vector<std::string> kept = run(false);
    const std::vector<std::string> released = run(true);
    ASSERT_EQ(released.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(released[i], kept[i]) << i;
  }
}

// A token that the generic mode splits, read by either scanner of the main lane (after
// a comment, an escape or a non-ASCII character the fast scan hands over to the general
// one), far into the text and behind released tokens, reads in the generic lane as a
// scan in generic mode reads it.
TEST(LexerModesTest, GenericLaneSplitsWhereverTheMainLaneScannedTheToken) {
  const struct {
    const char* name;
    const char* unit;  // repeated; starts with a word and ends with ";"
  } cases[] = {
      {"fast scan only", "a >>= b >= c == d != e;\n"},
      {"after a block comment", "a /* c */ >>= b /* c */ <= c;\n"},
      {"after an escaped string", "a = '\\x41' >= 'b\\n' << c;\n"},
      {"after a non-ASCII word", "a = \xC3\xA9 >>> \xC3\xA9t\xC3\xA9 /= c;\n"},
      {"after a comment with a non-ASCII character", "a // \xC3\xA9\n== b /* \xC3\xA9 */ += c;\n"},
      {"after a number that starts with a dot", "a = .5 -= .25 >>>= c;\n"},
      {"no split token", "a = b < c > d;\n"},
  };
  // Enough units for several runs of the main lane and for releases behind.
  constexpr unsigned UNITS = 1500;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (unsigned i = 0; i < UNITS; ++i) text += c.unit;
    // The tokens of a scan in generic mode from the start, without lanes.
    const std::vector<std::string> expected = scanInGenericMode(text);
    ASSERT_EQ((expected.size() - 1) % UNITS, 0u);
    const size_t perUnit = (expected.size() - 1) / UNITS;

    // Each unit is read in the normal mode after a look ahead in generic mode from its start.
    Lexer lexer(text);
    for (unsigned i = 0; i < UNITS; ++i) {
      {
        auto generic = lexer.inGenericMode(true);
        for (unsigned n : {0u, 3u, static_cast<unsigned>(perUnit) + 1}) {
          ASSERT_EQ(describe(lexer.lookahead(n)), expected[std::min(i * perUnit + n, expected.size() - 1)])
              << "unit " << i << " token " << n;
        }
      }
      while (lexer.lex()->kind != TokenKind::Semicolon) {
      }
      lexer.releaseBehind();
    }
    EXPECT_EQ(lexer.lex()->type, Token::Type::EndOfFile);
  }
}

TEST(LexerModesTest, DocCommentModeIsIndependentOfRestoreState) {
  Lexer lexer("/** d */ x");
  const auto start = lexer.getCurState();
  EXPECT_EQ(lexer.peek()->type, Token::Type::Identifier);
  {
    auto docs = lexer.shouldParseDocComment(true);
    EXPECT_TRUE(lexer.queuedCount() == 0);
    EXPECT_EQ(lexer.peek()->type, Token::Type::DocCommentLiteral);
    lexer.restoreState(start);  // does not touch the doc-comment mode
    EXPECT_TRUE(lexer.docCommentMode);
    EXPECT_EQ(lexer.peek()->type, Token::Type::DocCommentLiteral);
  }
  EXPECT_FALSE(lexer.docCommentMode);
  EXPECT_EQ(lexer.peek()->type, Token::Type::Identifier);
}

TEST(LexerModesTest, GuardedTokenNumKeepsTheFirstGuard) {
  Lexer lexer("a");
  unsigned tokenNum = 0;
  {
    GuardedTokenNum guarded(&tokenNum);
    guarded.setTokenAndGuard(3, lexer.inGenericMode(true));
    EXPECT_EQ(tokenNum, 3u);
    EXPECT_TRUE(lexer.genericMode);
    {
      auto off = lexer.inGenericMode(false);
      // Not taken: this guard ends at once and puts back the mode it changed.
      guarded.setTokenAndGuard(5, std::move(off));
    }
    EXPECT_EQ(tokenNum, 5u);
    EXPECT_TRUE(lexer.genericMode);
  }
  EXPECT_FALSE(lexer.genericMode);
}

TEST(LexerMarkerTest, RangeAndLocationStartAtTheFirstToken) {
  const std::string text = "x\n  /* c */ foo '\xF0\x9D\x84\x9E' bar;";
  // The node keeps the location alone: its indices are found back from the text.
  const LineStarts lines(text);
  Lexer lexer(text);
  lexer.lex();
  lexer.skipComment();
  Lexer::Marker marker(lexer);
  marker.open();
  EXPECT_EQ(marker.startIndex, 12u);
  EXPECT_EQ(marker.endIndex, 0xFFFFFFFFu);
  lexer.lex();
  marker.end();
  EXPECT_EQ(marker.endIndex, 15u);

  Identifier node;
  auto path = std::make_shared<std::string>("m.zorv");
  marker.apply(&node, SourceFiles::add(path, true));
  EXPECT_EQ(lines.indexOf(node.loc.start()), 12u);
  EXPECT_EQ(lines.indexOf(node.loc.end()), 15u);
  ASSERT_TRUE(node.loc);
  EXPECT_EQ(node.getLoc().start, (Position{2, 10}));
  EXPECT_EQ(node.getLoc().end, (Position{2, 13}));
  EXPECT_EQ(node.getLoc().path, path.get());
  EXPECT_TRUE(node.getLoc().isStdLib);
  // The node has its own location; the marker keeps its positions.
  EXPECT_EQ(marker.startPosition, (Position{2, 10}));
  EXPECT_EQ(marker.endPosition, (Position{2, 13}));

  // After a character outside the BMP, columns count two units for it.
  lexer.skipComment();
  Lexer::Marker after(lexer);
  after.open();
  lexer.lex();
  lexer.lex();
  after.end();
  after.apply(&node, SourceFiles::NO_PATH);
  EXPECT_EQ(lines.indexOf(node.loc.start()), 16u);
  EXPECT_EQ(lines.indexOf(node.loc.end()), 24u);
  EXPECT_EQ(node.getLoc().start, (Position{2, 14}));
  EXPECT_EQ(node.getLoc().end, (Position{2, 22}));
  EXPECT_EQ(node.getLoc().path, nullptr);
  EXPECT_FALSE(node.getLoc().isStdLib);
}

}  // namespace
}  // namespace zorv::parser
