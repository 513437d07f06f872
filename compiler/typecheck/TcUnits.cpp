// The type checker's check over all programs: the written types validated, the
// declarations other units read typed ahead, the units of the walk (user programs, a
// long one cut into runs of its top-level statements) run on the threads and their logs
// joined, then the library's programs and the resolution of multi-choice types.

#include <algorithm>
#include <functional>
#include <numeric>
#include <span>

#include "compiler/casts/CastChecker.h"
#include "compiler/casts/CompilationServices.h"
#include "compiler/casts/ThreadWorkers.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/typecheck/AmbiguousTypeResolver.h"
#include "compiler/typecheck/FuncMaybeSendToExternalGetter.h"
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

using Unit = parser::nodeutils::StatementRange;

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

parser::Statement* withoutModifiers(parser::Statement* statement) {
  while (auto* modifier = parser::dyn_cast<parser::StatementModifier>(statement)) statement = modifier->wrapped.get();
  return statement;
}

// Whether runs of the body's top-level statements may be walked apart, what a run reads
// of another's declarations being recorded ahead as between programs. A variable
// declared among them (also in a module) is read by the statements after it: those with
// a written type are listed, to be typed ahead. An auto variable is typed by the walk of
// its declaration (a read before records ERROR), and the lone statement of a do-while or
// a fork of readings declares into the enclosing scope too: such a body stays whole.
bool mayCutIntoRuns(const std::vector<std::unique_ptr<parser::Statement>>& body,
                    std::vector<parser::VariableDeclarator*>& variables) {
  for (const std::unique_ptr<parser::Statement>& statement : body) {
    parser::Statement* node = withoutModifiers(statement.get());
    if (auto* module = parser::dyn_cast<parser::ModuleDeclaration>(node)) {
      if (!mayCutIntoRuns(module->body, variables)) return false;
    } else if (auto* variable = parser::dyn_cast<parser::VariableStatement>(node)) {
      parser::VariableDeclaration* declaration = variable->declaration.get();
      if (declaration == nullptr) continue;
      const auto* written = parser::dyn_cast<parser::IdentifierType>(declaration->type.get());
      if (written != nullptr && written->name == "auto") return false;
      for (const auto& declarator : declaration->declarators) {
        if (declarator) variables.push_back(declarator.get());
      }
    } else if (auto* loop = parser::dyn_cast<parser::DoWhileStatement>(node)) {
      if (!parser::isa<parser::BlockStatement>(withoutModifiers(loop->body.get()))) return false;
    } else if (parser::isa<parser::GlrForkStatement>(node)) {
      return false;
    }
  }
  return true;
}

// With several threads, a user program is cut into runs when it holds more than twice
// the lines of a thread's share (RUNS_PER_THREAD units per thread), and never into runs
// of fewer than MIN_LINES_PER_RUN lines: small inputs stay one unit per program.
constexpr size_t RUNS_PER_THREAD = 4;
constexpr size_t MIN_LINES_PER_RUN = 1000;

// The lines of the runs that the user programs are cut into on `threads` threads; 0 when
// none is cut.
size_t linesPerRunOn(size_t threads, const std::vector<std::unique_ptr<parser::Program>>& programs,
                     size_t userPrograms) {
  if (threads <= 1) return 0;
  size_t lines = 0;
  size_t longest = 0;
  for (size_t i = 0; i < userPrograms; ++i) {
    lines += parser::nodeutils::linesOf(*programs[i]);
    longest = std::max<size_t>(longest, parser::nodeutils::linesOf(*programs[i]));
  }
  const size_t runLines = std::max(lines / (threads * RUNS_PER_THREAD), MIN_LINES_PER_RUN);
  return longest >= 2 * runLines ? runLines : 0;
}

