#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/EnumBitSet.h"
#include "parser/ast/ExpressionNodes.h"
#include "parser/ast/Modifiers.h"
#include "parser/ast/SourceLocation.h"

namespace zorv::symbol_table {
class Scope;
}

namespace zorv::parser {

class FormalParameter;
class Program;
class IdentifierType;
class FunctionDeclaration;
class ConstructorDeclaration;
class StatementModifier;
class VariableStatement;
class VariableDeclaration;
class VariableDeclarator;
class ExternalDeclarator;

// Helpers over syntax-tree nodes shared by every later phase: texts of types and
// signatures for diagnostics, dotted member names, declaration modifiers found
// through the StatementModifier chain, locations widened over modifiers,
// operator classes and the JavaScript reserved words. The lookups of dotted
// names in the symbol tables are in NodeUtilsLookups.h.
namespace nodeutils {

using ParamList = std::vector<std::unique_ptr<Parameter>>;

// Parameters and types.
FormalParameter* getFormalParameter(Parameter* p);
const FormalParameter* getFormalParameter(const Parameter* p);
std::string annotationTypeToString(Type* t);
std::string parameterTypeToString(const std::unique_ptr<Parameter>& p);
// "<return type> <name>(<type> <param>, ...)"; absent parts are left out.
std::string functionToString(const std::string& name, Type* returnType, const ParamList& params);
std::string functionTypeToString(const std::shared_ptr<Type>& returnType, const ParamList& params);

// Names.
bool isMemberedId(const std::string& s);
// The dotted name of a member chain, from its innermost object outwards;
// computed ("[]") access ends it.
std::string getFullMemberedNonComputedId(const Identifier* id);
std::string getFullMemberedNonComputedId(const IdentifierType* t);
std::string getFullMemberedNonComputedId(const Named* n);
Identifier* getFirstObjectId(Expression* e);
IdentifierType* getBaseIdOfMemberedType(Type* t);
const std::string& getFunctionName(FunctionDeclaration* f);
const std::string& getConstructorClassName(ConstructorDeclaration* c);
const std::string& getFunctionName(ConstructorDeclaration* c);

// Modifiers.
bool hasModifier(Declaration* node, Modifiers m);
bool hasModifier(VariableStatement* node, Modifiers m);
bool hasModifier(VariableDeclaration* node, Modifiers m);
bool hasModifier(VariableDeclarator* node, Modifiers m);
bool hasModifier(ExternalDeclarator* node, Modifiers m);
bool hasStaticModifier(Declaration* node);
bool hasStaticModifier(VariableStatement* node);
bool hasStaticModifier(VariableDeclaration* node);
bool hasStaticModifier(VariableDeclarator* node);
bool hasStaticModifier(ExternalDeclarator* node);
// The nearest wrapper carrying m. Instantiated for ClassDeclaration,
// InterfaceDeclaration, EnumDeclaration, VariableDeclarator,
// VariableStatement, VariableDeclaration, FunctionDeclaration,
// ConstructorDeclaration and ConversionRule.
template <typename T>
StatementModifier* getModifierNode(T* node, Modifiers m);
bool isAccessModifier(Modifiers m);
// The access modifier written last.
StatementModifier* getLastAccessModifierNode(const Declaration* d);

// Locations; each result shares the path object of its source.
SourceLocation getLocByValue(Node* n);
SourceLocation getLocationWithModifiers(const Declaration* d);
SourceLocation getLocWithAllAvailableModifiers(const Declaration* d, common::EnumBitSet<Modifiers> set);
SourceLocation getLocationWithModifier(const Declaration* d, Modifiers m);
SourceLocation getLocationWithModifier(const VariableDeclarator* d, Modifiers m);
SourceLocation getLocationWithAccessModifier(const Declaration* d);
void sortLocations(std::vector<SourceLocation*>& locs);
void sortLocations(std::vector<SourceLocation>& locs);
bool isStdLibNode(const Node* n);
// The number of user programs, which come before the library's.
size_t countUserPrograms(const std::vector<std::unique_ptr<Program>>& programs);
// The indices of the first count programs, the longest (in lines) first and programs of
// equal length in their order: threads that take them so are left with no long one at
// the end.
std::vector<size_t> longestProgramsFirst(const std::vector<std::unique_ptr<Program>>& programs, size_t count);
// A run of consecutive top-level statements of one program: body[begin, end).
struct StatementRange {
  Program* program;
  size_t begin;
  size_t end;
};
// The top-level statements of the first count programs cut into runs of about
// linesPerRange lines, in program order, for work shared out on threads: a run ends
// with the statement that brings it to linesPerRange lines or more (a statement counts
// the lines its location spans, at least one), or with its program. A program without
// statements gives no run.
std::vector<StatementRange> statementRanges(const std::vector<std::unique_ptr<Program>>& programs, size_t count,
                                            size_t linesPerRange);
// The lines from the program's start to its end; 0 without a location.
uint32_t linesOf(const Program& program);
// The lines from the start of the range's first statement to the end of its last; 0 for
// an empty range or one without locations.
uint32_t linesOf(const StatementRange& range);
// The indices of the ranges, the longest (linesOf) first and ranges of equal length in
// their order: threads that take them so are left with no long one at the end.
std::vector<size_t> longestRangesFirst(const std::vector<StatementRange>& ranges);
// Calls visit for every scope of the first count programs: file scopes and all the
// scopes nested in them, in no fixed order.
void forEachScope(const std::vector<std::unique_ptr<Program>>& programs, size_t count,
                  const std::function<void(const symbol_table::Scope&)>& visit);

// Operators.
bool isArithmeticOperator(BinaryExpression::Op op);
bool isArithmeticOperator(AssignmentExpression::Op op);
bool isBitWiseOperator(BinaryExpression::Op op);
bool isBitWiseOperator(AssignmentExpression::Op op);
bool isCmpOperator(BinaryExpression::Op op);
bool isEqualOperator(BinaryExpression::Op op);
BinaryExpression::Op getBinaryOperatorFromAssignment(AssignmentExpression::Op op);

// Names that generated JavaScript identifiers must avoid.
const std::unordered_set<std::string>& getJavaScriptReservedWord();

}  // namespace nodeutils

// The node utilities under their collective name: Utils::f names the free
// function f of nodeutils, and of nodeutils::lookups where NodeUtilsLookups.h
// is included (it adds its namespace here). Code calls the functions in their
// namespaces.
namespace Utils {
using namespace nodeutils;
}  // namespace Utils

}  // namespace zorv::parser
