/*
 * Steps through UTF-8 text one code point at a time and checks the position after each move. A
 * position joins a byte pointer, an index in UTF-16 units and the number of code points left,
 * while nextChar holds the character standing there. Ill-formed text is refused when the scanner
 * is built, so stepping starts from text already checked and counted. The pointer leads into the
 * text, which the scanner either owns or borrows, so copying and moving are tested for both.
 */
#include <gtest/gtest.h>
#include <utf8.h>

#include <sstream>

#include "parser/lexer/Scanner.h"

namespace zorv::parser {
namespace {

// The literal is split before "b" because a hex escape takes as many hex digits as follow, and "b"
// is one.
TEST(ScannerTest, CountsUtf16IndicesAcrossMultiByteCharacters) {
  // "a", U+00E9 (2 bytes), U+1D11E (4 bytes), "b"
  Scanner s(
      "a\xC3\xA9\xF0\x9D\x84\x9E"
      "b");
  // Three measures differ here: 1+2+4+1 = 8 bytes, 4 code points and 5 UTF-16 units.
  EXPECT_EQ(s.pos.codePointsLeft, 4u);
  std::vector<uint32_t> indices;
  std::vector<char32_t> chars;
  while (s.pos.codePointsLeft > 0) {
    // Read before next(), which moves on, so that the index belongs to the character stored with
    // it.
    indices.push_back(s.pos.index);
    chars.push_back(s.next());
  }
  // The index goes from 2 to 4 over U+1D11E, which takes two UTF-16 units.
  EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 4}));
  EXPECT_EQ(chars, (std::vector<char32_t>{'a', 0xE9, 0x1D11E, 'b'}));
  EXPECT_EQ(s.pos.index, 5u);
  EXPECT_EQ(s.nextChar, 0u);
}

TEST(ScannerTest, EndOfTextIsNoCodePointsLeftNotNul) {
  Scanner empty("");
  EXPECT_EQ(empty.pos.codePointsLeft, 0u);
  // At the end next() returns 0 and leaves the position alone, so a further call does no harm to
  // the index.
  EXPECT_EQ(empty.next(), 0u);
  EXPECT_EQ(empty.pos.index, 0u);

  Scanner nul(std::string(1, '\0'));
  // A NUL in the text gives the same nextChar as the end does. Loops must therefore test
  // codePointsLeft, or they would stop at the NUL.
  EXPECT_EQ(nul.nextChar, 0u);
  EXPECT_EQ(nul.pos.codePointsLeft, 1u);
  EXPECT_EQ(nul.next(), 0u);
  EXPECT_EQ(nul.pos.codePointsLeft, 0u);
  EXPECT_EQ(nul.pos.index, 1u);
}

TEST(ScannerTest, PeekAndMatchStopAtTheEnd) {
  Scanner s("xy");
  EXPECT_EQ(s.peekNext(0), U'x');
  EXPECT_EQ(s.peekNext(1), U'y');
  EXPECT_EQ(s.peekNext(3), 0u);
  s.next();
  EXPECT_EQ(s.peekNext(1), 0u);

  Scanner lt("<!-");
  // The wanted text is longer than what is left, which is a plain mismatch. Both overloads, for a
  // literal and for a std::string, have to stop at the end.
  EXPECT_FALSE(lt.match("<!--"));
  EXPECT_FALSE(lt.match(std::string("<!--")));
  EXPECT_TRUE(lt.match("<!"));
  EXPECT_TRUE(lt.match(std::string("<!-")));
}

TEST(ScannerTest, SkipRestoreSubstrAndCompare) {
  Scanner s("abc\xC3\xA9z");
  const auto start = s.pos;
  // Counts code points and not bytes: four of them cover "abc" and the two-byte letter, five bytes
  // in all.
  s.skipCharacters(4);
  EXPECT_EQ(s.nextChar, U'z');
  EXPECT_EQ(s.substr(start, s.pos), "abc\xC3\xA9");
  EXPECT_EQ(s.compare(start, 3, "abc"), 0);
  EXPECT_NE(s.compare(start, 3, "abd"), 0);
  EXPECT_TRUE(start < s.pos);
  // Going back also reloads nextChar, which would otherwise still hold the "z".
  s.restorePos(start);
  EXPECT_EQ(s.nextChar, U'a');
  EXPECT_EQ(s.pos, start);
}

