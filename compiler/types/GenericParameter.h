#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler::type {

// The payload of a GENERIC_PARAMETER type: the parameter's symbol, and whether
// it is a function's own parameter left unmapped while the function type is
// instantiated.
class GenericParameter {
 public:
  enum class Type : uint32_t {
    REGULAR = 0,
    UNMAPPED = 1,
  };

  // A null symbol throws std::invalid_argument.
  GenericParameter(std::shared_ptr<symbol_table::Symbol> symbol, Type type);

  const std::shared_ptr<symbol_table::Symbol>& getSymbol() const { return symbol; }
  bool isUnmapped() const { return unmapped; }

  // The same symbol object and the same flag.
  bool operator==(const GenericParameter& other) const;
  uint32_t hashCode() const;
  // The symbol's fully qualified name; the flag is not shown.
  const std::string& toString() const;

 private:
  std::shared_ptr<symbol_table::Symbol> symbol;
  bool unmapped;
};

}  // namespace zorv::compiler::type
