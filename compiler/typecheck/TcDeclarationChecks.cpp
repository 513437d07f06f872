// Checks on the shape of declarations, and the context that the declaration
// rules set up for their bodies.

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typecheck/ErrorMarker.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/NodeUtilsLookups.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

using parser::isa;
using symbol_table::Symbol;

bool TypeCheckerImpl::checkNestedStructure(parser::Structure* declaration) {
  parser::Node* node = declaration->node();
  const parser::Node* enclosing = tree_steps::nearestDeclaration(node);
  if (!isa<parser::ClassDeclaration>(enclosing) && !isa<parser::InterfaceDeclaration>(enclosing)) return true;
  errorLog.error(ErrorCode::NestedClass, {node->getLoc()});
  // The caller returns without visiting the members, so the whole subtree is marked here;
  // otherwise its nodes would be left without a type from this walk.
  errorMarker->markAsErrorRecursively(node);
  return false;
}

void TypeCheckerImpl::checkBaseTypes(parser::Structure* declaration) {
  for (std::unique_ptr<parser::Type>& base : declaration->inherits) {
    const ZorvType type = typeOfNode(base);
    // A base that already failed to type is passed over, and the loop goes on so that every
    // unsuitable base gets its own report.
    if (type.getKind() == ZorvType::Kind::ERROR) continue;
    if (type.getKind() == ZorvType::Kind::STRUCT) {
      const std::shared_ptr<Symbol> symbol = global_annotation::getSymbolOfDecl(base.get());
      // The STRUCT kind alone is not enough: a type whose symbol is missing, or is neither class
      // nor interface, falls through to the error.
      if (symbol && (symbol->kind == Symbol::Kind::CLASS || symbol->kind == Symbol::Kind::INTERFACE)) continue;
    }
    errorLog.error(ErrorCode::NotInheritable, {base->getLoc()}, {{"symbol", type.toString()}});
  }
}

// The caller must keep the guard in a named local for as long as the body is checked, since a
// discarded guard pops at once. It pops whatever is on top, so guards have to end in the reverse
// order of their creation.
common::Guard TypeCheckerImpl::pushReturnType(ZorvType type) {
  returnTypes.push_back(std::move(type));
  return common::Guard([this] { returnTypes.pop_back(); });
}

common::Guard TypeCheckerImpl::pushConstructorReturnType() {
  const bool wasInConstructor = inConstructor;
  inConstructor = true;
  returnTypes.push_back(Types::VOID());
  // The earlier flag is put back instead of false, so leaving an inner constructor does not end
  // the context of an outer one.
  return common::Guard([this, wasInConstructor] {
    returnTypes.pop_back();
    inConstructor = wasInConstructor;
  });
}

// The state is moved out, not copied, which leaves the checker's own members moved-from. New
// values must be assigned straight away, as setCurrentStruct does.
TypeCheckerImpl::CurrentStructRestorer::CurrentStructRestorer(TypeCheckerImpl& checker)
    : checker(&checker),
      savedType(std::move(checker.currentStructType)),
      savedStruct(std::move(checker.currentStruct)) {}

TypeCheckerImpl::CurrentStructRestorer::CurrentStructRestorer(CurrentStructRestorer&& other) noexcept
    : checker(other.checker), savedType(std::move(other.savedType)), savedStruct(std::move(other.savedStruct)) {
  // Disarms the source. Otherwise its destructor would also run the restore and write emptied
  // values into the checker.
  other.checker = nullptr;
}

TypeCheckerImpl::CurrentStructRestorer::~CurrentStructRestorer() {
  if (checker == nullptr) return;
  checker->currentStructType = std::move(savedType);
  checker->currentStruct = std::move(savedStruct);
}

TypeCheckerImpl::CurrentStructRestorer TypeCheckerImpl::setCurrentStruct(ZorvType type,
                                                                         std::shared_ptr<symbol_table::Struct> symbol) {
  // Must come before the two assignments, because it takes over the values they replace.
  CurrentStructRestorer restorer(*this);
  currentStructType = std::move(type);
  currentStruct = std::move(symbol);
  return restorer;
}

namespace {

// True at the second variadic parameter of the list.
bool hasSecondVariadicParameter(const std::vector<std::unique_ptr<parser::Parameter>>& parameters) {
  bool seen = false;
  for (const std::unique_ptr<parser::Parameter>& parameter : parameters) {
    const parser::FormalParameter* formal = parser::nodeutils::getFormalParameter(parameter.get());
    if (formal == nullptr || !formal->isVariadic) continue;
    // For (...a, b, ...c), a sets seen, b is skipped and c returns true.
    if (seen) return true;
    seen = true;
  }
  return false;
}

}  // namespace

void TypeCheckerImpl::checkVariadicParameters(parser::ConstructorDeclaration* declaration) {
  // The signature text is built only once an error is certain. A declaration gets one report,
  // however many extra variadic parameters it has.
  if (!hasSecondVariadicParameter(declaration->params)) return;
  checkVariadicParameters(errorLog, declaration->getLoc(),
                          parser::nodeutils::lookups::funcSignatureAsString(declaration));
}

void TypeCheckerImpl::checkVariadicParameters(parser::FunctionDeclaration* declaration) {
  if (!hasSecondVariadicParameter(declaration->params)) return;
  checkVariadicParameters(errorLog, declaration->getLoc(),
                          parser::nodeutils::lookups::funcSignatureAsString(declaration));
}

void TypeCheckerImpl::checkVariadicParameters(parser::FunctionExpression* declaration) {
  if (!hasSecondVariadicParameter(declaration->params)) return;
  checkVariadicParameters(errorLog, declaration->getLoc(),
                          parser::nodeutils::lookups::funcSignatureAsString(declaration));
}

ZorvType TypeCheckerImpl::checkVariadicParameters(ErrorLog& log, const parser::SourceLocation& location,
                                                  const std::string& signature) {
  return log.error(ErrorCode::SeveralVariadicParameters, {location}, {{"signature", signature}});
}

void TypeCheckerImpl::raiseCaseTypeMismatch(parser::SwitchCase* switchCase) {
  // The error takes two locations in a fixed order, the case and then the switch. A default case
  // has no test, so the fake location fills its place.
  const parser::SourceLocation& testLocation =
      switchCase->test ? switchCase->test->getLoc() : parser::SourceLocation::FAKE_LOCATION;
  const auto* switchStatement = parser::dyn_cast<parser::SwitchStatement>(switchCase->parent);
  const parser::SourceLocation& discriminantLocation = switchStatement != nullptr && switchStatement->discriminant
                                                           ? switchStatement->discriminant->getLoc()
                                                           : parser::SourceLocation::FAKE_LOCATION;
  errorLog.error(ErrorCode::SwitchCaseTypeMismatch, {testLocation, discriminantLocation});
}

ZorvType TypeCheckerImpl::markDeclarationAsError(parser::VariableDeclaration* declaration) {
  global_annotation::insertType(declaration, Types::ERROR());
  // The written type is marked along with the declaration, so a later read of either one finds
  // ERROR.
  if (declaration->type) global_annotation::insertType(declaration->type.get(), Types::ERROR());
  return Types::ERROR();
}

}  // namespace zorv::compiler
