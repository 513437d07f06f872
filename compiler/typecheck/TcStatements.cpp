// Typing of statements, formal and generic parameters, enumerations, and
// the for-in and foreach loops.

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "compiler/casts/CastChecker.h"
#include "compiler/casts/IEnumUtils.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/typecheck/EnumeratorTyper.h"
#include "compiler/typecheck/FuncMaybeSendToExternalGetter.h"
#include "compiler/typecheck/IForInEachTypeValidator.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

// Checks below use this to stay silent when an operand is already in error, so one mistake does
// not bring further reports from the rules that depend on it.
bool isError(const ZorvType& type) { return type.getKind() == ZorvType::Kind::ERROR; }

// FreeText for a construct that is accepted by the grammar but not compiled yet.
ZorvType raiseNotSupportedYet(ErrorLog& log, const parser::SourceLocation& location, const std::string& text) {
  return log.error(ErrorCode::FreeText, {location}, {{"text", "'" + text + "' is not supported yet"}});
}

// Visits the elements of a list by index, skipping empty ones; the length is
// taken first, so elements appended during the walk are not visited.
template <class T>
void visitList(TypeCheckerVisitor& visitor, std::vector<std::unique_ptr<T>>& list) {
  // The second bound in the loop matters when a visit shrinks the list: with a count of 3 and one
  // element removed along the way, the walk stops at index 2 instead of reading past the end.
  const size_t count = list.size();
  for (size_t i = 0; i < count && i < list.size(); ++i) {
    // A statement is passed as its owning slot, not as a raw pointer, and the null test is left to
    // that overload. Other node kinds are tested here and passed as raw pointers.
    if constexpr (std::is_same_v<T, parser::Statement>) {
      visitor.visitNode(list[i]);
    } else if (list[i]) {
      visitor.visitNode(list[i].get());
    }
  }
}

}  // namespace

ZorvType TypeCheckerImpl::visitRes(parser::BlockStatement* node) {
  visitList(*this, node->body);
  return NONE_RESULT;
}

// Yields the written type, which accept leaves in the shared result field. A parameter without a
// written type yields NONE, which the catch clause relies on to accept an untyped parameter.
ZorvType TypeCheckerImpl::visitRes(parser::FormalParameter* node) {
  if (!node->type) return Types::NONE();
  node->type->accept(this);
  return result;
}

// The children are visited first because the constraint loop does not type anything itself: it
// reads the types already recorded on the constraint nodes. Parameters declared in the standard
// library skip the loop and may use the constraints refused here.
ZorvType TypeCheckerImpl::visitRes(parser::GenericParameter* node) {
  visitChildren(node);
  if (!parser::nodeutils::isStdLibNode(node)) {
    for (const std::unique_ptr<parser::Type>& constraint : node->constraints) {
      // An empty constraint slot is read as ERROR so that no null node is looked up.
      const ZorvType type = constraint ? global_annotation::getExistingZorvType(constraint.get()) : Types::ERROR();
      // The first unsupported constraint ends the visit, so a parameter gets at most one of these
      // two reports and no generic parameter type is created for it.
      if (type.isConstraintFunction()) {
        return raiseNotSupportedYet(errorLog, node->getLoc(), "'function' parameter constraint");
      }
      if (type.isConstraintEnum()) {
        return raiseNotSupportedYet(errorLog, node->getLoc(), "'enum' parameter constraint");
      }
    }
  }
  return TypeCreator::createGenericParameter(node->symbol);
}

ZorvType TypeCheckerImpl::visitRes(parser::DocComment* /*node*/) { return NONE_RESULT; }
ZorvType TypeCheckerImpl::visitRes(parser::EmptyStatement* /*node*/) { return NONE_RESULT; }
ZorvType TypeCheckerImpl::visitRes(parser::WrongStatement* /*node*/) { return NONE_RESULT; }

ZorvType TypeCheckerImpl::visitRes(parser::ExpressionStatement* node) {
  visitNode(node->expression);
  return NONE_RESULT;
}

// Unlike the other statements, a loop header passes the type of its expression on to the caller,
// with NONE for an empty header.
ZorvType TypeCheckerImpl::visitRes(parser::ForHeaderStatement* node) {
  if (!node->expression) return Types::NONE();
  visitNode(node->expression);
  return result;
}

