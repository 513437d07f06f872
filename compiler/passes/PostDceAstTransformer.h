#pragma once

// The first pass after dead-code elimination: folds the ancestors of every used
// class into it, nearest first, as far as the casts that the output still
// performs allow (a class cast to or from an ancestor keeps that ancestor in its
// prototype chain) and never past an exception class.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class DceResult;
class GlobalSymbolFinder;
class ITypeUtils;
class NodeModifiersManager;

// The order in which the pass merges the classes, given by index the parent of each
// (-1 when none): every index before its parent, and among the indices this leaves
// free the smallest first. Indices on a cycle come last, in index order.
std::vector<size_t> derivedFirstOrder(const std::vector<int64_t>& parentOf);

class PostDceAstTransformer {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  // Everything is held by reference; the type utilities are not used.
  PostDceAstTransformer(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                        const ITypeUtils& typeUtils, AstModifyHelper& helper, DceResult& dceResult);
  PostDceAstTransformer(const PostDceAstTransformer&) = delete;
  PostDceAstTransformer& operator=(const PostDceAstTransformer&) = delete;
  ~PostDceAstTransformer();

  // Called once per transformer. With a runner, the used classes are found on its
  // threads; the merging, in the order found, is done on the calling thread.
  void transform(Programs& programs, const common::TaskRunner& runTasks = {});

  class Inner;

 private:
  std::unique_ptr<Inner> inner;
};

}  // namespace zorv::compiler
