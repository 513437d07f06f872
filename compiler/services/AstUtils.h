#pragma once

// Stateless queries over the syntax tree shared by the compiler's phases.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/EnumBitSet.h"

namespace zorv::parser {
class Expression;
class Identifier;
class Type;
class MemberExpression;
class CastExpression;
class ConstructorDeclaration;
class CallExpression;
}  // namespace zorv::parser

// Declarations, members, scopes, symbols and fields.
namespace zorv::parser {
class Node;
class Statement;
class Program;
class Structure;
class ModuleDeclaration;
class ClassDeclaration;
class EnumDeclaration;
class FunctionDeclaration;
class VariableStatement;
class VariableDeclaration;
class VariableDeclarator;
class ExternalStatement;
class ExternalDeclarator;
class GenericParameter;
struct SourceLocation;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class NodeBase;
}  // namespace zorv::symbol_table

// Declarations, members, scopes, symbols and fields.
namespace zorv::symbol_table {
class Symbol;
class Struct;
class Class;
class Module;
}  // namespace zorv::symbol_table

// Used by the queries from declarations to their symbols.
namespace zorv::parser {
class Symboled;
class Parameter;
class FormalParameter;
class FunctionDeclaration;
class ClassDeclaration;
class InterfaceDeclaration;
class EnumDeclaration;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
class Class;
class Interface;
class Enum;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class ZorvType;
class GlobalSymbolFinder;
class NodeModifiersManager;

class AstUtils {
 public:
  enum class UnwrapNopExprOpt : uint32_t {
    CAST = 0,                  // also strip casts
    GENERIC_INSTANTIATION = 1, // also strip generic instantiations
  };
  using UnwrapNopExprOpts = common::EnumBitSet<UnwrapNopExprOpt>;

  AstUtils() = delete;

  // ---- Dotted names ----
  // The text before the first "."; the whole name without one.
  static std::string getRootName(const std::string& name);
  // The text before the last "."; empty without one.
  static std::string getScopeName(const std::string& name);
  // The text after the last "."; the whole name without one.
  static std::string getMemberName(const std::string& name);
  // b names a module nested, at any depth, inside a.
  static bool isSuperModuleOf(const std::string& a, const std::string& b);
  // The longest common prefix that ends at a component boundary in both names.
  static std::string getCommonFqnPrefix(const std::string& a, const std::string& b);

  // ---- Identifier expressions ----
  static std::string identifierNodeToStr(parser::Identifier* id);
  static std::string identifierNodeToStr(parser::Expression* expression);
  static std::string identifierNodeToStr(parser::Type* type);
  // An identifier, or a non-computed member chain with identifier leaves.
  static bool isIdentifierExpression(parser::Expression* expression);
  // As above, "this" leaves allowed too.
  static bool isStringifiableExpression(parser::Expression* expression);
  // The dotted text; internal error 1 unless isIdentifierExpression.
  static std::string identifierExpressionToString(parser::Expression* expression);
  // The dotted text with "this"; internal error 4 unless isStringifiableExpression.
  static std::string identifierExpressionWithThisSuperToString(parser::Expression* expression);
  // A member of super, through non-computed member accesses only.
  static bool isSuperMemberNonComputeExpression(parser::Expression* expression);
  static bool isSuperMemberNonComputeExpression(parser::MemberExpression* expression);

  // ---- Literals ----
  static bool isNonNullLiteral(parser::Expression* expression);
  static bool isUnsuffixedPositiveNumber(parser::Expression* expression);
  static bool isUnsuffixedNegativeNumber(parser::Expression* expression);
  static bool isUnsuffixedNumericExpression(parser::Expression* expression);
  // A numeric literal, possibly under a unary operator, as a signed 64-bit value:
  // decimal or "0x" hexadecimal text, a fraction dropped, out-of-range values
  // clamped to the nearer bound, text without a number 0. Never throws.
  static int64_t getNumericLiteralValue(parser::Expression* expression);

