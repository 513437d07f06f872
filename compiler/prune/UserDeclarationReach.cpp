#include "compiler/prune/UserDeclarationReach.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "common/PointerMap.h"
#include "common/TypeNames.h"
#include "compiler/prune/ReachRules.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {

using symbol_table::Symbol;

namespace {

using Body = std::vector<std::unique_ptr<parser::Statement>>;

parser::Statement* unwrapped(parser::Statement* statement) {
  while (auto* wrapper = parser::dyn_cast<parser::StatementModifier>(statement)) statement = wrapper->wrapped.get();
  return statement;
}

bool isCandidateKind(const parser::Statement* declaration) {
  switch (declaration->kindId) {
    case parser::ClassDeclaration::ID:
    case parser::InterfaceDeclaration::ID:
    case parser::EnumDeclaration::ID:
    case parser::FunctionDeclaration::ID:
      return true;
    default:
      return false;
  }
}

// A class that dead-code elimination or the lowering reads whether used or not:
// one with a static constructor (a root of elimination) or with a base class or
// interface (the count of interfaces implemented twice covers every class).
bool isAlwaysRead(const parser::Statement* declaration) {
  const auto* node = parser::dyn_cast<parser::ClassDeclaration>(declaration);
  if (node == nullptr) return false;
  if (!node->inherits.empty()) return true;
  // Before the type check a class has no symbol; there is nothing to prune then.
  const symbol_table::Class* symbol = astutils::node_symbols::classSymbolOf(node);
  if (symbol == nullptr) return true;
  return symbol->scope != nullptr && declaresStaticConstructor(*symbol->scope);
}

// The names of methods that the lowering and the code generator look up by
// themselves; such a method is walked with its class.
bool isNameTheCompilerLooksUp(const std::string& name) {
  // Compared one by one: cheaper than hashing the name for a set of six.
  static constexpr std::string_view NAMES[] = {"toString", "getMessage", "valueOf", "length", "join", "extToString"};
  if (name.empty() || name.front() == '_' || name.front() == '<') return true;
  return std::find(std::begin(NAMES), std::end(NAMES), std::string_view(name)) != std::end(NAMES);
}

// A method of a class that is walked only when kept code names it: a plain method,
// neither overloaded (mangling looks at the whole set) nor a property, nor abstract,
// virtual or overriding, nor one the compiler calls by itself.
bool isMethodWalkedWhenNamed(parser::Statement* member, const symbol_table::Scope& classScope) {
  parser::Statement* current = member;
  while (auto* wrapper = parser::dyn_cast<parser::StatementModifier>(current)) {
    switch (wrapper->modifier) {
      case parser::Modifiers::PUBLIC:
      case parser::Modifiers::PROTECTED:
      case parser::Modifiers::PRIVATE:
      case parser::Modifiers::STATIC:
      case parser::Modifiers::FINAL:
        break;
      default:
        return false;
    }
    current = wrapper->wrapped.get();
  }
  const auto* method = parser::dyn_cast<parser::FunctionDeclaration>(current);
  if (method == nullptr || method->id == nullptr || method->body == nullptr) return false;
  if (isNameTheCompilerLooksUp(method->id->name)) return false;
  const std::shared_ptr<Symbol> symbol = classScope.lookupLocally(method->id->name);
  return symbol != nullptr && symbol->node == static_cast<const symbol_table::NodeBase*>(method);
}

// What the scopes of the user programs declare: the classes and interfaces that
// some class or interface names as its base (looked up only, never iterated), and
// how many symbols all of them hold.
struct DeclaredInScopes {
  std::unordered_set<const Symbol*> bases;
  size_t symbols = 0;
};

// Every scope is met as parser::nodeutils::forEachScope meets them, without a call
// through a function object per scope: the programs hold tens of thousands.
DeclaredInScopes declaredInScopes(const std::vector<std::unique_ptr<parser::Program>>& programs, size_t count) {
  DeclaredInScopes declared;
  std::vector<const symbol_table::Scope*> scopes;
  for (size_t i = 0; i < count && i < programs.size(); ++i) {
    const symbol_table::SymbolTable* table = programs[i]->symbolTable.get();
    if (table != nullptr && table->fileScope) scopes.push_back(table->fileScope.get());
  }
  while (!scopes.empty()) {
    const symbol_table::Scope& scope = *scopes.back();
    scopes.pop_back();
    declared.symbols += scope.symbols->size();
    const symbol_table::MemberedSymbol* owner = scope.memberedSymbol;
    if (owner != nullptr && (owner->kind == Symbol::Kind::CLASS || owner->kind == Symbol::Kind::INTERFACE)) {
      for (const symbol_table::Struct* base : static_cast<const symbol_table::Struct*>(owner)->bases) {
        declared.bases.insert(base);
      }
    }
    for (const auto& child : scope.children) scopes.push_back(child.get());
  }
  return declared;
}

// Whether a class declares a field.
bool declaresField(parser::Statement* declaration) {
  const auto* node = parser::dyn_cast<parser::ClassDeclaration>(declaration);
  if (node == nullptr) return false;
  for (const auto& member : node->body) {
    if (parser::isa<parser::VariableStatement>(unwrapped(member.get()))) return true;
  }
  return false;
}

// The candidates of the user programs, the walk over kept code and the record of
// what it kept.
class DeclarationReach final {
 public:
  struct Candidate {
    Body* body;
    parser::Statement* statement;
  };
  // A method walked when named, of the candidate owner.
  struct Member {
    size_t owner;
    parser::Statement* statement;
  };

