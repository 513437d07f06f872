// The builder, the position bookkeeping and the program frame of the code generator:
// header, outer wrapper, prelude helpers, declarations in dependency order with the
// module objects and initialised externals, and the main file's inner wrapper.

#include <algorithm>
#include <string>
#include <vector>

#include "common/DirectedGraph.h"
#include "common/StringUtils.h"
#include "common/Version.h"
#include "compiler/casts/CompilationServices.h"
#include "compiler/codegen/CodeGenImpl.h"
#include "compiler/dce/MultiImplInterfaceInfo.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::dyn_cast;
using tree_steps::nodeOf;

namespace {

// The host's global that the frame reads.
constexpr const char* HOST_OBJECT = "Object";

// Gathers the settings for one or more generators. The setters keep the addresses of what they are
// given, so those objects must outlive the generators built; the DCE result is moved in and the
// task runner is copied. The finder, wrapper manager, modifiers manager, dependency graph and
// multi-implementation info must be set before build(), because the generator's constructor binds
// references to them.
class CodeGenBuilderImpl : public ICodeGen::IBuilder {
 public:
  IBuilder& setOutput(std::string& text) override {
    settings.output = &text;
    return *this;
  }
  IBuilder& setReservedNames(std::unordered_set<std::string>* names) override {
    settings.reservedNames = names;
    return *this;
  }
  IBuilder& setFileScopeNames(std::unordered_set<std::string>* names) override {
    settings.fileScopeNames = names;
    return *this;
  }
  IBuilder& setDebugMode(bool debugMode) override {
    settings.debugMode = debugMode;
    return *this;
  }
  IBuilder& setCompactDebugMode() override {
    settings.compactDebugMode = true;
    return *this;
  }
  IBuilder& setMainProgram(parser::Program* program) override {
    settings.mainProgram = program;
    return *this;
  }
  IBuilder& setPrograms(const Programs& programs) override {
    this->programs = &programs;
    return *this;
  }
  IBuilder& setDependencyGraph(const ICodeGen::SymbolGraph& graph) override {
    settings.dependencyGraph = &graph;
    return *this;
  }
  IBuilder& setNodeListener(ICodeGen::INodeListener* listener) override {
    settings.nodeListener = listener;
    return *this;
  }
  IBuilder& setDceResult(DceResult&& result) override {
    // A new record: generators built before keep the one they share.
    dceResult = std::make_shared<const DceResult>(std::move(result));
    return *this;
  }
  IBuilder& setGlobalSymbolFinder(const GlobalSymbolFinder& finder) override {
    settings.globalSymbolFinder = &finder;
    return *this;
  }
  IBuilder& setWrapperManager(const WrapperManager& wrapperManager) override {
    settings.wrapperManager = &wrapperManager;
    return *this;
  }
  IBuilder& setNodeModifiersManager(const NodeModifiersManager& modifiersManager) override {
    settings.nodeModifiersManager = &modifiersManager;
    return *this;
  }
  // Covers three of the required settings; the dependency graph and the multi-implementation info
  // still need their own setters.
  IBuilder& setServices(const CompilationServices& services) override {
    return setGlobalSymbolFinder(services.finder())
        .setWrapperManager(services.wrappers())
        .setNodeModifiersManager(services.modifiers());
  }
  IBuilder& setErrorLog(ErrorLog& errorLog) override {
    this->errorLog = &errorLog;
    return *this;
  }
  IBuilder& setMultiImplInterfaceInfo(const MultiImplInterfaceInfo& info) override {
    settings.multiImplInterfaceInfo = &info;
    return *this;
  }

  IBuilder& setTaskRunner(const common::TaskRunner& runner, size_t threads) override {
    settings.taskRunner = runner;
    settings.threads = threads;
    return *this;
  }