// The units of the walk, in program order: each user program whole, or cut into runs of
// about runLines lines (not 0) when it gives several and may be cut (mayCutIntoRuns,
// whose variables are added to topVariables).
std::vector<Unit> unitsOf(const std::vector<std::unique_ptr<parser::Program>>& programs, size_t userPrograms,
                          size_t runLines, std::vector<parser::VariableDeclarator*>& topVariables) {
  const std::vector<Unit> runs =
      runLines == 0 ? std::vector<Unit>() : parser::nodeutils::statementRanges(programs, userPrograms, runLines);
  std::vector<Unit> units;
  for (size_t i = 0, next = 0; i < userPrograms; ++i) {
    parser::Program* program = programs[i].get();
    const size_t first = next;
    while (next < runs.size() && runs[next].program == program) ++next;
    const size_t variablesBefore = topVariables.size();
    if (next - first > 1 && mayCutIntoRuns(program->body, topVariables)) {
      units.insert(units.end(), runs.begin() + static_cast<std::ptrdiff_t>(first),
                   runs.begin() + static_cast<std::ptrdiff_t>(next));
    } else {
      topVariables.resize(variablesBefore);
      units.push_back({program, 0, program->body.size()});
    }
  }
  return units;
}

}  // namespace

void TypeCheckerImpl::check(const std::vector<std::unique_ptr<parser::Program>>& programs) {
  check(programs, [](size_t count, const std::function<void(size_t)>& task) {
    for (size_t i = 0; i < count; ++i) task(i);
  });
}

