#pragma once

// Resolves what one file cannot resolve alone: the modules a file imports, the
// names its own scopes do not declare, and the intrinsics of the standard
// library. One Linker lives during the link stage only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/EnumBitSet.h"
#include "common/TaskRunner.h"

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

  // What an open name denotes in its own scopes short of the import scope, found ahead.
  struct OwnLookup {
    bool valid = false;     // the name's scopes lead to its program's import scope, the only one among them
    bool complete = false;  // found, and every member of the name's dotted path too
    SymbolPtr found;        // what those scopes find, when not complete
    // When not complete: the name of the module around the name's scope, in aheadModules.
    const std::string* module = nullptr;
  };

  // Imports, open names, conflicts, then the imported modules into the import scope.
  void resolveAndCheckRelocate(parser::Program* program);
  // Looks the open names of the programs up in their own scopes short of the import
  // scope, one task per run of up to a few thousand names of a program, which only
  // reads the scopes. While names are resolved only import scopes change, so
  // resolveAndCheckRelocate then takes these answers and looks only into the import
  // scope for a name they do not find.
  void lookUpOwnScopesAhead(const std::vector<parser::Program*>& programs, const common::TaskRunner& runTasks);
  // Built and reported (ModuleNotFound, NotAModule, ModuleImportedTwice) on the
  // first request for the program.
  const ImportList& getImportedModulesList(parser::Program* program);
  void addTopImportedModulesIntoImportScope(parser::Program* program);
  void setSymbolOfTypeForFirstObjectId(parser::Expression* expression);

  void resolveRelocates(parser::Program* program);
  // With `own`, the name's own scopes are not looked into again.
  bool resolveRelocate(parser::Named* named, const std::shared_ptr<symbol_table::Scope>& importScope,
                       const ImportList& importList, const OwnLookup* own = nullptr);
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

  // What a base name of one word denotes in its own scopes short of the import scope,
  // found ahead: only import scopes and bases change while bases are recorded, the
  // one-word name needs no member of what it finds, and only scopes whose lookups read
  // no base are taken (the struct's own while it has none), so the answer holds then.
  struct BaseLookup {
    const parser::Named* head = nullptr;  // the base's head the answer is for
    OwnLookup own;
    SymbolPtr found;  // what those scopes find, also when complete
  };

  // Looks the one-word base names of the programs' classes and interfaces up in their
  // own scopes short of the import scope, one task per run of a program's classes,
  // which only reads the scopes. saveInheritInfoIntoSymbolsOfAllClasses then takes
  // these answers for the classes it goes through in list order.
  void lookUpBasesAhead(const std::vector<parser::Program*>& programs, const common::TaskRunner& runTasks);
  // Records the bases of every class and interface the program declares.
  void saveInheritInfoIntoSymbolsOfAllClasses(parser::Program* program);
  // Resolves and records the bases of one class or interface once; a base not
  // handled yet is handled at once with its own file's imports. False when a
  // base was not recorded. `ahead`, when given, holds an answer for each base in order.
  bool saveInheritInfoIntoClassSymbol(parser::Program* program, parser::Declaration* declaration,
                                      parser::Structure* structure, const BaseLookup* ahead = nullptr);

  // Handles an intrinsic of the standard library; false when it is refused in its place.
  bool setFakeSymbol(parser::Identifier* identifier);
  void setUnsafeCastSym(parser::Identifier* identifier);
  // Unwraps the marked initialisers and removes the fake statements.
  void simplifyRequiredAstNodes();

 private:
  // Hashes name texts as the name tables do (common::hashName).
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const;
  };

  // What candidate names resolve to from each table's file scope during the calls
  // of resolveAndCheckRelocate, kept from one call to the next. There only the
  // linker changes scopes, and only by entering names into import scopes, which it
  // reports through entered(); begin() drops everything when it finds any other
  // change. A first part of a name is looked up once per table, a candidate once per
  // table and then again only in the tables whose import scope took its first part.
  class ImportLookups {
   public:
    // The tables in which a candidate denotes a symbol, in table order.
    using Found = std::vector<std::pair<uint32_t, SymbolPtr>>;

    // Starts a call: takes each table's scope layout and change counts.
    void begin(const std::vector<symbol_table::SymbolTable*>& tables);
    // The linker entered `name` into the import scope of tables[table]; `changesBefore`
    // is the thread's change count (symbol_table::changesOnThisThread) just before.
    void entered(const std::vector<symbol_table::SymbolTable*>& tables, uint32_t table, const std::string& name,
                 uint64_t changesBefore);
    // Where tables[i]->fileScope->lookupSymbol(candidate, {}) finds a symbol, for
    // the tables kept here.
    const Found& find(const std::vector<symbol_table::SymbolTable*>& tables, const std::string& candidate);
    // The tables with a file scope whose lookups are not kept here, in table order.
    const std::vector<uint32_t>& uncached() const { return uncachedTables; }

    struct Head;
    // The head of a first part of a name, made with its slots and index on first request.
    const Head& head(const std::vector<symbol_table::SymbolTable*>& tables, std::string_view first) {
      return headOf(tables, first);
    }
    // The heads whose indexed modules declare `member`: below any other head that has
    // no unindexed table, a name whose second part is `member` finds nothing.
    const std::vector<const Head*>* headsDeclaring(std::string_view member) const;
    static bool hasUnindexed(const Head& head) { return !head.unindexed.empty(); }
    // Grows whenever a head takes its first unindexed table.
    uint64_t unindexedHeads() const { return unindexedHeadCount; }

   private:
    using Hash = NameHash;
    struct State {
      const void* fileMap = nullptr;
      uint64_t fileChanges = 0;
      const void* importMap = nullptr;
      uint64_t importChanges = 0;
      bool direct = false;  // its lookups read the two maps only; else lookupSymbol itself
      bool operator==(const State&) const = default;
    };
    // A table's first part of a name. For a module, its member table, held, with the
    // change count at which its names entered the head's index.
    struct HeadSlot {
      SymbolPtr symbol;
      std::shared_ptr<symbol_table::SymbolMap> members;
      uint64_t memberChanges = 0;
    };

   public:
    // The tables (ascending) whose slot held one member table at one change count:
    // its names enter the index once, however many tables import the module.
    struct Group {
      std::shared_ptr<symbol_table::SymbolMap> members;  // held, so that no other table takes its address
      uint64_t changes = 0;
      std::vector<uint32_t> tables;
    };
    struct Head {
      std::vector<HeadSlot> slots;    // per table
      std::vector<uint32_t> changed;  // the tables whose slot changed, in the order of the changes
      std::vector<Group> groups;
      // Each member name of the modules in the slots, with the groups (ascending) whose
      // member table declares it. The tables of those groups are the tables listed for
      // the name: below a module whose member table kept its change count, a table not
      // listed for a name's second part has nothing.
      std::unordered_map<std::string, std::vector<uint32_t>, Hash, std::equal_to<>> declaredIn;
      // The tables (ascending) whose slot holds a symbol without an indexed member table.
      std::vector<uint32_t> unindexed;
    };

   private:
    struct Candidate {
      Head* head = nullptr;
      size_t headSize = 0;
      std::string_view second;  // the second part of the name, if any
      size_t seen = 0;          // head->changed taken into `found`
      Found found;
    };

    Head& headOf(const std::vector<symbol_table::SymbolTable*>& tables, std::string_view first);
    State stateOf(const symbol_table::SymbolTable* table) const;
    HeadSlot lookupHead(const symbol_table::SymbolTable& table, std::string_view head) const;
    // Enters the table into the group of the slot's member table, entering the names
    // of a new group into the head's index, or the table among the unindexed ones.
    void indexSlot(Head& head, uint32_t table, const HeadSlot& slot);
    // The tables (ascending) listed for a member name declared by the groups: the
    // group's own list for one group, else their union made in `merged`.
    const std::vector<uint32_t>& tablesOf(const Head& head, const std::vector<uint32_t>& groups);
    static SymbolPtr lookupIn(uint32_t table, const std::string& name, const Candidate& candidate,
                              const std::vector<uint32_t>* declaring);

    std::vector<State> states;
    // The thread's change count when `states` were last known to hold: while it
    // stays, no table changed and begin() need not look at each of them.
    bool statesChecked = false;
    uint64_t checkedAt = 0;
    std::vector<uint32_t> cachedTables;
    std::vector<uint32_t> uncachedTables;
    std::unordered_map<std::string, Head, Hash, std::equal_to<>> heads;
    // Each member name of heads' declaredIn (viewing its key there), with those heads.
    std::unordered_map<std::string_view, std::vector<const Head*>, Hash> declaringHeads;
    uint64_t unindexedHeadCount = 0;
    std::unordered_map<std::string, Candidate, Hash, std::equal_to<>> candidates;
    std::vector<uint32_t> merged;
  };

  // Keeps the lookups across files while it lives: the linker alone changes scopes then.
  class KeptLookups {
   public:
    explicit KeptLookups(Linker& linker);
    KeptLookups(const KeptLookups&) = delete;
    KeptLookups& operator=(const KeptLookups&) = delete;
    ~KeptLookups();

   private:
    Linker& linker;
    bool outer;  // kept already by an enclosing one
  };

  struct ImportAnswerers;

  // The candidate lists of one file's open names, which depend on the name, its
  // dotted name, the module around it and the file's imports only; the module is
  // found once per scope.
  struct FileCandidates {
    // The hits of a name whose candidates the answerers give, which depend on the
    // name, the module around it and the scopes only: kept while no scope changes.
    struct Answer {
      bool usable = false;
      bool filled = false;  // hits found once
      uint64_t at = 0;      // symbol_table::changesOnThisThread when the hits were found
      std::vector<Hit> hits;
    };
    struct AnswerKey {
      const void* name;           // the name's interned entry
      const std::string* module;  // in `modules`
      bool operator==(const AnswerKey&) const = default;
    };
    struct AnswerKeyHash {
      size_t operator()(const AnswerKey& key) const {
        return std::hash<const void*>()(key.name) * 31 + std::hash<const void*>()(key.module);
      }
    };

    const std::string* path = nullptr;  // the file's path: full lists of names placed elsewhere are not kept
    uint32_t userFile = 0;              // the file's number, when it is no file of the library
    bool hasUserFile = false;
    std::unordered_set<std::string> modules;
    std::unordered_map<const symbol_table::Scope*, const std::string*> moduleOfScope;
    const symbol_table::Scope* lastScope = nullptr;  // of the last name, with its module
    const std::string* lastModule = nullptr;
    std::unordered_map<std::string, std::vector<Candidate>> byKey;
    std::unordered_map<AnswerKey, Answer, AnswerKeyHash> answers;
    std::string key;
    std::vector<Candidate> candidates;
    ImportAnswerers* answerers = nullptr;
  };
  // Which of a file's imported modules can answer a name whose parts name none of
  // them: a module with a one-part name only when its head's index lists the name's
  // second part or its head has an unindexed table; one with a dotted name always.
  // Read while lookups are kept and every table's lookups are.
  struct ImportAnswerers {
    ImportAnswerers(Linker& linker, const ImportList& importList);
    // False when a name (with the module around it) needs the full candidate list.
    // A name's dotted name is the name itself or starts with the name and a dot.
    bool usable(std::string_view name, std::string_view moduleScopeName, bool onlyImports) const;
    // The candidates of the full list that can find something, in its order.
    void candidates(std::string_view name, const std::string& moduleScopeName, bool onlyImports,
                    std::vector<Candidate>& out);
    // Whether candidates() gives nothing for a usable name with imports only: no
    // imported module can declare it, so it finds nothing and builds no text.
    bool noneFor(std::string_view name);

    Linker& linker;
    const ImportList& importList;
    bool active = false;
    std::unordered_map<const ImportLookups::Head*, uint32_t> entryOfHead;  // one-part modules
    std::vector<const ImportLookups::Head*> headOfEntry;                   // null for a dotted one
    std::unordered_set<std::string_view> parts;                            // every part of an imported module's name
    std::vector<uint32_t> always;                                          // the entries tried for every name
    uint64_t alwaysAt = 0;
    std::vector<uint32_t> picked;

   private:
    // Makes `always` anew once a head took its first unindexed table.
    void refreshAlways();
  };

  // Whether the scope's way out ends at importScope, the only import scope on it.
  static bool leadsOnlyTo(const symbol_table::Scope* scope, const symbol_table::Scope* importScope);
  // What the imports give for an open name whose own scope is `scope`: kept in
  // fileCandidates when there is one, else found into `scratch`. `module`, when given,
  // is the scope's module name (getModuleScopeName) found ahead.
  const std::vector<Hit>& openNameHits(parser::Named* named, const symbol_table::Scope* scope,
                                       const ImportList& importList, std::vector<Hit>& scratch,
                                       const std::string* module);
  // Enters the symbol into the import scope and tells the kept lookups.
  void enterImport(const std::shared_ptr<symbol_table::Scope>& importScope, const std::string& name,
                   const SymbolPtr& symbol);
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
  // The answers of lookUpOwnScopesAhead, at the places of the names in the program's
  // lists of open names (identifiers, then types, erased places included); dropped once
  // the program's names are resolved.
  std::unordered_map<const parser::Program*, std::vector<OwnLookup>> ownLookups;
  // The module names the answers point to, one list per task of lookUpOwnScopesAhead.
  std::vector<std::deque<std::string>> aheadModules;
  // The answers of lookUpBasesAhead per program: for the class at place i of its list,
  // those from `first[i]` on in `answers`; dropped once the program's bases are recorded.
  struct BasesAhead {
    std::vector<size_t> first;
    std::vector<BaseLookup> answers;
  };
  std::unordered_map<const parser::Program*, BasesAhead> basesAhead;
  // The first table of each import scope, made on the first import entered.
  std::unordered_map<const symbol_table::Scope*, uint32_t> tableOfImportScope;
  mutable ImportLookups importLookups;
  bool keepLookups = false;                  // a KeptLookups lives
  FileCandidates* fileCandidates = nullptr;  // while resolveRelocates runs
};

}  // namespace zorv::compiler
