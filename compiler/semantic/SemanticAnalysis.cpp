/*
 * Drives the semantic pass over all programs and supplies the visits that mostly just descend the
 * tree. The work is split into units when there are several; each is walked by an analysis with
 * its own log, which records its effects on shared state as steps. The records are then joined in
 * unit order, so messages and graph changes come out as in a serial walk whatever thread did the
 * work. Remaining programs are visited serially, and the checks for inheritance and static
 * dependency cycles come last, since they need every program.
 */
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "compiler/casts/CompilationServices.h"
#include "compiler/casts/ThreadWorkers.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/FileTypes.h"
#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/validators/IGenericConstraintValidator.h"
#include "compiler/validators/IGenericVarianceValidator.h"
#include "compiler/validators/IStructInheritanceValidator.h"
#include "compiler/validators/IUnsupportedGenericValidator.h"
#include "compiler/validators/ModifiersValidator.h"
#include "compiler/validators/StaticDependencyValidator.h"
#include "compiler/validators/VirtualMethodChecker.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {

std::unique_ptr<ISemanticAnalysis> ISemanticAnalysis::create(const CompilationServices& services,
                                                             DependencyGraph* dependencyGraph,
                                                             std::vector<symbol_table::Symbol*>* staticConstructors,
                                                             ErrorLog* errorLog) {
  return std::make_unique<SemanticAnalysisImpl>(services, dependencyGraph, staticConstructors, errorLog);
}

// `services` is kept by reference and the graph, constructor list and log as plain pointers, so
// all of them must outlive the analysis. The validators are built in the body because several take
// `*this`, which at that point is not fully constructed.
SemanticAnalysisImpl::SemanticAnalysisImpl(const CompilationServices& services, DependencyGraph* dependencyGraph,
                                           std::vector<symbol_table::Symbol*>* staticConstructors, ErrorLog* errorLog)
    : services(services),
      globalSymbolFinder(services.finder()),
      nodeModifiersManager(services.modifiers()),
      fileTypes(services.fileTypes()),
      typeUtils(services.typeUtils()),
      overloadChooser(services.overloadChooser()),
      dependencyGraph(dependencyGraph),
      staticConstructors(staticConstructors),
      errorLog(errorLog) {
  const GlobalSymbolFinder& finder = globalSymbolFinder;
  const NodeModifiersManager& modifiers = nodeModifiersManager;
  const CastChecker& castChecker = services.castChecker();
  modifiersValidator = std::make_unique<ModifiersValidator>(modifiers, castChecker, *this, errorLog);
  virtualMethodChecker = std::make_unique<VirtualMethodChecker>(finder, modifiers, typeUtils, errorLog);
  staticDependencyValidator =
      std::make_unique<StaticDependencyValidator>(finder, modifiers, castChecker, dependencyGraph, *this);
  genericVarianceValidator = IGenericVarianceValidator::create(finder, services.wrappers(), typeUtils);
  genericConstraintValidator = IGenericConstraintValidator::create(*errorLog, finder, typeUtils, castChecker);
  inheritanceValidator = IStructInheritanceValidator::create(*errorLog, modifiers, typeUtils);
  unsupportedGenericValidator = IUnsupportedGenericValidator::create(finder, *errorLog);
  reportedConflicts.max_load_factor(1.0f);
}

// Defined here and not in the header, where the validators are only forward declared: destroying
// the unique_ptr members needs the complete types.
SemanticAnalysisImpl::~SemanticAnalysisImpl() = default;