void TypeCheckerImpl::check(const std::vector<std::unique_ptr<parser::Program>>& programs, const TaskRunner& runTasks) {
  check(programs, runTasks, 1);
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
// A long program is cut into runs of its top-level statements, each a unit of its own
// and gathered, validated and typed ahead as a program is; what a run reads of the
// declarations of another is what a program reads of another's, with the program's
// top-level variables besides, whose types are recorded ahead too.
void TypeCheckerImpl::check(const std::vector<std::unique_ptr<parser::Program>>& programs, const TaskRunner& runTasks,
                            size_t threads) {
  if (programs.empty()) return;
  const size_t userPrograms = parser::nodeutils::countUserPrograms(programs);
  // The units of the walk, in program order: each user program whole, or cut into runs of
  // its top-level statements.
  const size_t runLines = linesPerRun != 0 ? linesPerRun : linesPerRunOn(threads, programs, userPrograms);
  std::vector<parser::VariableDeclarator*> topVariables;
  const std::vector<Unit> units = unitsOf(programs, userPrograms, runLines, topVariables);
  const bool cut = units.size() > userPrograms;
  // With one unit at most, little would run beside the validation of its program: the
  // written types are validated on this checker.
  const bool severalUnits = units.size() > 1;
  // The parts of the programs before the walk, in program order: the runs of a program
  // cut, each other program whole. The parts of program i are [firstPart[i],
  // firstPart[i + 1]).
  std::vector<Unit> parts;
  std::vector<size_t> firstPart(programs.size() + 1);
  for (size_t i = 0, unit = 0; i < programs.size(); ++i) {
    firstPart[i] = parts.size();
    if (i < userPrograms) {
      for (; unit < units.size() && units[unit].program == programs[i].get(); ++unit) parts.push_back(units[unit]);
    } else {
      parts.push_back({programs[i].get(), 0, programs[i]->body.size()});
    }
  }
  firstPart[programs.size()] = parts.size();
  // The written types of each part are gathered on the threads (a walk that only reads
  // the part), with several units also the types of its classes and interfaces, which
  // requests from other parts then only read.
  std::vector<TypeAnnotationCollector::ProgramTypes> written(parts.size());
  runTasks(parts.size(), [&](size_t index) {
    if (!severalUnits) {
      written[index].types = TypeAnnotationCollector::getAllTopTypes(parts[index].program);
      return;
    }
    written[index] = cut ? TypeAnnotationCollector::gather(parts[index].program, parts[index].begin, parts[index].end)
                         : TypeAnnotationCollector::gather(parts[index].program);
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
  // programs is validated on the threads, each part (a program, or a run of statements
  // of one cut) into a log of its own, the logs joined in order; the types of a run read
  // of another run what they would read of another program. A program that names
  // members may type declarations of another program: it is validated alone on this
  // checker, after the programs before it and before those after it. An enumeration
  // over another type keeps them all here.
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
  const auto namesMembers = [&](size_t program) {
    return std::any_of(written.begin() + static_cast<std::ptrdiff_t>(firstPart[program]),
                       written.begin() + static_cast<std::ptrdiff_t>(firstPart[program + 1]),
                       [](const auto& gathered) { return gathered.namesMembers; });
  };
  std::vector<ErrorLog> typeLogs;
  for (size_t start = 0; start < programs.size();) {
    size_t end = start;
    while (onThreads && end < programs.size() && !namesMembers(end)) ++end;
    if (end > start) {
      // The parts of the programs of the run, each into a log of its own.
      const size_t firstTask = firstPart[start];
      typeLogs.clear();
      for (size_t i = firstTask; i < firstPart[end]; ++i) typeLogs.push_back(errorLog.forUnit());
      runTasks(firstPart[end] - firstTask, [&](size_t task) {
        UnitChecker& taken = unitCheckers.take();
        validate(*taken.checker, written[firstTask + task].types);
        typeLogs[task].appendUnit(std::move(taken.log));
        taken.log = errorLog.forUnit();
        unitCheckers.giveBack(taken);
      });
      for (ErrorLog& log : typeLogs) errorLog.appendUnit(std::move(log));
    }
    if (end < programs.size()) {
      for (size_t part = firstPart[end]; part < firstPart[end + 1]; ++part) validate(*this, written[part].types);
    }
    start = end + 1;
  }
  std::vector<TypeAnnotationCollector::ProgramTypes>().swap(written);
  // Each program's declarations are typed on the threads (only its own nodes take a
  // record); the ancestors of their classes are then listed here in program order, as
  // an entry of a cyclic hierarchy depends on which struct is asked first.
  std::vector<SharedDeclarations> sharedOf(parts.size());
  runTasks(parts.size(), [&](size_t index) {
    const Unit& part = parts[index];
    sharedOf[index].user = index < firstPart[userPrograms];
    typeSharedDeclarations(std::span(part.program->body).subspan(part.begin, part.end - part.begin), false,
                           sharedOf[index]);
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
  if (!inOrder && severalUnits) {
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

  // A top-level variable of a program cut is read by the runs after its own, on other
  // threads: its type is recorded now, from its written type, as the first read records
  // it. The units list what they read; those no unit read lose the record after the walk.
  struct Ahead {
    parser::VariableDeclarator* variable;
    bool heldNone;  // its record was NONE before, not absent
  };
  std::vector<Ahead> ahead;
  std::vector<const symbol_table::Scope*> topScopes;
  if (!inOrder) {
    for (parser::VariableDeclarator* variable : topVariables) {
      const ZorvType* held = global_annotation::getValidZorvType(variable);
      if (held != nullptr && held->getKind() != ZorvType::Kind::NONE) continue;
      TypeCreator::getTypeOfNode(variable);
      const ZorvType* recorded = global_annotation::getValidZorvType(variable);
      if (recorded == nullptr || recorded->getKind() == ZorvType::Kind::NONE) continue;
      ahead.push_back({variable, held != nullptr});
      const symbol_table::Scope* scope = variable->scope.get();
      if (std::find(topScopes.begin(), topScopes.end(), scope) == topScopes.end()) topScopes.push_back(scope);
    }
  }
  std::vector<parser::VariableDeclarator*>().swap(topVariables);
  std::vector<std::vector<parser::Node*>> topReads(ahead.empty() ? 0 : units.size());

  std::vector<ErrorLog> logs;
  logs.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) logs.push_back(errorLog.forUnit());
  // A unit marks functions of other programs as handed to external code; the marks
  // are kept per unit and set after the join, in program order.
  std::vector<std::vector<parser::Node*>> externalMarks(units.size());
  // In order when the units run one after another, else the longest first.
  std::vector<size_t> order;
  if (inOrder) {
    order.resize(units.size());
    std::iota(order.begin(), order.end(), size_t{0});
  } else if (!cut) {
    order = parser::nodeutils::longestProgramsFirst(programs, userPrograms);
  } else {
    order = parser::nodeutils::longestRangesFirst(units);
  }
  const auto checkUnit = [&](size_t task) {
    const size_t unit = order[task];
    UnitChecker& unitChecker = unitCheckers.take();
    TypeCheckerImpl& checker = *unitChecker.checker;
    checker.validatedEnumerations = validated.empty() ? nullptr : &validated;
    checker.funcMaybeSendToExternalGetter->deferMarks(&externalMarks[unit]);
    checker.topVariableScopes = &topScopes;
    checker.topVariableReads = topReads.empty() ? nullptr : &topReads[unit];
    // As the walk of the program does for its statements: a unit may run on another
    // thread than the one before.
    checker.scopeLookups.forget();
    std::vector<std::unique_ptr<parser::Statement>>& body = units[unit].program->body;
    for (size_t i = units[unit].begin; i < units[unit].end; ++i) checker.visitNode(body[i]);
    logs[unit].appendUnit(std::move(unitChecker.log));
    unitCheckers.giveBack(unitChecker);
  };
  if (inOrder) {
    for (size_t task = 0; task < units.size(); ++task) checkUnit(task);
  } else {
    runTasks(units.size(), checkUnit);
  }
  unitCheckers.clear(runTasks);
  if (!ahead.empty()) {
    common::PointerSet<parser::Node> read;
    for (const std::vector<parser::Node*>& reads : topReads) {
      for (parser::Node* variable : reads) read.insert(variable);
    }
    for (const Ahead& variable : ahead) {
      if (read.contains(variable.variable)) continue;
      if (variable.heldNone) {
        global_annotation::insertType(variable.variable, Types::NONE());
      } else {
        global_annotation::removeType(variable.variable);
      }
    }
  }
  for (ErrorLog& unitLog : logs) errorLog.appendUnit(std::move(unitLog));
  for (const std::vector<parser::Node*>& marks : externalMarks) {
    for (parser::Node* function : marks) annotation::markAsMaybeSendToExternal(function);
  }
  for (size_t i = userPrograms; i < programs.size(); ++i) programs[i]->accept(this);
  // Once the walk is done, the remembered common types only hold memory.
  castChecker->forgetCommonTypes();
  if (!cut) {
    AmbiguousTypeResolver::resolveAmbiguousTypes(globalSymbolFinder, wrapperManager, programs, runTasks);
    return;
  }
  // The parts, the longest first.
  std::vector<Unit> longestFirst;
  longestFirst.reserve(parts.size());
  for (size_t i : parser::nodeutils::longestRangesFirst(parts)) longestFirst.push_back(parts[i]);
  AmbiguousTypeResolver::resolveAmbiguousTypes(globalSymbolFinder, wrapperManager, longestFirst, runTasks);
}

void TypeCheckerImpl::noteTopVariableRead(const symbol_table::Symbol& symbol) {
  if (symbol.kind != symbol_table::Symbol::Kind::TYPED) return;
  auto* variable = parser::dyn_cast<parser::VariableDeclarator>(symbol.node);
  if (variable == nullptr) return;
  const symbol_table::Scope* scope = variable->scope.get();
  if (std::find(topVariableScopes->begin(), topVariableScopes->end(), scope) != topVariableScopes->end()) {
    topVariableReads->push_back(variable);
  }
}

}  // namespace zorv::compiler
