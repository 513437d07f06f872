/*
 * Keeps two references, a type-utility reference and a log pointer without owning them, so they
 * must outlive the checker; both checkAbstractMethods overloads have empty bodies.
 */
#include "compiler/semantic/VirtualMethodChecker.h"

namespace zorv::compiler {

VirtualMethodChecker::VirtualMethodChecker(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                                           const ITypeUtils& typeUtils, ErrorLog* errorLog)
    : finder(finder), modifiers(modifiers), typeUtils(typeUtils), errorLog(errorLog) {}

void VirtualMethodChecker::checkAbstractMethods(parser::ClassDeclaration*) {}
void VirtualMethodChecker::checkAbstractMethods(parser::InterfaceDeclaration*) {}

}  // namespace zorv::compiler