  explicit DeclarationReach(DeclaredInScopes declared)
      : extended(std::move(declared.bases)), declaredSymbols(declared.symbols) {}

  // A walk for a task of walkInWaves: it reads the candidates of `owner` and records
  // what it would keep instead of keeping it.
  struct TaskWalk {};
  DeclarationReach(TaskWalk /*unused*/, const DeclarationReach& owner)
      : owner(&owner),
        recordedCandidates(owner.candidates.size(), false),
        recordedMembers(owner.members.size(), false) {}

  // With classesWithFieldsStay, a class that declares a field stays, its plain
  // methods left out when not named.
  void addCandidates(Body* body, bool classesWithFieldsStay) {
    for (const auto& element : *body) {
      parser::Statement* statement = element.get();
      parser::Statement* declaration = unwrapped(statement);
      if (!isCandidateKind(declaration) || isAlwaysRead(declaration)) continue;
      if (classesWithFieldsStay && declaresField(declaration)) staying.push_back(candidates.size());
      candidates.push_back({body, statement});
      addMembers(declaration);
    }
  }

  // The methods of a candidate class walked when named. A class that another
  // extends keeps all its methods: merging it into the derived class reads them.
  void addMembers(parser::Statement* declaration) {
    auto* node = parser::dyn_cast<parser::ClassDeclaration>(declaration);
    if (node == nullptr) return;
    const symbol_table::Class* symbol = astutils::node_symbols::classSymbolOf(node);
    if (symbol == nullptr || symbol->scope == nullptr || extended.contains(symbol)) return;
    for (const auto& member : node->body) {
      if (!isMethodWalkedWhenNamed(member.get(), *symbol->scope)) continue;
      members.push_back({candidates.size() - 1, member.get()});
    }
  }

  size_t candidateCount() const { return candidates.size(); }

  // Walks the node and its children, the children of every kind as visitChildren
  // walks them, dispatched on the kind without the two virtual calls of accept and
  // visit. A candidate or method met while walking something else is passed by.
  void walk(parser::Node* node) {
    if (node == nullptr) return;
    switch (node->kindId) {
#define ZORV_USER_REACH_CASE(K, ...)     \
  case parser::K::ID:                    \
    step(static_cast<parser::K*>(node)); \
    return;
      ZORV_AST_NODE_KINDS(ZORV_USER_REACH_CASE)
#undef ZORV_USER_REACH_CASE
      default:
        return;
    }
  }