  // The DCE result joins the settings only in this copy, so the builder can be changed and used
  // again without touching generators already built.
  std::unique_ptr<ICodeGen> build() override {
    CodeGenImpl::Settings copy = settings;
    copy.dceResult = dceResult;
    return std::make_unique<CodeGenImpl>(copy);
  }

 private:
  CodeGenImpl::Settings settings;
  // Shared with the generators built, which only read it.
  std::shared_ptr<const DceResult> dceResult = std::make_shared<const DceResult>();
  // Accepted and kept; the generator does not need them.
  const Programs* programs = nullptr;
  ErrorLog* errorLog = nullptr;
};

}  // namespace

ICodeGen::INodeListener::~INodeListener() = default;
ICodeGen::IBuilder::~IBuilder() = default;
ICodeGen::~ICodeGen() = default;

void ICodeGen::ParenGuard::close() { *out << ')'; }

std::unique_ptr<ICodeGen::IBuilder> ICodeGen::IBuilder::create() { return std::make_unique<CodeGenBuilderImpl>(); }

// After the move only the new guard points at the order fields; the source is left with null
// pointers and no longer refers to them.
ICodeGen::ExprOrderGuard::ExprOrderGuard(ExprOrderGuard&& other) noexcept
    : order(other.order),
      wrapEqual(other.wrapEqual),
      previousOrder(other.previousOrder),
      previousWrapEqual(other.previousWrapEqual) {
  other.order = nullptr;
  other.wrapEqual = nullptr;
}

// dceResult is a reference into the record that sharedDceResult owns, so the generator must hold
// its share for as long as it reads the result. Output goes to the caller's text when one was set,
// otherwise to the generator's own buffer.
CodeGenImpl::CodeGenImpl(const Settings& settings)
    : debugMode(settings.debugMode),
      compactDebugMode(settings.compactDebugMode),
      out(settings.output != nullptr ? *settings.output : ownOutput),
      nodeListener(settings.nodeListener),
      sharedDceResult(settings.dceResult),
      dceResult(*sharedDceResult),
      globalSymbolFinder(*settings.globalSymbolFinder),
      wrapperManager(*settings.wrapperManager),
      nodeModifiersManager(*settings.nodeModifiersManager),
      dependencyGraph(*settings.dependencyGraph),
      mainProgram(settings.mainProgram),
      idGenerator(*settings.globalSymbolFinder, *settings.nodeModifiersManager, *settings.multiImplInterfaceInfo,
                  settings.reservedNames, settings.fileScopeNames, settings.deferredNames),
      converter(idGenerator, *this),
      settings(settings) {
  // A generator of chunks names nothing and writes a small share of the declarations.
  if (settings.deferredNames != nullptr) return;
  // Every declaration written is used: the used nodes bound how many get a name. Only
  // the variable declarators among them get a variable naming, about three in four in
  // the programs measured: room for all used nodes would double that table at the
  // compile's peak, and a program with more declarators grows it.
  idGenerator.reserveForDeclarations(dceResult.usedNodes.size());
  // With 1000 used nodes this makes room for 1000 - 1000 / 4 = 750 namings.
  variableNamings.reserve(dceResult.usedNodes.size() - dceResult.usedNodes.size() / 4);
  // Each declaration written is marked once, and the member accesses' declarations are
  // sorted once: each about a fifth to a third of the used nodes in the programs
  // measured, so room for a quarter saves the growth steps of both tables.
  const size_t quarter = dceResult.usedNodes.size() / 4;
  // The graph's size is the lower bound: with 1000 used nodes and 400 graph entries the room is
  // max(400, 250) = 400.
  emittedDeclarations.reserve(std::max<size_t>(dependencyGraph.size(), quarter));
  globalObjectDeclarations.reserve(quarter);
  // Host names are registered here, before generate() asks for its first unique name. The
  // condition for HOST_OBJECT below mirrors the places in generate() that write it, so a new use
  // of it there needs a matching condition here.
  for (const std::string& name : dceResult.hostNamesRead) idGenerator.addHostName(name);
  // The frame's object-creation function and dictionary maker read the host's Object.
  if (dceResult.inheritanceCount != 0 || dceResult.dictionaryMakerUsed) idGenerator.addHostName(HOST_OBJECT);
}

