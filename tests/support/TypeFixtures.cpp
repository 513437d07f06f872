/*
 * Builds type values and symbols for tests by hand, so that a test can state a type without
 * compiling a program. The builder functions wrap a type node in a ZorvType, and the symbol makers
 * produce bare symbols that structOf, enumOf and genericParamOf turn into types. ParsedFile goes
 * the other way: it parses real source text, links base classes in its constructor and then hands
 * out symbols and types by name.
 */
#include "support/TypeFixtures.h"

#include <ostream>

#include "parser/Parser.h"
#include "symbol_table/Scope.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of the type and not move into testing.
void PrintTo(const ZorvType& type, std::ostream* os) { *os << type.getKind() << " " << type.toDebugString(); }

namespace testing {

ZorvType base(const std::string& keyword) { return ZorvType(type::Base(keyword)); }

ZorvType arrayOf(const ZorvType& element, uint32_t depth, VarianceKind variance) {
  return ZorvType(std::make_shared<type::Array>(element, depth, variance));
}

ZorvType optionalOf(const ZorvType& baseType, OptionalKind kind) {
  return ZorvType(std::make_shared<type::Optional>(baseType, kind));
}

ZorvType multi(const Types_& alternatives) {
  ZorvType::MultiChoiceSet set(alternatives.begin(), alternatives.end());
  return ZorvType::createAmbiguousIntegral(std::move(set));
}

ZorvType::TypeListPtr list(const Types_& types) { return std::make_shared<const Types_>(types); }

ZorvType::GenericArgListPtr args(const std::vector<GenericArgType>& arguments) {
  return std::make_shared<const std::vector<GenericArgType>>(arguments);
}

// Without names, one empty name is made for each parameter, so two parameters give {"", ""} and
// both lists keep the same length. Names that are given are passed on unchecked, so the caller
// must supply one per parameter.
ZorvType callable(const ZorvType& returnType, const Types_& params, const std::vector<std::string>& names, int variadic,
                  ZorvType::TypeListPtr genericParams, ZorvType::GenericArgListPtr genericArgs) {
  return ZorvType(type::Callable::Builder()
                      .setReturnType(returnType)
                      .setParamTypes(list(params))
                      .setParamNames(names.empty() ? std::vector<std::string>(params.size()) : names)
                      .setVariadicParamIndx(variadic)
                      .setGenericParams(std::move(genericParams))
                      .setGenericArgs(std::move(genericArgs))
                      .build());
}

namespace {

// Keeps the concrete symbol type through the call, so the makers below return their pointers
// without a cast. The name is set afterwards because the constructors they use take only a node
// and a scope.
template <class S>
std::shared_ptr<S> named(std::shared_ptr<S> symbol, const std::string& fqn) {
  symbol->fqn = fqn;
  return symbol;
}

}  // namespace

std::shared_ptr<symbol_table::Class> makeClass(const std::string& fqn) {
  return named(std::make_shared<symbol_table::Class>(nullptr, symbol_table::Scope::createLonelyScope()), fqn);
}

std::shared_ptr<symbol_table::Interface> makeInterface(const std::string& fqn) {
  return named(std::make_shared<symbol_table::Interface>(nullptr, symbol_table::Scope::createLonelyScope()), fqn);
}

std::shared_ptr<symbol_table::Enum> makeEnum(const std::string& fqn) {
  return named(std::make_shared<symbol_table::Enum>(nullptr, symbol_table::Scope::createLonelyScope()), fqn);
}

std::shared_ptr<symbol_table::Symbol> makeGenericParam(const std::string& fqn) {
  return std::make_shared<symbol_table::Symbol>(symbol_table::Symbol::Kind::GENERIC_PARAM, nullptr, fqn);
}

// Classes and interfaces both come through here and share Kind::STRUCT. Null arguments stand for a
// type written without any.
ZorvType structOf(const std::shared_ptr<symbol_table::Struct>& symbol, ZorvType::GenericArgListPtr arguments) {
  return ZorvType(Kind::STRUCT, std::make_shared<type::StructObj>(symbol, std::move(arguments)));
}

ZorvType enumOf(const std::shared_ptr<symbol_table::Enum>& symbol) {
  return ZorvType(std::make_shared<type::EnumObj>(symbol, ZorvType()));
}

ZorvType genericParamOf(const std::shared_ptr<symbol_table::Symbol>& symbol, type::GenericParameter::Type kind) {
  return ZorvType(std::make_shared<type::GenericParameter>(symbol, kind));
}

ParsedFile::ParsedFile(const std::string& source)
    : program(parser::parse(source, "test.zorv", parser::ParserOptions{})) {
  // Runs after the whole file is parsed, so a base may be declared below the structure that names
  // it. Statements that are no structures, inherited types that are no plain identifiers and names
  // absent from the file scope are skipped, which leaves that base unlinked.
  for (const auto& statement : program->body) {
    const auto* structure = statement->asStructure();
    if (structure == nullptr) continue;
    for (const auto& inherited : structure->inherits) {
      if (!parser::isa<parser::IdentifierType>(inherited)) continue;
      auto base = symbol(static_cast<const parser::IdentifierType*>(inherited.get())->name);
      if (base) structure->symbol->asStruct()->addBaseSymbol(base.get());
    }
  }
}

std::shared_ptr<symbol_table::Struct> ParsedFile::symbol(const std::string& name) const {
  // Looks in the file scope only, so a class nested in a module is not found by its bare name. The
  // constructor relies on the null result for unknown names.
  auto found = program->symbolTable->fileScope->lookupLocally(name);
  return found ? found->asStructShared() : nullptr;
}

ZorvType ParsedFile::type(const std::string& name) const { return structOf(symbol(name)); }

}  // namespace testing
}  // namespace zorv::compiler
