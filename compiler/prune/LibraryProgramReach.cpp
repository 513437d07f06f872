#include "compiler/prune/LibraryProgramReach.h"

#include <cstdint>
#include <functional>
#include <queue>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "common/InternalError.h"
#include "common/TypeNames.h"
#include "compiler/prune/ReachRules.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {

using symbol_table::Symbol;

namespace {

// The library declarations the lowering and the code generator look up by name,
// through the finder; their programs are roots. A constructor is found by the types
// of its parameters, which only the type check gives: its class stands for it too.
std::vector<std::shared_ptr<Symbol>> librarySymbolsTheCompilerNames(const GlobalSymbolFinder& finder, bool checked) {
  using ClassGetter = GlobalSymbolFinder::ClassPtr (GlobalSymbolFinder::*)() const;
  static constexpr ClassGetter CLASSES[] = {
      &GlobalSymbolFinder::getSystemObjectSymbol,
      &GlobalSymbolFinder::getSystemArraySymbol,
      &GlobalSymbolFinder::getSystemEnumerationSymbol,
      &GlobalSymbolFinder::getSystemFunctionSymbol,
      &GlobalSymbolFinder::getSystemBooleanSymbol,
      &GlobalSymbolFinder::getSystemConsoleSymbol,
      &GlobalSymbolFinder::getSystemCharacterSymbol,
      &GlobalSymbolFinder::getSystemDoubleSymbol,
      &GlobalSymbolFinder::getSystemDictionarySymbol,
      &GlobalSymbolFinder::getSystemInteger8Symbol,
      &GlobalSymbolFinder::getSystemInteger16Symbol,
      &GlobalSymbolFinder::getSystemInteger32Symbol,
      &GlobalSymbolFinder::getSystemUInteger8Symbol,
      &GlobalSymbolFinder::getSystemUInteger16Symbol,
      &GlobalSymbolFinder::getSystemUInteger32Symbol,
      &GlobalSymbolFinder::getSystemStringSymbol,
      &GlobalSymbolFinder::getExceptionSymbol,
      &GlobalSymbolFinder::getKeyUnavailableExceptionSymbol,
      &GlobalSymbolFinder::getRegExpSymbol,
      &GlobalSymbolFinder::getSystemInnerSymbol,
  };
  std::vector<std::shared_ptr<Symbol>> symbols;
  for (ClassGetter getter : CLASSES) symbols.push_back((finder.*getter)());
  symbols.push_back(finder.getSystemIComparableSymbol());
  symbols.push_back(finder.getDownCastErrExceptionCreator());
  symbols.push_back(finder.getNullCastErrExceptionCreator());
  symbols.push_back(finder.getSymbolByFqnOrNull("System.Exceptions.CastException"));
  if (checked) symbols.push_back(finder.getCastExceptionStrConstructor());
  symbols.push_back(finder.getPositiveInfinitySymbol());
  return symbols;
}

// Marks programs as kept and walks each kept program once, keeping the programs
// that its names refer to.
class ProgramReach final : public parser::VisitorVisitChildrenByDefault {
 public:
  explicit ProgramReach(const std::vector<std::unique_ptr<parser::Program>>& programs,
                        const std::vector<std::unique_ptr<parser::Program>>& unchecked = {})
      : kept(programs.size(), false) {
    for (size_t i = 0; i < programs.size(); ++i) indexOf.emplace(programs[i].get(), i);
    for (const auto& program : unchecked) indexOf.emplace(program.get(), UNCHECKED);
  }

  using VisitorVisitChildrenByDefault::visit;

#define ZORV_REACH_VISIT(K, ...)         \
  void visit(parser::K* node) override { \
    noteReference(node);                 \
    visitChildren(node);                 \
    noteNamedMember(node);               \
  }
  ZORV_AST_NODE_KINDS(ZORV_REACH_VISIT)
#undef ZORV_REACH_VISIT

  // Before the type check, a name found through the scopes and a member named
  // through a module, a class, an interface or an enumeration ("JS.String",
  // "Externals.DOM.Element") hold no symbol yet: the walk finds them as the type
  // check will, a member after its object.
  void resolveNames() { resolvingNames = true; }

  void keepProgramOf(const parser::Node* node) {
    const parser::Node* root = node;
    while (root != nullptr && root->parent != nullptr) root = root->parent;
    if (root == nullptr) return;
    auto found = indexOf.find(root);
    if (found == indexOf.end()) return;
    if (found->second == UNCHECKED) {
      common::internalError("Internal Error: kept code refers to a library program left out of the type check.");
    }
    keep(found->second);
  }

