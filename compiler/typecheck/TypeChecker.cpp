#include <algorithm>
#include <functional>
#include <type_traits>

#include "compiler/casts/CastChecker.h"
#include "compiler/casts/CompilationServices.h"
#include "compiler/casts/IEnumUtils.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/casts/ThreadWorkers.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/typecheck/AmbiguousTypeResolver.h"
#include "compiler/typecheck/ErrorMarker.h"
#include "compiler/typecheck/FuncMaybeSendToExternalGetter.h"
#include "compiler/typecheck/IForInEachTypeValidator.h"
#include "compiler/typecheck/IGenericArgsInferencer.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/typecheck/TypeAnnotationChecker.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "compiler/types/Base.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/StructAncestors.h"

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

#define ZORV_TC_COUNT_RECORDED(K, ...) +(isRecordedKind<parser::K> ? 1 : 0)
static_assert(0 ZORV_AST_NODE_KINDS(ZORV_TC_COUNT_RECORDED) == 45, "45 kinds record their visit result");
#undef ZORV_TC_COUNT_RECORDED

// Looks every library symbol and type that the finder keeps once found up before
// the walk, which then only reads them (one not found is looked for on each call).
void findLibrarySymbols(const GlobalSymbolFinder& finder) {
  if (!finder.isStdLibUsed()) return;
  using Finder = GlobalSymbolFinder;
  for (const Finder::ClassGetter getter : {&Finder::getSystemObjectSymbol,
                                           &Finder::getSystemArraySymbol,
                                           &Finder::getSystemEnumerationSymbol,
                                           &Finder::getSystemFunctionSymbol,
                                           &Finder::getSystemBooleanSymbol,
                                           &Finder::getSystemConsoleSymbol,
                                           &Finder::getSystemCharacterSymbol,
                                           &Finder::getSystemDoubleSymbol,
                                           &Finder::getSystemDictionarySymbol,
                                           &Finder::getSystemInteger8Symbol,
                                           &Finder::getSystemInteger16Symbol,
                                           &Finder::getSystemInteger32Symbol,
                                           &Finder::getSystemUInteger8Symbol,
                                           &Finder::getSystemUInteger16Symbol,
                                           &Finder::getSystemUInteger32Symbol,
                                           &Finder::getSystemStringSymbol,
                                           &Finder::getExceptionSymbol,
                                           &Finder::getKeyUnavailableExceptionSymbol,
                                           &Finder::getRegExpSymbol,
                                           &Finder::getSystemInnerSymbol}) {
    (finder.*getter)();
  }
  finder.getSystemIComparableSymbol();
  finder.getDownCastErrExceptionCreator();
  finder.getNullCastErrExceptionCreator();
  finder.getSystemObjectType();
  finder.getSystemExceptionType();
  finder.getSystemRegExpType();
}

// Records the type of a class or interface on its declaration, as TypeCreator does on
// the first request, when the declaration's symbol is declared by it.
void recordOwnStructType(parser::Node* declaration) {
  const std::shared_ptr<symbol_table::Symbol>* symbol = nullptr;
  symbol_table::Symbol::Kind kind = symbol_table::Symbol::Kind::CLASS;
  if (auto* structure = parser::dyn_cast<parser::ClassDeclaration>(declaration)) {
    symbol = &structure->symbol;
  } else if (auto* structure = parser::dyn_cast<parser::InterfaceDeclaration>(declaration)) {
    symbol = &structure->symbol;
    kind = symbol_table::Symbol::Kind::INTERFACE;
  }
  if (symbol == nullptr || !*symbol || (*symbol)->kind != kind || tree_steps::nodeOf(symbol->get()) != declaration) {
    return;
  }
  TypeCreator::createFromSymbol(*symbol);
}

// Whether the enumeration's underlying type is absent or a keyword type: TypeCreator
// records that type alike whether a use of the enumeration or its validation asks first.
bool hasKeywordUnderlyingType(const parser::EnumDeclaration* enumeration) {
  const parser::Type* underlying = enumeration->underlyingType.get();
  if (underlying == nullptr) return true;
  const auto* name = parser::dyn_cast<parser::IdentifierType>(underlying);
  return name != nullptr && name->isBuiltIn() && name->name != "auto" &&
         type::Base::keywordOf(name->name) != type::Base::Kind::NONE;
}

}  // namespace

const ZorvType NONE_RESULT{};

template <class N>
void TypeCheckerOnAfterVisitObj::onAfterVisit(N* node, const ZorvType& result) const {
  if constexpr (isRecordedKind<N>) {
    if (result.getKind() != ZorvType::Kind::NONE) global_annotation::insertTypeIfAbsent(node, result);
  }
}

}  // namespace zorv::compiler

template class zorv::parser::VisitorWithResult<zorv::compiler::ZorvType, zorv::compiler::TypeCheckerOnAfterVisitObj>;

