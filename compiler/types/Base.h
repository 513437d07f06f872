#pragma once

#include <cstdint>
#include <string>

namespace zorv::compiler::type {

// A type named by a keyword. A BASE value of ZorvType stores the kind inline, so
// the numbers take part in equality and hashing and never change.
class Base {
 public:
  enum class Kind : uint32_t {
    NONE = 0,  // "<NONE>", no keyword
    EXTERNAL = 1,
    VOID = 2,
    NULL_T = 3,
    STRING = 4,
    BOOLEAN = 5,
    BYTE = 6,
    SIGNED_BYTE = 7,
    SHORT = 8,
    UNSIGNED_SHORT = 9,
    INT = 10,
    UNSIGNED_INT = 11,
    LONG = 12,
    UNSIGNED_LONG = 13,
    FLOAT = 14,
    DOUBLE = 15,
    CHAR = 16,
    AUTO = 17,
    ANY = 18,                  // "?"
    CONSTRAINT_ANY = 19,       // "*"
    CONSTRAINT_ENUM = 20,      // "enum"
    CONSTRAINT_FUNCTION = 21,  // "function"
  };

  constexpr explicit Base(Kind kind) noexcept : kind(kind) {}
  // The keyword of exactly that text; another text throws std::out_of_range
  // ("unordered_map::at: key not found").
  explicit Base(const std::string& name);

  // Whether the text is one of the 21 keywords.
  static bool isKeyword(const std::string& name);
  // The keyword of exactly that text, NONE for another text.
  static Kind keywordOf(const std::string& name);

  Kind getKind() const { return kind; }
  // The keyword text, "<NONE>" for NONE.
  const std::string& toString() const;
  // "void" to "char".
  bool isPrimitive() const;
  // The eight sized integer types and "char".
  bool isAnySizeInteger() const;

 private:
  Kind kind;
};

}  // namespace zorv::compiler::type
