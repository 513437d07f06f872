#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/Name.h"
#include "parser/ast/Annotations.h"
#include "parser/ast/KindCasts.h"
#include "parser/ast/SourceLocation.h"
#include "symbol_table/NodeBase.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::parser {

class Node;
class Visitor;
class Structure;
class Symboled;
class Function;

// A node's link to its scope: a plain pointer. Scopes are owned by their parents and
// symbol tables, which live as long as the compilation and outlive every node that
// refers to them, so the link needs no reference count. A scope is always owned through
// shared pointers: lock() gives such a pointer, for callers that keep the scope.
class ScopeLink {
 public:
  ScopeLink() = default;
  ScopeLink(const std::shared_ptr<symbol_table::Scope>& scope) : target(scope.get()) {}  // NOLINT: a link from an owner
  ScopeLink(const std::weak_ptr<symbol_table::Scope>& scope) : target(scope.lock().get()) {}  // NOLINT: as above
  explicit ScopeLink(symbol_table::Scope* scope) : target(scope) {}

  symbol_table::Scope* get() const { return target; }
  symbol_table::Scope* operator->() const { return target; }
  std::shared_ptr<symbol_table::Scope> lock() const { return target ? target->shared_from_this() : nullptr; }
  // True when the node has no scope.
  bool expired() const { return target == nullptr; }
  void reset() { target = nullptr; }
  explicit operator bool() const { return target != nullptr; }
  operator std::weak_ptr<symbol_table::Scope>() const { return lock(); }  // NOLINT: for callers that take a weak link

 private:
  symbol_table::Scope* target = nullptr;
};

// The base of every node kind. A node owns its children, its location and its
// annotation records; it refers to its parent and to its scope without owning them.
class Node : public symbol_table::NodeBase, public AnnotationsHolder {
 public:
  explicit Node(uint32_t kindId) : NodeBase(kindId) {}
  // The family a node kind derives from first: its default constructor passes the
  // kind ID through it (see ZORV_AST_NODE). Each family below names itself.
  using Family = Node;
  // Every node of the tree is a Node.
  static bool classof(const symbol_table::NodeBase*) { return true; }
  // Copies kind, location, scope link and clones of the annotation records; the copy
  // has no parent.
  Node(const Node& other);
  Node& operator=(const Node& other);
  // Takes over everything; the source is left with no location, no parent, no scope
  // and no annotations.
  Node(Node&& other) noexcept;
  Node& operator=(Node&& other) noexcept;
  ~Node() override;

  // Every node, of whatever kind, lives in a block of the records' pool.
  static void* operator new(std::size_t size) { return takePooledBlock(size); }
  static void operator delete(void* block, std::size_t size) noexcept { givePooledBlockBack(block, size); }

  virtual void accept(Visitor* visitor) = 0;
  Node* node() override { return this; }
  // The location, or FAKE_LOCATION when the node has none.
  SourceLocation getLoc() const override { return loc.get(); }
  // A deep copy of the subtree rooted here.
  virtual std::unique_ptr<Node> clone() const = 0;

  // True when both nodes have distinct locations and this one starts strictly first.
  bool isBefore(const Node& other) const;
  // The Structure part of an interface or class declaration, else null.
  Structure* asStructure();
  const Structure* asStructure() const;
  // The Symboled part of a node that carries a symbol, else null.
  Symboled* asSymboled();
  const Symboled* asSymboled() const;
  // The Function part of a FunctionDeclaration or FunctionExpression, else null.
  Function* asFunction();
  const Function* asFunction() const;

  // Marks that a pass puts on this node itself, not on its value: a copy of the
  // node has none, nor has a node moved into or out of; copying another node into
  // this one keeps this one's marks.
  enum class OwnMark : uint8_t {
    CONVERTED = 1,  // made by the conversion generator as a converted value
    // A statement directly in a summarised function body that holds no node the
    // nullable lowering rewrites; a copy, made elsewhere, is walked again.
    WITHOUT_NULLABLE = 2,
    // A statement of a statement list, or a function or constructor declaration,
    // that holds an expression tree marked to be split, however deep.
    SPLIT_HOLDER = 4,
  };
  bool hasOwnMark(OwnMark mark) const { return (ownMarks & static_cast<uint8_t>(mark)) != 0; }
  void setOwnMark(OwnMark mark) { ownMarks = static_cast<uint8_t>(ownMarks | static_cast<uint8_t>(mark)); }