  // ---- Position of an expression in its parent ----
  static bool isLeftHandSideOfAssignExpr(parser::Expression* expression);
  static bool isLeftHandSideOfForEach(parser::Expression* expression);
  static bool isLeftHandSide(parser::Expression* expression);
  // Only written: the target of "=", or the variable of a for-in or for-each loop.
  static bool isPureLeftHandSide(parser::Expression* expression);
  // Read and written: the operand of "++"/"--", the target of a compound assignment.
  static bool isLeftAndRightHandSide(parser::Expression* expression);
  static bool isRightHandSide(parser::Expression* expression);
  static bool isResultUsed(parser::Expression* expression);
  static bool isCallExprCallee(parser::Expression* expression);

  // ---- Other expression queries ----
  static parser::Expression* unpackGroupExpressions(parser::Expression* expression);
  // A deep copy of the expression (Node::clone typed back).
  static std::unique_ptr<parser::Expression> cloneExpression(const parser::Expression& expression);
  static parser::Expression* unwrapNopExpr(parser::Expression* expression, UnwrapNopExprOpts options);
  static bool isFunctionLikeNode(symbol_table::NodeBase* node);
  static bool isDownCast(parser::CastExpression* cast);
  static bool isOptionalUnwrap(const ZorvType& from, const ZorvType& to);
  static bool isDictIndexOp(const parser::Expression* expression, const GlobalSymbolFinder& finder);
  // 0 this/super or nothing known, 1 class or interface, 2 enumeration, 3 module,
  // 4 generic parameter.
  static uint32_t getKindOfNodeDecl(parser::Expression* expression);
  static uint32_t getKindOfNodeDecl(parser::Type* type);
  // The call of this(...) or super(...) that forms the constructor's first statement.
  static parser::CallExpression* getAnotherConstrCall(parser::ConstructorDeclaration* constructor);
  static int32_t getAnotherConstrCallStmtIndex(parser::ConstructorDeclaration* constructor);

  // ==== Declarations, members and scopes ====
  // A constructor's forms answer for its nearest enclosing class, and false when
  // there is none. "Statically marked": a static wrapper is written around the
  // declaration or its statement; "static in the full set": the manager's answer.

  enum class FileType : uint32_t {
    MODULE = 0,
    MAIN = 1,
    INIT_EXTERNAL_DECL = 2,
    EMPTY = 3,
  };

  // ---- Statement shape ----
  // The statement inside any number of modifier wrappers.
  static parser::Statement* getModified(parser::Statement* statement);
  static bool isAllowedBeforeImport(parser::Node* node);
  static bool isAllowedInModuleFile(parser::Node* node);
  // The nearest Program above the node; null when there is none.
  static parser::Program* getProgramNode(parser::Node* node);
  static bool hasAtLeastOneInit(const parser::ExternalStatement* statement);

  // ---- Scope position ----
  // Some scope around the node belongs to a module.
  static bool ifInModuleFile(parser::Node* node);
  static bool ifInModuleFile(symbol_table::Symbol* symbol);
  // The first ancestor that is no type, expression, modifier or variable or
  // external statement part is a module declaration.
  static bool ifParentScopeIsModule(parser::Node* node);
  static bool ifParentScopeIsModule(parser::ConstructorDeclaration* constructor);
  // The Program is reached passing only statements that are no declarations.
  static bool ifParentScopeIsFile(parser::Node* node);
  static bool ifParentScopeIsFile(parser::ConstructorDeclaration* constructor);
  // The first ancestor that is no expression, modifier or variable statement part is a class.
  static bool ifParentScopeIsClass(parser::Node* node);
  static bool ifTopScopeIsModule(parser::Node* node);
  // The same nearest module (class) declaration around both, or none around either.
  static bool ifInSameModule(parser::Node* a, parser::Node* b);
  static bool ifInSameClass(parser::Node* a, parser::Node* b);
  // Whether the code generator mangles the output name of the declaration.
  static bool shouldApplyMangling(parser::ExternalDeclarator* declarator);
  static bool shouldApplyMangling(parser::FunctionDeclaration* function);
  static bool shouldApplyMangling(parser::ClassDeclaration* declaration);
  static bool shouldApplyMangling(parser::ConstructorDeclaration* constructor);