namespace {

// The symbols declared in the scope and every scope nested in it.
size_t countDeclaredSymbols(const symbol_table::Scope* root) {
  // An explicit stack replaces recursion, so deeply nested scopes cost heap, not call stack. The
  // root must not be null. A root with 2 symbols and two children with 1 and 3 gives 6.
  size_t count = 0;
  std::vector<const symbol_table::Scope*> scopes{root};
  while (!scopes.empty()) {
    const symbol_table::Scope* scope = scopes.back();
    scopes.pop_back();
    count += scope->symbols->size();
    for (const auto& child : scope->children) scopes.push_back(child.get());
  }
  return count;
}

// The symbols declared in the scopes of the first count programs, the scopes below the
// file scopes counted in `parts` tasks of runTasks.
size_t countDeclaredSymbols(const std::vector<std::unique_ptr<parser::Program>>& programs, size_t count, size_t parts,
                            const ISemanticAnalysis::TaskRunner& runTasks) {
  size_t declared = 0;
  std::vector<const symbol_table::Scope*> roots;
  for (size_t i = 0; i < count; ++i) {
    const symbol_table::SymbolTable* table = programs[i]->symbolTable.get();
    // A program without a symbol table or file scope counts as zero.
    if (table == nullptr || !table->fileScope) continue;
    declared += table->fileScope->symbols->size();
    for (const auto& child : table->fileScope->children) roots.push_back(child.get());
  }
  // No more parts than roots, so no task is idle. With no roots, parts is 0 and no task runs,
  // which also keeps the stride below from being 0.
  parts = std::min(parts, roots.size());
  std::vector<size_t> counted(parts, 0);
  runTasks(parts, [&](size_t part) {
    // Roots are dealt out by stride: with 7 roots and 3 parts, part 0 takes 0, 3 and 6, part 1
    // takes 1 and 4, part 2 takes 2 and 5. Each task writes only its own slot, so no lock is
    // needed; the sum relies on runTasks returning after all tasks are done.
    for (size_t i = part; i < roots.size(); i += parts) counted[part] += countDeclaredSymbols(roots[i]);
  });
  for (const size_t part : counted) declared += part;
  return declared;
}

}  // namespace

void SemanticAnalysisImpl::analyze(const std::vector<std::unique_ptr<parser::Program>>& programs) {
  // The runner calls the tasks one after another on this thread. Several user programs still go
  // through units and the join, just without parallelism.
  analyze(programs, [](size_t count, const std::function<void(size_t)>& task) {
    for (size_t i = 0; i < count; ++i) task(i);
  });
}