  // Keeps the candidate that holds node, if any, and the method walked when named.
  void keepDeclarationOf(const parser::Node* node) {
    for (; node != nullptr && node->parent != nullptr; node = node->parent) {
      const uint32_t parentKind = node->parent->kindId;
      if (parentKind == parser::ClassDeclaration::ID) {
        if (const size_t* found = owner->memberIndexOf.find(node)) {
          keepMember(*found);
          return;
        }
      }
      if (parentKind != parser::Program::ID && parentKind != parser::ModuleDeclaration::ID) continue;
      if (const size_t* found = owner->indexOf.find(node)) {
        keep(*found);
        return;
      }
    }
  }

  // An overload set or a property pair stands for all of its functions. A local
  // symbol is noted too, so that each later use of it ends at the first look-up.
  void keepDeclarationOf(const Symbol* symbol) {
    if (symbol == nullptr) return;
    bool& noted = notedSymbols.emplace(symbol, false);
    if (noted) return;
    noted = true;
    if (isLocal(symbol)) return;
    forEachPartOf(*symbol, [this](const Symbol* part) { keepDeclarationOf(part); });
    keepDeclarationOf(parser::dyn_cast<parser::Node>(symbol->node));
  }

  // Walks the kept candidates and methods until no walk keeps another, or until
  // everything is kept: no walk can change the result then. The functions and
  // methods go first, in the order they were kept, and the classes, interfaces and
  // enumerations after them: most references are made in function bodies, so that
  // when everything is reached the walk tends to learn it before the type bodies.
  void walkKept() {
    for (;;) {
      parser::Statement* statement = nullptr;
      if (nextFunction < functionWork.size()) {
        statement = functionWork[nextFunction++];
      } else if (!typeWork.empty()) {
        statement = typeWork.back();
        typeWork.pop_back();
      } else {
        break;
      }
      if (everythingKept) break;
      walking = statement;
      walk(statement);
    }
    walking = nullptr;
  }

  // Walks the roots, then the kept candidates and methods, as walkKept does, with the
  // statements due at a time (a wave) walked as tasks of runTasks, each by a walk
  // that records what it would keep; the records join in the order of the wave.
  // What is kept in the end is all that walked code names, reached through kept
  // code only, whatever the order of the walks: the same as the walks one by one.
  void walkInWaves(const std::vector<parser::Node*>& roots, const common::TaskRunner& runTasks) {
    std::mutex lock;
    std::vector<std::unique_ptr<DeclarationReach>> walks;
    std::vector<DeclarationReach*> idle;
    std::vector<parser::Node*> wave = roots;
    std::vector<std::vector<uint32_t>> records;
    while (!wave.empty() && !everythingKept) {
      records.assign(wave.size(), {});
      runTasks(wave.size(), [&](size_t task) {
        DeclarationReach* reach = nullptr;
        {
          const std::lock_guard<std::mutex> hold(lock);
          if (idle.empty()) {
            walks.push_back(std::make_unique<DeclarationReach>(TaskWalk{}, *this));
            idle.push_back(walks.back().get());
          }
          reach = idle.back();
          idle.pop_back();
        }
        reach->record = &records[task];
        reach->walking = wave[task];
        reach->walk(wave[task]);
        reach->walking = nullptr;
        reach->record = nullptr;
        const std::lock_guard<std::mutex> hold(lock);
        idle.push_back(reach);
      });
      for (const std::vector<uint32_t>& recorded : records) {
        for (const uint32_t entry : recorded) {
          if ((entry & MEMBER_BIT) != 0) {
            keepMember(entry & ~MEMBER_BIT);
          } else {
            keep(entry);
          }
        }
      }
      wave.clear();
      while (nextFunction < functionWork.size()) wave.push_back(functionWork[nextFunction++]);
      while (!typeWork.empty()) {
        wave.push_back(typeWork.back());
        typeWork.pop_back();
      }
    }
  }

