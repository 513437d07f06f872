#pragma once

#include <memory>
#include <string>

// The operations that every concrete node class declares: the default constructor
// (sets the kind ID and nothing else; inline, so that a factory that fills the fields
// right after stores each once), the node's own node() and getLoc() in place of a
// mixin's, the deep-copying copy constructor, the overrides of the Node operations,
// and classof, the kind test of KindCasts.h. The definitions of the others are
// generated from the kind table in NodeKinds.h.
#define ZORV_AST_NODE(K)                                        \
 public:                                                        \
  K() : Family(ID) {}                                           \
  using Family::node;                                           \
  using Family::getLoc;                                         \
  K(const K& other);                                            \
  ~K() override;                                                \
  std::string getAstNodeName() const override;                  \
  void accept(::zorv::parser::Visitor* visitor) override;       \
  std::unique_ptr<::zorv::parser::Node> clone() const override; \
  static bool classof(const ::zorv::symbol_table::NodeBase* node) { return node->kindId == ID; }
