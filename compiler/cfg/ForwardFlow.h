#pragma once

// The forward data-flow walk shared by the initialisation checks. Blocks are
// visited in reverse post-order from a start block. Jump edges into function
// start blocks may close cycles (recursive functions), so the walk repeats until
// no block's state changes, and only then makes a last pass that reports.

#include <cstdint>
#include <functional>
#include <vector>

namespace zorv::compiler {

class CfgGraph;

// One visit of a block: `parents` are its predecessors whose state is already
// computed, in predecessor-list order (empty for the start block, which keeps
// the empty entry state); the step recomputes the block's state from them and
// from its instructions, and returns whether the state changed. `report` is set
// on the last pass only, over the final states.
using FlowStep = std::function<bool(uint32_t block, const std::vector<uint32_t>& parents, bool report)>;

// Runs the passes; the number of passes before the reporting one is bounded by
// the number of reached blocks plus two, so the walk always ends.
void runForwardFlow(const CfgGraph& graph, uint32_t start, const FlowStep& step);

}  // namespace zorv::compiler
