#pragma once

#include <cstdint>
#include <string>

namespace zorv::symbol_table {

// The polymorphic root of every syntax-tree node. Symbols refer to their declaring
// node through it, so the symbol tables need not see the node classes.
class NodeBase {
 public:
  explicit NodeBase(uint32_t kindId) : kindId(kindId) {}
  NodeBase(const NodeBase&) = default;
  NodeBase& operator=(const NodeBase&) = default;
  virtual ~NodeBase() = default;

  // True for a node that declares something of the built-in type "external".
  virtual bool hasExternalType() const { return false; }
  // The unqualified class name of the node.
  virtual std::string getAstNodeName() const = 0;

  uint32_t kindId;  // node kind ID, fixed for the node's life
};

}  // namespace zorv::symbol_table
