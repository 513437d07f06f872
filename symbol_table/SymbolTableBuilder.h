#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/Guard.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::parser {

class Declaration;

// Gives one parsed file its symbol table in a single walk: opens the scopes, links
// every node it reaches to its scope, enters a symbol for every declaration, and
// records on the Program what the link stage must look at again (names not
// resolvable inside the file, declaration names to check for conflicts, classes
// and interfaces whose bases are looked up). Reports nothing and binds no name.
class SymbolTableBuilder final : public Visitor {
 public:
  // The only entry: builds the table of the program. A program is built once; a
  // second run throws when the conflict record is inserted again.
  static void buildFor(Program* program);

  // The same build in steps, for a program given statement by statement while it is
  // read: each statement of the body in order, then the program, whose body must hold
  // those statements and nothing else. Nothing the walk reads is set by the steps
  // left for the program.
  void buildStatement(Statement* statement) { dispatch(statement); }
  void finishProgram(Program* program);

  SymbolTableBuilder();
  ~SymbolTableBuilder() override;

  // Out of line, so that dispatch stays a jump to them with no frame of its own.
#define ZORV_DECLARE_VISIT(K, ...) [[gnu::noinline]] void visit(K* node) override;
  ZORV_AST_NODE_KINDS(ZORV_DECLARE_VISIT)
#undef ZORV_DECLARE_VISIT

 private:
  using ScopePtr = std::shared_ptr<symbol_table::Scope>;
  using Scope = symbol_table::Scope;

  // Pops the scope its enter call pushed when destroyed (and ends a detached stretch).
  class ScopeGuard {
   public:
    ScopeGuard(SymbolTableBuilder* builder, bool detached) : builder(builder), detached(detached) {}
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ~ScopeGuard() {
      builder->popScope();
      if (detached) --builder->detachedScopes;
    }

   private:
    SymbolTableBuilder* builder;
    bool detached;
  };

  // Hands the lists the walk made to the program, for the link stage.
  void recordForLink(Program* node);

  Scope* curScope() const { return scopeStack.back().scope; }
  void setScope(Node* node);
  [[nodiscard]] ScopeGuard enterScope(Node* node);
  [[nodiscard]] ScopeGuard pushNamedScope(const std::string& name);
  [[nodiscard]] ScopeGuard enterScope(EnumDeclaration* node);
  [[nodiscard]] ScopeGuard enterScope(InterfaceDeclaration* node);
  [[nodiscard]] ScopeGuard enterScope(ClassDeclaration* node);
  [[nodiscard]] ScopeGuard enterScope(ModuleDeclaration* node);
  void popScope();

  // Records that the name is entered into the open scope `below` places under the
  // current one (0: the current scope itself). Every entry the builder makes goes
  // through it before the scope's insert.
  void noteDeclared(const common::Name& name, size_t below = 0) {
    scopeStack[scopeStack.size() - 1 - below].names |= nameBit(name.hash());
    if (declaredCount <= DECLARED_FILTER_LIMIT) setDeclaredBit(name.hash());
  }
  // The bit of a name's hash class in OpenScope::names: the top bits of the hash,
  // which the other filters and the tables' indexes do not start from.
  static uint64_t nameBit(uint64_t hash) { return uint64_t{1} << (hash >> 58); }
  // False when no name of this hash bit was entered yet: the name is in no scope.
  bool mayBeDeclared(const symbol_table::NameKey& key) const {
    return declaredCount > DECLARED_FILTER_LIMIT || hasDeclaredBit(key);
  }
  void setDeclaredBit(uint64_t hash);
  bool hasDeclaredBit(const symbol_table::NameKey& key) const;