  // ---- Members ----
  // A function whose first non-modifier ancestor is a class or interface.
  static bool ifStructMethod(const parser::FunctionDeclaration* function);
  static bool ifStructMethod(const std::shared_ptr<symbol_table::Symbol>& symbol);
  static bool ifNonStaticStructMethod(parser::FunctionDeclaration* function);
  static bool ifNonStaticStructMethod(const std::shared_ptr<symbol_table::Symbol>& symbol);
  // The recorded owner is an interface.
  static bool isInterfaceMethod(const parser::FunctionDeclaration* function);
  static bool isInterfaceMethod(symbol_table::Symbol* symbol);
  // A declarator of a variable statement whose first non-modifier ancestor is a class.
  static bool ifClassField(parser::VariableDeclarator* declarator);
  static bool ifClassField(parser::VariableDeclaration* declaration);
  static bool ifClassField(parser::VariableStatement* statement);
  // The name, looked up in the identifier's own scope only, declares a class field.
  static bool ifClassField(parser::Identifier* identifier);
  static bool ifStaticClassField(parser::VariableStatement* statement);
  static bool ifStaticClassField(parser::VariableDeclaration* declaration);
  static bool ifStaticClassField(parser::VariableDeclarator* declarator);
  static bool ifNonStaticClassField(parser::VariableDeclarator* declarator);
  static bool ifNonStaticClassField(const std::shared_ptr<symbol_table::Symbol>& symbol);
  // The class a field statement stands in; null for anything else.
  static parser::ClassDeclaration* getTopClassOfField(parser::VariableStatement* statement);
  static parser::ClassDeclaration* getTopClassOfField(parser::VariableDeclaration* declaration);
  static parser::ClassDeclaration* getTopClassOfField(parser::VariableDeclarator* declarator);
  // Constructors, conversion rules, methods, fields and enumerations of a class;
  // nested classes and interfaces are not members.
  static bool ifStructMember(parser::Node* node);
  static bool ifStructMember(symbol_table::Symbol* symbol);
  static bool ifClassMember(parser::EnumDeclaration* declaration);
  // The nearest declaration around the symbol's declaration is the struct's.
  static bool isMemberOfSpecifiedStruct(symbol_table::Symbol* symbol, symbol_table::Struct* structure);
  static bool ifExternalStatement(const std::shared_ptr<symbol_table::Symbol>& symbol);
  // A method "toString" without parameters.
  static bool isDefaultToString(parser::FunctionDeclaration* function);
  // "getMessage" of System.Exception itself.
  static bool isExceptionGetMessage(parser::FunctionDeclaration* function, const GlobalSymbolFinder& finder);
  static bool wasMethodOverridden(parser::FunctionDeclaration* function);
  static bool wasMethodOverridden(symbol_table::Symbol* symbol);

  // ---- Static members and global objects ----
  // Static methods and static class fields are emitted as global objects.
  static bool isCompiledAsGlobalObject(parser::FunctionDeclaration* function, const NodeModifiersManager& modifiers);
  static bool isCompiledAsGlobalObject(parser::VariableDeclarator* declarator, const NodeModifiersManager& modifiers);
  static bool isCompiledAsGlobalObject(symbol_table::NodeBase* node, const NodeModifiersManager& modifiers);
  static bool isCompiledAsGlobalObject(symbol_table::Symbol* symbol, const NodeModifiersManager& modifiers);
  // Whether the declaration is a node of the symbol dependency graph.
  static bool isPresentInDependencyGraph(symbol_table::NodeBase* node, const NodeModifiersManager& modifiers);
  static bool isPresentInDependencyGraph(symbol_table::Symbol* symbol, const NodeModifiersManager& modifiers);
  static bool isPresentInDependencyGraph(parser::FunctionDeclaration* function, const NodeModifiersManager& modifiers);
  static bool isPresentInDependencyGraph(parser::VariableDeclarator* declarator, const NodeModifiersManager& modifiers);
  static bool isPresentInDependencyGraph(parser::ConstructorDeclaration* constructor,
                                         const NodeModifiersManager& modifiers);

  // ==== Symbols, inheritance lists, generic parameters and fields ====
  // Queries of a symbol without declaration node answer false, null or empty.

  // ---- Symbols of declarations ----
  // The symbol of the module's main declaration as the link stage recorded it.
  static std::shared_ptr<symbol_table::Module> getMainModuleSymbolOfNode(const parser::ModuleDeclaration* declaration);
  // The class or interface owning a member: the owner recorded on a function,
  // constructor or conversion rule, else the nearest enclosing class or interface.
  static std::shared_ptr<symbol_table::Struct> getStructSymbolOfMember(symbol_table::Symbol* symbol);
  static parser::Structure* getStructNode(symbol_table::Struct* symbol);
  // The symbol of the class, interface, constructor or function declaring a generic parameter type.
  static std::shared_ptr<symbol_table::Symbol> getGenericParamOwnerSym(const ZorvType& type);

