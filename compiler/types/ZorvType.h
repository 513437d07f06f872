#pragma once

#include <cstdint>
#include <memory>

namespace zorv::compiler {

// The value of a static type: a kind tag plus either one inline 32-bit word or
// a shared, immutable payload. Copies share the payload; comparison and
// hashing go by value.
class ZorvType {
 public:
  enum class Kind : uint32_t {
    NONE = 0,
    ARRAY = 1,
    BASE = 2,
    CALLABLE = 3,
    STRUCT = 4,
    ENUM = 5,
    GENERIC_PARAMETER = 6,
    OPTIONAL = 7,
    ERROR = 8,
    MODULE = 9,
    OVERLOAD = 10,
    LABEL = 11,
    MIXED_ARRAY = 12,
    EMPTY_ARRAY = 13,
    EMPTY_DICT = 14,
    MIXED_DICT = 15,
    AMBIGUOUS_INTEGRAL = 16,
  };

  ZorvType() = default;
  // A value of a kind that holds nothing (NONE, ERROR, MODULE, ...).
  explicit ZorvType(Kind kind);

  ZorvType(const ZorvType&) = default;
  ZorvType& operator=(const ZorvType&) = default;
  // Moving takes the payload over and leaves the source NONE.
  ZorvType(ZorvType&& other) noexcept;
  ZorvType& operator=(ZorvType&& other) noexcept;
  ~ZorvType() = default;

  Kind getKind() const { return kind; }

  bool operator==(const ZorvType& other) const;
  uint32_t hashCode() const;

 private:
  uint32_t word = 0;
  std::shared_ptr<const void> payload;
  Kind kind = Kind::NONE;
};

// Built-in type values, built on first use and kept for the process's life.
class Types {
 public:
  static const ZorvType& ERROR();
};

}  // namespace zorv::compiler

template <>
struct std::hash<zorv::compiler::ZorvType> {
  size_t operator()(const zorv::compiler::ZorvType& t) const noexcept { return t.hashCode(); }
};
