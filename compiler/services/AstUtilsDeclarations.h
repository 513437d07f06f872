#pragma once

// Queries over declarations: statement shape, the scope a node stands in,
// class and interface members, static members and global objects.
// A constructor's forms answer for its nearest enclosing class, and false when
// there is none. "Statically marked": a static wrapper is written around the
// declaration or its statement; "static in the full set": the manager's answer.

#include <cstdint>
#include <iosfwd>
#include <memory>

namespace zorv::parser {
class ClassDeclaration;
class ConstructorDeclaration;
class EnumDeclaration;
class ExternalDeclarator;
class ExternalStatement;
class FunctionDeclaration;
class Identifier;
class Node;
class Program;
class Statement;
class VariableDeclaration;
class VariableDeclarator;
class VariableStatement;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class NodeBase;
class Struct;
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {
class GlobalSymbolFinder;
class NodeModifiersManager;
}  // namespace zorv::compiler

namespace zorv::compiler::astutils::declarations {

enum class FileType : uint32_t {
  MODULE = 0,
  MAIN = 1,
  INIT_EXTERNAL_DECL = 2,
  EMPTY = 3,
};

// ---- Statement shape ----
// The statement inside any number of modifier wrappers.
parser::Statement* getModified(parser::Statement* statement);
bool isAllowedBeforeImport(parser::Node* node);
bool isAllowedInModuleFile(parser::Node* node);
// The nearest Program above the node; null when there is none.
parser::Program* getProgramNode(parser::Node* node);
bool hasAtLeastOneInit(const parser::ExternalStatement* statement);

// ---- Scope position ----
// Some scope around the node belongs to a module.
bool ifInModuleFile(parser::Node* node);
bool ifInModuleFile(symbol_table::Symbol* symbol);
// The first ancestor that is no type, expression, modifier or variable or
// external statement part is a module declaration.
bool ifParentScopeIsModule(parser::Node* node);
bool ifParentScopeIsModule(parser::ConstructorDeclaration* constructor);
// The Program is reached passing only statements that are no declarations.
bool ifParentScopeIsFile(parser::Node* node);
bool ifParentScopeIsFile(parser::ConstructorDeclaration* constructor);
// The first ancestor that is no expression, modifier or variable statement part is a class.
bool ifParentScopeIsClass(parser::Node* node);
bool ifTopScopeIsModule(parser::Node* node);
// The same nearest module (class) declaration around both, or none around either.
bool ifInSameModule(parser::Node* a, parser::Node* b);
bool ifInSameClass(parser::Node* a, parser::Node* b);
// Whether the code generator mangles the output name of the declaration.
bool shouldApplyMangling(parser::ExternalDeclarator* declarator);
bool shouldApplyMangling(parser::FunctionDeclaration* function);
bool shouldApplyMangling(parser::ClassDeclaration* declaration);
bool shouldApplyMangling(parser::ConstructorDeclaration* constructor);

// ---- Members ----
// A function whose first non-modifier ancestor is a class or interface.
bool ifStructMethod(const parser::FunctionDeclaration* function);
bool ifStructMethod(const std::shared_ptr<symbol_table::Symbol>& symbol);
bool ifNonStaticStructMethod(parser::FunctionDeclaration* function);
bool ifNonStaticStructMethod(const std::shared_ptr<symbol_table::Symbol>& symbol);
// The recorded owner is an interface.
bool isInterfaceMethod(const parser::FunctionDeclaration* function);
bool isInterfaceMethod(symbol_table::Symbol* symbol);
// A declarator of a variable statement whose first non-modifier ancestor is a class.
bool ifClassField(parser::VariableDeclarator* declarator);
bool ifClassField(parser::VariableDeclaration* declaration);
bool ifClassField(parser::VariableStatement* statement);
// The name, looked up in the identifier's own scope only, declares a class field.
bool ifClassField(parser::Identifier* identifier);
bool ifStaticClassField(parser::VariableStatement* statement);
bool ifStaticClassField(parser::VariableDeclaration* declaration);
bool ifStaticClassField(parser::VariableDeclarator* declarator);
bool ifNonStaticClassField(parser::VariableDeclarator* declarator);
bool ifNonStaticClassField(const std::shared_ptr<symbol_table::Symbol>& symbol);
// The class a field statement stands in; null for anything else.
parser::ClassDeclaration* getTopClassOfField(parser::VariableStatement* statement);
parser::ClassDeclaration* getTopClassOfField(parser::VariableDeclaration* declaration);
parser::ClassDeclaration* getTopClassOfField(parser::VariableDeclarator* declarator);
// Constructors, conversion rules, methods, fields and enumerations of a class;
// nested classes and interfaces are not members.
bool ifStructMember(parser::Node* node);
bool ifStructMember(symbol_table::Symbol* symbol);
bool ifClassMember(parser::EnumDeclaration* declaration);
// The nearest declaration around the symbol's declaration is the struct's.
bool isMemberOfSpecifiedStruct(symbol_table::Symbol* symbol, symbol_table::Struct* structure);
bool ifExternalStatement(const std::shared_ptr<symbol_table::Symbol>& symbol);
// A method "toString" without parameters.
bool isDefaultToString(parser::FunctionDeclaration* function);
// "getMessage" of System.Exception itself.
bool isExceptionGetMessage(parser::FunctionDeclaration* function, const GlobalSymbolFinder& finder);
bool wasMethodOverridden(parser::FunctionDeclaration* function);
bool wasMethodOverridden(symbol_table::Symbol* symbol);

// ---- Static members and global objects ----
// Static methods and static class fields are emitted as global objects.
bool isCompiledAsGlobalObject(parser::FunctionDeclaration* function, const NodeModifiersManager& modifiers);
bool isCompiledAsGlobalObject(parser::VariableDeclarator* declarator, const NodeModifiersManager& modifiers);
bool isCompiledAsGlobalObject(symbol_table::NodeBase* node, const NodeModifiersManager& modifiers);
bool isCompiledAsGlobalObject(symbol_table::Symbol* symbol, const NodeModifiersManager& modifiers);
// For a walk that already knows isCompiledAsGlobalObject's answer for the declaration:
// remembers it on the declaration's symbol as the first query would, so that the
// queries of later passes are one load.
void rememberCompiledAsGlobalObject(parser::FunctionDeclaration* function, bool answer,
                                    const NodeModifiersManager& modifiers);
void rememberCompiledAsGlobalObject(parser::VariableDeclarator* declarator, bool answer,
                                    const NodeModifiersManager& modifiers);
// Whether the declaration is a node of the symbol dependency graph.
bool isPresentInDependencyGraph(symbol_table::NodeBase* node, const NodeModifiersManager& modifiers);
bool isPresentInDependencyGraph(symbol_table::Symbol* symbol, const NodeModifiersManager& modifiers);
bool isPresentInDependencyGraph(parser::FunctionDeclaration* function, const NodeModifiersManager& modifiers);
bool isPresentInDependencyGraph(parser::VariableDeclarator* declarator, const NodeModifiersManager& modifiers);
bool isPresentInDependencyGraph(parser::ConstructorDeclaration* constructor, const NodeModifiersManager& modifiers);

// "MODULE", "MAIN", "INIT_EXTERNAL_DECL", "EMPTY"; "<ERROR>" for another value.
std::ostream& operator<<(std::ostream& os, FileType type);

}  // namespace zorv::compiler::astutils::declarations
