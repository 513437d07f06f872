#pragma once

// The text that the code generator writes: appends to one growing string, and the
// count of UTF-16 units in it, which source-map columns are measured in. The count is
// brought up to date only when it is asked for, so a generation without a source map
// never counts.
//
// Between openWrites() and closeWrites() the string is kept longer than the text, and
// the pieces are copied through a pointer into that room: an append is a compare and
// a copy, without the string's own checks and length updates. The room is added in
// steps of ROOM bytes, small enough that the string's zero fill is a few vector
// stores. The string then holds room after the text, so it is read only after
// closeWrites(), which cuts it to the text (the destructor closes too); size(), the
// counts and str() read the text alone.

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/Name.h"

namespace zorv::compiler {

class OutputBuffer {
 public:
  // Appends to text, which must outlive the buffer; what text holds already is kept
  // and counted like the rest.
  explicit OutputBuffer(std::string& text) : text(&text) { atEnd(); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  ~OutputBuffer() { closeWrites(); }

  // Opens the string's room to the appends that follow (see above).
  void openWrites() {
    if (open) return;
    open = true;
    atEnd();
  }
  // Cuts the string to the text written; later appends go through the string.
  void closeWrites() {
    if (!open) return;
    text->resize(size());
    open = false;
    atEnd();
  }

  [[gnu::always_inline]] void append(std::string_view piece) {
    if (static_cast<size_t>(limit - cursor) >= piece.size()) {
      copyBytes(cursor, piece.data(), piece.size());
      cursor += piece.size();
    } else {
      appendBeyond(piece);
    }
  }
  // A string's storage is at least STRING_STORAGE bytes: its inline buffer, or a heap
  // block for a longer text. A piece of a string up to that size is copied as one block
  // of that size when the room holds it, without sorting it by length; the bytes past
  // the piece land in the room, where the next piece overwrites them.
  [[gnu::always_inline]] void append(const std::string& piece) {
    if (piece.size() <= STRING_STORAGE && static_cast<size_t>(limit - cursor) >= STRING_STORAGE) {
      std::memcpy(cursor, piece.data(), STRING_STORAGE);
      cursor += piece.size();
    } else {
      append(std::string_view(piece));
    }
  }
  [[gnu::always_inline]] void append(char c) {
    if (cursor != limit) {
      *cursor++ = c;
    } else {
      appendBeyond(std::string_view(&c, 1));
    }
  }
  // The decimal digits of value, with a leading "-" when it is negative.
  template <std::integral Integer>
  void appendInteger(Integer value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    append(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
  }

  [[gnu::always_inline]] OutputBuffer& operator<<(std::string_view piece) {
    append(piece);
    return *this;
  }
  [[gnu::always_inline]] OutputBuffer& operator<<(const std::string& piece) {
    append(piece);
    return *this;
  }
  [[gnu::always_inline]] OutputBuffer& operator<<(const common::Name& name) {
    append(name.str());
    return *this;
  }
  [[gnu::always_inline]] OutputBuffer& operator<<(const char* piece) {
    append(std::string_view(piece));
    return *this;
  }
  [[gnu::always_inline]] OutputBuffer& operator<<(char c) {
    append(c);
    return *this;
  }
  // Integers only; a char is a character (above) and a bool is no number.
  template <std::integral Integer>
  requires(!std::same_as<Integer, char> && !std::same_as<Integer, bool>) OutputBuffer& operator<<(Integer value) {
    appendInteger(value);
    return *this;
  }

  // Bytes written so far.
  size_t size() const { return open ? static_cast<size_t>(cursor - text->data()) : text->size(); }
  // Appends n bytes that are written later through data(); returns where they start.
  size_t appendRoom(size_t n) {
    const size_t start = size();
    if (static_cast<size_t>(limit - cursor) >= n) {
      cursor += n;
    } else if (!open) {
      text->resize(start + n);
      atEnd();
    } else {
      text->resize(start + std::max(n, ROOM));
      at(start + n);
    }
    return start;
  }
  // The bytes of the string, valid until the next append.
  char* data() { return text->data(); }
  // The bytes written so far, valid until the next append; the writes stay open.
  std::string_view written() const { return {text->data(), size()}; }
  // The text written; closes the writes first.
  const std::string& str() {
    closeWrites();
    return *text;
  }
  // UTF-16 units of the UTF-8 text written so far: a four-byte sequence is two units,
  // continuation bytes count nothing.
  int64_t utf16Units() const { return utf16UnitsBefore(size()); }
  // The units of the first `end` bytes written (at most all of them). An ASCII byte is
  // one unit, so only the other bytes are counted: found eight bytes at a time, each
  // looked at once while the ends asked for do not go back; an earlier end counts
  // again from the start. Between two other bytes a count costs a few instructions.
  int64_t utf16UnitsBefore(size_t end) const {
    const char* const written = text->data();
    const size_t size = end < this->size() ? end : this->size();
    if (size < counted) {
      counted = 0;
      correction = 0;
      nextOther = 0;
    }
    while (nextOther < size) {
      // Another byte, or where the text ended when it was last searched.
      const auto byte = static_cast<unsigned char>(written[nextOther]);
      if (byte >= 0x80U) {
        correction += unitsOfByte(byte) - 1;
        counted = nextOther + 1;
        nextOther = counted;
      }
      nextOther = skipAscii(nextOther);
    }
    counted = size;
    return static_cast<int64_t>(size) + correction;
  }

 private:
  // A lead or single byte starts a unit, a four-byte sequence's lead two.
  static int64_t unitsOfByte(unsigned char byte) {
    return ((byte & 0xC0U) != 0x80U ? 1 : 0) + ((byte & 0xF8U) == 0xF0U ? 1 : 0);
  }

  // The first byte at or after `from` that is not ASCII, or the end of the text.
  size_t skipAscii(size_t from) const {
    const char* const written = text->data();
    const size_t size = this->size();
    constexpr uint64_t HIGH_BITS = 0x8080808080808080ULL;
    for (; from + 8 <= size; from += 8) {
      uint64_t group;
      std::memcpy(&group, written + from, sizeof group);
      if ((group & HIGH_BITS) != 0) break;
    }
    while (from < size && static_cast<unsigned char>(written[from]) < 0x80U) ++from;
    return from;
  }

  // The bytes every string's storage holds, whatever its length: the inline buffer's
  // size; a string holds a longer text in a heap block at least as large.
  static constexpr size_t STRING_STORAGE = 16;

  // The room added when a piece does not fit: below the size from which the
  // library fills by a string instruction, which costs an instruction per byte.
  static constexpr size_t ROOM = 1024;

  // Copies n bytes. Pieces are mostly names and operators of a few bytes: up to 16
  // they are copied inline by two overlapping loads and stores of the largest size
  // that fits, without a library call; a constant n leaves one of the cases.
  [[gnu::always_inline]] static void copyBytes(char* to, const char* from, size_t n) {
    if (n > 16) {
      std::memcpy(to, from, n);
    } else if (n >= 8) {
      uint64_t head;
      uint64_t tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + n - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
      uint32_t head;
      uint32_t tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + n - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + n - 4, &tail, 4);
    } else if (n != 0) {
      // One to three bytes: the first, the middle and the last.
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
  }

  // The cursor at byte `used` of the string, the limit at its end. Closed, the two
  // are equal, so that every append goes through the string.
  void at(size_t used) {
    cursor = text->data() + used;
    limit = text->data() + text->size();
  }
  void atEnd() { at(text->size()); }
  // A piece that does not fit: through the string; while the writes are open, the
  // string is lengthened to ROOM bytes past the text, or to the piece when it is
  // longer (its capacity grows by the string's own steps).
  void appendBeyond(std::string_view piece) {
    const size_t used = size();
    if (!open) {
      text->append(piece);
      atEnd();
      return;
    }
    text->resize(used + std::max(piece.size(), ROOM));
    std::memcpy(text->data() + used, piece.data(), piece.size());
    at(used + piece.size());
  }

  std::string* text;
  // While the writes are open: where the next byte goes, and the end of the room;
  // the text is the bytes before the cursor.
  char* cursor = nullptr;
  char* limit = nullptr;
  bool open = false;
  // The bytes before `counted` are counted: their units are as many as they are, plus
  // `correction`. The bytes from `counted` to nextOther are ASCII; nextOther is a byte
  // that is not, or where the text ended when it was searched.
  mutable size_t counted = 0;
  mutable int64_t correction = 0;
  mutable size_t nextOther = 0;
};

}  // namespace zorv::compiler