namespace zorv::compiler {

std::unique_ptr<ITypeChecker> ITypeChecker::create(ErrorLog& errorLog, const CompilationServices& services) {
  auto checker = std::make_unique<TypeCheckerImpl>(errorLog, services);
  checker->createComponents();
  return checker;
}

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

TypeCheckerImpl::~TypeCheckerImpl() = default;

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

void TypeCheckerImpl::check(const std::vector<std::unique_ptr<parser::Program>>& programs) {
  check(programs, [](size_t count, const std::function<void(size_t)>& task) {
    for (size_t i = 0; i < count; ++i) task(i);
  });
}

// The written types of every program are validated first, in program order, on this
// checker, and what the walk of one program reads of another's declarations is
// recorded (typeSharedDeclarations, the enumerations of user programs). Then the body
// of each user program is a unit, walked by a checker of the thread that runs it into
// a log of its own; the logs join this one in program order, as if one checker had
// walked the programs one after the other. The library's programs are walked after
// them on this checker, in their order. When the walk of a program records what
// another may read first (SharedDeclarations::inOrder, an enumeration with a fault),
// the units run in program order on this thread.
void TypeCheckerImpl::check(const std::vector<std::unique_ptr<parser::Program>>& programs, const TaskRunner& runTasks) {
  if (programs.empty()) return;
  const size_t userPrograms = parser::nodeutils::countUserPrograms(programs);
  // With one unit at most, little would run beside the validation of its program: the
  // written types are validated on this checker.
  const bool severalUnits = userPrograms > 1;
  // The written types of each program are gathered on the threads (a walk that only
  // reads the program), with several units also the types of its classes and
  // interfaces, which requests from other programs then only read.
  std::vector<TypeAnnotationCollector::ProgramTypes> written(programs.size());
  runTasks(programs.size(), [&](size_t index) {
    if (!severalUnits) {
      written[index].types = TypeAnnotationCollector::getAllTopTypes(programs[index].get());
      return;
    }
    written[index] = TypeAnnotationCollector::gather(programs[index].get());
    for (parser::Node* structure : written[index].structures) recordOwnStructType(structure);
  });
  findLibrarySymbols(globalSymbolFinder);

  // The checkers of the units, one per thread.
  struct UnitChecker {
    ErrorLog log;
    std::unique_ptr<TypeCheckerImpl> checker;
  };
  ThreadWorkers unitCheckers(services, [&](const CompilationServices& unitServices) {
    auto made = std::make_unique<UnitChecker>();
    made->log = errorLog.forUnit();
    made->checker = std::make_unique<TypeCheckerImpl>(made->log, unitServices);
    made->checker->createComponents();
    return made;
  });
  // The written types are validated as if in program order. What the validation of a
  // program reads of another (the types of its classes, recorded above, and the keyword
  // types under its enumerations, recorded here) no validation changes, so a run of
  // programs is validated on the threads, each program into a log of its own, the logs
  // joined in program order. A program that names members may type declarations of
  // another program: it is validated alone on this checker, after the programs before
  // it and before those after it. An enumeration over another type keeps them all here.
  const auto validate = [](TypeCheckerImpl& checker, std::vector<parser::Type*>& types) {
    checker.checkingTypeAnnotations = true;
    for (parser::Type* type : types) checker.visitNode(type);
    checker.checkingTypeAnnotations = false;
    std::vector<parser::Type*>().swap(types);
  };
  const bool onThreads =
      severalUnits && std::all_of(written.begin(), written.end(), [](const auto& gathered) {
        return std::all_of(gathered.enumerations.begin(), gathered.enumerations.end(), hasKeywordUnderlyingType);
      });
  if (onThreads) {
    for (const TypeAnnotationCollector::ProgramTypes& gathered : written) {
      for (parser::EnumDeclaration* enumeration : gathered.enumerations) {
        if (enumeration->underlyingType) TypeCreator::createFromTypeAnnotation(enumeration->underlyingType.get());
      }
    }
  }
  std::vector<ErrorLog> typeLogs;
  for (size_t start = 0; start < programs.size();) {
    size_t end = start;
    while (onThreads && end < programs.size() && !written[end].namesMembers) ++end;
    if (end > start) {
      typeLogs.clear();
      for (size_t i = start; i < end; ++i) typeLogs.push_back(errorLog.forUnit());
      runTasks(end - start, [&](size_t task) {
        UnitChecker& taken = unitCheckers.take();
        validate(*taken.checker, written[start + task].types);
        typeLogs[task].appendUnit(std::move(taken.log));
        taken.log = errorLog.forUnit();
        unitCheckers.giveBack(taken);
      });
      for (ErrorLog& log : typeLogs) errorLog.appendUnit(std::move(log));
    }
    if (end < programs.size()) validate(*this, written[end].types);
    start = end + 1;
  }
  std::vector<TypeAnnotationCollector::ProgramTypes>().swap(written);
  // Each program's declarations are typed on the threads (only its own nodes take a
  // record); the ancestors of their classes are then listed here in program order, as
  // an entry of a cyclic hierarchy depends on which struct is asked first.
  std::vector<SharedDeclarations> sharedOf(programs.size());
  runTasks(programs.size(), [&](size_t index) {
    sharedOf[index].user = index < userPrograms;
    typeSharedDeclarations(programs[index]->body, false, sharedOf[index]);
  });
  SharedDeclarations shared;
  const symbol_table::StructAncestors& ancestors = globalSymbolFinder.getStructAncestors();
  for (SharedDeclarations& part : sharedOf) {
    for (const symbol_table::Struct* structure : part.structures) {
      ancestors.forEach(structure, [](const symbol_table::Struct*) { return true; });
    }
    shared.declarators.insert(shared.declarators.end(), part.declarators.begin(), part.declarators.end());
    shared.enumerations.insert(shared.enumerations.end(), part.enumerations.begin(), part.enumerations.end());
    shared.inOrder = shared.inOrder || part.inOrder;
    part = SharedDeclarations();
  }

  // The enumerations of user programs are validated now, when none has a fault: a
  // faulty enumerator is recorded ERROR by the walk of its program, and what another
  // program's walk reads of it depends on which walk comes first.
  common::PointerSet<parser::EnumDeclaration> validated;
  bool inOrder = shared.inOrder;
  if (!inOrder && userPrograms > 1) {
    UnitChecker& first = unitCheckers.take();
    for (parser::EnumDeclaration* enumeration : shared.enumerations) {
      if (!first.checker->enumerationIsFaultless(enumeration)) {
        inOrder = true;
        break;
      }
    }
    // A dry run reports nothing that the walk would not report again.
    first.log.clear();
    if (!inOrder) {
      for (parser::Node* declarator : shared.declarators) TypeCreator::getTypeOfBaseNode(declarator);
      for (parser::EnumDeclaration* enumeration : shared.enumerations) {
        first.checker->validateEnumeration(enumeration);
        validated.insert(enumeration);
      }
      first.checker->validatedEnumerations = &validated;
    }
    unitCheckers.giveBack(first);
  }

  std::vector<ErrorLog> logs;
  logs.reserve(userPrograms);
  for (size_t i = 0; i < userPrograms; ++i) logs.push_back(errorLog.forUnit());
  // A unit marks functions of other programs as handed to external code; the marks
  // are kept per unit and set after the join, in program order.
  std::vector<std::vector<parser::Node*>> externalMarks(userPrograms);
  // In order when the units run one after another, else the longest first.
  std::vector<size_t> order = parser::nodeutils::longestProgramsFirst(programs, inOrder ? 0 : userPrograms);
  for (size_t i = order.size(); i < userPrograms; ++i) order.push_back(i);
  const auto checkUnit = [&](size_t task) {
    const size_t unit = order[task];
    UnitChecker& unitChecker = unitCheckers.take();
    unitChecker.checker->validatedEnumerations = validated.empty() ? nullptr : &validated;
    unitChecker.checker->funcMaybeSendToExternalGetter->deferMarks(&externalMarks[unit]);
    unitChecker.checker->visit(programs[unit].get());
    logs[unit].appendUnit(std::move(unitChecker.log));
    unitCheckers.giveBack(unitChecker);
  };
  if (inOrder) {
    for (size_t task = 0; task < userPrograms; ++task) checkUnit(task);
  } else {
    runTasks(userPrograms, checkUnit);
  }
  unitCheckers.clear(runTasks);
  for (ErrorLog& unitLog : logs) errorLog.appendUnit(std::move(unitLog));
  for (const std::vector<parser::Node*>& marks : externalMarks) {
    for (parser::Node* function : marks) annotation::markAsMaybeSendToExternal(function);
  }
  for (size_t i = userPrograms; i < programs.size(); ++i) visit(programs[i].get());
  // Once the walk is done, the remembered common types only hold memory.
  castChecker->forgetCommonTypes();
  AmbiguousTypeResolver::resolveAmbiguousTypes(globalSymbolFinder, wrapperManager, programs, runTasks);
}

ZorvType TypeCheckerImpl::typeOfNode(std::unique_ptr<parser::Type>& node) {
  if (!node) return Types::NONE();
  node->accept(this);
  return std::move(result);
}

ZorvType TypeCheckerImpl::typeOfIdentifier(std::unique_ptr<parser::Identifier>& node) { return visitRes(node.get()); }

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
ZORV_TC_TYPE_ANNOTATION_RULE(IdentifierType)
ZORV_TC_TYPE_ANNOTATION_RULE(MemberedType)
ZORV_TC_TYPE_ANNOTATION_RULE(NullableType)
ZORV_TC_TYPE_ANNOTATION_RULE(ExistentType)
ZORV_TC_TYPE_ANNOTATION_RULE(ArrayType)
ZORV_TC_TYPE_ANNOTATION_RULE(CallbackType)
ZORV_TC_TYPE_ANNOTATION_RULE(GenericInstantiationType)
#undef ZORV_TC_TYPE_ANNOTATION_RULE

}  // namespace zorv::compiler