CodeGenImpl::~CodeGenImpl() = default;

uint32_t CodeGenImpl::getCurrentLine() const { return currentLine; }

// Columns count UTF-16 units from zero, so a character outside the basic plane takes two. With
// lineStart at 30 and 42 units written, the column is 12.
int64_t CodeGenImpl::getCurrentColumn() const { return out.utf16Units() - lineStart; }

// The mark must lie on the current line, because lineStart belongs to the latest line; an earlier
// mark would give a negative column.
int64_t CodeGenImpl::columnOfMark(int64_t mark) const {
  return out.utf16UnitsBefore(static_cast<size_t>(mark)) - lineStart;
}

void CodeGenImpl::visitNode(parser::Node* node) { parser::Visitor::visitNode(node); }

OutputBuffer& CodeGenImpl::getOutput() { return out; }

const std::string& CodeGenImpl::getObjectCreateFuncName() const { return objectCreateFuncName; }

std::string CodeGenImpl::getThisName() const { return std::string(THIS_NAME); }

// A generator of chunks answers what its own chunk did not record by its log's guess,
// which the join checks.
bool CodeGenImpl::markEmitted(parser::Node* declaration) {
  // The result is true when the declaration had been marked before. Without a log there are two
  // cases: normally the generator's own table takes the mark, while during a join that table is
  // only read and new marks go to emittedInJoin.
  if (emittedLog == nullptr) {
    if (emittedInJoin == nullptr) return !emittedDeclarations.insert(declaration);
    return emittedDeclarations.contains(declaration) || !emittedInJoin->insert(declaration);
  }
  // In a chunk, a declaration enters the log's marks only if neither this chunk's table nor the
  // log already answers for it, so the marks hold it once, in the order of first marking.
  if (emittedDeclarations.contains(declaration) || emittedLog->recordedBefore(declaration)) return true;
  emittedDeclarations.insert(declaration);
  emittedLog->marks.push_back(declaration);
  return false;
}

// Reads the records that markEmitted uses but adds nothing to them, so asking is free of side
// effects. A change to where marks are kept has to be made in both methods.
bool CodeGenImpl::isEmitted(parser::Node* declaration) const {
  if (emittedDeclarations.contains(declaration)) return true;
  if (emittedInJoin != nullptr) return emittedInJoin->contains(declaration);
  return emittedLog != nullptr && emittedLog->recordedBefore(declaration);
}

void CodeGenImpl::visit(parser::Program* node) {
  for (auto& statement : node->body) parser::Visitor::visitNode(statement);
}

void CodeGenImpl::generate() {
  if (nodeListener != nullptr) nodeListener->onStart(*this);
  out.openWrites();

  out << "// Compiled with Zorv v." << common::VERSION << "\n\n";
  lineStart = out.utf16Units();
  currentLine = 3;

  // The leading "!" turns the function into an expression, which lets the "}();" at the end call
  // it in place.
  out << "!function(){";
  // The helper's name is chosen before any declaration is written, since code written later can
  // ask for it through getObjectCreateFuncName; it stays empty when nothing inherits. Where the
  // host has no Object.create, the fallback gives an empty function p as its prototype and returns
  // a new object made from it.
  if (dceResult.inheritanceCount != 0) {
    objectCreateFuncName = idGenerator.getUniqIdName();
    out << "var " << objectCreateFuncName << "=(" << HOST_OBJECT << ".hasOwnProperty('create'))?" << HOST_OBJECT
        << ".create:"
        << "function(p){function f(){}f.prototype=p;return new f();}" << ';';
  }
  // Taking the method from an empty object literal avoids reading the host's Object by name.
  if (dceResult.hasOwnPropertyUsed) out << "var " << idGenerator.getCachedHasOwnPropertyName() << "={}.hasOwnProperty;";
  if (dceResult.dictionaryMakerUsed) {
    // Keys and values alternate in the arguments. Without a prototype, every key
    // text ("__proto__", "constructor", ...) names an own property only.
    dictionaryMakerName = idGenerator.getUniqIdName();
    // Called with ("a",1,"b",2), the loop runs for i = 0 and i = 2 and sets d.a to 1 and d.b to 2.
    // A repeated key keeps its last value.
    out << "function " << dictionaryMakerName << "(){var d=" << HOST_OBJECT
        << ".create(null);for(var i=0;i<arguments.length;i+=2)d[arguments[i]]=arguments[i+1];return d;}";
  }

  // A true result means that both the declarations and the main file's code have been written;
  // otherwise they are written here one after the other.
  if (!generateInChunks()) {
    generateDeclarations();
    generateMainFileCode();
  }
  out << "}();";
  // Writes are closed before onFinish, so nothing more may be added to the output once the
  // listener is told of the end.
  out.closeWrites();

  if (nodeListener != nullptr) nodeListener->onFinish(*this);
}