  void addUsedId(const common::Name& name);
  // addUsedId for a name already hashed; a name met again is mostly answered by
  // usedSeen without probing the table's set, inline as every identifier asks.
  void addUsedId(const common::Name& name, const symbol_table::NameKey& key) {
    const void*& seen = usedSeen[key.hash() % USED_SEEN];
    if (seen != name.id()) addNewUsedId(name, key, seen);
  }
  void addNewUsedId(const common::Name& name, const symbol_table::NameKey& key, const void*& seen);
  // Room in the new scope for the names its parameters declare, made at once.
  void reserveNames(size_t count) {
    if (count > 1) curScope()->symbols->reserve(count);
  }
  bool isForkDeclared(const symbol_table::Symbol* symbol) const {
    return !forkDeclared.empty() && forkDeclared.contains(symbol);
  }
  const std::shared_ptr<symbol_table::Symbol>* lookupFromCurrentScope(const common::Name& name, bool dotted,
                                                                      const symbol_table::NameKey& key);
  // Looks the reference up from the current scope and records it for the link stage
  // when the file alone does not settle it.
  template <class N>
  void checkReference(N* node, const symbol_table::NameKey& key);
  void addIdToRelocateList(Identifier* id);
  void addIdToRelocateList(IdentifierType* type);
  void addNodeToCheckForConflictList(const std::unique_ptr<Identifier>& name);
  void addStructToInheritanceLookupList(Declaration* declaration);

  template <class T>
  void insertTypedSymbol(T* node);
  template <class T>
  void insertFuncDeclSymbol(T* node, const common::Name& name);
  void insertFuncDeclSymbol(FunctionDeclaration* node);
  void insertConstructorSymbol(ConstructorDeclaration* node);

  // Shared by class and interface declarations.
  template <class T, class S>
  void visitStructure(T* node);

  // The builder's own walk, in place of accept and Visitor::visitChildren: one jump
  // on the node's kind to this builder's visit of that kind, where accept makes two
  // virtual calls. The children are walked in Visitor::visitChildren's order.
  void dispatch(Node* node);
#define ZORV_DECLARE_WALK_CHILDREN(K, ...) void walkChildren(K* node);
  ZORV_AST_NODE_KINDS(ZORV_DECLARE_WALK_CHILDREN)
#undef ZORV_DECLARE_WALK_CHILDREN
  void walkChildren(Structure* node);
  template <class T>
  void walkChild(std::unique_ptr<T>& child);
  template <class T>
  void walkChild(std::vector<std::unique_ptr<T>>& list);
  template <class T>
  void walkChild(std::unique_ptr<std::vector<std::unique_ptr<T>>>& list);
  void walkChild(FunctionDeclaration* target);
  void walkChild(Structure* structure);

  std::shared_ptr<symbol_table::SymbolTable> symbolTable;
  // A scope open at the node visited, with one bit per hash class of the names the
  // builder entered into it: a lookup reads the table of a scope only when the bit
  // of the name is set. All bits are set for a module scope entered again, which
  // holds the names of its earlier declarations.
  struct OpenScope {
    Scope* scope;
    uint64_t names;
  };
  // The scopes open at the node visited, outermost first; owned by the table.
  std::vector<OpenScope> scopeStack;
  std::shared_ptr<symbol_table::Symbol> found;  // the last symbol a lookup found outside a table
  std::vector<Identifier*> nodesToCheckForConflict;
  std::vector<Identifier*> idsToRelocate;
  std::vector<IdentifierType*> idTypesToRelocate;
  std::vector<Declaration*> structsToLookupInheritance;
  std::vector<Node*> forks;  // the forked readings met, in walk order
  // One bit per hash class of the names entered so far (a filter that may answer
  // "maybe" for a name never entered, never "no" for one that was). Past
  // DECLARED_FILTER_LIMIT entries most bits are set and the filter would rarely
  // spare a walk, so it answers "maybe" from then on and names are no longer hashed
  // for it.
  static constexpr uint64_t DECLARED_BITS = 4096;
  static constexpr size_t DECLARED_FILTER_LIMIT = DECLARED_BITS / 8;
  std::array<uint64_t, DECLARED_BITS / 64> declaredBits{};
  size_t declaredCount = 0;  // names entered, counted up to DECLARED_FILTER_LIMIT + 1
  // The last name entered into the used set for each hash class: names are interned,
  // so an equal entry means the name is in the set already. Never removed from there.
  static constexpr size_t USED_SEEN = 1024;
  std::array<const void*, USED_SEEN> usedSeen{};
  std::unordered_map<std::string, ScopePtr> moduleScopes;  // by fully qualified module name
  size_t detachedScopes = 0;                               // stacked scopes whose parent is not the scope below them
  bool inImport = false;
  size_t forkDepth = 0;  // statement forks around the node visited
  // Variables declared inside statement forks; a set for membership only.
  std::unordered_set<const symbol_table::Symbol*> forkDeclared;
};

}  // namespace zorv::parser