  // Moves the candidates not kept out of their bodies, and the methods not walked
  // out of the classes kept, keeping the order of the statements that stay; returns
  // them in the order of the candidates.
  UserDeclarationReach::Statements takeNotKept() {
    UserDeclarationReach::Statements taken;
    if (everythingKept) return taken;
    Body* done = nullptr;
    for (const Candidate& candidate : candidates) {
      if (candidate.body == done) continue;
      done = candidate.body;
      takeFrom(done, indexOf, kept, &taken);
    }
    size_t owner = SIZE_MAX;
    for (const Member& member : members) {
      if (member.owner == owner || !kept[member.owner]) continue;
      owner = member.owner;
      auto* declaration = static_cast<parser::ClassDeclaration*>(unwrapped(candidates[owner].statement));
      takeFrom(&declaration->body, memberIndexOf, memberKept, &taken);
    }
    return taken;
  }

  // Indexes the candidates and methods for the walks. With walksHere, the walks run
  // on this reach (not in waves).
  void startWalks(bool walksHere) {
    // The noted symbols are mostly those the user programs declare: room for all of
    // them is made at once instead of by repeated growth.
    if (walksHere) notedSymbols.reserve(declaredSymbols);
    // Indexed once all are known, each table made at its size at once.
    indexOf.reserve(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i) indexOf.emplace(candidates[i].statement, i);
    memberIndexOf.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i) memberIndexOf.emplace(members[i].statement, i);
    kept.assign(candidates.size(), false);
    memberKept.assign(members.size(), false);
    for (size_t index : staying) keep(index);
  }

 private:
  template <class K>
  void step(K* node) {
    if (owner->everythingKept) return;
    // Candidates and methods are statements: no other node is looked up.
    if constexpr (std::is_base_of_v<parser::Statement, K>) {
      if (isOtherCandidate(node)) return;
    }
    noteReference(node);
    walkChildren(node);
  }

#define ZORV_USER_REACH_FIELD(field) walkField(node->field);
#define ZORV_USER_REACH_CHILDREN(K, ID_, BASES, COPIED, LINKED, WALKED) \
  void walkChildren(parser::K* node) {                                  \
    (void)node;                                                         \
    ZORV_PP_FOR_EACH_IN(ZORV_USER_REACH_FIELD, WALKED)                  \
  }
  ZORV_AST_NODE_KINDS(ZORV_USER_REACH_CHILDREN)
#undef ZORV_USER_REACH_CHILDREN
#undef ZORV_USER_REACH_FIELD

  template <class T>
  void walkField(const std::unique_ptr<T>& child) {
    walk(child.get());
  }
  template <class T>
  void walkField(const std::vector<std::unique_ptr<T>>& children) {
    for (const auto& child : children) walk(child.get());
  }
  template <class T>
  void walkField(const std::unique_ptr<std::vector<std::unique_ptr<T>>>& children) {
    if (children) walkField(*children);
  }
  // The target of a function declaration link, which it does not own.
  void walkField(parser::FunctionDeclaration* target) { walk(target); }
  // The fields of a class or interface, in the order visitChildren walks them.
  void walkField(parser::Structure* structure) {
    if (structure == nullptr) return;
    walkField(structure->id);
    walkField(structure->body);
    walkField(structure->inherits);
    walkField(structure->genericParams);
  }

  // A parameter or a variable of a block: the walk of its own function met it.
  static bool isLocal(const Symbol* symbol) {
    const auto* node = parser::dyn_cast<parser::Node>(symbol->node);
    if (node == nullptr) return false;
    if (parser::isa<parser::FormalParameter>(node)) return true;
    if (!parser::isa<parser::VariableDeclarator>(node)) return false;
    const parser::Node* statement = node->parent != nullptr ? node->parent->parent : nullptr;
    return statement != nullptr && statement->parent != nullptr &&
           parser::isa<parser::BlockStatement>(statement->parent);
  }