void SemanticAnalysisImpl::analyze(const std::vector<std::unique_ptr<parser::Program>>& programs,
                                   const TaskRunner& runTasks, size_t linesPerUnit) {
  // The user programs must come first in the list: the count is used below as the end of their
  // range.
  const size_t userPrograms = parser::nodeutils::countUserPrograms(programs);
  // The units: runs of top-level statements, or each user program whole. Several runs
  // share the threads with the library's programs, each whole, which are analysed after
  // the user's otherwise.
  std::vector<parser::nodeutils::StatementRange> units;
  // Marks where the serial loop takes over after the units. With 2 user and 3 library programs and
  // linesPerUnit 0 there are 2 units, and the loop visits programs 2 to 4. If the user programs
  // split into 5 runs, there are 8 units and nothing is left for the loop.
  size_t unitPrograms = userPrograms;
  if (linesPerUnit > 0) {
    units = parser::nodeutils::statementRanges(programs, userPrograms, linesPerUnit);
    if (units.size() > 1) {
      for (size_t i = userPrograms; i < programs.size(); ++i) {
        units.push_back({programs[i].get(), 0, programs[i]->body.size()});
      }
      unitPrograms = programs.size();
    }
  } else if (userPrograms > 1) {
    units.reserve(userPrograms);
    for (size_t i = 0; i < userPrograms; ++i) units.push_back({programs[i].get(), 0, programs[i]->body.size()});
  }
  // The shared modifiers remember about as many results as the user programs declare
  // symbols, most of them from here on: room for them is made once. With several
  // units the programs' scopes are counted on the threads.
  size_t declaredSymbols = 0;
  if (units.size() > 1) {
    declaredSymbols = countDeclaredSymbols(programs, userPrograms, units.size(), runTasks);
  } else {
    parser::nodeutils::forEachScope(
        programs, userPrograms, [&](const symbol_table::Scope& scope) { declaredSymbols += scope.symbols->size(); });
  }
  services.modifiers().reserve(declaredSymbols);
  // Stays 0 when there is at most one unit, so that the loop below visits every program in full.
  size_t next = 0;
  if (units.size() > 1) {
    // The analyses of the units, one per thread.
    struct UnitAnalysis {
      // Declared before the analysis, which keeps a pointer to it, so the log is destroyed after
      // its user. For the same reason a UnitAnalysis is made on the heap and must not be moved.
      ErrorLog log;
      std::unique_ptr<SemanticAnalysisImpl> analysis;
    };
    ThreadWorkers analyses(services, [&](const CompilationServices& unitServices) {
      auto made = std::make_unique<UnitAnalysis>();
      made->log = errorLog->forUnit();
      made->analysis =
          std::make_unique<SemanticAnalysisImpl>(unitServices, dependencyGraph, staticConstructors, &made->log);
      return made;
    });
    // Sized before the tasks start and not resized afterwards, since the analyses hold pointers to
    // its elements. Each task touches one element.
    std::vector<UnitRecord> records(units.size());
    const std::vector<size_t> order = parser::nodeutils::longestRangesFirst(units);
    runTasks(units.size(), [&](size_t task) {
      // Tasks run longest unit first, so that a long one is not left to start at the end, but the
      // record is filed under the unit's own index. With order {2, 0, 1}, task 0 walks units[2]
      // and fills records[2], and the join still sees program order.
      const size_t index = order[task];
      UnitAnalysis& taken = analyses.take();
      // Having a record set is what makes inProgramOrder record steps and not run them, so it must
      // be in place before the walk begins.
      taken.analysis->unit = &records[index];
      taken.analysis->walkRange(units[index]);
      taken.analysis->unit = nullptr;
      // What was logged after the last recorded step becomes the final part. The moved-from log is
      // replaced with a fresh one before the analysis is given back, as the next unit may reuse
      // it.
      records[index].logParts.push_back(std::move(taken.log));
      taken.log = errorLog->forUnit();
      analyses.giveBack(taken);
    });
    // Recorded steps run later, on this analysis. A step must therefore not capture the analysis
    // that recorded it, but use the `owner` it is given.
    analyses.clear(runTasks);
    // The method checks of the steps, done ahead on the threads.
    std::vector<parser::Declaration*> structures;
    for (UnitRecord& record : records) {
      structures.insert(structures.end(), record.structures.begin(), record.structures.end());
      record.structures = {};
    }
    virtualMethodChecker->checkAhead(structures, services, runTasks);
    // The join is serial and in unit order; this is where the shared graph and log receive the
    // units' results.
    for (UnitRecord& record : records) join(record);
    next = unitPrograms;
  }
  for (; next < programs.size(); ++next) visit(programs[next].get());
  // Static dependencies are checked for cycles only if the inheritance check succeeds and no cycle
  // has been reported during the walk or the join.
  if (inheritanceValidator->validateCyclicInheritance() && !cyclicDependencyReported) {
    inheritanceValidator->validateCyclicStaticDependencies(dependencyGraph, staticDependencyValidator->knownAcyclic());
  }
}

void SemanticAnalysisImpl::walkRange(const parser::nodeutils::StatementRange& range) {
  // A conflict between overloads is remembered to pass over its earlier member when the
  // walk meets it. That member comes before in the file, so within a program's walk it
  // is met first; a unit keeps none from another unit, which its thread may have walked
  // before it in any order.
  if (!reportedConflicts.empty()) reportedConflicts.clear();
  parser::Program* program = range.program;
  // Only the run that starts a program makes the whole-file checks; otherwise a program cut into
  // three runs would report each misplaced statement three times.
  if (range.begin == 0) checkProgramStatements(program);
  auto& body = program->body;
  for (size_t i = range.begin; i < range.end && i < body.size(); ++i) visitNode(body[i]);
}

void SemanticAnalysisImpl::inProgramOrder(SharedStep step) {
  // This analysis owns the shared state, so the step can run at once.
  if (unit == nullptr) {
    step(*this);
    return;
  }
  // The entries logged since the last step form a part of their own, so that the
  // step's entries come after them.
  if (errorLog->hasErrors() || errorLog->hasWarnings()) {
    unit->logParts.push_back(std::move(*errorLog));
    *errorLog = unit->logParts.back().forUnit();
  }
  // The stored number says how many log parts precede the step. Entries a, step s1, entries b,
  // step s2 give parts {a, b} and steps {1, s1}, {2, s2}. Two steps with nothing logged between
  // them share a number and keep their order.
  unit->steps.emplace_back(unit->logParts.size(), std::move(step));
}

