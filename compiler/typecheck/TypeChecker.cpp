/*
 * Sets up the type checker, gives other components their entry points for typing a node, and
 * records the types that visits produce. A visit leaves its type in the shared result field, and
 * the typeOf functions for types and expressions move it out at once, so each read must follow its
 * own visit. Written types are validated while checkingTypeAnnotations is set and afterwards
 * answered from what was recorded, so the validating pass has to run first. Checkers are made
 * through create, which also builds the components that the constructor leaves empty.
 */
#include <algorithm>
#include <functional>
#include <type_traits>

#include "compiler/casts/CastChecker.h"
#include "compiler/casts/CompilationServices.h"
#include "compiler/casts/IEnumUtils.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/typecheck/ErrorMarker.h"
#include "compiler/typecheck/FuncMaybeSendToExternalGetter.h"
#include "compiler/typecheck/IForInEachTypeValidator.h"
#include "compiler/typecheck/IGenericArgsInferencer.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/typecheck/TypeAnnotationChecker.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

// The kinds whose visit result becomes the node's type.
template <class N>
constexpr bool isRecordedKind =
    std::is_base_of_v<parser::Expression, N> || std::is_base_of_v<parser::Type, N> ||
    std::is_base_of_v<parser::Parameter, N> || std::is_same_v<N, parser::GenericParameter> ||
    std::is_same_v<N, parser::Property> || std::is_same_v<N, parser::Enumerator> ||
    std::is_same_v<N, parser::VariableDeclaration> || std::is_same_v<N, parser::ForHeaderStatement> ||
    std::is_same_v<N, parser::ReturnStatement>;

// Each node kind expands to +1 or +0, and the leading 0 below turns the chain into one constant
// expression.
#define ZORV_TC_COUNT_RECORDED(K, ...) +(isRecordedKind<parser::K> ? 1 : 0)
// A new node kind that falls under isRecordedKind stops the build here until the count is changed,
// so whether its result should be recorded has to be decided on purpose.
static_assert(0 ZORV_AST_NODE_KINDS(ZORV_TC_COUNT_RECORDED) == 45, "45 kinds record their visit result");
#undef ZORV_TC_COUNT_RECORDED

}  // namespace

const ZorvType NONE_RESULT{};

// A type stored during the visit wins over the visit's result, as when
// validateGenericInstantiation has already inserted one. NONE is not stored, so such a node stays
// open for a later type.
template <class N>
void TypeCheckerOnAfterVisitObj::onAfterVisit(N* node, const ZorvType& result) const {
  if constexpr (isRecordedKind<N>) {
    if (result.getKind() != ZorvType::Kind::NONE) global_annotation::insertTypeIfAbsent(node, result);
  }
}

}  // namespace zorv::compiler

// Has to follow the definition of onAfterVisit, which the instantiated visitor needs, and stands
// outside zorv::compiler because the template belongs to zorv::parser.
template class zorv::parser::VisitorWithResult<zorv::compiler::ZorvType, zorv::compiler::TypeCheckerOnAfterVisitObj>;