  // An overload set or a property pair stands for all of its functions.
  void keepProgramOf(const Symbol* symbol) {
    if (symbol == nullptr) return;
    forEachPartOf(*symbol, [this](const Symbol* part) { keepProgramOf(part); });
    keepProgramOf(parser::dyn_cast<parser::Node>(symbol->node));
  }

  void keep(size_t index) {
    if (kept[index]) return;
    kept[index] = true;
    work.push(index);
  }

  // Walks kept programs, the first in order first, until no walk keeps another;
  // beforeWalk sees each library program before its walk.
  void walkKept(const std::vector<std::unique_ptr<parser::Program>>& programs, size_t firstLibraryProgram,
                const std::function<void(parser::Program*)>& beforeWalk) {
    while (!work.empty()) {
      const size_t index = work.top();
      work.pop();
      if (beforeWalk && index >= firstLibraryProgram) beforeWalk(programs[index].get());
      programs[index]->accept(this);
    }
  }

  bool isKept(size_t index) const { return kept[index]; }

 private:
  template <class K>
  void noteReference(K* node) {
    if constexpr (std::is_base_of_v<parser::Expression, K>) {
      keepProgramOf(global_annotation::getSymbolOfDecl(static_cast<const parser::Expression*>(node)).get());
    } else if constexpr (std::is_base_of_v<parser::Type, K>) {
      keepProgramOf(global_annotation::getSymbolOfDecl(static_cast<const parser::Type*>(node)).get());
    } else if constexpr (std::is_same_v<parser::ModuleDeclaration, K>) {
      keepProgramOf(annotation::getMainModuleNode(node));
    }
    if constexpr (std::is_same_v<parser::Identifier, K>) {
      if (resolvingNames && node->isReference()) noteName(node);
    } else if constexpr (std::is_same_v<parser::IdentifierType, K>) {
      if (resolvingNames && !node->isBuiltIn() && !node->isMemberName()) noteName(node);
    }
  }

  // A name the linker left alone, found in its scope as the type check finds it.
  template <class K>
  void noteName(K* node) {
    if (global_annotation::getSymbolOfDecl(node) != nullptr) return;
    const std::shared_ptr<symbol_table::Scope> scope = node->scope.lock();
    if (!scope) return;
    const std::shared_ptr<Symbol> symbol = scope->lookupSymbol(node->name, {});
    if (!symbol) return;
    keepProgramOf(symbol.get());
    foundNames.emplace(node, symbol.get());
  }

  // The declaration with members that object names: its linked symbol, or the one
  // this walk found for it.
  Symbol* namedOwner(const parser::Node* object) const {
    Symbol* symbol = nullptr;
    if (const auto* expression = parser::dyn_cast<parser::Expression>(object)) {
      symbol = global_annotation::getSymbolOfDecl(expression).get();
    } else if (const auto* type = parser::dyn_cast<parser::Type>(object)) {
      symbol = global_annotation::getSymbolOfDecl(type).get();
    }
    if (symbol == nullptr) {
      auto found = foundNames.find(object);
      if (found != foundNames.end()) symbol = found->second;
    }
    if (symbol == nullptr) return nullptr;
    switch (symbol->kind) {
      case Symbol::Kind::MODULE:
      case Symbol::Kind::CLASS:
      case Symbol::Kind::INTERFACE:
      case Symbol::Kind::ENUM:
        return symbol;
      default:
        return nullptr;
    }
  }

  template <class K>
  void noteNamedMember(const K* node) {
    if constexpr (std::is_same_v<parser::MemberExpression, K> || std::is_same_v<parser::MemberedType, K>) {
      if (resolvingNames) noteMember(node);
    }
  }

  void noteMember(const parser::MemberExpression* node) {
    if (node->computed) return;
    if (const auto* property = parser::dyn_cast<parser::Identifier>(node->property.get())) {
      noteMember(node, node->object.get(), property->name);
    }
  }

  void noteMember(const parser::MemberedType* node) {
    if (node->member != nullptr) noteMember(node, node->object.get(), node->member->name);
  }

  void noteMember(const parser::Node* node, const parser::Node* object, const std::string& name) {
    Symbol* owner = namedOwner(object);
    if (owner == nullptr) return;
    const std::shared_ptr<Symbol> member = owner->asMembered()->lookupProperty(name);
    if (!member) return;
    keepProgramOf(member.get());
    foundNames.emplace(node, member.get());
  }

  static constexpr size_t UNCHECKED = SIZE_MAX;

