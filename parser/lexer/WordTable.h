#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "parser/lexer/Token.h"
#include "parser/lexer/TokenKinds.h"

namespace zorv::parser {

// What a word scans as: a keyword with its kind, a literal word (null, undefined, true,
// false) or an identifier, whose kind is None.
struct WordClass {
  Token::Type type = Token::Type::Identifier;
  TokenKind kind = TokenKind::None;
};

namespace word_table {

// The reserved words are found by a perfect hash of their first two and last two
// letters and their length: one slot to read and at most one word to compare, where
// a search by text would compare several.
struct Word {
  std::string_view text;
  WordClass cls;
};

inline constexpr std::array<Word, 4> LITERAL_WORDS = {{
    {"null", {Token::Type::NullLiteral, TokenKind::None}},
    {"undefined", {Token::Type::UndefinedLiteral, TokenKind::None}},
    {"true", {Token::Type::BooleanLiteral, TokenKind::None}},
    {"false", {Token::Type::BooleanLiteral, TokenKind::None}},
}};

constexpr size_t countKeywords() {
  size_t count = 0;
  for (const token_kinds::Entry& entry : token_kinds::ENTRIES) count += entry.keyword ? 1 : 0;
  return count;
}

inline constexpr size_t WORD_COUNT = countKeywords() + LITERAL_WORDS.size();
inline constexpr size_t MIN_SIZE = 2;
inline constexpr size_t MAX_SIZE = 15;
inline constexpr unsigned SLOT_BITS = 9;
// Odd, and chosen so that no two words share a slot (the static_assert below checks
// it); a new keyword that collides needs another one.
inline constexpr uint32_t MULTIPLIER = 0x00C4927Du;

// The word's slot; the word has MIN_SIZE to MAX_SIZE bytes.
constexpr uint32_t slotOf(std::string_view word) {
  const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(word[i])); };
  const size_t n = word.size();
  const uint32_t key = (byte(0) | byte(1) << 8 | byte(n - 2) << 16 | byte(n - 1) << 24) ^ static_cast<uint32_t>(n);
  return (key * MULTIPLIER) >> (32 - SLOT_BITS);
}

// A word's bytes as two little-endian 64-bit values, the bytes past its end zero, and
// its class.
struct alignas(32) PackedWord {
  uint64_t low = 0;
  uint64_t high = 0;
  WordClass cls;
  uint32_t head = 0;  // the class as a token's first four bytes: type | kind << 8
};

constexpr uint32_t headOf(WordClass cls) {
  return static_cast<uint32_t>(cls.type) | static_cast<uint32_t>(cls.kind) << 8;
}

// The bytes of the word among its first eight, by its size: a word's first eight
// bytes as a little-endian value, masked so, plus its size, are the key of its slot
// among the packed words.
inline constexpr std::array<uint64_t, 16> FIRST_EIGHT_MASKS = [] {
  std::array<uint64_t, 16> masks{};
  for (size_t size = 0; size < 16; ++size) masks[size] = size >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * size)) - 1;
  return masks;
}();
// Odd, and chosen so that no two words share a packed slot (checked as for MULTIPLIER).
inline constexpr uint64_t PACKED_MULTIPLIER = 0xBB2D420F0F88080Bu;

// The packed slot of a word whose first eight bytes, masked by its size, are `first`.
constexpr uint32_t packedSlotOf(uint64_t first, size_t size) {
  return static_cast<uint32_t>(((first + size) * PACKED_MULTIPLIER) >> (64 - SLOT_BITS));
}

struct Table {
  std::array<Word, WORD_COUNT> words{};
  std::array<PackedWord, WORD_COUNT + 1> packed{};  // from index 1 on
  // Index + 1 into `words`; 0 for an empty slot.
  std::array<uint8_t, size_t{1} << SLOT_BITS> slots{};
  // Index into `packed` by packedSlotOf; 0 for an empty slot.
  std::array<uint8_t, size_t{1} << SLOT_BITS> packedSlots{};
  bool perfect = true;  // no two words in one slot, every word of MIN_SIZE to MAX_SIZE bytes
};

