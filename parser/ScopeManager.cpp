/*
 * Keeps a stack of open contexts, a second stack for the named ones among them, and a set of
 * declared qualified names that closing a scope does not shrink. Opening a scope pushes onto the
 * stacks and hands back a guard whose destruction calls pop(), so guards have to die in the
 * reverse order of their making. isDeclaredObject() joins the named stack with the set, while the
 * other predicates look only at the context types and flags. The setters for flags and labels
 * restore through guards that point into this object, which must therefore outlive them.
 */
#include "parser/ScopeManager.h"

#include <algorithm>
#include <ostream>

namespace zorv::parser {

// A moved-from guard holds null, so one push is undone once however often its guard is moved.
ScopeManager::Guard::~Guard() {
  if (manager != nullptr) {
    manager->pop();
  }
}

// Releases the fields in the reverse of their declaration order: labels, declared
// names, named entries, context entries.
ScopeManager::~ScopeManager() = default;

ScopeManager::Guard ScopeManager::pushScope(Type type) {
  scopeTypes.push_back(type);
  return Guard(this);
}

// The qualified name is built before this scope's own entry is pushed, so the stack supplies only
// the enclosing names: with A and B open, C gives 1 + 2 + 2 = 5 characters, A.B.C.
ScopeManager::Guard ScopeManager::pushNamedScope(Type type, const std::string& name) {
  size_t length = name.size();
  for (const auto& entry : namedScopes) length += entry.first.size() + 1;
  std::string qualified;
  qualified.reserve(length);
  for (const auto& entry : namedScopes) {
    qualified += entry.first;
    qualified += '.';
  }
  qualified += name;
  scopeTypes.push_back(type);
  namedScopes.emplace_back(name, type);
  // Feeds the high half of namesSignature(), which has to change even when the name was declared
  // before and the set keeps its size.
  ++namedScopesChanged;
  declareObject(std::move(qualified));
  return Guard(this);
}

void ScopeManager::declareObject(std::string qualified) {
  longestDeclared = std::max(longestDeclared, qualified.size());
  const size_t dot = qualified.rfind('.');
  // For A.B.C the last dot is at 3 and C is kept; a name without a dot is kept whole.
  declaredLastParts.insert(std::string_view(qualified).substr(dot == std::string::npos ? 0 : dot + 1));
  declaredObjects.insert(qualified);
}

bool ScopeManager::TextSet::insert(std::string_view text) {
  const uint64_t hash = common::hashName(text);
  if (find(text, hash) != NONE) return false;
  // Growing ahead of the new entry keeps at least half the slots NONE, which is what ends the
  // probing in find() and place(). The first insertion makes 64 slots; the 33rd, as 2 * 33 > 64,
  // makes 128 and places the old entries afresh, since their positions depend on the mask.
  if (2 * (entries.size() + 1) > slots.size()) {
    slots.assign(slots.empty() ? 64 : 2 * slots.size(), NONE);
    for (uint32_t i = 0; i != entries.size(); ++i) place(i);
  }
  entries.push_back({hash, static_cast<uint32_t>(chars.size()), static_cast<uint32_t>(text.size())});
  chars.append(text);
  place(static_cast<uint32_t>(entries.size() - 1));
  return true;
}

uint32_t ScopeManager::TextSet::find(std::string_view text, uint64_t hash) const {
  if (slots.empty()) return NONE;
  const size_t mask = slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t at = slots[i];
    if (at == NONE) return NONE;
    const Entry& entry = entries[at];
    // The hash only spares text comparisons; the text decides, as two texts may share a hash.
    if (entry.hash == hash && std::string_view(chars).substr(entry.offset, entry.size) == text) return at;
  }
}

// Makes no check for duplicates, which insert() has ruled out, and reads the hash from the entry,
// so the entry must be stored first.
void ScopeManager::TextSet::place(uint32_t index) {
  const size_t mask = slots.size() - 1;
  size_t i = entries[index].hash & mask;
  while (slots[i] != NONE) i = (i + 1) & mask;
  slots[i] = index;
}

void ScopeManager::pop() {
  if (scopeTypes.empty()) {
    return;
  }
  const Type removed = scopeTypes.back();
  scopeTypes.pop_back();
  // A scope of these kinds has to be opened with pushNamedScope(): opened with pushScope(), its
  // end would take away the name of an enclosing scope.
  if ((removed == Type::MODULE || removed == Type::CLASS || removed == Type::INTERFACE) && !namedScopes.empty()) {
    namedScopes.pop_back();
    ++namedScopesChanged;
  }
}

