#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "symbol_table/NodeBase.h"

namespace zorv::symbol_table {

class Scope;
class MemberedSymbol;
class Module;

// The symbol of a declaration, shared by the scope that holds it and the nodes
// that refer to it; compared and hashed by address. Only what the syntax-tree
// utilities use is declared so far; the symbol tables complete the classes.
class Symbol : public std::enable_shared_from_this<Symbol> {
 public:
  enum class Kind : uint32_t {
    NONE = 0,
    ERROR = 1,
    TYPED = 2,
    MODULE = 3,
    CLASS = 4,
    INTERFACE = 5,
    ENUM = 6,
    GENERIC_PARAM = 7,
    OVERLOAD = 8,
    GETTER_AND_SETTER = 9,
    LABEL = 10,
  };

  Symbol(Kind kind, NodeBase* node);
  Symbol(Kind kind, NodeBase* node, const std::string& fqn);
  virtual ~Symbol();

  // A typed declaration whose type is "external".
  bool isExternal() const { return kind == Kind::TYPED && node != nullptr && node->hasExternalType(); }
  // Unchecked conversions; callers test the kind first.
  MemberedSymbol* asMembered();
  Module* asModule();

  Kind kind;
  std::string fqn;  // fully qualified, dot-separated name
  NodeBase* node;   // the declaring node, not owned
};

// A symbol that owns a member scope: module, class, interface or enumeration.
class MemberedSymbol : public Symbol {
 public:
  MemberedSymbol(Kind kind, NodeBase* node, const std::shared_ptr<Scope>& scope);
  ~MemberedSymbol() override;

  virtual std::shared_ptr<Symbol> lookupProperty(const std::string& name) const;
  // Resolves a dotted member path whose first component is this symbol's name.
  virtual std::shared_ptr<Symbol> lookupMemberedProperty(const std::string& path) const;

  std::shared_ptr<Scope> scope;
};

class Module : public MemberedSymbol {
 public:
  Module(NodeBase* node, const std::shared_ptr<Scope>& scope);
  ~Module() override;

  std::shared_ptr<Symbol> lookupProperty(const std::string& name) const override;
  std::shared_ptr<Symbol> lookupMemberedProperty(const std::string& path) const override;

  std::shared_ptr<Scope> mergedScope;  // the members of all files' parts, set by the link stage
};

inline MemberedSymbol* Symbol::asMembered() { return static_cast<MemberedSymbol*>(this); }
inline Module* Symbol::asModule() { return static_cast<Module*>(this); }

}  // namespace zorv::symbol_table
