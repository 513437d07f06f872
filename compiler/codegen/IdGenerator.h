#pragma once

// The output names of the JavaScript code generator. A name is decided the first
// time it is asked for, reserved at once and never changed afterwards, so the
// output names follow the order of the requests.
//
// Generated short names come from one endless sequence ("a", "b", ..., "Z",
// "aa", ...) that skips every reserved name. The generator keeps its own record
// of the short names it handed out (every one below a sequence position, less the
// skipped ones) instead of adding them to the caller's sets: isReserved and
// isTakenAtFileScope answer for both. A source name that must be kept
// apart from another gets '$' appended while it is reserved, or '$' prepended
// while another file-level declaration holds it. A variable, parameter or local
// function named like a global of the host that the output reads ("Math") is
// written under a '$' name, so that the library code in its scope still reaches
// the host's global.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/Hash.h"
#include "common/Maybe.h"
#include "common/PointerMap.h"
#include "compiler/codegen/NameRequests.h"
#include "compiler/codegen/StableTexts.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"

namespace zorv::parser {
class Node;
class ClassDeclaration;
class ConstructorDeclaration;
class ExternalDeclarator;
class FormalParameter;
class FunctionDeclaration;
class FunctionExpression;
class ModuleDeclaration;
class VariableDeclarator;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}

namespace zorv::compiler {

class GlobalSymbolFinder;
class NodeModifiersManager;
class MultiImplInterfaceInfo;

namespace global_annotation {
enum class NameType : uint32_t;
}

class IdGenerator {
 public:
  // A method reached through one instantiation of an interface that a class
  // implements several times.
  struct MultipleImplInterfaceStatement {
    parser::FunctionDeclaration* method = nullptr;
    ZorvType receiverType;  // the instantiation, a type with generic arguments

    bool operator==(const MultipleImplInterfaceStatement& other) const;
  };

  // Seed 31, then the method pointer's hash, then the type's hashCode.
  struct MultipleImplInterfaceStatementHash {
    size_t operator()(const MultipleImplInterfaceStatement& key) const;
  };

  // Both sets are the caller's and outlive the generator; every JavaScript
  // reserved word is added to reservedNames here. The short names handed out are
  // not added to them. A name the caller adds to reservedNames later is not
  // passed over by the short-name sequence.
  //
  // With requests, a generator that decides no name: it reads neither set, and each
  // query of the code generator is recorded in requests and answered with its
  // placeholder (see NameRequests). No other query may be asked of it.
  IdGenerator(const GlobalSymbolFinder& globalSymbolFinder, const NodeModifiersManager& nodeModifiersManager,
              const MultiImplInterfaceInfo& multiImplInterfaceInfo, std::unordered_set<std::string>* reservedNames,
              std::unordered_set<std::string>* fileScopeNames, NameRequests* requests = nullptr);
  IdGenerator(const IdGenerator&) = delete;
  IdGenerator& operator=(const IdGenerator&) = delete;
  ~IdGenerator();

  // Starts loading the record that the request's query reads first and the node or
  // symbol it is about, for the query soon after; decides nothing.
  void prefetch(const NameRequest& request) const;

  // Makes room for the names of about this many declarations; names nothing.
  void reserveForDeclarations(size_t count);

  // ---- Generated and derived names ----
  // The next short name that is not reserved; reserved and taken at file scope.
  std::string getUniqIdName();
  // Whether the name is reserved (in reservedNames or handed out as a short name),
  // and whether it is taken at file scope (in fileScopeNames or handed out as a
  // short name).
  bool isReserved(const std::string& name) const;
  bool isTakenAtFileScope(const std::string& name) const;
  std::string getTmpVarName();
  // The name with '$' appended while it is reserved; reserved afterwards, and
  // taken at file scope when the node lies at file level. Not cached.
  std::string genUniqNameBased(const std::string& name, parser::Node* node);
  std::string getMangledOverloadedSymbolName(parser::FunctionDeclaration* function);
  // The declaration's own name with '$' prepended while taken at file scope;
  // decided once per declaration.
  std::string getMangledFileScopedSymbolName(parser::ExternalDeclarator* declarator);
  std::string getMangledFileScopedSymbolName(parser::FunctionDeclaration* function);
  std::string getMangledFileScopedSymbolName(parser::ClassDeclaration* declaration);
  // One short name for the cached hasOwnProperty function.
  std::string getCachedHasOwnPropertyName();
  // One short name per type, kept in the caller's map.
  std::string getFromExternalConvertFuncName(const ZorvType& type, std::unordered_map<ZorvType, std::string>& cache);
  // One short name per name kind of compiler-made nodes.
  std::string getAbiName(global_annotation::NameType nameType);
  // Empty, or a compiler-made name starting with '<'.
  static bool isFakeName(const std::string& name) { return name.empty() || name.front() == '<'; }
  // A global of the host that the output reads: no declaration may hide it.
  // Taken at file scope at once; to be added before any name is decided.
  void addHostName(const std::string& name);

