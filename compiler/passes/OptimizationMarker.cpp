#include "compiler/passes/OptimizationMarker.h"

namespace zorv::compiler {

void OptimizationMarker::mark(Programs& /*programs*/, const NodeModifiersManager& /*modifiers*/,
                              const IConversionGenerator& /*conversions*/) {}

}  // namespace zorv::compiler
