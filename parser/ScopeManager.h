#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Guard.h"
#include "common/Name.h"

namespace zorv::parser {

// The parser's stack of syntactic contexts: which kinds of construct enclose the
// current place, which module, class and interface names the file has declared so
// far, and which statement labels are in force. Purely syntactic; it knows nothing
// of symbols. Entries are pushed through guards whose destruction pops them.
class ScopeManager {
 public:
  enum class Type : uint32_t {
    GLOBAL = 0,
    MODULE = 1,
    CLASS = 2,
    INTERFACE = 3,
    FUNCTION = 4,
    LOOP = 5,
    SWITCH = 6,
    OTHER = 7,
  };

  // Pops the top entry (and its named entry for MODULE, CLASS, INTERFACE) when destroyed.
  class Guard {
   public:
    explicit Guard(ScopeManager* manager) : manager(manager) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard(Guard&& other) noexcept : manager(std::exchange(other.manager, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard();

   private:
    ScopeManager* manager;
  };

  ScopeManager() = default;
  ScopeManager(const ScopeManager&) = delete;
  ScopeManager& operator=(const ScopeManager&) = delete;
  ScopeManager(ScopeManager&&) = default;
  ScopeManager& operator=(ScopeManager&&) = default;
  ~ScopeManager();

  [[nodiscard]] Guard pushScope(Type type);
  // Also declares the name qualified by the enclosing named entries ("A.B.C").
  [[nodiscard]] Guard pushNamedScope(Type type, const std::string& name);

  // The innermost class's simple name, or "" when the top entry is not CLASS.
  std::string getParentClassName() const { return std::string(parentClassName()); }
  // The same as a view of the entry, valid while the entry stands.
  std::string_view parentClassName() const;
  // The name as written, or qualified by the enclosing named entries (see the .cpp).
  bool isDeclaredObject(const std::string& name) const;
  // False when no declared name ends with this simple name, so that isDeclaredObject
  // answers false for every name that ends with it: one look-up, nothing built.
  bool mayBeDeclared(std::string_view simpleName) const { return declaredLastParts.contains(simpleName); }
  // Adds a qualified name to declaredObjects.
  void declareObject(std::string qualified);
  // No name longer than this is declared, however qualified.
  size_t longestDeclaredObject() const { return longestDeclared; }
  // Changes whenever an answer of isDeclaredObject may change: a named entry pushed or
  // popped, a name declared.
  uint64_t namesSignature() const { return (uint64_t{namedScopesChanged} << 32) | declaredObjects.size(); }

  bool inGlobalScope() const { return top() == Type::GLOBAL; }
  bool inModuleScope() const { return top() == Type::MODULE; }
  bool inClassScope() const { return top() == Type::CLASS; }
  bool inInterfaceScope() const { return top() == Type::INTERFACE; }
  bool inFunctionBody() const;
  // A LOOP (SWITCH) entry below the top and above the nearest FUNCTION entry.
  bool inIteration() const { return findBeforeFunction(Type::LOOP); }
  bool inSwitch() const { return findBeforeFunction(Type::SWITCH); }

  bool isExpressionAllowed() const;
  bool isVarStatementAllowed() const;
  bool isModuleAllowed() const { return isTopLevelDeclarationAllowed(); }
  bool isInterfaceAllowed() const { return isTopLevelDeclarationAllowed(); }
  bool isClassAllowed() const { return top() == Type::CLASS || isTopLevelDeclarationAllowed(); }
  bool isAbstractFuncAllowed() const { return top() == Type::CLASS || top() == Type::INTERFACE; }
  bool isImportAllowed() const { return top() == Type::GLOBAL; }
  bool isExternalStatementAllowed() const { return top() == Type::GLOBAL || top() == Type::MODULE; }

  // Each sets its flag (set) and returns the guard that restores the previous value.
  [[nodiscard]] common::VarGuard<bool> allowIn(bool allow);
  [[nodiscard]] common::VarGuard<bool> inLabelledStatement(bool labelled);
  [[nodiscard]] common::VarGuard<std::set<std::string>> labelSet(std::set<std::string> newLabels);
  // Inserts the label; the guard erases it again. Duplicates are the caller's concern.
  [[nodiscard]] common::ObjGuard<std::set<std::string>> labelSetInsert(const std::string& label);

  // A set of texts, probed at every class and module name and by lookahead on every
  // candidate type: open addressing with linear probing over the texts' hashName, at
  // most half full, the texts kept one after another in one buffer, so that adding a
  // text makes no node nor string and a look-up takes one or two probes. Only asked
  // whether it holds a text: never iterated.
  class TextSet {
   public:
    bool contains(std::string_view text) const { return find(text, common::hashName(text)) != NONE; }
    size_t count(std::string_view text) const { return contains(text) ? 1 : 0; }
    // False (and nothing kept) when the text is held already.
    bool insert(std::string_view text);
    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }

   private:
    static constexpr uint32_t NONE = ~uint32_t{0};
    struct Entry {
      uint64_t hash;
      uint32_t offset;  // in chars
      uint32_t size;
    };
    // The index in entries of the text, or NONE.
    uint32_t find(std::string_view text, uint64_t hash) const;
    void place(uint32_t index);

    std::string chars;  // the texts, one after another
    std::vector<Entry> entries;
    std::vector<uint32_t> slots;  // an index of entries, or NONE; a power of two in size, or empty
  };

  std::deque<Type> scopeTypes;
  std::deque<std::pair<std::string, Type>> namedScopes;
  TextSet declaredObjects;     // filled through declareObject
  size_t longestDeclared = 0;  // the length of the longest entry
  bool allowInFlag = true;
  bool labelledFlag = false;
  std::set<std::string> labels;

 private:
  // The last part of each declared name ("C" of "A.B.C").
  TextSet declaredLastParts;
  uint32_t namedScopesChanged = 0;
  // The stack is never empty while a file is parsed; an empty one answers GLOBAL's
  // out-of-range neighbour so that predicates stay defined.
  Type top() const { return scopeTypes.empty() ? static_cast<Type>(0xFFFFFFFFu) : scopeTypes.back(); }
  bool findBeforeFunction(Type wanted) const;
  bool isTopLevelDeclarationAllowed() const {
    return (top() == Type::GLOBAL || top() == Type::MODULE) && !labelledFlag;
  }
  void pop();
};

// "GLOBAL" ... "OTHER", or "<ERROR>" for another value.
std::ostream& operator<<(std::ostream& os, ScopeManager::Type type);

}  // namespace zorv::parser
