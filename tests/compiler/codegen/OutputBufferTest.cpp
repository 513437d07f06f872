// The code generator's output buffer: integers written as a stream writes them, and
// the UTF-16 count brought up to date piece by piece.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/codegen/OutputBuffer.h"

namespace zorv::compiler {
namespace {

// What an output stream writes for value.
template <class Integer>
std::string streamed(Integer value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

template <class Integer>
void expectAsStreamed(Integer value) {
  SCOPED_TRACE(streamed(value));
  std::string text = "x";
  OutputBuffer out(text);
  out << value;
  EXPECT_EQ(text, "x" + streamed(value));
}

TEST(OutputBuffer, IntegersAsAStreamWritesThem) {
  for (const int32_t value :
       {0, 1, -1, 9, 10, -10, 65535, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
    expectAsStreamed(value);
  }
  for (const uint32_t value : {0U, 7U, 1114111U, std::numeric_limits<uint32_t>::max()}) expectAsStreamed(value);
  for (const int64_t value :
       {int64_t{-1}, int64_t{1} << 53, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}) {
    expectAsStreamed(value);
  }
  for (const uint64_t value : {uint64_t{0}, uint64_t{10000000000}, std::numeric_limits<uint64_t>::max()}) {
    expectAsStreamed(value);
  }
  expectAsStreamed(size_t{4096});
  expectAsStreamed(static_cast<unsigned short>(65535));
}

TEST(OutputBuffer, CharactersAndTextAppendInOrder) {
  std::string text;
  OutputBuffer out(text);
  const std::string owned = "own";
  out << "a" << 'b' << std::string_view("cd", 1) << owned << "" << '\0' << 'z';
  EXPECT_EQ(text, std::string("abcown\0z", 8));
  EXPECT_EQ(out.size(), 8U);
}

// The count must be the same whether it is asked after every piece or once at the
// end, also when a piece ends inside a UTF-8 sequence.
TEST(OutputBuffer, Utf16UnitsCountedLazily) {
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    int64_t units;
  } cases[] = {
      {"ascii", {"ab", "c"}, 3},
      {"two-byte split", {"\xC3", "\xA9"}, 1},
      {"three-byte split", {"\xE2\x80", "\xA8x"}, 2},
      {"four-byte split at every byte", {"\xF0", "\x9F", "\x98", "\x80"}, 2},
      {"four-byte then text", {"\xF0\x9F\x98\x80", "ab"}, 4},
      {"empty pieces", {"", "a", ""}, 1},
      // Longer texts are counted eight bytes at a time where they are ASCII.
      {"long ascii", {"abcdefghijklmnopq"}, 17},
      {"four-byte inside a group of eight",
       {"abcde\xF0\x9F\x98\x80"
        "fghijklmn"},
       16},
      {"three-byte among long ascii", {"abcdefgh", "ij\xE2\x80\xA8klmnopqrstu"}, 22},
      {"continuation bytes only in a group", {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string eager = "\xC3\xA9";  // held before: counted like the rest
    std::string lazy = eager;
    OutputBuffer eagerOut(eager);
    OutputBuffer lazyOut(lazy);
    EXPECT_EQ(eagerOut.utf16Units(), 1);
    for (const std::string& piece : c.pieces) {
      eagerOut << piece;
      lazyOut << piece;
      (void)eagerOut.utf16Units();
    }
    EXPECT_EQ(eagerOut.utf16Units(), 1 + c.units);
    EXPECT_EQ(lazyOut.utf16Units(), 1 + c.units);
  }
}

// Every byte but a continuation byte starts a unit; a four-byte lead starts two.
int64_t unitsByByte(const std::string& text) {
  int64_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 || byte >= 0xC0) ++units;
    if (byte >= 0xF0 && byte <= 0xF7) ++units;
  }
  return units;
}

// The units before a byte offset, asked in any order and while the text grows, must
// equal the count of a buffer that holds only those bytes.
TEST(OutputBuffer, Utf16UnitsBeforeAnOffset) {
  const struct {
    const char* name;
    std::vector<std::string> pieces;  // written one by one, every offset asked after each
  } cases[] = {
      {"ascii", {"abcdefghijklmnopqrstuvwxyz", "0123"}},
      {"other bytes among ascii", {"abcdefghij\xC3\xA9klmnopqrs", "tu\xF0\x9F\x98\x80vwxyz0123456789"}},
      {"other bytes first", {"\xE2\x80\xA8\xF0\x9F\x98\x80", "abcdefghijklmnop\xC3\xA9"}},
      {"sequence split over pieces", {"abcdefgh\xF0\x9F", "\x98\x80ijklmnop"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    OutputBuffer out(text);
    for (const std::string& piece : c.pieces) {
      out << piece;
      std::vector<size_t> offsets;
      for (size_t at = 0; at <= text.size() + 2; ++at) offsets.push_back(at);  // ascending, then past the end
      for (size_t at = text.size() + 1; at-- > 0;) offsets.push_back(at);      // descending
      for (size_t at = 0; at <= text.size(); at += 3) offsets.push_back(at);   // ascending by steps
      for (const size_t at : offsets) {
        EXPECT_EQ(out.utf16UnitsBefore(at), unitsByByte(text.substr(0, at))) << "before " << at;
      }
      EXPECT_EQ(out.utf16Units(), unitsByByte(text));
    }
  }
}

// Short pieces are copied inline by sizes: every length, at every offset from the end
// of the room, must give the piece's bytes and no other.
TEST(OutputBuffer, PiecesOfEveryLengthCopiedExactly) {
  std::string source;
  for (int i = 0; i < 40; ++i) source += static_cast<char>('A' + i);
  std::string plain;
  std::string text;
  {
    OutputBuffer out(text);
    out.openWrites();
    for (size_t round = 0; round < 70; ++round) {
      for (size_t length = 0; length <= source.size(); ++length) {
        const std::string_view piece(source.data() + round % 3, length - (length > 37 ? round % 3 : 0));
        out << piece;
        plain += piece;
      }
    }
    ASSERT_EQ(out.size(), plain.size());
  }
  EXPECT_TRUE(text == plain);
}

// A short string is copied as one block of its storage's size: strings of every
// length, held inline or in a heap block larger than the text, at every offset from
// the end of the room, must give their bytes and no other, whatever the room held.
TEST(OutputBuffer, StringPiecesOfEveryLengthCopiedExactly) {
  std::vector<std::string> pieces;
  for (size_t length = 0; length <= 40; ++length) {
    std::string letters;
    for (size_t i = 0; i < length; ++i) letters += static_cast<char>('a' + (i + length) % 26);
    pieces.push_back(letters);
    // The same text in a heap block: grown long, then cut short.
    std::string heap(100, '#');
    heap.assign(letters);
    pieces.push_back(heap);
  }
  const std::string_view filler("0123456789ABCDEFGHIJ");
  std::string plain;
  std::string text;
  {
    OutputBuffer out(text);
    out.openWrites();
    for (size_t round = 0; round < 70; ++round) {
      for (const std::string& piece : pieces) {
        // A view of odd length between the strings moves them across the room's end.
        out << filler.substr(0, round % 7) << piece;
        plain += filler.substr(0, round % 7);
        plain += piece;
      }
    }
    ASSERT_EQ(out.size(), plain.size());
  }
  EXPECT_TRUE(text == plain);
}

// While the writes are open the string holds room after the text: the text, its size
// and its counts must be those of a buffer that appends through the string, across
// the room's growth, with pieces longer than the room, and once closed (also by
// str() and by the destructor) the string must hold the text alone.
TEST(OutputBuffer, OpenWritesGiveTheTextOfPlainAppends) {
  const std::string big(10000, 'b');
  const std::vector<std::string> pieces = {"x", "\xC3\xA9", big, "", "yz", std::string(5000, '\xC3'), "end"};
  std::string plain = "held ";
  OutputBuffer plainOut(plain);
  std::string text = "held ";
  {
    OutputBuffer out(text);
    out.openWrites();
    for (int round = 0; round < 3; ++round) {
      for (const std::string& piece : pieces) {
        out << piece;
        plainOut << piece;
        out << 'c' << round;
        plainOut << 'c' << round;
        ASSERT_EQ(out.size(), plain.size());
        ASSERT_EQ(out.utf16Units(), plainOut.utf16Units());
        ASSERT_TRUE(std::string_view(text.data(), out.size()) == plain);
      }
      // Closing and opening again keeps the text, whichever way it is closed; the
      // last round is left open for the closes below.
      if (round == 2) break;
      if (round == 0) out.closeWrites();
      if (round == 1) {
        EXPECT_TRUE(out.str() == plain);
      }
      EXPECT_TRUE(text == plain);
      out.openWrites();
      out.openWrites();
    }
    // Appends after closing go through the string.
    out.closeWrites();
    out << "tail";
    plainOut << "tail";
    EXPECT_TRUE(text == plain);
    out.openWrites();
    out << '!';
    plainOut << '!';
  }
  EXPECT_TRUE(text == plain);
}

}  // namespace
}  // namespace zorv::compiler
