#pragma once

// Resolves what one file cannot resolve alone: the modules a file imports, the
// names its own scopes do not declare, and the intrinsics of the standard
// library. One Linker lives during the link stage only.

#include <cstdint>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/EnumBitSet.h"

namespace zorv::parser {
class BlockStatement;
class Declaration;
class Expression;
class Identifier;
class ImportStatement;
class Named;
class Node;
class Program;
class Structure;
class VariableDeclarator;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Class;
class Scope;
class Struct;
class Symbol;
class SymbolMap;
class SymbolTable;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class ErrorLog;
class GlobalSymbolFinder;

class Linker {
 public:
  enum class Opt : uint32_t {
    NO_STD_LIB = 0,  // the standard library is not part of the compilation
  };
  using Opts = common::EnumBitSet<Opt>;
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

  // The modules a program imports, in the order of their import statements.
  class ImportList {
   public:
    using Entry = std::pair<std::string, parser::ImportStatement*>;

    bool contains(const std::string& name) const { return index.contains(name); }
    parser::ImportStatement* find(const std::string& name) const;
    void add(const std::string& name, parser::ImportStatement* statement);
    const std::vector<Entry>& entries() const { return list; }

   private:
    std::vector<Entry> list;
    std::unordered_map<std::string, size_t> index;
  };

  // A dotted name under which an open name may be declared; direct when it
  // denotes the name itself, not a member of an imported module.
  using Candidate = std::pair<std::string, bool>;
  // A symbol found for a candidate, with the candidate's direct flag.
  using Hit = std::pair<SymbolPtr, bool>;

  Linker(const std::vector<symbol_table::SymbolTable*>& symbolTables, const GlobalSymbolFinder& globalSymbolFinder,
         ErrorLog& errorLog, Opts options);
  Linker(const Linker&) = delete;
  Linker& operator=(const Linker&) = delete;
  ~Linker();

  // Imports, open names, conflicts, then the imported modules into the import scope.
  void resolveAndCheckRelocate(parser::Program* program);
  // Built and reported (ModuleNotFound, NotAModule, ModuleImportedTwice) on the
  // first request for the program.
  const ImportList& getImportedModulesList(parser::Program* program);
  void addTopImportedModulesIntoImportScope(parser::Program* program);
  void setSymbolOfTypeForFirstObjectId(parser::Expression* expression);

  void resolveRelocates(parser::Program* program);
  bool resolveRelocate(parser::Named* named, const std::shared_ptr<symbol_table::Scope>& importScope,
                       const ImportList& importList);
  // The symbol the name would resolve to, without reporting or recording anything.
  SymbolPtr findWithoutRelocate(parser::Named* named, parser::Program* program);
  // The same, with the scopes searched from `from` outwards (none: the imports only).
  SymbolPtr findWithoutRelocate(parser::Named* named, parser::Program* program,
                                const std::shared_ptr<symbol_table::Scope>& from);
  std::string getModuleScopeName(parser::Node* node) const;
  std::vector<Candidate> getNamesToImportLookup(parser::Named* named, const std::string& moduleScopeName,
                                                const ImportList& importList, bool onlyImports) const;
  // Hits in the order found: table by table, candidate by candidate; one per fqn.
  std::vector<Hit> resolveSymbolViaImport(const std::vector<Candidate>& candidates,
                                          const symbol_table::SymbolTable* skipped) const;
  void checkForConflicts(parser::Program* program, const ImportList& importList);

  // Records the bases of every class and interface the program declares.
  void saveInheritInfoIntoSymbolsOfAllClasses(parser::Program* program);
  // Resolves and records the bases of one class or interface once; a base not
  // handled yet is handled at once with its own file's imports. False when a
  // base was not recorded.
  bool saveInheritInfoIntoClassSymbol(parser::Program* program, parser::Declaration* declaration,
                                      parser::Structure* structure);

  // Handles an intrinsic of the standard library; false when it is refused in its place.
  bool setFakeSymbol(parser::Identifier* identifier);
  void setUnsafeCastSym(parser::Identifier* identifier);
  // Unwraps the marked initialisers and removes the fake statements.
  void simplifyRequiredAstNodes();

