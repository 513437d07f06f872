#pragma once

// The symbols of declaration nodes, and the class that encloses a member.

#include <memory>
#include <tuple>

namespace zorv::parser {
class ClassDeclaration;
class EnumDeclaration;
class FormalParameter;
class InterfaceDeclaration;
class Parameter;
class Symboled;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Class;
class Enum;
class Interface;
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler::astutils::node_symbols {

// The nearest enclosing class declaration (searched from the parent) and its
// symbol; null and empty when there is none. For FunctionDeclaration and
// ConstructorDeclaration.
template <class T>
std::tuple<parser::ClassDeclaration*, std::shared_ptr<symbol_table::Class>> getParentClassNodeAndSymbol(T* node);
// The declaration's symbol; empty when it has none or one of another kind.
std::shared_ptr<symbol_table::Class> getSymbolOfNode(const parser::ClassDeclaration* node);
// The same without taking a share of it, for readers on hot paths.
symbol_table::Class* classSymbolOf(const parser::ClassDeclaration* node);
std::shared_ptr<symbol_table::Interface> getSymbolOfNode(const parser::InterfaceDeclaration* node);
std::shared_ptr<symbol_table::Enum> getSymbolOfNode(const parser::EnumDeclaration* node);
std::shared_ptr<symbol_table::Symbol> getSymbolOfNode(const parser::Symboled* node);
std::shared_ptr<symbol_table::Symbol> getSymbolOfNode(const parser::FormalParameter* node);
// The symbol of the formal parameter inside any parameter modifiers.
std::shared_ptr<symbol_table::Symbol> getSymbolOfNode(const parser::Parameter* node);

}  // namespace zorv::compiler::astutils::node_symbols