namespace zorv::compiler {

// Construction takes two steps because TypeAnnotationChecker receives a reference to the checker
// itself, which is fully constructed by then.
std::unique_ptr<ITypeChecker> ITypeChecker::create(ErrorLog& errorLog, const CompilationServices& services) {
  auto checker = std::make_unique<TypeCheckerImpl>(errorLog, services);
  checker->createComponents();
  return checker;
}

// Keeps addresses of objects that the services hand out, so those must outlive the checker.
TypeCheckerImpl::TypeCheckerImpl(ErrorLog& errorLog, const CompilationServices& services)
    : errorLog(errorLog),
      services(services),
      globalSymbolFinder(services.finder()),
      wrapperManager(services.wrappers()),
      nodeModifiersManager(services.modifiers()),
      typeUtils(services.typeUtils()),
      enumUtils(&services.enumUtils()),
      castChecker(&services.castChecker()),
      overloadChooser(&services.overloadChooser()),
      syntaxTreeDelegate({parser::SyntaxTreeDelegate::Options::LINK_PARENTS}) {
  result = Types::NONE();
}

// Defined here, where the included headers make the component types complete, as deleting through
// a unique_ptr requires.
TypeCheckerImpl::~TypeCheckerImpl() = default;

// Must run once before any node is visited, since visiting a written type goes through
// typeAnnotationChecker.
void TypeCheckerImpl::createComponents() {
  funcMaybeSendToExternalGetter = std::make_unique<FuncMaybeSendToExternalGetter>(*castChecker);
  tcUtils =
      std::make_unique<TcUtils>(globalSymbolFinder, wrapperManager, nodeModifiersManager, typeUtils, *castChecker);
  forInEachTypeValidator = IForInEachTypeValidator::create(globalSymbolFinder, wrapperManager, *castChecker, errorLog);
  typeAnnotationChecker = std::make_unique<TypeAnnotationChecker>(*this, errorLog, typeUtils);
  errorMarker = std::make_unique<ErrorMarker>();
  genericArgsInferencer = IGenericArgsInferencer::create(globalSymbolFinder, typeUtils, *castChecker);
  iComparableSymbol = globalSymbolFinder.getSystemIComparableSymbol();
}

// Works in both passes: the visit either validates the annotation or fetches its recorded type. An
// empty slot gives NONE and leaves the result field alone.
ZorvType TypeCheckerImpl::typeOfNode(std::unique_ptr<parser::Type>& node) {
  if (!node) return Types::NONE();
  node->accept(this);
  return std::move(result);
}

// Takes the return value of visitRes directly instead of reading the result field. The slot must
// hold a node, as there is no test for an empty one.
ZorvType TypeCheckerImpl::typeOfIdentifier(std::unique_ptr<parser::Identifier>& node) { return visitRes(node.get()); }

// The slot itself is passed on, not the bare pointer, so that the visit can replace the
// expression; callers must read the slot again afterwards.
ZorvType TypeCheckerImpl::typeOfExpression(std::unique_ptr<parser::Expression>& node) {
  if (!node) return Types::NONE();
  visitNode(node);
  return std::move(result);
}

ZorvType TypeCheckerImpl::visitRes(parser::Program* node) {
  // A unit may run on another thread than the one before.
  scopeLookups.forget();
  // Statements appended to the program while it is walked are not visited.
  const size_t count = node->body.size();
  // Indexing stays valid if an append makes the vector reallocate. With three statements at the
  // start, one appended during the second visit gets index 3 and is not reached.
  for (size_t i = 0; i < count; ++i) visitNode(node->body[i]);
  return NONE_RESULT;
}

// In the first pass a written type is validated; afterwards it answers with the
// type recorded then, NONE when it was not reached.
#define ZORV_TC_TYPE_ANNOTATION_RULE(K)                                            \
  ZorvType TypeCheckerImpl::visitRes(parser::K* node) {                            \
    if (checkingTypeAnnotations) return typeAnnotationChecker->validateType(node); \
    return global_annotation::getZorvType(node);                                   \
  }                                                                                \
  void TypeCheckerImpl::visit(parser::K* node) {                                   \
    if (checkingTypeAnnotations) {                                                 \
      TypeCheckerVisitor::visit(node);                                             \
    } else {                                                                       \
      result = global_annotation::getZorvType(node);                               \
    }                                                                              \
  }
// Each line defines visitRes and visit for one kind. Once validation is over, visit bypasses the
// base visitor and sets the result field straight from the recorded type, so nothing is validated
// or reported twice.
ZORV_TC_TYPE_ANNOTATION_RULE(IdentifierType)
ZORV_TC_TYPE_ANNOTATION_RULE(MemberedType)
ZORV_TC_TYPE_ANNOTATION_RULE(NullableType)
ZORV_TC_TYPE_ANNOTATION_RULE(ExistentType)
ZORV_TC_TYPE_ANNOTATION_RULE(ArrayType)
ZORV_TC_TYPE_ANNOTATION_RULE(CallbackType)
ZORV_TC_TYPE_ANNOTATION_RULE(GenericInstantiationType)
#undef ZORV_TC_TYPE_ANNOTATION_RULE

}  // namespace zorv::compiler