 private:
  // What names resolve to from each table's file scope during the calls of
  // resolveAndCheckRelocate, where only the linker changes scopes and only import
  // scopes. A name's first part is looked up once per table while the table's file
  // and import scopes keep their change counts; the rest of the name once per
  // symbol its first part denotes (the library's modules, the same in most tables)
  // for the whole loop, as it reads member scopes only, which no import changes.
  class TableLookups {
   public:
    // A table's first part of a name, current while `stamp` is the table's stamp.
    // For a module, the member table whose names were entered into memberNames,
    // with its change count then.
    struct Slot {
      uint64_t stamp = 0;
      SymbolPtr head;
      const symbol_table::SymbolMap* members = nullptr;
      uint64_t memberChanges = 0;
    };
    using Slots = std::vector<Slot>;  // per table
    // The last part of a name `Head.last`: while memberNames keeps `checkedAt`
    // entries, `absent` says whether it lacks the part.
    struct Tail {
      std::string_view last;
      bool absent = false;
      size_t checkedAt = SIZE_MAX;
    };
    // First part, result; holding the first part keeps its address from being reused.
    using Below = std::vector<std::pair<SymbolPtr, SymbolPtr>>;

    // Starts a call: takes each table's scope layout.
    void begin(const std::vector<symbol_table::SymbolTable*>& tables);
    // Marks the first parts of every table whose file or import scope changed as stale.
    void refresh(const std::vector<symbol_table::SymbolTable*>& tables);
    Slots& slotsOf(const std::string& name, size_t& headSize);
    Below& belowOf(const std::string& name);
    // tables[table]->fileScope->lookupSymbol(name, {}).
    // With a tail, a name of two parts whose first part is a module that declares no
    // member of the last part's name is answered without a lookup.
    const SymbolPtr& find(const std::vector<symbol_table::SymbolTable*>& tables, uint32_t table,
                          const std::string& name, size_t headSize, Slots& slots, Below& below, Tail* tail);

   private:
    struct State {
      const void* fileMap = nullptr;
      uint64_t fileChanges = 0;
      const void* importMap = nullptr;
      uint64_t importChanges = 0;
      uint64_t stamp = 0;    // first parts stamped so are current; 0 matches none
      bool direct = false;   // its lookups read the two maps only; else lookupSymbol itself
    };
    std::vector<State> states;
    uint64_t lastStamp = 0;
    struct Hash {
      using is_transparent = void;
      size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    std::unordered_map<std::string, Slots, Hash, std::equal_to<>> byHead;
    std::unordered_map<std::string, Below> byName;
    // Every member name of the module member tables met as first parts, and the
    // change count at which each table's names were entered (the tables are held
    // so that their addresses stay theirs).
    std::unordered_set<std::string, Hash, std::equal_to<>> memberNames;
    std::unordered_map<const symbol_table::SymbolMap*, std::pair<std::shared_ptr<symbol_table::SymbolMap>, uint64_t>>
        membersEntered;
    SymbolPtr scratch;
    const SymbolPtr none;

    // The change count of the module's member table once its names are in memberNames.
    void enterMembers(const std::shared_ptr<symbol_table::SymbolMap>& members, Slot& slot);
  };

  // Hits already found for a list of candidates; valid while no scope changes.
  using HitsMemo = std::map<std::vector<Candidate>, std::vector<Hit>>;

  // resolveRelocate, taking the hits of a candidate list from the memo when there
  // and clearing the memo whenever it adds a name to the import scope.
  bool resolveRelocate(parser::Named* named, const std::shared_ptr<symbol_table::Scope>& importScope,
                       const ImportList& importList, HitsMemo* memo);
  void raiseImportConflict(parser::Named* named, const SymbolPtr& found, const Hit& first, const Hit& second);
  // Records an ERROR symbol carrying the fqn of what the name's head denotes.
  void recordErrorSymbol(parser::Named* named, const SymbolPtr& found);
  void placementError(parser::Node* at, const std::string& text);
  void listBody(parser::Node* declaration);
  // The handlers of the intrinsics, by name (LinkerIntrinsics.cpp).
  struct Intrinsics;

  std::vector<parser::VariableDeclarator*> forceInlineDeclarators;
  std::vector<parser::BlockStatement*> blocksWithFakeStatements;
  ErrorLog& errorLog;
  std::vector<symbol_table::SymbolTable*> symbolTables;
  const GlobalSymbolFinder& globalSymbolFinder;
  Opts options;
  std::shared_ptr<symbol_table::Class> systemObjectSymbol;
  std::unordered_set<const symbol_table::Struct*> structsWithInheritInfo;
  SymbolPtr unsafeCastSymbol;
  std::unordered_map<const parser::Program*, std::unique_ptr<ImportList>> importListCache;
  mutable TableLookups tableLookups;
  bool inRelocateLoop = false;  // resolveAndCheckRelocate is running
};

}  // namespace zorv::compiler
