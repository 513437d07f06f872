#pragma once

// GlobalSymbolFinder::isException for many classes of one hierarchy. A class with
// exactly one class base has the answer of that base, so the answers are kept and
// a chain of classes is walked once, not once per class.

#include <cstddef>
#include <unordered_set>
#include <vector>

#include "common/PointerMap.h"

namespace zorv::symbol_table {
class Struct;
}

namespace zorv::compiler {

class GlobalSymbolFinder;

class ExceptionClassCache {
 public:
  explicit ExceptionClassCache(const GlobalSymbolFinder& finder) : finder(finder) {}

  // System.Exception or a class derived from it, as the finder answers. The answers
  // kept stay right while no base list that they followed changes.
  bool isException(symbol_table::Struct* symbol);
  // Forgets the answers.
  void clear() { answers.clear(); }
  // Makes room for the answers of this many classes at once, instead of the table's
  // repeated doubling.
  void reserve(size_t classes) { answers.reserve(classes); }

 private:
  // System.Exception, looked up once it is found; null without the library.
  const symbol_table::Struct* exceptionClass();

  const GlobalSymbolFinder& finder;
  // Looked up only, never iterated.
  common::PointerMap<symbol_table::Struct, bool> answers;
  const symbol_table::Struct* exception = nullptr;
  // The classes walked by the current question, kept for their room.
  std::vector<const symbol_table::Struct*> path;
  // The same classes in a set, for a path too long to search: made only for such a
  // path, not for every question.
  std::unordered_set<const symbol_table::Struct*> onPath;
};

}  // namespace zorv::compiler
