/*
 * Reports generic type forms that are rejected in new expressions, casts, instanceof tests and
 * base lists. Each check walks the type with a visitor that carries two pieces of state down the
 * tree: how deeply the current node is nested, and which generic type's argument list it stands
 * in. Both are set before a subtree is entered and put back after it, so siblings do not affect
 * each other. Findings go to the error log as free text at the location of the whole expression or
 * declaration; the checks return true whether or not something was found.
 */
#include <cstdint>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/validators/IUnsupportedGenericValidator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using symbol_table::Symbol;

const char* const NESTED_GENERIC_PARAMETER =
    "Nested generic types with a generic parameter as an argument are not supported yes";
const char* const ENUMERATION_IN_COMPARABLE =
    "Such nested generic instantiation is not supported in instanceof and in cast expression yet";

// The symbol must not be null, so callers test that first. A true result is also what allows
// asStruct() on it.
bool isStructKind(const Symbol* symbol) {
  return symbol->kind == Symbol::Kind::CLASS || symbol->kind == Symbol::Kind::INTERFACE;
}

// Walks one type subtree, counting the instantiations, arrays and callbacks
// around each node, and reports the first unsupported form at the examined node.
class UnsupportedGenericValidatorVisitor final : public parser::VisitorAssertByDefault {
 public:
  UnsupportedGenericValidatorVisitor(const GlobalSymbolFinder& finder, ErrorLog& errorLog,
                                     const parser::SourceLocation& location, bool inCastOrInstanceOf)
      : finder(finder), errorLog(errorLog), location(location), inCastOrInstanceOf(inCastOrInstanceOf) {}

  // The generic type's own name is visited while enclosingGeneric still holds the outer
  // instantiation, because the name is an argument of that outer one. Only then does the symbol
  // change for this node's arguments. Swapping the two steps would test a type as an argument of
  // itself.
  void visit(parser::GenericInstantiationType* node) override {
    ++depth;
    if (node->genericType) node->genericType->accept(this);
    Symbol* const outer = enclosingGeneric;
    enclosingGeneric = node->genericType ? global_annotation::getSymbolOfDecl(node->genericType.get()).get() : nullptr;
    visitArguments(node->arguments);
    enclosingGeneric = outer;
    --depth;
  }

  // The expression form, as found in a callee or to the right of instanceof. Its name is an
  // expression, so only its symbol is read and the type arguments alone are visited.
  void visit(parser::GenericInstantiation* node) override {
    ++depth;
    Symbol* const outer = enclosingGeneric;
    enclosingGeneric = node->expression ? global_annotation::getSymbolOfDecl(node->expression.get()).get() : nullptr;
    visitArguments(node->arguments);
    enclosingGeneric = outer;
    --depth;
  }

  void visit(parser::ArrayType* node) override { visitOutsideInstantiation(node); }
  void visit(parser::CallbackType* node) override { visitOutsideInstantiation(node); }

  // Nullable and existent wrappers add no depth and keep the enclosing generic: the T in A<T?>
  // counts just like the T in A<T>.
  void visit(parser::NullableType* node) override {
    if (node->type) node->type->accept(this);
  }
  void visit(parser::ExistentType* node) override {
    if (node->type) node->type->accept(this);
  }

  void visit(parser::IdentifierType* node) override {
    checkGenericArgument(global_annotation::getSymbolOfDecl(node).get());
    // In A<T> the parameter is met at depth 1 and passes. In A<B<T>> the two instantiations make
    // it 2, and in A<T[]> the array adds the second level, so both are reported.
    if (global_annotation::getExistingZorvType(node).getKind() == ZorvType::Kind::GENERIC_PARAMETER && depth >= 2) {
      report(NESTED_GENERIC_PARAMETER);
    }
  }

  void visit(parser::MemberedType* node) override {
    if (node->object) node->object->accept(this);
    // The symbol of the whole dotted type is tested here, since visiting the object covers only
    // the part before the last name.
    checkGenericArgument(global_annotation::getSymbolOfDecl(static_cast<parser::Type*>(node)).get());
  }

