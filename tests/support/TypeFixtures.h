#pragma once

// Builders of type values for the tests: nodes over hand-made symbols, and
// class symbols of a parsed source file.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "compiler/types/Array.h"
#include "compiler/types/Base.h"
#include "compiler/types/Callable.h"
#include "compiler/types/EnumObj.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/GenericParameter.h"
#include "compiler/types/Optional.h"
#include "compiler/types/StructObj.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

// Failure messages show the debug text.
void PrintTo(const ZorvType& type, std::ostream* os);

namespace testing {

using parser::VarianceKind;
using Kind = ZorvType::Kind;
using OptionalKind = ZorvType::OptionalKind;
using Types_ = std::vector<ZorvType>;

ZorvType base(const std::string& keyword);
ZorvType arrayOf(const ZorvType& element, uint32_t depth, VarianceKind variance = VarianceKind::NONE);
ZorvType optionalOf(const ZorvType& baseType, OptionalKind kind);
ZorvType multi(const Types_& alternatives);
ZorvType::TypeListPtr list(const Types_& types);
ZorvType::GenericArgListPtr args(const std::vector<GenericArgType>& arguments);

// A callable; variadic -1 for none.
ZorvType callable(const ZorvType& returnType, const Types_& params, const std::vector<std::string>& names = {},
                  int variadic = -1, ZorvType::TypeListPtr genericParams = nullptr,
                  ZorvType::GenericArgListPtr genericArgs = nullptr);

// Symbols without declaration nodes, named fqn.
std::shared_ptr<symbol_table::Class> makeClass(const std::string& fqn);
std::shared_ptr<symbol_table::Interface> makeInterface(const std::string& fqn);
std::shared_ptr<symbol_table::Enum> makeEnum(const std::string& fqn);
std::shared_ptr<symbol_table::Symbol> makeGenericParam(const std::string& fqn);

ZorvType structOf(const std::shared_ptr<symbol_table::Struct>& symbol, ZorvType::GenericArgListPtr arguments = nullptr);
ZorvType enumOf(const std::shared_ptr<symbol_table::Enum>& symbol);
ZorvType genericParamOf(const std::shared_ptr<symbol_table::Symbol>& symbol,
                        type::GenericParameter::Type kind = type::GenericParameter::Type::REGULAR);

// One source file parsed with its symbol table; the bases of its top-level
// classes and interfaces are entered from the names in their inheritance lists.
class ParsedFile {
 public:
  explicit ParsedFile(const std::string& source);
  // The type of the top-level class or interface of that name, without arguments.
  ZorvType type(const std::string& name) const;
  std::shared_ptr<symbol_table::Struct> symbol(const std::string& name) const;

 private:
  std::unique_ptr<parser::Program> program;
};

}  // namespace testing
}  // namespace zorv::compiler