void CodeGenImpl::generateDeclarations() {
  for (const auto id : dependencyGraph.getTopSortedIds()) generateDeclaration(id);
}

// Writes what one graph entry stands for. An entry without a symbol and an interface both leave no
// output.
void CodeGenImpl::generateDeclaration(ICodeGen::SymbolGraph::NodeId id) {
  using Kind = symbol_table::Symbol::Kind;
  symbol_table::Symbol* symbol = dependencyGraph.getNodeValue(id);
  if (symbol == nullptr) return;
  parser::Node* declaring = nodeOf(symbol);
  switch (symbol->kind) {
    case Kind::INTERFACE:
      break;
    case Kind::MODULE:
      if (auto* module = dyn_cast<parser::ModuleDeclaration>(declaring)) {
        // generateClassOfGraph may have written this module already, ahead of a derived class.
        // Writing it again would assign a fresh object and lose the members attached in between.
        if (dceResult.isUsed(module) && !isEmitted(module)) generateModuleCode(module);
      }
      break;
    case Kind::CLASS:
      if (auto* declaration = dyn_cast<parser::ClassDeclaration>(declaring)) {
        generateClassOfGraph(declaration, symbol->asClass());
      }
      break;
    // The remaining kinds are told apart by their declaring node, not by the symbol's kind; a node
    // of another type writes nothing.
    default:
      if (auto* constructor = dyn_cast<parser::ConstructorDeclaration>(declaring)) {
        generateStaticConstructor(constructor);
      } else if (auto* function = dyn_cast<parser::FunctionDeclaration>(declaring)) {
        generateFunction(function);
      } else if (dyn_cast<parser::VariableDeclarator>(declaring) != nullptr) {
        generateVariable(symbol);
      } else if (auto* external = dyn_cast<parser::ExternalDeclarator>(declaring)) {
        generateExternal(external);
      }
      break;
  }
}