void SemanticAnalysisImpl::addInitialiserDependency(const std::shared_ptr<symbol_table::Symbol>& symbol) {
  // The current external and static field are captured by value now: by the time a recorded step
  // runs, the walk has left the initialiser and these members have changed. The shared_ptr copy
  // keeps the symbol alive until then.
  inProgramOrder([symbol, external = currentExternalDeclarator,
                  field = currentStaticFieldDeclarator](SemanticAnalysisImpl& owner) {
    owner.staticDependencyValidator->validateAndUpdateGraph(symbol, external, field);
  });
}

void SemanticAnalysisImpl::join(UnitRecord& record) {
  size_t appended = 0;
  for (auto& [partsBefore, step] : record.steps) {
    // `appended` runs on across the steps, so each part is appended once. A step's own messages go
    // straight to this log and so land between the parts before it and those after it.
    for (; appended < partsBefore; ++appended) errorLog->appendUnit(std::move(record.logParts[appended]));
    step(*this);
  }
  // Parts logged after the last step, or all of them when the unit recorded no step.
  for (; appended < record.logParts.size(); ++appended) errorLog->appendUnit(std::move(record.logParts[appended]));
  // Frees the unit's steps and logs now, while later records still wait for their turn.
  record = UnitRecord();
}

void SemanticAnalysisImpl::reportCyclicDependency(const parser::SourceLocation& location, const std::string& name) {
  errorLog->error(ErrorCode::CyclicDependency, {location}, {{"fqn", name}});
  // Later steps read this flag and leave the graph alone, and analyze skips its final static cycle
  // check.
  cyclicDependencyReported = true;
}

common::Guard SemanticAnalysisImpl::enterNamedScope(const std::string& name) {
  if (!currentScopeName.empty()) currentScopeName += ".";
  currentScopeName += name;
  return common::Guard([this] {
    // Cuts at the last dot: "a.b" becomes "a", and "a" becomes empty. The name passed in must hold
    // no dot itself, or only its last piece would be removed, and the guards must end in the
    // reverse order of their creation.
    const size_t dot = currentScopeName.rfind('.');
    if (dot == std::string::npos) {
      currentScopeName.clear();
    } else {
      currentScopeName.erase(dot);
    }
  });
}

namespace {

bool isStatementKind(const parser::Statement* statement, uint32_t kind) { return statement->kindId == kind; }

// Imports, externals and empty statements do not end the leading section of a file; any other
// statement does.
bool opensTopLevel(const parser::Statement* statement) {
  return !isStatementKind(statement, parser::ExternalStatement::ID) &&
         !isStatementKind(statement, parser::ImportStatement::ID) &&
         !isStatementKind(statement, parser::EmptyStatement::ID);
}

}  // namespace

void SemanticAnalysisImpl::checkProgramStatements(parser::Program* node) {
  // Imports, then externals, each allowed only before the first other statement.
  const std::pair<uint32_t, ErrorCode> orderRules[] = {{parser::ImportStatement::ID, ErrorCode::MisplacedImport},
                                                       {parser::ExternalStatement::ID, ErrorCode::MisplacedExternal}};
  // One pass per rule, so all misplaced imports are reported before the misplaced externals. For
  // external, import, function, import, only the second import is an error: an external does not
  // count as another statement.
  for (const auto& [kind, code] : orderRules) {
    bool seenOther = false;
    for (const auto& statement : node->body) {
      if (statement->kindId == kind && seenOther) errorLog->error(code, {statement->getLoc()});
      if (opensTopLevel(statement.get())) seenOther = true;
    }
  }
  if (fileTypes.getType(node) == IFileTypes::Type::MODULE) {
    // All misplaced statements go into a single error, and the path is taken from the first of
    // them.
    ErrorLog::Locations misplaced;
    for (const auto& statement : node->body) {
      if (!astutils::declarations::isAllowedInModuleFile(statement.get())) misplaced.push_back(statement->getLoc());
    }
    if (!misplaced.empty()) {
      const auto& path = misplaced.front().path;
      errorLog->error(ErrorCode::InvalidModuleFile, misplaced, {{"path", path ? *path : std::string()}});
    }
  }
}

bool SemanticAnalysisImpl::visitRes(parser::Program* node) {
  // walkRange repeats this pair of steps for units, so a check added here must be added there too,
  // or the result would depend on how the work is split.
  checkProgramStatements(node);
  visitChildren(node);
  return true;
}

