#include "compiler/cfg/ForwardFlow.h"

#include "compiler/cfg/CfgGraph.h"

namespace zorv::compiler {

void runForwardFlow(const CfgGraph& graph, uint32_t start, const FlowStep& step) {
  if (graph.empty()) return;
  const auto walk = graph.toReversePostOrder(start);
  const CfgGraph::BlockOrder& order = walk.first;
  const std::vector<CfgGraph::ParentsIdList>& parentLists = walk.second;
  std::vector<bool> computed(parentLists.size(), false);
  std::vector<uint32_t> parents;
  auto pass = [&](bool report) {
    bool changed = false;
    for (uint32_t block : order) {
      parents.clear();
      if (block != start) {
        for (uint32_t parent : parentLists.at(block)) {
          if (computed.at(parent)) parents.push_back(parent);
        }
      }
      if (step(block, parents, report)) changed = true;
      computed.at(block) = true;
    }
    return changed;
  };
  // The first pass leaves out predecessors met later in the order; from the
  // second on every reached predecessor takes part.
  pass(false);
  const size_t limit = order.size() + 2;
  for (size_t i = 0; i < limit && pass(false); ++i) {
  }
  pass(true);
}

}  // namespace zorv::compiler
