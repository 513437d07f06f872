#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/EnumBitSet.h"
#include "parser/ast/ExpressionNodes.h"
#include "parser/ast/Modifiers.h"
#include "parser/ast/SourceLocation.h"

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::parser {

class FormalParameter;
class IdentifierType;
class FunctionDeclaration;
class ConstructorDeclaration;
class StatementModifier;
class VariableStatement;
class VariableDeclaration;
class VariableDeclarator;
class ExternalDeclarator;

// Static helpers over syntax-tree nodes shared by every later phase: texts of
// types and signatures for diagnostics, dotted member names and their lookup,
// declaration modifiers found through the StatementModifier chain, locations
// widened over modifiers, operator classes and the JavaScript reserved words.
class Utils {
 public:
  enum class MemLookupOpt : uint32_t {
    // Search a module like a class, through lookupMemberedProperty.
    LOOKUP_MODULE_AS_MEMBERED = 0,
  };
  using MemLookupOpts = common::EnumBitSet<MemLookupOpt>;
  using ParamList = std::vector<std::unique_ptr<Parameter>>;

  // Parameters and types.
  static FormalParameter* getFormalParameter(Parameter* p);
  static const FormalParameter* getFormalParameter(const Parameter* p);
  static std::string annotationTypeToString(Type* t);
  static std::string parameterTypeToString(const std::unique_ptr<Parameter>& p);
  // "<return type> <name>(<type> <param>, ...)"; absent parts are left out.
  static std::string functionToString(const std::string& name, Type* returnType, const ParamList& params);
  static std::string functionTypeToString(const std::shared_ptr<Type>& returnType, const ParamList& params);
  static std::string funcSignatureAsString(const FunctionDeclaration* f);
  static std::string funcSignatureAsString(const FunctionExpression* f);
  static std::string funcSignatureAsString(const ConstructorDeclaration* c);

  // Names.
  static bool isMemberedId(const std::string& s);
  // The dotted name of a member chain, from its innermost object outwards;
  // computed ("[]") access ends it.
  static std::string getFullMemberedNonComputedId(const Identifier* id);
  static std::string getFullMemberedNonComputedId(const IdentifierType* t);
  static std::string getFullMemberedNonComputedId(const Named* n);
  // Whether the name is followed by a member path, that is whether the dotted name
  // above adds to the name: a non-computed access through an identifier for an
  // identifier, a membered type (past generic instantiations) for a type name.
  static bool hasMemberPath(const Named* n);
  static bool hasMemberPath(const Identifier* id) {
    const Node* p = id->parent;
    if (p == nullptr || !isa<MemberExpression>(p)) return false;
    const auto* member = static_cast<const MemberExpression*>(p);
    return !member->computed && member->property && isa<Identifier>(member->property);
  }
  static bool hasMemberPath(const IdentifierType* type);
  static Identifier* getFirstObjectId(Expression* e);
  static IdentifierType* getBaseIdOfMemberedType(Type* t);
  static const std::string& getFunctionName(FunctionDeclaration* f);
  static const std::string& getConstructorClassName(ConstructorDeclaration* c);
  static const std::string& getFunctionName(ConstructorDeclaration* c);

  // Symbol lookups of dotted names.
  static std::shared_ptr<symbol_table::Symbol> foundLastProperty(
      const Named* n, const std::shared_ptr<symbol_table::Symbol>& s, MemLookupOpts options);
  static std::shared_ptr<symbol_table::Symbol> foundLastProperty(const Named* n, MemLookupOpts options);
  static bool canFoundAllMembers(Named* n, const std::shared_ptr<symbol_table::Symbol>& s,
                                 MemLookupOpts options);

  // Modifiers.
  static bool hasModifier(Declaration* node, Modifiers m);
  static bool hasModifier(VariableStatement* node, Modifiers m);
  static bool hasModifier(VariableDeclaration* node, Modifiers m);
  static bool hasModifier(VariableDeclarator* node, Modifiers m);
  static bool hasModifier(ExternalDeclarator* node, Modifiers m);
  static bool hasStaticModifier(Declaration* node);
  static bool hasStaticModifier(VariableStatement* node);
  static bool hasStaticModifier(VariableDeclaration* node);
  static bool hasStaticModifier(VariableDeclarator* node);
  static bool hasStaticModifier(ExternalDeclarator* node);
  // The nearest wrapper carrying m. Instantiated for ClassDeclaration,
  // InterfaceDeclaration, EnumDeclaration, VariableDeclarator,
  // VariableStatement, VariableDeclaration, FunctionDeclaration,
  // ConstructorDeclaration and ConversionRule.
  template <typename T>
  static StatementModifier* getModifierNode(T* node, Modifiers m);
  static bool isAccessModifier(Modifiers m);
  // The access modifier written last.
  static StatementModifier* getLastAccessModifierNode(const Declaration* d);

  // Locations; each result shares the path object of its source.
  static SourceLocation getLocByValue(Node* n);
  static SourceLocation getLocationWithModifiers(const Declaration* d);
  static SourceLocation getLocWithAllAvailableModifiers(const Declaration* d,
                                                        common::EnumBitSet<Modifiers> set);
  static SourceLocation getLocationWithModifier(const Declaration* d, Modifiers m);
  static SourceLocation getLocationWithModifier(const VariableDeclarator* d, Modifiers m);
  static SourceLocation getLocationWithAccessModifier(const Declaration* d);
  static void sortLocations(std::vector<SourceLocation*>& locs);
  static void sortLocations(std::vector<SourceLocation>& locs);
  static bool isStdLibNode(const Node* n);

  // Operators.
  static bool isArithmeticOperator(BinaryExpression::Op op);
  static bool isArithmeticOperator(AssignmentExpression::Op op);
  static bool isBitWiseOperator(BinaryExpression::Op op);
  static bool isBitWiseOperator(AssignmentExpression::Op op);
  static bool isCmpOperator(BinaryExpression::Op op);
  static bool isEqualOperator(BinaryExpression::Op op);
  static BinaryExpression::Op getBinaryOperatorFromAssignment(AssignmentExpression::Op op);

  // Names that generated JavaScript identifiers must avoid.
  static const std::unordered_set<std::string>& getJavaScriptReservedWord();
};

}  // namespace zorv::parser
