#pragma once

#include <cstdint>
#include <string>

namespace zorv::parser {

class Node;
struct SourceLocation;

// Lets code that holds only the root of a node reach the whole node and its location.
// As the first base of NodeBase it shares the node's own vtable pointer.
class INode {
 public:
  virtual Node* node() = 0;
  virtual SourceLocation getLoc() const = 0;

 protected:
  ~INode() = default;
};

}  // namespace zorv::parser

namespace zorv::symbol_table {

// The polymorphic root of every syntax-tree node. Symbols refer to their declaring
// node through it, so the symbol tables need not see the node classes.
class NodeBase : public parser::INode {
 public:
  explicit NodeBase(uint32_t kindId) : kindId(static_cast<uint16_t>(kindId)) {}
  NodeBase(const NodeBase&) = default;
  NodeBase& operator=(const NodeBase&) = default;
  virtual ~NodeBase() = default;

  // True for a node that declares something of the built-in type "external".
  virtual bool hasExternalType() const { return false; }
  // The unqualified class name of the node.
  virtual std::string getAstNodeName() const = 0;

  uint16_t kindId;  // node kind ID, fixed for the node's life

 protected:
  // Flags of the node's own kind, in room that every node has beside its kind ID: a
  // kind whose own fields would end in a flag or two (Identifier, IdentifierType)
  // keeps them here and spares the 8 bytes that they would round up to.
  uint8_t kindFlags = 0;
  // Marks that passes put on this very node (parser::Node::OwnMark), in the byte
  // beside the kind flags that every node has free.
  uint8_t ownMarks = 0;
};

}  // namespace zorv::symbol_table
