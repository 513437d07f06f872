#pragma once

// The expression slot that holds a node, found through the node's parent: for a
// walk that replaces a few nodes of common kinds, looking the slot up for those
// costs less than tracking the slot of every expression it enters.

#include <memory>

namespace zorv::parser {
class Expression;
}  // namespace zorv::parser

namespace zorv::compiler {

// The slot of the node's parent that holds the node; null when the node has no
// parent or its parent holds it in no expression slot.
std::unique_ptr<parser::Expression>* slotInParent(parser::Expression* node);

}  // namespace zorv::compiler