  std::vector<bool> kept;
  std::priority_queue<size_t, std::vector<size_t>, std::greater<>> work;
  // Looked up only, never iterated.
  std::unordered_map<const parser::Node*, size_t> indexOf;
  bool resolvingNames = false;
  // The names and members this walk found; looked up only, never iterated.
  std::unordered_map<const parser::Node*, Symbol*> foundNames;
};

// An initialised external at the top of the program: a root of every marking run.
bool hasInitialisedExternal(const parser::Program& program) {
  for (const auto& statement : program.body) {
    const auto* externals = parser::dyn_cast<parser::ExternalStatement>(statement.get());
    if (externals == nullptr) continue;
    for (const auto& declarator : externals->declarators) {
      if (declarator->init != nullptr) return true;
    }
  }
  return false;
}

// Whether a module or class the program declares has a static constructor.
bool programDeclaresStaticConstructor(const parser::Program& program) {
  const symbol_table::SymbolTable* table = program.symbolTable.get();
  if (table == nullptr || !table->fileScope) return false;
  for (const auto& child : table->fileScope->children) {
    if (child->memberedSymbol != nullptr && declaresStaticConstructor(*child)) return true;
  }
  return false;
}

// The roots of every marking run: the programs that are not library programs,
// those with an initialised external and those declaring what the compiler names.
void keepRoots(ProgramReach* reach, const LibraryProgramReach::Programs& programs, size_t firstLibraryProgram,
               const GlobalSymbolFinder& finder, bool checked) {
  for (size_t i = 0; i < programs.size(); ++i) {
    const bool library = i >= firstLibraryProgram;
    if (!library || hasInitialisedExternal(*programs[i])) reach->keep(i);
  }
  for (const auto& symbol : librarySymbolsTheCompilerNames(finder, checked)) reach->keepProgramOf(symbol.get());
}

// Moves the programs that reach did not keep out of *programs, keeping the order of
// both parts.
LibraryProgramReach::Programs takeNotKept(LibraryProgramReach::Programs* programs, const ProgramReach& reach) {
  LibraryProgramReach::Programs unreachable;
  size_t next = 0;
  for (size_t i = 0; i < programs->size(); ++i) {
    if (reach.isKept(i)) {
      (*programs)[next++] = std::move((*programs)[i]);
    } else {
      unreachable.push_back(std::move((*programs)[i]));
    }
  }
  programs->resize(next);
  return unreachable;
}

}  // namespace

LibraryProgramReach::Programs LibraryProgramReach::takeUnreachableBeforeChecks(
    Programs* programs, size_t firstLibraryProgram, const GlobalSymbolFinder& finder,
    const std::function<void(parser::Program*)>& beforeWalk) {
  if (!finder.isStdLibUsed() || firstLibraryProgram >= programs->size()) {
    for (size_t i = firstLibraryProgram; beforeWalk && i < programs->size(); ++i) beforeWalk((*programs)[i].get());
    return {};
  }
  ProgramReach reach(*programs);
  reach.resolveNames();
  keepRoots(&reach, *programs, firstLibraryProgram, finder, false);
  for (size_t i = firstLibraryProgram; i < programs->size(); ++i) {
    if (programDeclaresStaticConstructor(*(*programs)[i])) reach.keep(i);
  }
  reach.walkKept(*programs, firstLibraryProgram, beforeWalk);
  return takeNotKept(programs, reach);
}

LibraryProgramReach::Programs LibraryProgramReach::takeUnreachable(
    Programs* programs, size_t firstLibraryProgram, const GlobalSymbolFinder& finder,
    const std::vector<Symbol*>& moduleStaticConstructors) {
  return takeUnreachable(programs, firstLibraryProgram, finder, moduleStaticConstructors, {});
}

LibraryProgramReach::Programs LibraryProgramReach::takeUnreachable(Programs* programs, size_t firstLibraryProgram,
                                                                   const GlobalSymbolFinder& finder,
                                                                   const std::vector<Symbol*>& moduleStaticConstructors,
                                                                   const Programs& unchecked) {
  if (!finder.isStdLibUsed() || firstLibraryProgram >= programs->size()) return {};
  ProgramReach reach(*programs, unchecked);
  keepRoots(&reach, *programs, firstLibraryProgram, finder, true);
  for (Symbol* constructor : moduleStaticConstructors) reach.keepProgramOf(constructor);
  reach.walkKept(*programs, firstLibraryProgram, {});
  return takeNotKept(programs, reach);
}

bool declaresStaticConstructor(const symbol_table::Scope& scope) {
  if (scope.lookupLocally(common::type::THIS_STATIC) != nullptr) return true;
  for (const auto& child : scope.children) {
    if (child->memberedSymbol != nullptr && declaresStaticConstructor(*child)) return true;
  }
  return false;
}

}  // namespace zorv::compiler