void CodeGenImpl::generateClassOfGraph(parser::ClassDeclaration* declaration, symbol_table::Class* classSymbol) {
  // A class without a used constructor is not written, and it is not marked either.
  auto* constructor = dyn_cast<parser::ConstructorDeclaration>(dceResult.getUsedConstructor(classSymbol));
  if (constructor == nullptr || isEmitted(declaration)) return;
  // The mark is set before the base is handled, so reaching this class again from there returns at
  // once instead of writing it twice.
  markEmitted(declaration);
  // The prototype chain reads the base's prototype: a base class of a module file
  // that the order has not reached yet is written first.
  if (classSymbol->hasBaseClass && !classSymbol->bases.empty()) {
    // The first entry of bases is taken as the base class only when hasBaseClass is set, and its
    // kind is still checked below.
    symbol_table::Struct* base = classSymbol->bases.front();
    auto* baseDeclaration = dyn_cast<parser::ClassDeclaration>(nodeOf(base));
    if (baseDeclaration != nullptr && base->kind == symbol_table::Symbol::Kind::CLASS &&
        astutils::declarations::ifInModuleFile(baseDeclaration) && !isEmitted(baseDeclaration)) {
      // Its modules come first, outermost first, as the order would have them.
      std::vector<parser::ModuleDeclaration*> modules;
      for (auto* module = tree_steps::nearestAncestor<parser::ModuleDeclaration>(baseDeclaration); module != nullptr;
           module = tree_steps::nearestAncestor<parser::ModuleDeclaration>(module)) {
        // A module can be declared in several places. The main declaration stands for all of them
        // in the emitted marks, so the merged object is written once; if none is found, the
        // declaration at hand is used.
        auto mainSymbol = astutils::symbols::getMainModuleSymbolOfNode(module);
        auto* main = dyn_cast<parser::ModuleDeclaration>(nodeOf(mainSymbol.get()));
        modules.push_back(main != nullptr ? main : module);
      }
      // The walk above goes from the inside out. For a base in module A.B it collects B, then A,
      // and the reverse pass writes A first, so that the object exists when B is assigned as its
      // property.
      for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
        if (dceResult.isUsed(*it) && !isEmitted(*it)) generateModuleCode(*it);
      }
      // The recursion climbs the chain: if C extends B and B extends A, and neither base has been
      // written yet, the output order is A, B, C.
      generateClassOfGraph(baseDeclaration, base->asClass());
    }
  }
  visit(constructor);
  generateClassNameProperty(classSymbol);
  generatePrototypeFields(declaration);
  // The guard clears the flag to false and does not restore an earlier value. It is therefore set
  // only after the recursion for the base, which sets and clears the same flag.
  classMembersFlag = true;
  common::Guard clearFlag([this] { classMembersFlag = false; });
  for (auto& member : declaration->body) parser::Visitor::visitNode(member);
}

// Prefers the scope merged from the module's declarations and falls back to the symbol's own. The
// result is null when the node has no module symbol, and otherwise a borrowed pointer that the
// symbol owns.
const symbol_table::Scope* CodeGenImpl::moduleMembers(const parser::ModuleDeclaration* module) {
  symbol_table::Symbol* symbol =
      astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(module)).get();
  if (symbol == nullptr || symbol->kind != symbol_table::Symbol::Kind::MODULE) return nullptr;
  const symbol_table::Module* moduleSymbol = symbol->asModule();
  return moduleSymbol->mergedScope ? moduleSymbol->mergedScope.get() : moduleSymbol->scope.get();
}

// Writes the module as an object literal. If names are kept as they are, a top-level module A
// becomes "var A;A={...};", while a nested one becomes "A.B={...};" without "var", which would not
// parse before a member access.
void CodeGenImpl::generateModuleCode(parser::ModuleDeclaration* module) {
  markEmitted(module);
  symbol_table::Symbol* symbol =
      astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(module)).get();
  const std::string fqn = symbol != nullptr ? symbol->fqn : std::string();

  std::function<void()> previousHook = memberSeparatorHook;
  {
    NodeGuard moduleGuard = callNodeListener(module);
    if (!parser::nodeutils::isMemberedId(fqn)) {
      out << "var ";
      {
        NodeGuard idGuard = callNodeListener(module->id.get());
        out << idGenerator.getAbiName(module);
      }
      out << ';';
    }
    out << idGenerator.getAbiFqn(module) << "={";
    bool first = true;
    // The first call writes nothing and each later one a comma, so three members that call it are
    // separated by two commas.
    memberSeparatorHook = [this, &first] {
      if (!first) out << ',';
      first = false;
    };
    // The hook refers to the local variable "first", so it must be replaced before this block
    // ends. Restoring the earlier hook also lets an enclosing member list go on with its own
    // separators.
    common::Guard restoreHook([this, &previousHook] { memberSeparatorHook = previousHook; });

    const symbol_table::Scope* members = moduleMembers(module);
    if (members != nullptr && members->symbols != nullptr) {
      for (const auto& [name, member] : *members->symbols) {
        if (member == nullptr) continue;
        if (member->kind == symbol_table::Symbol::Kind::OVERLOAD) {
          // An overload symbol stands for a group, so each of its functions is visited on its own.
          for (const auto& function : member->getAllOverloadedFuncs()) {
            if (parser::Node* node = nodeOf(function.get())) node->accept(this);
          }
          continue;
        }
        // Members with their own entry in the dependency graph are written when
        // generateDeclaration reaches them; visiting them here as well would write them twice.
        if (astutils::declarations::isPresentInDependencyGraph(member.get(), nodeModifiersManager)) continue;
        if (parser::Node* node = nodeOf(member.get())) node->accept(this);
      }
    }
    out << "};";
  }
  writeDebugSpace();
}