  // ---- Names of declarations ----
  // Decided once per declaration; the reference stays valid while this IdGenerator lives.
  const std::string& getAbiName(parser::ClassDeclaration* declaration);
  const std::string& getAbiName(parser::ConstructorDeclaration* constructor);
  const std::string& getAbiName(parser::ExternalDeclarator* declarator);
  const std::string& getAbiName(parser::VariableDeclarator* declarator);
  // Inline: it runs for every reference to a parameter, and nearly always finds the record.
  const std::string& getAbiName(parser::FormalParameter* parameter) {
    const std::string* found = recorded(declarationNameCache, static_cast<const parser::Node*>(parameter));
    return found != nullptr ? *found : nameParameter(parameter);
  }
  const std::string& getAbiName(parser::ModuleDeclaration* module);
  // The source name that the declaration gets whatever was decided before it and
  // without deciding anything: a variable or parameter that keeps its source name,
  // other than a host global's; null for every other one.
  const std::string* keptSourceName(parser::VariableDeclarator* declarator) const;
  const std::string* keptSourceName(parser::FormalParameter* parameter) const;
  // The name of a named function expression, bound inside it.
  const std::string& getAbiName(parser::FunctionExpression* function);
  // Whether the declaration's name is a generated short name, used without prefix.
  bool shouldApplyFullyRandomizedMangling(parser::FunctionDeclaration* function) const;
  bool shouldApplyFullyRandomizedMangling(const parser::ConstructorDeclaration* constructor) const;
  bool shouldApplyFullyRandomizedMangling(const parser::FormalParameter* parameter) const;
  bool shouldApplyFullyRandomizedMangling(parser::VariableDeclarator* declarator) const;
  bool shouldApplyFullyRandomizedMangling(parser::Node* node) const;

  // ---- Names of functions and methods ----
  // The name under which the function is reached through the receiver type
  // (NONE when there is none); overriding methods share the name of the methods
  // they override.
  // The reference stays valid while this IdGenerator lives.
  const std::string& getAbiName(parser::FunctionDeclaration* function, const ZorvType& receiverType);
  const std::string& getAbiName(parser::FunctionDeclaration* function);
  // The key under which a method of an interface implemented several times is
  // named for that receiver; nothing for every other function.
  Maybe<MultipleImplInterfaceStatement> getMultiImplKey(parser::FunctionDeclaration* function,
                                                        const ZorvType& receiverType) const;
  // The name inherited from the overridden methods, deciding missing ones; empty
  // when the function overrides nothing.
  std::string tryGetParentOverrideNameAbi(parser::FunctionDeclaration* function, const ZorvType& receiverType);
  // The first name recorded above the function, searched without deciding any; or empty.
  std::string tryGetCachedOnlyParentOverrideNameAbi(parser::FunctionDeclaration* function,
                                                    const ZorvType& receiverType) const;
  // The function's recorded name, else the first recorded above it; or empty.
  std::string getOnlyCachedNodeName(parser::FunctionDeclaration* function, const ZorvType& receiverType) const;