ZorvType TypeCheckerImpl::visitRes(parser::IfStatement* node) {
  visitNode(node->test);
  visitNode(node->consequent);
  visitNode(node->alternate);
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::LabeledStatement* node) {
  if (node->label) visitNode(node->label.get());
  visitNode(node->body);
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::BreakStatement* node) {
  if (node->label) visitNode(node->label.get());
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::ContinueStatement* node) {
  if (node->label) visitNode(node->label.get());
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::WithStatement* node) {
  visitNode(node->object);
  visitNode(node->body);
  return NONE_RESULT;
}

// Outside arrays and external switches a case must have exactly the type of the switch; no
// implicit conversion is tried. An AMBIGUOUS_INTEGRAL case carries several candidate types and
// passes as soon as one of them fits, so a literal that could be either of two integral types
// matches a switch on either.
bool TypeCheckerImpl::isCaseTypeAccepted(const ZorvType& caseType, const ZorvType& switchType) const {
  const bool multiChoice = caseType.getKind() == ZorvType::Kind::AMBIGUOUS_INTEGRAL;
  const ZorvType::Kind switchKind = switchType.getKind();
  if (switchKind == ZorvType::Kind::MIXED_ARRAY || switchKind == ZorvType::Kind::EMPTY_ARRAY ||
      switchType.isNonEmptyTypedArray()) {
    // An empty array literal converts to the array type of the switch.
    auto accepts = [&](const ZorvType& type) {
      if (type.getKind() == ZorvType::Kind::EMPTY_ARRAY) return castChecker->isImplicit(type, switchType);
      return type == switchType;
    };
    if (!multiChoice) return accepts(caseType);
    return caseType.anyAlternative(accepts);
  }
  if (multiChoice) return caseType.hasTypeAsMultiChoice(switchType);
  return caseType == switchType;
}

ZorvType TypeCheckerImpl::visitRes(parser::SwitchCase* node) {
  // This is a reference to the field that the enclosing switch sets. A switch nested inside the
  // test overwrites the field but restores it before its visit ends, so the comparisons below
  // still see the type of this switch.
  const ZorvType& switchType = switchDiscriminantType;
  if (node->test) {
    visitNode(node->test);
    const ZorvType caseType = result;
    // If either side is in error the comparison is skipped, but the statements of the case are
    // still visited.
    if (!isError(caseType) && !isError(switchType)) {
      if (switchType.isExternal()) {
        // An external switch accepts what converts implicitly, with one exception: a struct is
        // refused even where such a conversion exists.
        if (caseType.getKind() == ZorvType::Kind::STRUCT || !castChecker->isImplicit(caseType, switchType)) {
          const auto* switchStatement = parser::dyn_cast<parser::SwitchStatement>(node->parent);
          const parser::SourceLocation& discriminantLocation =
              switchStatement != nullptr && switchStatement->discriminant ? switchStatement->discriminant->getLoc()
                                                                          : parser::SourceLocation::FAKE_LOCATION;
          errorLog.error(ErrorCode::ExternalSwitchCaseMismatch, {node->test->getLoc(), discriminantLocation});
        }
      } else if (!isCaseTypeAccepted(caseType, switchType)) {
        raiseCaseTypeMismatch(node);
      }
    }
  }
  // The body is visited after a mismatch too, so errors inside it are still reported.
  visitList(*this, node->consequent);
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::SwitchStatement* node) {
  // The copy is declared before the guard that refers to it. Locals are destroyed in reverse
  // order, so it is still alive when the guard puts the outer type back on leaving.
  const ZorvType saved = switchDiscriminantType;
  const common::Guard restore([this, &saved] { switchDiscriminantType = saved; });
  // Clearing the field keeps a switch without a discriminant from comparing its cases with the
  // type of an outer switch.
  switchDiscriminantType = Types::NONE();
  if (node->discriminant) {
    visitNode(node->discriminant);
    switchDiscriminantType = result;
    // The cases need one type to compare with, so a discriminant with several candidates is
    // reduced before they are visited. The choice is also recorded on the node, so that later
    // readers of its type get the one the cases were checked against.
    if (switchDiscriminantType.getKind() == ZorvType::Kind::AMBIGUOUS_INTEGRAL) {
      switchDiscriminantType = switchDiscriminantType.reduceToSingleType();
      global_annotation::insertType(node->discriminant.get(), switchDiscriminantType);
    }
  }
  visitList(*this, node->cases);
  return NONE_RESULT;
}

