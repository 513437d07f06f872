#pragma once

// Makes the implicit conversions between class, external and optional values
// explicit: the expression gets a cast node to the type its place expects, so
// that the later passes see a cast wherever such a conversion happens.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class AstTransformUtils;
class GlobalSymbolFinder;
class WrapperManager;

class ImplicitCastInserter {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;
  using TaskRunner = std::function<void(size_t count, const std::function<void(size_t task)>& task)>;

  // Each program is one task of runTasks, which may run them on several threads: a
  // program's casts only ever change its own tree, and the helpers asked are read only.
  static void insert(Programs& programs, const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                     AstModifyHelper& helper, const AstTransformUtils& utils, const TaskRunner& runTasks);
};

}  // namespace zorv::compiler