  // ---- Inheritance lists ----
  // The type nodes written after the name of the struct's declaration.
  static const std::vector<std::unique_ptr<parser::Type>>& getInheritNodesBlock(const symbol_table::Struct* symbol);
  // The entries of b's list that name a, in list order.
  static std::vector<parser::Type*> getInheritNodesList(const symbol_table::Struct* a, const symbol_table::Struct* b);
  // The entry naming the base class; null when there is none.
  static parser::Type* getOfClassInheritIdNode(parser::ClassDeclaration* declaration);
  // Its location; FAKE_LOCATION without one.
  static parser::SourceLocation getLocationOfClassInheritId(parser::ClassDeclaration* declaration);
  static parser::SourceLocation getLocationOfClassInheritId(parser::ConstructorDeclaration* constructor);

  // ---- Generic parameters ----
  // A class, interface or function declaration with a generic-parameter list.
  static bool hasGenericParams(const symbol_table::Symbol* symbol);
  static std::vector<std::unique_ptr<parser::GenericParameter>>* getGenericParameterNodesBlock(
      const symbol_table::Symbol* symbol);
  // One GENERIC_PARAMETER type per parameter of that list, in order; empty without one.
  static std::vector<ZorvType> getGenericParametersAsTypes(const symbol_table::Symbol* symbol);

  // ---- Instance fields ----
  // The member-scope symbols of the struct's variables that are not statically
  // marked, in member-scope order; empty for an interface. The manager is not consulted.
  static std::vector<std::shared_ptr<symbol_table::Symbol>> getNonStaticFieldsList(
      symbol_table::Struct* symbol, const NodeModifiersManager& modifiers);
  static bool hasNonStaticFields(symbol_table::Struct* symbol, const NodeModifiersManager& modifiers);
  // The first of them; std::out_of_range when there is none.
  static std::shared_ptr<symbol_table::Symbol> getSingleField(symbol_table::Class* symbol,
                                                              const NodeModifiersManager& modifiers);
  // Whether a variable declared without initial value gets a default one.
  static bool isDefaultInitRequired(parser::VariableDeclarator* declarator);

  // ==== Overload name mangling ====
  // The output name of an overloaded function: return type, name and parameter
  // types as written, e.g. void_f_PB_int_unsigned_int_AR2_PE.
  static std::string getMangledFunctionName(parser::FunctionDeclaration* function);
  // The class name and parameter types, e.g. _Foo_PB_PE.
  static std::string getMangledFunctionName(parser::ConstructorDeclaration* constructor);

  // ---- Declarations and their symbols ----
  // The nearest enclosing class declaration (searched from the parent) and its
  // symbol; null and empty when there is none. For FunctionDeclaration and
  // ConstructorDeclaration.
  template <class T>
  static std::tuple<parser::ClassDeclaration*, std::shared_ptr<symbol_table::Class>> getParentClassNodeAndSymbol(
      T* node);
  // The declaration's symbol; empty when it has none or one of another kind.
  static std::shared_ptr<symbol_table::Class> getSymbolOfNode(const parser::ClassDeclaration* node);
  static std::shared_ptr<symbol_table::Interface> getSymbolOfNode(const parser::InterfaceDeclaration* node);
  static std::shared_ptr<symbol_table::Enum> getSymbolOfNode(const parser::EnumDeclaration* node);
  static std::shared_ptr<symbol_table::Symbol> getSymbolOfNode(const parser::Symboled* node);
  static std::shared_ptr<symbol_table::Symbol> getSymbolOfNode(const parser::FormalParameter* node);
  // The symbol of the formal parameter inside any parameter modifiers.
  static std::shared_ptr<symbol_table::Symbol> getSymbolOfNode(const parser::Parameter* node);
};

// "MODULE", "MAIN", "INIT_EXTERNAL_DECL", "EMPTY"; "<ERROR>" for another value.
std::ostream& operator<<(std::ostream& os, AstUtils::FileType type);

}  // namespace zorv::compiler
