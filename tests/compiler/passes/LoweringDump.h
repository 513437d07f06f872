#pragma once

// Dumps of single declarations after the main lowering, each numbered from t1, so
// that a case does not depend on what else the compilation adds.

#include <functional>
#include <string>
#include <vector>

#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/LoweringHarness.h"

namespace zorv::testing {

// Runs the snippet through the main lowering (after `prepare`, given the harness
// made from it) and dumps the body of the function "test", or the class of the
// given name.
std::string loweredTest(const std::string& source, const std::function<void(LoweringHarness&)>& prepare = {});
std::string loweredClass(const std::string& source, const std::string& className,
                         const std::function<void(LoweringHarness&)>& prepare = {});

// The nodes of class T (by kind ID) of the subtree, in walk order.
template <class T>
std::vector<T*> nodesBelow(parser::Node* root) {
  std::vector<T*> found;
  for (parser::Node* node : allNodes(root)) {
    if (isa<T>(node)) found.push_back(static_cast<T*>(node));
  }
  return found;
}

}  // namespace zorv::testing