  void keep(size_t index) {
    if (record != nullptr) {
      if (!recordedCandidates[index]) {
        recordedCandidates[index] = true;
        record->push_back(static_cast<uint32_t>(index));
      }
      return;
    }
    if (kept[index]) return;
    kept[index] = true;
    parser::Statement* statement = candidates[index].statement;
    if (parser::isa<parser::FunctionDeclaration>(unwrapped(statement))) {
      functionWork.push_back(statement);
    } else {
      typeWork.push_back(statement);
    }
    noteKept();
  }

  void keepMember(size_t index) {
    if (record != nullptr) {
      if (!recordedMembers[index]) {
        recordedMembers[index] = true;
        record->push_back(static_cast<uint32_t>(index) | MEMBER_BIT);
      }
      return;
    }
    keep(members[index].owner);
    if (memberKept[index]) return;
    memberKept[index] = true;
    functionWork.push_back(members[index].statement);
    noteKept();
  }

  void noteKept() {
    ++keptCount;
    everythingKept = keptCount == candidates.size() + members.size();
  }

  static void takeFrom(Body* body, const common::PointerMap<parser::Node, size_t>& index,
                       const std::vector<bool>& keptFlags, UserDeclarationReach::Statements* taken) {
    size_t next = 0;
    for (size_t i = 0; i < body->size(); ++i) {
      const size_t* found = index.find((*body)[i].get());
      if (found != nullptr && !keptFlags[*found]) {
        taken->push_back(std::move((*body)[i]));
      } else {
        (*body)[next++] = std::move((*body)[i]);
      }
    }
    body->resize(next);
  }

  // A candidate or a method met while walking something else: its own walk is due
  // when it is kept.
  bool isOtherCandidate(const parser::Node* node) const {
    if (node == walking || node->parent == nullptr) return false;
    const uint32_t parentKind = node->parent->kindId;
    if (parentKind == parser::ClassDeclaration::ID) return owner->memberIndexOf.find(node) != nullptr;
    if (parentKind != parser::Program::ID && parentKind != parser::ModuleDeclaration::ID) return false;
    return owner->indexOf.find(node) != nullptr;
  }

  template <class K>
  void noteReference(K* node) {
    if constexpr (std::is_base_of_v<parser::Expression, K>) {
      const auto* expression = static_cast<const parser::Expression*>(node);
      keepDeclarationOf(global_annotation::getSymbolPtrOfDecl(expression));
      // Most expressions are of a type that names no declaration: noteType is not called then.
      const ZorvType* type = global_annotation::getValidZorvType(expression);
      if (type != nullptr && mayNameDeclarations(type->getKind())) noteType(*type, 0);
    } else if constexpr (std::is_base_of_v<parser::Type, K>) {
      keepDeclarationOf(global_annotation::getSymbolPtrOfDecl(static_cast<const parser::Type*>(node)));
    }
  }

  // Whether noteType follows a type of the kind.
  static bool mayNameDeclarations(ZorvType::Kind kind) {
    switch (kind) {
      case ZorvType::Kind::STRUCT:
      case ZorvType::Kind::ENUM:
      case ZorvType::Kind::OPTIONAL:
      case ZorvType::Kind::ARRAY:
      case ZorvType::Kind::CALLABLE:
        return true;
      default:
        return false;
    }
  }

  // The classes, interfaces and enumerations a type is made of.
  void noteType(const ZorvType& type, uint32_t depth) {
    if (depth > MAX_TYPE_DEPTH) return;
    switch (type.getKind()) {
      case ZorvType::Kind::STRUCT:
        keepDeclarationOf(type.getStructSymbol().get());
        noteGenericArgs(type, depth);
        break;
      case ZorvType::Kind::ENUM:
        keepDeclarationOf(type.getEnumObjSymbol().get());
        break;
      case ZorvType::Kind::OPTIONAL:
        noteType(type.getOptionalBaseType(), depth + 1);
        break;
      case ZorvType::Kind::ARRAY:
        noteType(type.getArrayElementType(), depth + 1);
        break;
      case ZorvType::Kind::CALLABLE: {
        noteType(type.getReturnType(), depth + 1);
        // The declared list, read in place without taking a share of it.
        if (const ZorvType::TypeList* params = type.declaredParamTypes()) {
          for (const ZorvType& param : *params) noteType(param, depth + 1);
        }
        noteGenericArgs(type, depth);
        break;
      }
      default:
        break;
    }
  }

