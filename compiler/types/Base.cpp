#include "compiler/types/Base.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "common/InternalError.h"
#include "common/TypeNames.h"

namespace zorv::compiler::type {

namespace {

namespace names = common::type;

// The keyword texts by kind, NONE first.
const std::string* const TEXTS[] = {
    nullptr,
    &names::EXTERNAL,
    &names::VOID,
    &names::NULL_T,
    &names::STRING,
    &names::BOOLEAN,
    &names::BYTE,
    &names::SIGNED_BYTE,
    &names::SHORT,
    &names::UNSIGNED_SHORT,
    &names::INT,
    &names::UNSIGNED_INT,
    &names::LONG,
    &names::UNSIGNED_LONG,
    &names::FLOAT,
    &names::DOUBLE,
    &names::CHAR,
    &names::AUTO,
    &names::QUESTION_MARK,
    &names::ASTERISK,
    &names::ENUM_KEYWORD,
    &names::FUNCTION_KEYWORD,
};
constexpr size_t KIND_COUNT = sizeof(TEXTS) / sizeof(TEXTS[0]);

const std::string& noneText() {
  static const std::string text = "<NONE>";
  return text;
}

// The same texts for the lookup by name (a test keeps both lists equal), and by
// first character the kinds whose text starts with it, one bit per kind.
constexpr std::string_view LOOKUP_TEXTS[] = {
    "",       "external",       "void",  "null",
    "string", "bool",           "byte",  "signed byte",
    "short",  "unsigned short", "int",   "unsigned int",
    "long",   "unsigned long",  "float", "double",
    "char",   "auto",           "?",     "*",
    "enum",   "function",
};
static_assert(sizeof(LOOKUP_TEXTS) / sizeof(LOOKUP_TEXTS[0]) == KIND_COUNT);

constexpr std::array<uint32_t, 256> kindsByFirstChar() {
  std::array<uint32_t, 256> kinds{};
  for (size_t i = 1; i < KIND_COUNT; ++i) kinds[static_cast<unsigned char>(LOOKUP_TEXTS[i][0])] |= 1u << i;
  return kinds;
}
constexpr std::array<uint32_t, 256> KINDS_BY_FIRST_CHAR = kindsByFirstChar();

// The kind of the keyword of exactly that text, NONE for another text: at most
// three keywords share a first character, and only those are compared.
Base::Kind keywordKind(const std::string& name) {
  if (name.empty()) return Base::Kind::NONE;
  uint32_t candidates = KINDS_BY_FIRST_CHAR[static_cast<unsigned char>(name[0])];
  while (candidates != 0) {
    const auto i = static_cast<size_t>(std::countr_zero(candidates));
    candidates &= candidates - 1;
    if (LOOKUP_TEXTS[i] == name) return static_cast<Base::Kind>(i);
  }
  return Base::Kind::NONE;
}

Base::Kind strictKeywordKind(const std::string& name) {
  const Base::Kind kind = keywordKind(name);
  if (kind == Base::Kind::NONE) common::internalError("unordered_map::at: key not found");
  return kind;
}

bool isBetween(Base::Kind kind, Base::Kind first, Base::Kind last) { return kind >= first && kind <= last; }

}  // namespace

Base::Base(const std::string& name) : kind(strictKeywordKind(name)) {}

bool Base::isKeyword(const std::string& name) { return keywordKind(name) != Kind::NONE; }

Base::Kind Base::keywordOf(const std::string& name) { return keywordKind(name); }

const std::string& Base::toString() const {
  const auto index = static_cast<size_t>(kind);
  if (index == 0) return noneText();
  if (index >= KIND_COUNT) common::internalError("unordered_map::at: key not found");
  return *TEXTS[index];
}

bool Base::isPrimitive() const { return isBetween(kind, Kind::VOID, Kind::CHAR); }

bool Base::isAnySizeInteger() const { return isBetween(kind, Kind::BYTE, Kind::UNSIGNED_LONG) || kind == Kind::CHAR; }

}  // namespace zorv::compiler::type
