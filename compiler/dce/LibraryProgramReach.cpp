/*
 * Splits a list of programs in place into those to keep and the library programs that nothing kept
 * refers to. Roots are marked first: the programs before the library ones, library programs with
 * an initialised external, and the programs of symbols the compiler needs by itself. Marking puts
 * a program on a work list; walking its tree resolves the names in it to declarations, climbs from
 * each declaration to its program and marks that one too. The marks are final only once the work
 * list is empty, so the split comes last.
 */
#include "compiler/dce/LibraryProgramReach.h"

#include <type_traits>
#include <unordered_map>
#include <utility>

#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using symbol_table::Symbol;

namespace {

// The library declarations the lowering and the code generator look up by name,
// through the finder; their programs are roots.
std::vector<std::shared_ptr<Symbol>> librarySymbolsTheCompilerNames(const GlobalSymbolFinder& finder) {
  using ClassGetter = GlobalSymbolFinder::ClassPtr (GlobalSymbolFinder::*)() const;
  // Only getters with exactly this signature fit into the table; a symbol from a getter with
  // another return type has to be pushed by itself below.
  static constexpr ClassGetter CLASSES[] = {
      &GlobalSymbolFinder::getSystemObjectSymbol,     &GlobalSymbolFinder::getSystemArraySymbol,
      &GlobalSymbolFinder::getSystemEnumerationSymbol, &GlobalSymbolFinder::getSystemFunctionSymbol,
      &GlobalSymbolFinder::getSystemBooleanSymbol,    &GlobalSymbolFinder::getSystemConsoleSymbol,
      &GlobalSymbolFinder::getSystemCharacterSymbol,  &GlobalSymbolFinder::getSystemDoubleSymbol,
      &GlobalSymbolFinder::getSystemDictionarySymbol, &GlobalSymbolFinder::getSystemInteger8Symbol,
      &GlobalSymbolFinder::getSystemInteger16Symbol,  &GlobalSymbolFinder::getSystemInteger32Symbol,
      &GlobalSymbolFinder::getSystemUInteger8Symbol,  &GlobalSymbolFinder::getSystemUInteger16Symbol,
      &GlobalSymbolFinder::getSystemUInteger32Symbol, &GlobalSymbolFinder::getSystemStringSymbol,
      &GlobalSymbolFinder::getExceptionSymbol,        &GlobalSymbolFinder::getKeyUnavailableExceptionSymbol,
      &GlobalSymbolFinder::getRegExpSymbol,           &GlobalSymbolFinder::getSystemInnerSymbol,
  };
  std::vector<std::shared_ptr<Symbol>> symbols;
  // Results go in unchecked, since keepProgramOf ignores a null symbol.
  for (ClassGetter getter : CLASSES) symbols.push_back((finder.*getter)());
  symbols.push_back(finder.getSystemIComparableSymbol());
  symbols.push_back(finder.getDownCastErrExceptionCreator());
  symbols.push_back(finder.getNullCastErrExceptionCreator());
  symbols.push_back(finder.getCastExceptionStrConstructor());
  symbols.push_back(finder.getPositiveInfinitySymbol());
  return symbols;
}

// Marks programs as kept and walks each kept program once, keeping the programs
// that its names refer to.
class ProgramReach final : public parser::VisitorVisitChildrenByDefault {
 public:
  // The map is keyed by the address of each program's root node, and its indices are positions in
  // this vector, so the vector must not be reordered until the walk is done.
  explicit ProgramReach(const std::vector<std::unique_ptr<parser::Program>>& programs) : kept(programs.size(), false) {
    for (size_t i = 0; i < programs.size(); ++i) indexOf.emplace(programs[i].get(), i);
  }

  using VisitorVisitChildrenByDefault::visit;

// Generates one override per node kind, so noteReference sees the static type of the node and can
// choose by it. Visiting the children keeps the walk going down to nested names; without it only
// the top node would be noted.
#define ZORV_REACH_VISIT(K, ...)             \
  void visit(parser::K* node) override {     \
    noteReference(node);                     \
    visitChildren(node);                     \
  }
  ZORV_AST_NODE_KINDS(ZORV_REACH_VISIT)
#undef ZORV_REACH_VISIT

  void keepProgramOf(const parser::Node* node) {
    // Climbs the parent links up to the node that has none. A root that is not in the list, or a
    // null node, keeps nothing.
    const parser::Node* root = node;
    while (root != nullptr && root->parent != nullptr) root = root->parent;
    if (root == nullptr) return;
    auto found = indexOf.find(root);
    if (found != indexOf.end()) keep(found->second);
  }