constexpr Table buildTable() {
  Table table;
  size_t count = 0;
  const auto add = [&](const Word& word) {
    table.words[count] = word;
    PackedWord& packed = table.packed[count + 1];
    packed.cls = word.cls;
    packed.head = headOf(word.cls);
    for (size_t i = 0; i < word.text.size() && i < 16; ++i) {
      (i < 8 ? packed.low : packed.high) |= uint64_t{static_cast<unsigned char>(word.text[i])} << (8 * (i % 8));
    }
    ++count;
    if (word.text.size() < MIN_SIZE || word.text.size() > MAX_SIZE) {
      table.perfect = false;
      return;
    }
    uint8_t& slot = table.slots[slotOf(word.text)];
    if (slot != 0) table.perfect = false;
    slot = static_cast<uint8_t>(count);
    uint8_t& packedSlot = table.packedSlots[packedSlotOf(packed.low, word.text.size())];
    if (packedSlot != 0) table.perfect = false;
    packedSlot = static_cast<uint8_t>(count);
  };
  for (const token_kinds::Entry& entry : token_kinds::ENTRIES) {
    if (entry.keyword) add({entry.text, {Token::Type::Keyword, entry.kind}});
  }
  for (const Word& word : LITERAL_WORDS) add(word);
  return table;
}

inline constexpr Table TABLE = buildTable();
static_assert(TABLE.perfect && WORD_COUNT < 256, "the reserved words need another MULTIPLIER");

// By a word's size, the masks of its bytes among the first eight and the next eight.
struct SizeMasks {
  std::array<uint64_t, 16> low{};
  std::array<uint64_t, 16> high{};
};
inline constexpr SizeMasks SIZE_MASKS = [] {
  SizeMasks masks;
  for (size_t size = 0; size < 16; ++size) {
    masks.low[size] = size >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * size)) - 1;
    masks.high[size] = size > 8 ? (uint64_t{1} << (8 * (size - 8))) - 1 : 0;
  }
  return masks;
}();

}  // namespace word_table

// The class of a word of any text: found by its slot and one comparison.
constexpr WordClass classifyWord(std::string_view word) {
  using namespace word_table;
  if (word.size() < MIN_SIZE || word.size() > MAX_SIZE) return {};
  const uint8_t slot = TABLE.slots[slotOf(word)];
  if (slot == 0) return {};
  const Word& candidate = TABLE.words[slot - 1];
  if (candidate.text.size() != word.size()) return {};
  // Short words: a loop compares them in fewer steps than a call would.
  for (size_t i = 0; i < word.size(); ++i) {
    if (candidate.text[i] != word[i]) return {};
  }
  return candidate.cls;
}

// The class, as a token's first four bytes (see headOf), of a word without a NUL, of
// one to fifteen bytes, with 16 bytes readable from its start: its first eight bytes
// give its slot, and the candidate is compared in two 64-bit steps rather than byte
// by byte.
inline uint32_t wordHeadOf16(const char* word, size_t size) {
  using namespace word_table;
  static_assert(MAX_SIZE < 16);
  uint64_t low = 0;
  std::memcpy(&low, word, sizeof low);
  low &= FIRST_EIGHT_MASKS[size];
  const uint8_t slot = TABLE.packedSlots[packedSlotOf(low, size)];
  constexpr uint32_t IDENTIFIER = headOf({});
  if (slot == 0) return IDENTIFIER;
  uint64_t high = 0;
  std::memcpy(&high, word + 8, sizeof high);
  // The bytes past the word are masked off. The candidate's bytes past its end are
  // zero and a word holds no NUL, so equal bytes mean equal sizes too.
  const PackedWord& candidate = TABLE.packed[slot];
  if ((low ^ candidate.low) | ((high & SIZE_MASKS.high[size]) ^ candidate.high)) return IDENTIFIER;
  return candidate.head;
}

// classifyWord for a word without a NUL, of at least one byte, with 16 bytes readable
// from its start.
inline WordClass classifyWordOf16(const char* word, size_t size) {
  if constexpr (std::endian::native != std::endian::little) return classifyWord(std::string_view(word, size));
  if (size > word_table::MAX_SIZE) return {};
  const uint32_t head = wordHeadOf16(word, size);
  return {static_cast<Token::Type>(head & 0xFF), static_cast<TokenKind>(head >> 8)};
}

// classifyWord for a word without a NUL, of at least one byte, in a text: where the
// text holds at least 16 bytes from the word's start, classifyWordOf16.
inline WordClass classifyWordInText(const char* word, size_t size, const char* textEnd) {
  if (textEnd - word < 16) return classifyWord(std::string_view(word, size));
  return classifyWordOf16(word, size);
}

}  // namespace zorv::parser