TEST(ScannerTest, RejectsEveryIllFormedTextAsInvalidUtf8) {
  // The longer rows put the bad byte before, right after and behind runs of 8 and 64 ASCII bytes,
  // so that checking such runs in blocks cannot step over it.
  const std::vector<std::string> bad = {
      "\x80",              // continuation byte without a lead
      "a\xC3",             // cut off by the end
      "\xE2\x82",          // three-byte sequence cut after two bytes
      "\xC3\x28",          // wrong continuation byte
      "\xC0\xAF",          // overlong form
      "\xED\xA0\x80",      // encoded surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xFF",
      "abcdefghij\xC3\x28",  // after a run of ASCII longer than eight bytes
      "abcdefg\x80"
      "abcdefgh",                                             // a stray byte within the first eight
      std::string(64, 'a') + "\x80",                          // after a run of sixty-four ASCII bytes
      std::string(100, 'a') + "\xC3" + std::string(30, 'b'),  // within a later run
  };
  for (const auto& text : bad) {
    EXPECT_THROW(Scanner{text}, utf8::invalid_utf8) << ::testing::PrintToString(text);
    // The same texts give -1 here instead of an exception.
    EXPECT_EQ(Utf8Utils::calcLen(text), -1) << ::testing::PrintToString(text);
  }
}

TEST(ScannerTest, CountsCodePointsAcrossAsciiRunsAndSequences) {
  // Expected counts add one per sequence to the ASCII bytes: 65+1+70 = 136 and 40+1+100 = 141,
  // though the sequences take two and four bytes.
  const struct {
    std::string text;
    uint32_t codePoints;
  } cases[] = {
      {"", 0},
      {"abcdefg", 7},
      {"abcdefgh", 8},
      {"abcdefgh\xC3\xA9", 9},
      {"abcdefg\xC3\xA9"
       "0123456789",
       18},
      {"\xF0\x9D\x84\x9E"
       "abcdefghijklmnop"
       "\xE2\x82\xAC",
       18},
      // Runs of sixty-four ASCII bytes at once: the text ending with one, a character
      // of two bytes on either side of its edge, and within one.
      {std::string(64, 'a'), 64},
      {std::string(128, 'a'), 128},
      {std::string(63, 'a') + "\xC3\xA9", 64},
      {std::string(64, 'a') + "\xC3\xA9", 65},
      {std::string(65, 'a') + "\xC3\xA9" + std::string(70, 'b'), 136},
      {std::string(40, 'a') + "\xF0\x9D\x84\x9E" + std::string(100, 'b'), 141},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scanner{c.text}.pos.codePointsLeft, c.codePoints) << ::testing::PrintToString(c.text);
  }
}

TEST(ScannerTest, CopiesAndMovesPointIntoTheirOwnText) {
  Scanner a("hello world");
  a.skipCharacters(2);
  Scanner b(a);
  // This scanner owns its text, so the copy has a buffer of its own and its pointer must lead
  // there, at the same offset. Left pointing into the first buffer, it would dangle once that
  // scanner is gone.
  EXPECT_NE(b.pos.ptr, a.pos.ptr);
  EXPECT_GE(b.pos.ptr, b.text.data());
  EXPECT_LT(b.pos.ptr, b.text.data() + b.text.size());
  b.skipCharacters(3);
  EXPECT_EQ(a.nextChar, U'l');
  EXPECT_EQ(a.pos.index, 2u);
  EXPECT_EQ(b.nextChar, U' ');
  EXPECT_EQ(b.substr(Scanner::CodePos(b.text), b.pos), "hello");

  Scanner c;
  c = b;
  EXPECT_EQ(c.pos.ptr, c.text.data() + 5);
  Scanner d(std::move(c));
  EXPECT_EQ(d.pos.ptr, d.text.data() + 5);
  EXPECT_EQ(d.next(), U' ');
  // A short text lives inside the object (small-string storage): moving must re-point too.
  Scanner small("ab");
  small.next();
  // Moving such a string copies its characters into the new object, so a pointer taken over
  // unchanged would still lead into the old one.
  Scanner moved(std::move(small));
  EXPECT_EQ(moved.pos.ptr, moved.text.data() + 1);
}