  // An overload set or a property pair stands for all of its functions.
  void keepProgramOf(const Symbol* symbol) {
    if (symbol == nullptr) return;
    // The cases break instead of returning, so the node of the set or pair itself is followed too,
    // after its functions.
    switch (symbol->kind) {
      case Symbol::Kind::OVERLOAD:
        for (const auto& function : symbol->getAllOverloadedFuncs()) keepProgramOf(function.get());
        break;
      case Symbol::Kind::GETTER_AND_SETTER: {
        const auto* pair = symbol->asGetterAndSetter();
        keepProgramOf(pair->getter.get());
        keepProgramOf(pair->setter.get());
        break;
      }
      default:
        break;
    }
    keepProgramOf(parser::dyn_cast<parser::Node>(symbol->node));
  }

  // The mark is set before the index is queued, so an index enters the work list at most once. If
  // programs 3 and 5 name each other, walking 5 calls keep(3), which returns at once, and the walk
  // ends.
  void keep(size_t index) {
    if (kept[index]) return;
    kept[index] = true;
    work.push_back(index);
  }

  // Walks kept programs until no walk keeps another.
  void walkKept(const std::vector<std::unique_ptr<parser::Program>>& programs) {
    while (!work.empty()) {
      // The index is taken off before the visit because the visit may push further indices on top
      // of it.
      const size_t index = work.back();
      work.pop_back();
      programs[index]->accept(this);
    }
  }

  bool isKept(size_t index) const { return kept[index]; }

 private:
  template <class K>
  void noteReference(K* node) {
    // Chosen at compile time from the node kind. The casts to the base class pick the matching
    // overload of getSymbolOfDecl; kinds outside these branches add no reference of their own, but
    // their children are still visited.
    if constexpr (std::is_base_of_v<parser::Expression, K>) {
      keepProgramOf(global_annotation::getSymbolOfDecl(static_cast<const parser::Expression*>(node)).get());
    } else if constexpr (std::is_base_of_v<parser::Type, K>) {
      keepProgramOf(global_annotation::getSymbolOfDecl(static_cast<const parser::Type*>(node)).get());
    } else if constexpr (std::is_same_v<parser::ModuleDeclaration, K>) {
      keepProgramOf(annotation::getMainModuleNode(node));
    }
  }

  std::vector<bool> kept;
  std::vector<size_t> work;
  // Looked up only, never iterated.
  std::unordered_map<const parser::Node*, size_t> indexOf;
};

// An initialised external at the top of the program: a root of every marking run.
bool hasInitialisedExternal(const parser::Program& program) {
  // Only statements directly in the body are looked at, and one declarator with an initialiser is
  // enough.
  for (const auto& statement : program.body) {
    const auto* externals = parser::dyn_cast<parser::ExternalStatement>(statement.get());
    if (externals == nullptr) continue;
    for (const auto& declarator : externals->declarators) {
      if (declarator->init != nullptr) return true;
    }
  }
  return false;
}

}  // namespace

LibraryProgramReach::Programs LibraryProgramReach::takeUnreachable(
    Programs* programs, size_t firstLibraryProgram, const GlobalSymbolFinder& finder,
    const std::vector<Symbol*>& moduleStaticConstructors) {
  Programs unreachable;
  // Returns before anything is moved, so the list stays whole when the standard library is not
  // used or no program lies at or after firstLibraryProgram.
  if (!finder.isStdLibUsed() || firstLibraryProgram >= programs->size()) return unreachable;
  ProgramReach reach(*programs);
  for (size_t i = 0; i < programs->size(); ++i) {
    const parser::Program& program = *(*programs)[i];
    const bool library = i >= firstLibraryProgram;
    if (!library || hasInitialisedExternal(program)) reach.keep(i);
  }
  for (Symbol* constructor : moduleStaticConstructors) reach.keepProgramOf(constructor);
  for (const auto& symbol : librarySymbolsTheCompilerNames(finder)) reach.keepProgramOf(symbol.get());
  // Must come before the split below, which moves programs out of the slots that the walk reads by
  // index.
  reach.walkKept(*programs);

  // Compacts the kept programs towards the front in their old order. With four programs of which
  // only index 2 is unreachable, 0 and 1 stay, 3 moves into slot 2 and next ends at 3. As next
  // never passes i, no program is overwritten before it has been looked at.
  size_t next = 0;
  for (size_t i = 0; i < programs->size(); ++i) {
    if (reach.isKept(i)) {
      (*programs)[next++] = std::move((*programs)[i]);
    } else {
      unreachable.push_back(std::move((*programs)[i]));
    }
  }
  // The slots from next on hold only null pointers by now, their programs having moved forward or
  // into the result.
  programs->resize(next);
  return unreachable;
}

}  // namespace zorv::compiler

