#pragma once

// Checks where modifiers stand and how they combine, and whether members may be
// reached from where they are used:
//   - placement and duplicates of the modifier wrappers of statements,
//     parameters and expressions (DuplicateModifier, the *NotAllowed and
//     *NotOnMethod errors, DuplicateAccessModifier, SeveralAccessModifiers);
//   - access levels of declarations, of the conversion rule a cast goes through
//     and of the getter of a property that is read and written (the
//     Inaccessible* errors, NonStaticWithoutInstance, StaticThrough*);
//   - the modifier combination of one method or conversion rule (the With*
//     pairs, PrivateAbstractOrVirtual, ModifierOnAbstractMember, AbstractWithBody,
//     ConcreteWithoutBody, InterfaceMemberNotPublic, ConversionNotStatic).
// Holds its collaborators by reference and keeps no state between calls.

#include <memory>
#include <string>
#include <vector>

#include "common/ErrorMessages.h"
#include "parser/ast/Modifiers.h"

namespace zorv::parser {
class Node;
class Statement;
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
  ModifiersValidator(const NodeModifiersManager& modifiers, const CastChecker& castChecker, ISemanticAnalysis& analysis,
                     ErrorLog* errorLog);

  // True when `declaration` (named `fqn`) may be used from `user`; otherwise
  // reports InaccessibleMember, InaccessibleConstructor or
  // InaccessibleConversion at `location` (the user's location when fake) and
  // at the declaration, and returns false.
  bool validateMemberAccessLevel(parser::Node* user, parser::Node* declaration, const std::string& fqn,
                                 const parser::SourceLocation& location);
  // For a property both read and written: its getter must be reachable and used
  // as static or instance member the way it is declared. False after reporting.
  bool validateAuxGetterSymbolAccessModifiers(parser::Identifier* identifier,
                                              const std::shared_ptr<symbol_table::Symbol>& symbol,
                                              const ZorvType& type);
  bool validateAuxGetterSymbolAccessModifiers(parser::MemberExpression* member,
                                              const std::shared_ptr<symbol_table::Symbol>& symbol,
                                              const ZorvType& objectType);
  // Placement and duplicates; called for every wrapper, outer ones first.
  void validateStatementModifier(parser::StatementModifier* wrapper);
  void validateExpressionModifier(parser::ExpressionModifier* wrapper);
  void validateParameterModifier(parser::ParameterModifier* wrapper);
  // The modifier combination of a class or interface method; false when it
  // reported one of the rejecting errors.
  bool validateMethodModifiers(parser::FunctionDeclaration* function, const NodeModifiers& modifiers);
  // A cast through a user-defined conversion rule must be allowed to reach it.
  bool validateCastExprAccessModifier(parser::CastExpression* cast);
  // A conversion rule is static, and not in a generic class; false after reporting.
  bool validateConversionRuleModifiers(parser::ConversionRule* rule);

  // The first of final, override, abstract written on the method; virtual otherwise.
  parser::Modifiers getVirtualModifier(parser::FunctionDeclaration* function) const;
  // From the first of final, override, abstract, virtual written to the end of
  // the method; the method's own location when none is written.
  parser::SourceLocation getLocWithVirtualModifier(parser::FunctionDeclaration* function) const;

  // The statement under a chain of statement-modifier wrappers.
  static parser::Statement* getActualModified(parser::StatementModifier* wrapper);
  static bool isClassMethod(parser::Statement* statement);
  static bool isConstructor(parser::Statement* statement);
  static bool isField(parser::Statement* statement);
  static bool isClassOrInterfaceMethod(parser::Statement* statement);

 private:
  void raiseErrorModifierCannotBeUsedOn(const parser::SourceLocation& location, parser::Modifiers modifier);
  // Placement rules, one per modifier; true when the modifier may stand there.
  static bool validateAccessModified(parser::StatementModifier* wrapper, parser::Statement* modified);
  static bool validateStaticModified(parser::StatementModifier* wrapper, parser::Statement* modified);
  static bool validateFinalModified(parser::StatementModifier* wrapper, parser::Statement* modified);
  static bool validatePropertyModified(parser::StatementModifier* wrapper, parser::Statement* modified);
  static bool validateAbstractModified(parser::StatementModifier* wrapper, parser::Statement* modified);
  static bool validateVirtualModified(parser::StatementModifier* wrapper, parser::Statement* modified);
  static bool validateOverrideModified(parser::StatementModifier* wrapper, parser::Statement* modified);
  static bool validateOverwriteModified(parser::StatementModifier* wrapper, parser::Statement* modified);
  // T is StatementModifier, ParameterModifier or ExpressionModifier. The chain
  // is checked once, from its outermost wrapper.
  template <class T>
  void validateDuplicatedModifiers(T* wrapper);
  // The wrappers below `wrapper` in its chain with another access modifier, outermost first.
  template <class T>
  static std::vector<T*> getDifferentAccessModifierNodes(T* wrapper);
  // Reports `code` once for each modifier of `list` written on the declaration,
  // at that modifier's keyword.
  template <class T>
  void validateIllegalModifiers(T* declaration, const NodeModifiers& modifiers,
                                const std::vector<parser::Modifiers>& list, ErrorCode code);
  bool validateAccessFromSubclass(parser::Node* user, parser::Node* declaration) const;
  bool reportAccess(parser::Node* declaration, const std::string& fqn, const std::string& declaringScope,
                    const parser::SourceLocation& location);

  const NodeModifiersManager& modifiers;
  const CastChecker& castChecker;
  ISemanticAnalysis& analysis;
  ErrorLog* errorLog;
};

}  // namespace zorv::compiler