std::string_view ScopeManager::parentClassName() const {
  if (top() != Type::CLASS || namedScopes.empty()) {
    return {};
  }
  const std::string_view name = namedScopes.back().first;
  // An entry's name may itself be dotted: A.B gives B.
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

bool ScopeManager::isDeclaredObject(const std::string& name) const {
  // Qualifying a name only lengthens it: past the longest declared name nothing is
  // looked up (nor built).
  if (name.size() > longestDeclared) {
    return false;
  }
  if (declaredObjects.count(name) != 0) {
    return true;
  }
  // Qualified by the enclosing names from the innermost outwards: C inside class B of
  // module A is B.C, then A.B.C. A class refers to itself by its simple name, so the
  // class entry named like the looked-up name adds nothing (M.C, not M.C.C).
  std::string qualified = name;
  for (auto it = namedScopes.rbegin(); it != namedScopes.rend(); ++it) {
    if ((it->second == Type::CLASS || it->second == Type::INTERFACE) && it->first == name) {
      continue;
    }
    // Entries further out only lengthen the name, so once one does not fit, none beyond it can.
    if (it->first.size() + 1 + qualified.size() > longestDeclared) {
      break;
    }
    qualified = it->first + "." + qualified;
    if (declaredObjects.count(qualified) != 0) {
      return true;
    }
  }
  // Qualified by each enclosing path from the outermost: a sibling declared earlier in
  // an enclosing module (A.X seen from inside A.Y) is declared too.
  std::string path;
  // The last entry is left out because the loop above deals with the full path: for C with A and B
  // open, only A.C is tried here.
  for (size_t i = 0; i + 1 < namedScopes.size(); ++i) {
    path += namedScopes[i].first;
    path += '.';
    if (path.size() + name.size() > longestDeclared) {
      break;
    }
    if (declaredObjects.count(path + name) != 0) {
      return true;
    }
  }
  return false;
}

bool ScopeManager::inFunctionBody() const {
  for (Type type : scopeTypes) {
    if (type == Type::FUNCTION) {
      return true;
    }
  }
  return false;
}

// The search starts at the top entry and ends at the nearest FUNCTION: with GLOBAL, LOOP, FUNCTION
// on the stack, LOOP is not found.
bool ScopeManager::findBeforeFunction(Type wanted) const {
  for (auto it = scopeTypes.rbegin(); it != scopeTypes.rend(); ++it) {
    if (*it == wanted) {
      return true;
    }
    if (*it == Type::FUNCTION) {
      return false;
    }
  }
  return false;
}

bool ScopeManager::isExpressionAllowed() const {
  const Type t = top();
  return t != Type::MODULE && t != Type::CLASS && t != Type::INTERFACE;
}

bool ScopeManager::isVarStatementAllowed() const {
  const Type t = top();
  return t != Type::MODULE && t != Type::INTERFACE;
}

common::VarGuard<bool> ScopeManager::allowIn(bool allow) {
  // The guard is made before the assignment, so that it saves the old value.
  common::VarGuard<bool> guard(&allowInFlag);
  allowInFlag = allow;
  return guard;
}

common::VarGuard<bool> ScopeManager::inLabelledStatement(bool labelled) {
  common::VarGuard<bool> guard(&labelledFlag);
  labelledFlag = labelled;
  return guard;
}

common::VarGuard<std::set<std::string>> ScopeManager::labelSet(std::set<std::string> newLabels) {
  // Moving the old set into the guard leaves labels unspecified until the next line fills it.
  common::VarGuard<std::set<std::string>> guard(&labels, std::move(labels));
  labels = std::move(newLabels);
  return guard;
}

common::ObjGuard<std::set<std::string>> ScopeManager::labelSetInsert(const std::string& label) {
  // The label is captured by value because the guard may outlive the caller's string.
  common::ObjGuard<std::set<std::string>> guard(&labels, [label](std::set<std::string>* set) { set->erase(label); });
  labels.insert(label);
  return guard;
}

std::ostream& operator<<(std::ostream& os, ScopeManager::Type type) {
  switch (type) {
    case ScopeManager::Type::GLOBAL:
      return os << "GLOBAL";
    case ScopeManager::Type::MODULE:
      return os << "MODULE";
    case ScopeManager::Type::CLASS:
      return os << "CLASS";
    case ScopeManager::Type::INTERFACE:
      return os << "INTERFACE";
    case ScopeManager::Type::FUNCTION:
      return os << "FUNCTION";
    case ScopeManager::Type::LOOP:
      return os << "LOOP";
    case ScopeManager::Type::SWITCH:
      return os << "SWITCH";
    case ScopeManager::Type::OTHER:
      return os << "OTHER";
  }
  // Reached for a value outside the enumeration, such as the one top() gives for an empty stack.
  return os << "<ERROR>";
}

}  // namespace zorv::parser