// A bare return counts as returning VOID and goes through the same conversion check as a value. On
// success the result is the expected type, not the type of the argument.
ZorvType TypeCheckerImpl::visitRes(parser::ReturnStatement* node) {
  ZorvType returned = Types::VOID();
  if (node->argument) {
    visitNode(node->argument);
    returned = result;
  }
  if (isError(returned)) return Types::ERROR();

  // The back of the stack belongs to the innermost function being checked. An empty stack gives
  // NONE, which is reported as a return outside a function.
  const ZorvType& expected = returnTypes.empty() ? Types::NONE() : returnTypes.back();
  if (isError(expected)) return Types::ERROR();
  if (expected.getKind() == ZorvType::Kind::NONE)
    return errorLog.error(ErrorCode::ReturnOutsideFunction, {node->getLoc()});

  // Directly inside a constructor the stacked return type is not consulted: a bare return or a
  // void expression passes and any other value is reported. A function nested in the constructor
  // follows the ordinary rule below.
  if (inConstructor && !inNestedFunction) {
    if (!node->argument || returned.isVoid()) return Types::VOID();
    return errorLog.error(ErrorCode::ReturnValueInConstructor, {node->getLoc()});
  }
  if (!castChecker->isImplicit(returned, expected)) {
    // The location is found only for the report: the value's, else the statement's.
    const parser::SourceLocation location = node->argument ? node->argument->getLoc() : node->getLoc();
    return castChecker->raiseWrongImplicitCastErr(returned, expected, location, errorLog);
  }
  // Reached once the conversion has been accepted, so a refused value has none of its functions
  // marked. The pointer is null for a bare return.
  funcMaybeSendToExternalGetter->markAllFuncs(node->argument.get());
  return expected;
}

ZorvType TypeCheckerImpl::visitRes(parser::ThrowStatement* node) {
  ZorvType thrown = Types::NONE();
  if (node->argument) {
    visitNode(node->argument);
    thrown = result;
  }
  if (isError(thrown)) return Types::ERROR();
  // A value that converts to the external type may be thrown without the standard library. The
  // system exception type is looked up only if this fails and the library is in use.
  if (castChecker->isImplicit(thrown, Types::EXTERNAL())) return NONE_RESULT;
  if (globalSymbolFinder.isStdLibUsed() &&
      castChecker->isImplicit(thrown, globalSymbolFinder.getSystemExceptionType())) {
    return NONE_RESULT;
  }
  return errorLog.error(ErrorCode::ThrowTypeMismatch, {node->getLoc()});
}

ZorvType TypeCheckerImpl::visitRes(parser::CatchClause* node) {
  if (node->param) {
    visitNode(node->param.get());
    const ZorvType caught = result;
    // An untyped parameter arrives as NONE and passes. ERROR passes as well, because a second
    // report would add nothing.
    const bool accepted = caught.getKind() == ZorvType::Kind::NONE || isError(caught) || caught.isExternal() ||
                          globalSymbolFinder.isException(caught) ||
                          typeUtils.isExceptionConstrainedGenericParam(caught);
    if (!accepted) {
      errorLog.error(ErrorCode::CatchTypeMismatch, {node->param->getLoc()}, {{"type", caught.toString()}});
      // Overwriting the recorded type of the annotation makes later readers see an error instead
      // of a type that cannot be caught.
      if (node->param->type) global_annotation::insertType(node->param->type.get(), Types::ERROR());
    }
  }
  if (node->body) visitNode(node->body.get());
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::TryStatement* node) {
  if (node->block) visitNode(node->block.get());
  visitList(*this, node->handlers);
  if (node->finalizer) visitNode(node->finalizer.get());
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::WhileStatement* node) {
  visitNode(node->test);
  visitNode(node->body);
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::DoWhileStatement* node) {
  visitNode(node->body);
  visitNode(node->test);
  return NONE_RESULT;
}