 private:
  void visitArguments(const std::vector<std::unique_ptr<parser::Type>>& arguments) {
    for (const auto& argument : arguments) {
      if (argument) argument->accept(this);
    }
  }

  // Arrays and callbacks nest deeper but stand in no instantiation's argument list.
  template <class T>
  void visitOutsideInstantiation(T* node) {
    Symbol* const outer = enclosingGeneric;
    enclosingGeneric = nullptr;
    ++depth;
    visitChildren(node);
    --depth;
    enclosingGeneric = outer;
  }

  // System.Enumeration as an argument of System.IComparable in a cast or an instanceof test.
  void checkGenericArgument(Symbol* symbol) {
    // Outside casts and instanceof tests this pair of types is accepted, so new expressions and
    // base lists end here.
    if (symbol == nullptr || enclosingGeneric == nullptr || !inCastOrInstanceOf) return;
    if (!isStructKind(enclosingGeneric) || !isStructKind(symbol)) return;
    if (finder.isSystemEnumeration(symbol->asStruct()) && finder.isSystemIComparable(enclosingGeneric->asStruct())) {
      report(ENUMERATION_IN_COMPARABLE);
    }
  }

  void report(const char* text) { errorLog.error(ErrorCode::FreeText, {location}, {{"text", text}}); }

  const GlobalSymbolFinder& finder;
  ErrorLog& errorLog;
  // The place of every report, whichever inner node caused it.
  const parser::SourceLocation location;
  uint32_t depth = 0;
  bool inCastOrInstanceOf;
  Symbol* enclosingGeneric = nullptr;
};

class UnsupportedGenericValidatorImpl final : public IUnsupportedGenericValidator {
 public:
  UnsupportedGenericValidatorImpl(const GlobalSymbolFinder& finder, ErrorLog& errorLog)
      : finder(finder), errorLog(errorLog) {}

  bool validateNewExpression(parser::NewExpression* expression) override {
    // A callee without type arguments holds nothing to check.
    if (!parser::isa<parser::GenericInstantiation>(expression->callee.get())) return true;
    UnsupportedGenericValidatorVisitor visitor(finder, errorLog, expression->getLoc(), false);
    expression->callee->accept(&visitor);
    return true;
  }

  bool validateCastExpression(parser::CastExpression* expression) override {
    UnsupportedGenericValidatorVisitor visitor(finder, errorLog, expression->getLoc(), true);
    if (expression->type) expression->type->accept(&visitor);
    return true;
  }

  bool validateInstanceOfExpression(parser::BinaryExpression* expression) override {
    if (expression->op != parser::BinaryExpression::Op::INSTANCEOF ||
        !parser::isa<parser::GenericInstantiation>(expression->right.get())) {
      return true;
    }
    UnsupportedGenericValidatorVisitor visitor(finder, errorLog, expression->getLoc(), true);
    expression->right->accept(&visitor);
    return true;
  }

  bool validateBaseTypes(parser::Structure* declaration) override {
    parser::Node* node = declaration->node();
    if (parser::nodeutils::isStdLibNode(node)) return true;
    // One visitor serves all bases: depth and enclosingGeneric are back at 0 and null after each
    // accept().
    UnsupportedGenericValidatorVisitor visitor(finder, errorLog, node->getLoc(), false);
    for (const auto& base : declaration->inherits) {
      if (!base) continue;
      const ZorvType::Kind kind = global_annotation::getExistingZorvType(base.get()).getKind();
      // A base without a resolved type is passed over rather than walked.
      if (kind == ZorvType::Kind::NONE || kind == ZorvType::Kind::ERROR) continue;
      base->accept(&visitor);
    }
    return true;
  }

 private:
  const GlobalSymbolFinder& finder;
  ErrorLog& errorLog;
};

}  // namespace

std::unique_ptr<IUnsupportedGenericValidator> IUnsupportedGenericValidator::create(const GlobalSymbolFinder& finder,
                                                                                   ErrorLog& errorLog) {
  return std::make_unique<UnsupportedGenericValidatorImpl>(finder, errorLog);
}

}  // namespace zorv::compiler
