#pragma once

// Queries from symbols to their declarations: owners of members, inheritance
// lists, generic parameters and instance fields. Queries of a symbol without
// declaration node answer false, null or empty.

#include <memory>
#include <vector>

namespace zorv::parser {
class ClassDeclaration;
class ConstructorDeclaration;
class GenericParameter;
class ModuleDeclaration;
class Structure;
class Type;
class VariableDeclaration;
class VariableDeclarator;
struct SourceLocation;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Class;
class Module;
class Struct;
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {
class NodeModifiersManager;
class ZorvType;
}  // namespace zorv::compiler

namespace zorv::compiler::astutils::symbols {

// ---- Symbols of declarations ----
// The symbol of the module's main declaration as the link stage recorded it.
std::shared_ptr<symbol_table::Module> getMainModuleSymbolOfNode(const parser::ModuleDeclaration* declaration);
// The class or interface owning a member: the owner recorded on a function,
// constructor or conversion rule, else the nearest enclosing class or interface.
std::shared_ptr<symbol_table::Struct> getStructSymbolOfMember(symbol_table::Symbol* symbol);
parser::Structure* getStructNode(symbol_table::Struct* symbol);
// The symbol of the class, interface, constructor or function declaring a generic parameter type.
std::shared_ptr<symbol_table::Symbol> getGenericParamOwnerSym(const ZorvType& type);

// ---- Inheritance lists ----
// The type nodes written after the name of the struct's declaration.
const std::vector<std::unique_ptr<parser::Type>>& getInheritNodesBlock(const symbol_table::Struct* symbol);
// The entries of b's list that name a, in list order.
std::vector<parser::Type*> getInheritNodesList(const symbol_table::Struct* a, const symbol_table::Struct* b);
// The entry naming the base class; null when there is none.
parser::Type* getOfClassInheritIdNode(parser::ClassDeclaration* declaration);
// Its location; FAKE_LOCATION without one.
parser::SourceLocation getLocationOfClassInheritId(parser::ClassDeclaration* declaration);
parser::SourceLocation getLocationOfClassInheritId(parser::ConstructorDeclaration* constructor);

// ---- Generic parameters ----
// A class, interface or function declaration with a generic-parameter list.
bool hasGenericParams(const symbol_table::Symbol* symbol);
std::vector<std::unique_ptr<parser::GenericParameter>>* getGenericParameterNodesBlock(
    const symbol_table::Symbol* symbol);
// One GENERIC_PARAMETER type per parameter of that list, in order; empty without one.
std::vector<ZorvType> getGenericParametersAsTypes(const symbol_table::Symbol* symbol);

// ---- Instance fields ----
// The member-scope symbols of the struct's variables that are not statically
// marked, in member-scope order; empty for an interface. The manager is not consulted.
std::vector<std::shared_ptr<symbol_table::Symbol>> getNonStaticFieldsList(symbol_table::Struct* symbol,
                                                                          const NodeModifiersManager& modifiers);
bool hasNonStaticFields(symbol_table::Struct* symbol, const NodeModifiersManager& modifiers);
// The first of them; std::out_of_range when there is none.
std::shared_ptr<symbol_table::Symbol> getSingleField(symbol_table::Class* symbol,
                                                     const NodeModifiersManager& modifiers);
// Whether a variable declared without initial value gets a default one.
bool isDefaultInitRequired(parser::VariableDeclarator* declarator);
// The type recorded on the type node of the declarator's declaration, or on the
// declarator when the declaration has no type node (a temporary of the lowering);
// null when none is recorded.
const ZorvType* recordedDeclaredType(const parser::VariableDeclaration& declaration,
                                     const parser::VariableDeclarator& declarator);

}  // namespace zorv::compiler::astutils::symbols
