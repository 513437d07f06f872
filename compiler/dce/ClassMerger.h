#pragma once

// Folds one base class into one derived class after dead-code elimination: the
// base's methods are linked into the derived class, its prototype fields copied,
// the derived constructors' calls of empty base constructors shortened, and the
// derived class re-parented to the base's own base or left without a base. Edits
// the syntax tree and the symbol tables together.

#include <memory>

namespace zorv::symbol_table {
class Class;
}

namespace zorv::compiler {

class AstModifyHelper;
class DceResult;
class GlobalSymbolFinder;
class NodeModifiersManager;

class ClassMerger {
 public:
  // Everything is held by reference and must outlive the merger.
  ClassMerger(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers, AstModifyHelper& helper,
              DceResult& dceResult);
  ClassMerger(const ClassMerger&) = delete;
  ClassMerger& operator=(const ClassMerger&) = delete;
  ~ClassMerger();

  // base must be derived's current base class. False, with nothing changed, for an
  // exception class (System.Exception or a class derived from it).
  bool merge(const std::shared_ptr<symbol_table::Class>& base, const std::shared_ptr<symbol_table::Class>& derived);
  // Merges derived's ancestors into it, nearest first, until a kept cast joins it
  // to the next one, an exception class refuses, or no base is left: the same
  // result as one merge per ancestor, without the edits a later merge redoes.
  void mergeAncestors(const std::shared_ptr<symbol_table::Class>& derived);

 private:
  class PImpl;
  std::unique_ptr<PImpl> impl;
};

}  // namespace zorv::compiler