// A text the caller keeps is read where it is, by the scanner and by its copies; one
// handed over is kept by the scanner.
TEST(ScannerTest, ReadsALentTextWhereItIsAndKeepsAGivenOne) {
  const std::string lent = "a text too long for the small-string storage";
  // A named string is only viewed, so it has to outlive this scanner and also the copies made from
  // it, which share the same buffer.
  Scanner viewing(lent);
  EXPECT_EQ(viewing.text.data(), lent.data());
  viewing.skipCharacters(2);
  Scanner copy(viewing);
  EXPECT_EQ(copy.pos.ptr, lent.data() + 2);
  Scanner moved(std::move(copy));
  EXPECT_EQ(moved.pos.ptr, lent.data() + 2);
  Scanner assigned;
  assigned = moved;
  EXPECT_EQ(assigned.pos.ptr, lent.data() + 2);
  EXPECT_EQ(assigned.next(), U't');

  std::string given = lent;
  // Handing the string over with std::move makes the scanner its owner; copies of this scanner
  // then get buffers of their own.
  Scanner keeping(std::move(given));
  EXPECT_NE(keeping.text.data(), lent.data());
  EXPECT_EQ(keeping.text, lent);
  Scanner keptCopy(keeping);
  EXPECT_NE(keptCopy.text.data(), keeping.text.data());
  EXPECT_EQ(keptCopy.text, lent);
}

TEST(ScannerTest, PrintsPositions) {
  Scanner s("ab");
  s.next();
  std::ostringstream os;
  os << s.pos;
  s.next();
  os << " " << s.pos;
  EXPECT_EQ(os.str(), "1(b) 2(end)");
}

TEST(ScannerTest, ToUtf8) {
  EXPECT_EQ(Scanner::toUtf8(0), std::string(1, '\0'));
  EXPECT_EQ(Scanner::toUtf8('A'), "A");
  EXPECT_EQ(Scanner::toUtf8(0xE9), "\xC3\xA9");
  EXPECT_EQ(Scanner::toUtf8(0x20AC), "\xE2\x82\xAC");
  EXPECT_EQ(Scanner::toUtf8(0x1D11E), "\xF0\x9D\x84\x9E");
  // A lone surrogate has no UTF-8 form, so it is written out as the text of its escape, six ASCII
  // characters, instead of throwing. Values above U+10FFFF do throw.
  EXPECT_EQ(Scanner::toUtf8(0xD834), "\\ud834");
  EXPECT_EQ(Scanner::toUtf8(0xDFFF), "\\udfff");
  EXPECT_THROW(Scanner::toUtf8(0x110000), utf8::invalid_code_point);
}

TEST(ScannerTest, SurrogateHelpers) {
  // Despite the name, a single code unit is tested: high ones run from D800 to DBFF, low ones up
  // to DFFF.
  EXPECT_TRUE(Scanner::isHighUtf16SurrogatePair(0xD800));
  EXPECT_TRUE(Scanner::isHighUtf16SurrogatePair(0xDBFF));
  EXPECT_FALSE(Scanner::isHighUtf16SurrogatePair(0xDC00));
  EXPECT_TRUE(Scanner::isLowUtf16SurrogatePair(0xDFFF));
  EXPECT_FALSE(Scanner::isLowUtf16SurrogatePair(0xDBFF));
  // (0xD834-0xD800)*0x400 is 0xD000; adding 0xDD1E-0xDC00 = 0x11E and 0x10000 gives 0x1D11E.
  EXPECT_EQ(Scanner::utf16SurrogatePairToUtf32(0xD834, 0xDD1E), 0x1D11Eu);
  EXPECT_EQ(Scanner::utf16SurrogatePairToUtf32(0xDBFF, 0xDFFF), 0x10FFFFu);
}

TEST(ScannerTest, Utf8Utils) {
  EXPECT_EQ(Utf8Utils::calcLen(""), 0);
  EXPECT_EQ(Utf8Utils::calcLen("a\xC3\xA9\xF0\x9D\x84\x9E"), 3);
  // Only the first sequence is decoded; the "x" behind it plays no part.
  EXPECT_EQ(Utf8Utils::getFirstChar("\xE2\x82\xAC"
                                    "x"),
            0x20ACu);
}

}  // namespace
}  // namespace zorv::parser
