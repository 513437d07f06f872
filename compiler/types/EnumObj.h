#pragma once

#include <memory>
#include <string>

#include "compiler/types/ZorvType.h"

namespace zorv::compiler::type {

// The payload of an ENUM type: the enumeration and its underlying type. ENUM
// values compare and hash by the enumeration symbol alone.
class EnumObj {
 public:
  // A null symbol throws std::invalid_argument. The underlying type is that of
  // the declaration's underlying-type annotation (NONE without one).
  EnumObj(std::shared_ptr<symbol_table::Enum> symbol, ZorvType underlyingType);

  const std::shared_ptr<symbol_table::Enum>& getSymbol() const { return symbol; }
  const ZorvType& getUnderlyingType() const { return *underlyingType; }

  // The enumeration's fully qualified name.
  const std::string& toString() const;

 private:
  std::shared_ptr<symbol_table::Enum> symbol;
  std::shared_ptr<ZorvType> underlyingType;
};

}  // namespace zorv::compiler::type