// The update is visited before the body, although it runs after it. Each part may be absent, as in
// a loop with an empty header, and is passed on without a test here.
ZorvType TypeCheckerImpl::visitRes(parser::ForStatement* node) {
  visitNode(node->init);
  visitNode(node->test);
  visitNode(node->update);
  visitNode(node->body);
  return NONE_RESULT;
}

namespace {

// The types of a loop's left side and container; NONE for a missing part.
template <class Loop>
std::pair<ZorvType, ZorvType> typeLoopHeader(TypeCheckerVisitor& visitor, Loop* loop,
                                             Maybe<ZorvType::OptionalKind>& pendingAssignOptionalKind) {
  // Both visits write to the same result field, so the left type has to be copied out before the
  // container is visited.
  ZorvType left = Types::NONE();
  if (loop->left) {
    visitor.visitNode(loop->left);
    left = visitor.result;
  }
  // An element access as the loop target leaves a marker that no assignment
  // consumes.
  pendingAssignOptionalKind.reset();
  ZorvType container = Types::NONE();
  if (loop->right) {
    visitor.visitNode(loop->right);
    container = visitor.result;
  }
  return {std::move(left), std::move(container)};
}

}  // namespace

ZorvType TypeCheckerImpl::visitRes(parser::ForInStatement* node) {
  // The header is typed and validated before the body is visited. A missing side reaches the
  // validator as NONE.
  const auto [left, container] = typeLoopHeader(*this, node, pendingAssignOptionalKind);
  forInEachTypeValidator->validateForIn(left, container, node);
  visitNode(node->body);
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::ForEachStatement* node) {
  const auto [left, container] = typeLoopHeader(*this, node, pendingAssignOptionalKind);
  forInEachTypeValidator->validateForEach(left, container, node);
  visitNode(node->body);
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::DebuggerStatement* /*node*/) { return NONE_RESULT; }

// The link stage has chosen a reading before type checking; the readings are not typed.
ZorvType TypeCheckerImpl::visitRes(parser::GlrForkStatement* /*node*/) { return NONE_RESULT; }

ZorvType TypeCheckerImpl::visitRes(parser::EnumDeclaration* node) {
  // Without a set of validated enumerations, every visit validates; with one, an enumeration
  // already in it is skipped, which avoids repeating its reports.
  if (validatedEnumerations == nullptr || !validatedEnumerations->contains(node)) validateEnumeration(node);
  return NONE_RESULT;
}

void TypeCheckerImpl::validateEnumeration(parser::EnumDeclaration* node) {
  if (node->id) visitNode(node->id.get());
  ZorvType underlying = Types::NONE();
  if (node->underlyingType) {
    node->underlyingType->accept(this);
    underlying = result;
  }
  // Without a usable underlying type the enumerators are neither typed nor given default values.
  if (underlying.getKind() != ZorvType::Kind::NONE && !isError(underlying)) {
    // The enumeration utilities type the enumerators themselves, through the checker.
    EnumeratorTyper typer(*this, *tcUtils);
    enumUtils->validateEnumerators(node, errorLog, typer);
    // Defaults are assigned after validation, whatever it reported, since its outcome is not
    // tested.
    enumUtils->assignDefaultValues(node);
  }
}

// Answers whether the enumeration can be taken as it stands, without assigning default values.
// Typing goes through this same checker, so it overwrites the result field and may add to the log.
bool TypeCheckerImpl::enumerationIsFaultless(parser::EnumDeclaration* node) {
  if (!node->underlyingType) return false;
  node->underlyingType->accept(this);
  if (result.getKind() == ZorvType::Kind::NONE || isError(result)) return false;
  EnumeratorTyper typer(*this, *tcUtils);
  // The log is judged as a whole: a single warning already in it from other code makes the answer
  // false, even for an enumeration with no fault of its own.
  return enumUtils->isFaultless(node, typer) && !errorLog.hasErrors() && !errorLog.hasWarnings();
}

// Enumerators are typed by their enumeration; one reached on its own is in error.
ZorvType TypeCheckerImpl::visitRes(parser::Enumerator* /*node*/) { return Types::ERROR(); }

}  // namespace zorv::compiler