  // ---- Qualified names ----
  // The names of the enclosing modules or classes and of the declaration, joined with ".".
  std::string getAbiFqn(symbol_table::Symbol* symbol, const ZorvType& receiverType);
  // Of an instance method: the name of the global function that holds its body.
  std::string getAbiFqn(parser::FunctionDeclaration* function, const ZorvType& receiverType);
  std::string getAbiFqn(parser::FunctionDeclaration* function);
  // Of these declarations: decided by the first request, the same text afterwards; the
  // reference stays valid while this IdGenerator lives.
  const std::string& getAbiFqn(parser::ConstructorDeclaration* constructor);
  const std::string& getAbiFqn(parser::ClassDeclaration* declaration);
  const std::string& getAbiFqn(parser::ExternalDeclarator* declarator);
  const std::string& getAbiFqn(parser::VariableDeclarator* declarator);
  const std::string& getAbiFqn(parser::ModuleDeclaration* module);
  // The qualified name of the enclosing module or class; empty when there is none.
  std::string getAbiNodeScopeFqn(parser::FunctionDeclaration* function);
  std::string getAbiNodeScopeFqn(parser::ConstructorDeclaration* constructor);
  std::string getAbiNodeScopeFqn(parser::ClassDeclaration* declaration);
  std::string getAbiNodeScopeFqn(parser::ExternalDeclarator* declarator);
  std::string getAbiNodeScopeFqn(parser::VariableDeclarator* declarator);
  std::string getAbiNodeScopeFqn(parser::ModuleDeclaration* module);

 private:
  // The recorded text lives as long as this IdGenerator; name must outlive it too
  // (the tree's source name), as it is recorded itself when it is free.
  template <class Decl>
  const std::string& _getMangledFileScopedSymbolName(Decl* declaration, const std::string& name);
  // Records the qualified name of a declaration that has none recorded: one without an
  // enclosing scope shares the text of its name.
  template <class Decl>
  const std::string& recordFqnViaParentFqnAndName(Decl* declaration);

  const std::string& getMethodAbiName(parser::FunctionDeclaration* function, const ZorvType& receiverType);
  std::string computeMethodAbiName(parser::FunctionDeclaration* function, const ZorvType& receiverType);
  // The names below are recorded texts, or null where the public queries above give an
  // empty name (an empty record counts as none).
  // The recorded name of the function itself for that receiver.
  const std::string* ownRecordedName(parser::FunctionDeclaration* function, const ZorvType& receiverType) const;
  const std::string* parentOverrideName(parser::FunctionDeclaration* function, const ZorvType& receiverType);
  const std::string* cachedParentOverrideName(parser::FunctionDeclaration* function,
                                              const ZorvType& receiverType) const;
  const std::string* onlyCachedNodeName(parser::FunctionDeclaration* function, const ZorvType& receiverType) const;
  // Records the name for the function and receiver unless a record exists; returns the record.
  const std::string& recordMethodName(parser::FunctionDeclaration* function, const ZorvType& receiverType,
                                      const std::string& name);
  // The name a variable declarator gets by its own rule, without shared names.
  std::string decideVariableName(parser::VariableDeclarator* declarator);
  // The source name of a declaration bound in a function's or the file's scope,
  // or for a host global's name the one '$' name that stands for it: the given text
  // itself, or a text that lives as long as this IdGenerator.
  const std::string& hostSafeName(const std::string& name);
  // getAbiName() for a parameter without a record: decides and records its name.
  const std::string& nameParameter(parser::FormalParameter* parameter);
  // The name a declarator gets by its own rule, as decideVariableName decides it: a text
  // that lives as long as this IdGenerator; nothing is recorded.
  const std::string& ownVariableName(parser::VariableDeclarator* declarator);
  // Adds the name to reservedNames; a new name of the short-name shape that the
  // sequence has not reached yet is noted to be passed over.
  void reserve(const std::string& name);
  // reserve() for a name at the sequence position that the sequence did not hand out.
  void reserveNotHandedOut(const std::string& name, uint64_t position);
  // Advances lastShortName to the next name of the sequence.
  void advanceShortName();
  // Whether the short-name sequence handed out the name, or the name at the position
  // (shortNamePosition: any position for a name of another shape).
  bool handedOut(const std::string& name) const;
  bool handedOutAt(uint64_t position) const;

