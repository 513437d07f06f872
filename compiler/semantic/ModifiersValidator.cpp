/*
 * Defines the checks of ModifiersValidator, which all give a fixed answer: those that return bool
 * yield true, the others do nothing. None of them reads its arguments or the four members set by
 * the constructor, so the result depends on neither the input nor the order of calls.
 */
#include "compiler/semantic/ModifiersValidator.h"

namespace zorv::compiler {

// Only binds the references and copies the pointer; no object is used here, so analysis may still
// be under construction when it is passed in.
ModifiersValidator::ModifiersValidator(const NodeModifiersManager& modifiers, const CastChecker& castChecker,
                                       ISemanticAnalysis& analysis, ErrorLog* errorLog)
    : modifiers(modifiers), castChecker(castChecker), analysis(analysis), errorLog(errorLog) {}

bool ModifiersValidator::validateMemberAccessLevel(parser::Node*, parser::Node*, const std::string&,
                                                   const parser::SourceLocation&) {
  return true;
}

// Both overloads return true without looking at the symbol, so a null shared pointer gives the
// same answer.
bool ModifiersValidator::validateAuxGetterSymbolAccessModifiers(parser::Identifier*,
                                                                const std::shared_ptr<symbol_table::Symbol>&,
                                                                const ZorvType&) {
  return true;
}

bool ModifiersValidator::validateAuxGetterSymbolAccessModifiers(parser::MemberExpression*,
                                                                const std::shared_ptr<symbol_table::Symbol>&,
                                                                const ZorvType&) {
  return true;
}

void ModifiersValidator::validateStatementModifier(parser::StatementModifier*) {}
void ModifiersValidator::validateExpressionModifier(parser::ExpressionModifier*) {}
void ModifiersValidator::validateParameterModifier(parser::ParameterModifier*) {}

bool ModifiersValidator::validateMethodModifiers(parser::FunctionDeclaration*, const NodeModifiers&) { return true; }
bool ModifiersValidator::validateCastExprAccessModifier(parser::CastExpression*) { return true; }
bool ModifiersValidator::validateConversionRuleModifiers(parser::ConversionRule*) { return true; }

}  // namespace zorv::compiler