  void noteGenericArgs(const ZorvType& type, uint32_t depth) {
    const auto& args = type.getGenericArgs();
    if (args == nullptr) return;
    for (const auto& arg : *args) noteType(arg.type, depth + 1);
  }

  // Types nest no deeper than this in any program that type checks in reasonable time.
  static constexpr uint32_t MAX_TYPE_DEPTH = 64;
  // Marks a method in a record of walkInWaves; the other entries are candidates.
  static constexpr uint32_t MEMBER_BIT = uint32_t{1} << 31;

  // The reach whose candidates this one walks for: itself, or the owner of a task's walk.
  const DeclarationReach* owner = this;
  // While a task's walk runs: where it records the candidates (index) and methods
  // (index | MEMBER_BIT) it would keep, each once over all of its tasks, as every
  // record joins before the next wave.
  std::vector<uint32_t>* record = nullptr;
  std::vector<bool> recordedCandidates;
  std::vector<bool> recordedMembers;

  std::vector<Candidate> candidates;
  // Looked up only, never iterated.
  common::PointerMap<parser::Node, size_t> indexOf;
  std::vector<bool> kept;
  // The kept functions and methods not walked yet start at nextFunction; the kept
  // classes, interfaces and enumerations not walked yet are typeWork.
  std::vector<parser::Statement*> functionWork;
  size_t nextFunction = 0;
  std::vector<parser::Statement*> typeWork;
  // The candidates and methods kept; once all are, the walks stop.
  size_t keptCount = 0;
  bool everythingKept = false;
  // Candidates kept whatever names them.
  std::vector<size_t> staying;
  std::vector<Member> members;
  // Looked up only, never iterated.
  common::PointerMap<parser::Node, size_t> memberIndexOf;
  std::vector<bool> memberKept;
  // The classes another class or interface extends.
  std::unordered_set<const Symbol*> extended;
  // How many symbols the scopes of the user programs hold.
  size_t declaredSymbols = 0;
  // The candidate being walked, else null.
  const parser::Node* walking = nullptr;
  // Symbols already followed or found local; looked up only, never iterated.
  common::PointerMap<Symbol, bool> notedSymbols;
};

// The body of a module declared at the top of a program, else null.
Body* moduleBody(parser::Statement* statement) {
  auto* module = parser::dyn_cast<parser::ModuleDeclaration>(unwrapped(statement));
  return module != nullptr ? &module->body : nullptr;
}

}  // namespace

UserDeclarationReach::Statements UserDeclarationReach::takeUnreachable(const Programs& programs,
                                                                       size_t firstLibraryProgram, Opts options,
                                                                       const common::TaskRunner& runTasks) {
  const size_t userPrograms = std::min(firstLibraryProgram, programs.size());
  DeclarationReach reach(declaredInScopes(programs, userPrograms));
  for (size_t i = 0; i < userPrograms; ++i) {
    Body& body = programs[i]->body;
    reach.addCandidates(&body, options.test(Opt::FILE_CLASSES_WITH_FIELDS_STAY));
    for (const auto& statement : body) {
      if (Body* members = moduleBody(statement.get())) reach.addCandidates(members, false);
    }
  }
  if (reach.candidateCount() == 0) return {};
  reach.startWalks(!runTasks);
  // Every statement that is no candidate is walked as a root.
  if (runTasks) {
    std::vector<parser::Node*> roots;
    roots.reserve(userPrograms);
    for (size_t i = 0; i < userPrograms; ++i) roots.push_back(programs[i].get());
    reach.walkInWaves(roots, runTasks);
    return reach.takeNotKept();
  }
  for (size_t i = 0; i < userPrograms; ++i) reach.walk(programs[i].get());
  reach.walkKept();
  return reach.takeNotKept();
}

}  // namespace zorv::compiler
