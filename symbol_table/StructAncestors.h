#pragma once

// The ancestors of classes and interfaces, listed once per struct and kept.
//
// A struct's ancestors come in the order of Struct::visitAllInheritance
// without INCLUDE_SELF: depth first, each once. Without a cycle that list is
// the first base, its own ancestors, then what the other bases add, so an entry
// keeps a link to the entry of its first base and only the ancestors that the
// other bases add: a chain of n single-base classes takes n small entries, not
// n * n / 2 list items. A struct that reaches a cycle keeps its whole list, as
// the walk gives it (the struct itself comes again when a cycle leads back).
//
// Entries are made on first request, once per struct, from the base lists as
// they are then: ask once linking has entered every base. Dead-code elimination
// merges classes into their subclasses later and rewrites base lists; the table
// describes the hierarchy as linked, so it serves the phases before that.

#include <memory_resource>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "symbol_table/Symbol.h"

namespace zorv::symbol_table {

class StructAncestors {
 public:
  StructAncestors() = default;
  StructAncestors(const StructAncestors&) = delete;
  StructAncestors& operator=(const StructAncestors&) = delete;

  // Calls visit(Struct*) for each ancestor of s in order until it returns
  // false; false then.
  template <class Visit>
  bool forEach(const Struct* s, const Visit& visit) const;

 private:
  struct Entry {
    Struct* self = nullptr;
    // Without a cycle: the entry of the first base, whose struct and
    // ancestors come first, then rest. Reaching a cycle: null, and rest is the
    // whole list.
    const Entry* first = nullptr;
    std::vector<Struct*> rest;
    bool open = false;    // being made: a base that leads here closes a cycle
    bool cyclic = false;  // reaches a cycle
  };

  const Entry& entryOf(const Struct* s) const;
  // entryOf under the lock: the type check asks from several threads. A finished
  // entry never changes and stays where it is, so it is walked without the lock.
  const Entry& lockedEntryOf(const Struct* s) const {
    const std::lock_guard<std::mutex> lock(making);
    return entryOf(s);
  }
  void finish(Entry& entry) const;
  // Calls visit for the struct of entry and its ancestors (without a cycle).
  template <class Visit>
  static bool forEachFrom(const Entry& entry, const Visit& visit, std::vector<const Entry*>& pending);

  // Entries are made one at a time amid the short-lived values of type
  // checking: drawn from large blocks, they keep no page of those in memory.
  mutable std::pmr::monotonic_buffer_resource entryMemory;
  // Looked up by struct, never iterated.
  mutable std::pmr::unordered_map<const Struct*, Entry> entries{&entryMemory};
  // The struct of listedOwner and its ancestors, as a membership test (never
  // iterated): what finish() needs for the next entry of a chain. Its memory is
  // released whenever it is built anew.
  mutable std::pmr::monotonic_buffer_resource listedMemory;
  mutable std::optional<std::pmr::unordered_set<const Struct*>> listed;
  mutable const Entry* listedOwner = nullptr;
  mutable std::mutex making;
};

template <class Visit>
bool StructAncestors::forEachFrom(const Entry& entry, const Visit& visit, std::vector<const Entry*>& pending) {
  // The structs along the first-base links, then the rest of each entry from
  // the deepest up: the order of the depth-first walk.
  const size_t mark = pending.size();
  for (const Entry* at = &entry; at != nullptr; at = at->first) {
    if (!visit(at->self)) return false;
    if (!at->rest.empty()) pending.push_back(at);
  }
  while (pending.size() > mark) {
    const Entry* at = pending.back();
    pending.pop_back();
    for (Struct* ancestor : at->rest) {
      if (!visit(ancestor)) return false;
    }
  }
  return true;
}

template <class Visit>
bool StructAncestors::forEach(const Struct* s, const Visit& visit) const {
  const Entry& entry = lockedEntryOf(s);
  std::vector<const Entry*> pending;
  if (entry.first != nullptr && !forEachFrom(*entry.first, visit, pending)) return false;
  for (Struct* ancestor : entry.rest) {
    if (!visit(ancestor)) return false;
  }
  return true;
}

}  // namespace zorv::symbol_table
