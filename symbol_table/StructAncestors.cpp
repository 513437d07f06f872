#include "symbol_table/StructAncestors.h"

namespace zorv::symbol_table {

const StructAncestors::Entry& StructAncestors::entryOf(const Struct* s) const {
  if (const auto found = entries.find(s); found != entries.end()) return found->second;
  // Bases before the structs that list them, on an explicit stack: a chain of
  // any length takes no call depth.
  struct Frame {
    Entry* entry;
    size_t nextBase;
  };
  Entry& start = entries[s];
  start.self = const_cast<Struct*>(s);
  start.open = true;
  std::vector<Frame> stack{{&start, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const std::vector<Struct*>& bases = frame.entry->self->bases;
    if (frame.nextBase == bases.size()) {
      finish(*frame.entry);
      stack.pop_back();
      continue;
    }
    Struct* base = bases[frame.nextBase++];
    const auto [at, made] = entries.try_emplace(base);
    Entry& baseEntry = at->second;
    if (made) {
      baseEntry.self = base;
      baseEntry.open = true;
      stack.push_back({&baseEntry, 0});
    } else if (baseEntry.open) {
      frame.entry->cyclic = true;
    }
  }
  return start;
}

void StructAncestors::finish(Entry& entry) const {
  entry.open = false;
  const std::vector<Struct*>& bases = entry.self->bases;
  for (const Struct* base : bases) {
    if (entries.find(base)->second.cyclic) entry.cyclic = true;
  }
  if (entry.cyclic) {
    entry.self->visitAllInheritance({}, Struct::Callback([&](Struct* ancestor, const Struct::VisitInfo&) {
                                      entry.rest.push_back(ancestor);
                                      return common::OnVisitRes::CONTINUE;
                                    }));
    return;
  }
  if (bases.empty()) return;
  entry.first = &entries.find(bases.front())->second;
  // The structs listed so far, kept from the entry made last: along a chain each
  // entry extends the set of the one before instead of walking its whole list.
  if (bases.size() == 1) {
    if (listedOwner == entry.first) {
      listed->insert(entry.self);
      listedOwner = &entry;
    }
    return;
  }
  if (listedOwner != entry.first) {
    listed.reset();
    listedMemory.release();
    listed.emplace(&listedMemory);
    std::vector<const Entry*> pending;
    forEachFrom(
        *entry.first,
        [&](Struct* ancestor) {
          listed->insert(ancestor);
          return true;
        },
        pending);
  }
  listed->insert(entry.self);
  listedOwner = &entry;
  // What the other bases add: their structs and ancestors not listed before.
  std::vector<const Entry*> pending;
  for (size_t i = 1; i < bases.size(); ++i) {
    forEachFrom(
        entries.find(bases[i])->second,
        [&](Struct* ancestor) {
          if (listed->insert(ancestor).second) entry.rest.push_back(ancestor);
          return true;
        },
        pending);
  }
}

}  // namespace zorv::symbol_table