  // The placeholder of a request recorded instead of deciding a name.
  [[gnu::noinline]] const std::string& deferred(NameRequest::Kind kind, void* subject, const ZorvType* receiverType);

  // Set when the generator decides no names.
  NameRequests* const requests = nullptr;
  const GlobalSymbolFinder& globalSymbolFinder;
  const NodeModifiersManager& nodeModifiersManager;
  const MultiImplInterfaceInfo& multiImplInterfaceInfo;
  std::unordered_set<std::string>* reservedNames;
  std::unordered_set<std::string>* fileScopeNames;
  // A node's text. The caches hold a name for every declaration written, hundreds of
  // thousands in a large program, and live through the whole generation, its peak of
  // memory: kept three quarters full, they take half the room of a half-full table.
  using NameCache = common::PointerMap<parser::Node, const std::string*, 6>;
  // The text recorded for the node in one of the caches below, or null.
  static const std::string* recorded(const NameCache& cache, const parser::Node* node) {
    const std::string* const* found = cache.find(node);
    return found != nullptr ? *found : nullptr;
  }
  // Records text for a node that the cache holds no text for; the text recorded.
  const std::string& record(NameCache& cache, const parser::Node* node, std::string text);
  // Records the next short name for a node that the cache holds no text for, copied
  // once into the store.
  const std::string& recordShortName(NameCache& cache, const parser::Node* node);
  // Hands out the next short name (getUniqIdName); the text is lastShortName, valid
  // until the next one is handed out.
  const std::string& takeShortName();
  // takeShortName() from the name at the position, the current one, when a reserved
  // name may lie there: passes over the reserved ones.
  [[gnu::noinline]] const std::string& takeShortNameAt(uint64_t position);
  // Records, without a copy, a text that outlives this IdGenerator (a source name of
  // the tree) or lives as long as it.
  static const std::string& recordLasting(NameCache& cache, const parser::Node* node, const std::string& text) {
    cache.emplace(node, &text);
    return text;
  }

  // Keyed by node identity; only looked up, never iterated. The texts live in
  // cachedTexts, where they never move.
  NameCache fileScopedNameCache;
  NameCache declarationNameCache;
  NameCache fqnCache;
  NameCache methodBodyNameCache;
  StableTexts cachedTexts;
  std::unordered_map<MultipleImplInterfaceStatement, std::string, MultipleImplInterfaceStatementHash>
      multiImplNameCache;
  std::unordered_map<global_annotation::NameType, std::string, common::EnumClassHash> nameTypeNames;
  // The short name at the sequence position before nextShortName; empty before the first.
  std::string lastShortName;
  // The sequence position of the next short name: every name before it was
  // handed out, except the ones in passedOver.
  uint64_t nextShortName = 0;
  // The positions of reserved names of the short-name shape, to be passed over
  // when the sequence reaches them; may hold positions already passed.
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> reservedAhead;
  // The positions the sequence passed over, ascending.
  std::vector<uint64_t> passedOver;
  std::string hasOwnPropertyName;
  // Methods whose names are being decided; an override cycle is not followed into them.
  std::unordered_set<const parser::FunctionDeclaration*> methodsBeingNamed;
  // The globals of the host that the output reads, and the name that stands for
  // each in the declarations named like it. Only looked up.
  std::unordered_set<std::string> hostNames;
  std::unordered_map<std::string, std::string> hostNameSubstitutes;
  // The lengths (63 for any longer) and the first bytes of the host's globals: a
  // name whose length or first byte no host global has is none, and is not hashed.
  uint64_t hostNameLengths = 0;
  uint64_t hostNameFirstBytes[4] = {0, 0, 0, 0};
  static unsigned lengthBit(const std::string& name) { return name.size() < 63 ? unsigned(name.size()) : 63U; }
  bool mayBeHostName(const std::string& name) const {
    if (((hostNameLengths >> lengthBit(name)) & 1U) == 0) return false;
    if (name.empty()) return true;
    const auto first = static_cast<unsigned char>(name[0]);
    return ((hostNameFirstBytes[first >> 6U] >> (first & 63U)) & 1U) != 0;
  }
};

}  // namespace zorv::compiler