// Visits that only walk the tree.
#define ZORV_SA_WALK(K)                                  \
  bool SemanticAnalysisImpl::visitRes(parser::K* node) { \
    visitChildren(node);                                 \
    return true;                                         \
  }
// The literals in this list must go on doing nothing but walk: walkExpression passes them by with
// the result true and does not call these visits.
ZORV_SA_WALK(NullableType)
ZORV_SA_WALK(ExistentType)
ZORV_SA_WALK(ArrayType)
ZORV_SA_WALK(CallbackType)
ZORV_SA_WALK(BlockStatement)
ZORV_SA_WALK(GenericParameter)
ZORV_SA_WALK(EmptyStatement)
ZORV_SA_WALK(ForHeaderStatement)
ZORV_SA_WALK(BreakStatement)
ZORV_SA_WALK(ContinueStatement)
ZORV_SA_WALK(WithStatement)
ZORV_SA_WALK(SwitchCase)
ZORV_SA_WALK(SwitchStatement)
ZORV_SA_WALK(CatchClause)
ZORV_SA_WALK(ForInStatement)
ZORV_SA_WALK(DebuggerStatement)
ZORV_SA_WALK(VariableStatement)
ZORV_SA_WALK(ExternalStatement)
ZORV_SA_WALK(ImportStatement)
ZORV_SA_WALK(Property)
ZORV_SA_WALK(ObjectExpression)
ZORV_SA_WALK(NullLiteral)
ZORV_SA_WALK(UndefinedLiteral)
ZORV_SA_WALK(RegExpLiteral)
ZORV_SA_WALK(StringLiteral)
ZORV_SA_WALK(CharLiteral)
ZORV_SA_WALK(NumericLiteral)
ZORV_SA_WALK(BooleanLiteral)
#undef ZORV_SA_WALK

// Visits that only walk the tree and reach expressions through walkExpression, in the
// order of visitChildren.
bool SemanticAnalysisImpl::visitRes(parser::ExpressionStatement* node) {
  // An absent expression is skipped by walkExpression, so the visits below need no null checks for
  // it. Their own return value replaces the result left by the children.
  walkExpression(node->expression);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::IfStatement* node) {
  walkExpression(node->test);
  visitNode(node->consequent);
  visitNode(node->alternate);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::ReturnStatement* node) {
  walkExpression(node->argument);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::ThrowStatement* node) {
  walkExpression(node->argument);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::WhileStatement* node) {
  walkExpression(node->test);
  visitNode(node->body);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::DoWhileStatement* node) {
  // Body before test, as written in the source, which also sets the order of the messages.
  visitNode(node->body);
  walkExpression(node->test);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::ForStatement* node) {
  visitNode(node->init);
  // Test and update may both be absent. The update is walked before the body, following the source
  // and not the order of execution.
  walkExpression(node->test);
  walkExpression(node->update);
  visitNode(node->body);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::ArrayExpression* node) {
  // Null elements are passed over.
  walkExpressions(node->elements);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::GroupExpression* node) {
  walkExpression(node->expression);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::SequenceExpression* node) {
  walkExpressions(node->expressions);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::UnaryExpression* node) {
  walkExpression(node->argument);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::UpdateExpression* node) {
  walkExpression(node->argument);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::LogicalExpression* node) {
  walkExpression(node->left);
  walkExpression(node->right);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::ConditionalExpression* node) {
  walkExpression(node->test);
  walkExpression(node->consequent);
  walkExpression(node->alternate);
  return true;
}

// Nodes the pass does not enter.
#define ZORV_SA_SKIP(K) \
  bool SemanticAnalysisImpl::visitRes(parser::K*) { return true; }
// The children of these nodes are not visited, so nothing inside them is checked or reported; the
// result is still true.
ZORV_SA_SKIP(DocComment)
ZORV_SA_SKIP(WrongStatement)
ZORV_SA_SKIP(GlrForkStatement)
ZORV_SA_SKIP(RawExpression)
ZORV_SA_SKIP(GlrForkExpression)
ZORV_SA_SKIP(IllegalExpression)
#undef ZORV_SA_SKIP

}  // namespace zorv::compiler