  // The extent in the source; as indices into the text it is found from the text
  // (LineStarts), which the few readers of those have.
  NodeLocation loc;
  Node* parent = nullptr;
  ScopeLink scope;
};

// The abstract node families.
class Statement : public Node {
 public:
  using Node::Node;
  using Family = Statement;
  static bool classof(const symbol_table::NodeBase* node) { return kind_family::in(node, kind_family::STATEMENT); }
};

class Declaration : public Statement {
 public:
  using Statement::Statement;
  using Family = Declaration;
  static bool classof(const symbol_table::NodeBase* node) { return kind_family::in(node, kind_family::DECLARATION); }
};

class Expression : public Node {
 public:
  using Node::Node;
  using Family = Expression;
  static bool classof(const symbol_table::NodeBase* node) { return kind_family::in(node, kind_family::EXPRESSION); }
};

class Literal : public Expression {
 public:
  using Expression::Expression;
  using Family = Literal;
  static bool classof(const symbol_table::NodeBase* node) { return kind_family::in(node, kind_family::LITERAL); }
};

class Parameter : public Node {
 public:
  using Node::Node;
  using Family = Parameter;
  static bool classof(const symbol_table::NodeBase* node) { return kind_family::in(node, kind_family::PARAMETER); }
};

class Type : public Node {
 public:
  using Node::Node;
  using Family = Type;
  static bool classof(const symbol_table::NodeBase* node) { return kind_family::in(node, kind_family::TYPE); }
  // True only for the built-in type "external".
  virtual bool isExternal() const = 0;
};

// The base of the mixins that a node class takes after its family (Named, Symboled,
// and through Symboled Function and Structure): a way back from the mixin to its node
// with no pointer and no virtual base. The families add no fields to Node and a node
// class names its family first and the mixin second, so the mixin starts sizeof(Node)
// bytes into every node that has it (NodeKindsTest checks each kind).
class NodeMixin {
 public:
  static constexpr std::size_t OFFSET_IN_NODE = sizeof(Node);

  Node* node() { return reinterpret_cast<Node*>(reinterpret_cast<char*>(this) - OFFSET_IN_NODE); }
  const Node* node() const {
    return reinterpret_cast<const Node*>(reinterpret_cast<const char*>(this) - OFFSET_IN_NODE);
  }
  // The node's location, or FAKE_LOCATION when it has none.
  SourceLocation getLoc() const { return node()->loc.get(); }

 protected:
  NodeMixin() = default;
  NodeMixin(const NodeMixin&) = default;
  NodeMixin& operator=(const NodeMixin&) = default;
  ~NodeMixin() = default;
};

// Mixin of nodes that carry a name.
class Named : public NodeMixin {
 public:
  Named() = default;
  explicit Named(common::Name name) : name(name) {}
  Named(const Named& other) = default;
  Named& operator=(const Named&) = default;

  common::Name name;

 protected:
  ~Named() = default;
};

// Mixin of declarations that carry a symbol; copies share the symbol.
class Symboled : public NodeMixin {
 public:
  Symboled() = default;
  Symboled(const Symboled& other) = default;
  Symboled& operator=(const Symboled&) = default;

  void setSymbol(const std::shared_ptr<symbol_table::Symbol>& newSymbol) { symbol = newSymbol; }

  std::shared_ptr<symbol_table::Symbol> symbol;

 protected:
  ~Symboled() = default;
};

// A location detached from any node, carried from one node to another.
class LocationKeeper {
 public:
  static LocationKeeper takeLocationFrom(Node* node);
  static LocationKeeper copyLocationFrom(Node* node);

  void moveLocationTo(Node* node);
  void copyLocationTo(Node* node) const;

  NodeLocation loc;
};

}  // namespace zorv::parser