// Writes the statements of an inlined function body ahead of the expression that uses its result.
// Visiting the call itself later writes only the value of the body's final return. An initialiser
// that is not such a call is left alone.
void CodeGenImpl::generateAuxInlinedBody(parser::Expression* init) {
  auto* call = dyn_cast<parser::CallExpression>(init);
  if (call == nullptr || !global_annotation::isAuxFullInlineFuncCall(call)) return;
  auto* function = dyn_cast<parser::FunctionExpression>(call->callee.get());
  if (function == nullptr || function->body == nullptr) return;
  for (auto& statement : function->body->body) parser::Visitor::visitNode(statement);
}

void CodeGenImpl::generateExternal(parser::ExternalDeclarator* declarator) {
  // Without an initialiser the host defines the name: there is nothing to write,
  // and "var x=;" would not parse.
  if (!dceResult.isUsed(declarator) || declarator->init == nullptr) return;
  // The inlined statements must come before "var x=" is begun, because statements cannot stand
  // inside an initialiser.
  generateAuxInlinedBody(declarator->init.get());
  {
    NodeGuard guard = callNodeListener(declarator);
    symbol_table::Symbol* symbol =
        astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(declarator)).get();
    // A membered name is a property of an object that already exists, so it gets a plain
    // assignment; "var A.x=" would not parse.
    if (symbol == nullptr || !parser::nodeutils::isMemberedId(symbol->fqn)) out << "var ";
    {
      NodeGuard idGuard = callNodeListener(declarator->id.get());
      out << idGenerator.getAbiFqn(declarator);
    }
    out << '=';
    parser::Visitor::visitNode(declarator->init);
    out << ';';
  }
  writeDebugSpace();
}

// Puts the main file's statements in a function of their own, so that their local variables stay
// apart from the declarations in the outer wrapper. The guard writes the closing call on leaving,
// which completes the wrapper even without a main program. Polyfills are called first, so they
// have run before the main file's code.
void CodeGenImpl::generateMainFileCode() {
  out << "!function(){";
  common::Guard close([this] { out << "}();"; });
  generatePolyfillCalls();
  if (mainProgram != nullptr) visit(mainProgram);
}

void CodeGenImpl::generatePolyfillCalls() {
  if (!globalSymbolFinder.isStdLibUsed()) return;
  // A fixed order: the calls are independent of each other.
  std::vector<std::string> names(WrapperManager::POLYFILLED_METHODS.begin(), WrapperManager::POLYFILLED_METHODS.end());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    auto polyfill = globalSymbolFinder.getPolyfill(name);
    auto* function = dyn_cast<parser::FunctionDeclaration>(nodeOf(polyfill.get()));
    // A polyfill that dead code elimination left out has no definition in the output, so a call to
    // it would fail when the program runs.
    if (function == nullptr || !dceResult.isUsed(function)) continue;
    out << idGenerator.getAbiFqn(function) << "();";
  }
}

}  // namespace zorv::compiler
