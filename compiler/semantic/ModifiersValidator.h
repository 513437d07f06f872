/*
 * Declares a validator that is tied for life to one set of compiler services and is asked about
 * one syntax node at a time. The checks that return bool hand the caller a verdict, while the
 * three for modifier wrappers return nothing.
 */
#pragma once

// Checks where modifiers stand and how they combine, and whether members may be
// reached from where they are used. Until its rules exist it reports nothing and
// accepts everything.

#include <memory>
#include <string>

namespace zorv::parser {
// Forward declarations are enough because the class uses these types only through pointers,
// references and shared_ptr. A member held by value would need the full header here.
class Node;
class Identifier;
class MemberExpression;
class StatementModifier;
class ExpressionModifier;
class ParameterModifier;
class FunctionDeclaration;
class CastExpression;
class ConversionRule;
struct SourceLocation;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class NodeModifiersManager;
class NodeModifiers;
class CastChecker;
class ISemanticAnalysis;
class ErrorLog;
class ZorvType;

class ModifiersValidator {
 public:
  // Nothing is copied or owned: the caller must keep all four objects alive as long as the
  // validator.
  ModifiersValidator(const NodeModifiersManager& modifiers, const CastChecker& castChecker,
                     ISemanticAnalysis& analysis, ErrorLog* errorLog);

  bool validateMemberAccessLevel(parser::Node* user, parser::Node* declaration, const std::string& fqn,
                                 const parser::SourceLocation& location);
  // The static type of the first argument picks the overload, so a bare nullptr there would be
  // ambiguous.
  bool validateAuxGetterSymbolAccessModifiers(parser::Identifier* identifier,
                                              const std::shared_ptr<symbol_table::Symbol>& symbol,
                                              const ZorvType& type);
  bool validateAuxGetterSymbolAccessModifiers(parser::MemberExpression* member,
                                              const std::shared_ptr<symbol_table::Symbol>& symbol,
                                              const ZorvType& objectType);
  void validateStatementModifier(parser::StatementModifier* wrapper);
  void validateExpressionModifier(parser::ExpressionModifier* wrapper);
  void validateParameterModifier(parser::ParameterModifier* wrapper);
  bool validateMethodModifiers(parser::FunctionDeclaration* function, const NodeModifiers& modifiers);
  bool validateCastExprAccessModifier(parser::CastExpression* cast);
  bool validateConversionRuleModifiers(parser::ConversionRule* rule);

 private:
  // The reference members cannot be rebound, so the class has no usable copy assignment. The
  // attributes silence compilers that warn about private fields nobody reads.
  [[maybe_unused]] const NodeModifiersManager& modifiers;
  [[maybe_unused]] const CastChecker& castChecker;
  [[maybe_unused]] ISemanticAnalysis& analysis;
  [[maybe_unused]] ErrorLog* errorLog;
};

}  // namespace zorv::compiler
