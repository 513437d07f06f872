#pragma once

// The modifiers of declarations: the explicit ones written as StatementModifier
// wrappers around a declaration, completed by those the language implies
// (default access, abstract interfaces, final methods that override, ...).

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "common/EnumBitSet.h"
#include "common/PointerMap.h"
#include "parser/ast/Modifiers.h"

namespace zorv::parser {
class Node;
class Expression;
class Identifier;
class MemberExpression;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class GlobalSymbolFinder;

// The modifiers of one declaration. Both sets empty: nothing known.
class NodeModifiers {
 public:
  using Set = common::EnumBitSet<parser::Modifiers>;

  // Every modifier value in ascending order; fixes the order of every list handed out.
  static const std::vector<parser::Modifiers> ALL_MODIFIERS;

  NodeModifiers() = default;
  NodeModifiers(Set modifiers, Set explicitModifiers) : modifiers(modifiers), explicitModifiers(explicitModifiers) {}

  // Both sets are this value's explicit set.
  NodeModifiers getExplicitOnly() const { return NodeModifiers(explicitModifiers, explicitModifiers); }
  // The modifiers in force, in ALL_MODIFIERS order.
  std::vector<parser::Modifiers> asList() const;
  // Every value of ALL_MODIFIERS not in the list, in that order.
  static std::vector<parser::Modifiers> listOfAllBut(const std::vector<parser::Modifiers>& excluded);

  bool operator==(const NodeModifiers& other) const = default;

  Set modifiers;          // in force, explicit and implied
  Set explicitModifiers;  // written in the source
};

// "modifiers: public, static; explicitModifiers: static".
std::ostream& operator<<(std::ostream& os, const NodeModifiers& modifiers);

// The program-wide source of declaration modifiers. Results are remembered per
// node and never change afterwards; those of functions only once
// cacheFunctionModifiers is set, because passes before it may still add wrappers.
class NodeModifiersManager {
 public:
  explicit NodeModifiersManager(const GlobalSymbolFinder& finder);
  NodeModifiersManager(const NodeModifiersManager&) = delete;
  NodeModifiersManager& operator=(const NodeModifiersManager&) = delete;
  ~NodeModifiersManager();

  // Of a declaration or declarator; the empty value for null. A declarator of a
  // variable statement and a variable declaration answer for the statement, an
  // external declarator for its external statement.
  NodeModifiers fromNode(const parser::Node* node) const;
  // Whether fromNode(node).modifiers has any of the modifiers, all of them never
  // implied (property, static, prototype). Nothing is stored: a node without an entry
  // answers by its wrappers.
  bool hasAnyModifier(const parser::Node* node, NodeModifiers::Set modifiers) const;
  // Of the function or variable behind a symbol (the setter of a getter-and-setter
  // pair, the first function of an overload set); else the empty value.
  NodeModifiers fromSymbol(const symbol_table::Symbol* symbol) const;
  bool isProperty(const symbol_table::Symbol* symbol) const;
  bool isStatic(const symbol_table::Symbol* symbol) const;
  // Whether the expression refers to a property, by the symbol recorded on it.
  bool isRefToProperty(const parser::Identifier* identifier) const;
  bool isRefToProperty(const parser::MemberExpression* member) const;
  bool isRefToProperty(const parser::Expression* expression) const;

  // Public for types, functions, constructors, modules and external
  // declarations; private for everything else.
  static parser::Modifiers getDefaultAccessModifier(const parser::Node* node);

  // Makes room for this many remembered results without growing.
  void reserve(size_t entries) { cache.reserve(entries); }

  bool cacheFunctionModifiers = false;
  // While set, results not yet remembered are computed and not stored, so that
  // threads may ask at the same time: nothing is written.
  bool cacheReadOnly = false;

  // Keeps the cache read-only while it lives, for a step whose tasks ask from several
  // threads, and then puts back the mode it found.
  class ReadOnlyScope {
   public:
    explicit ReadOnlyScope(NodeModifiersManager& manager) : manager(manager), previous(manager.cacheReadOnly) {
      manager.cacheReadOnly = true;
    }
    ~ReadOnlyScope() { manager.cacheReadOnly = previous; }
    ReadOnlyScope(const ReadOnlyScope&) = delete;
    ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;

   private:
    NodeModifiersManager& manager;
    const bool previous;
  };

 private:
  NodeModifiers compute(const parser::Node* node, NodeModifiers::Set explicitModifiers) const;
  // The modifiers of the StatementModifier wrappers around the node.
  static NodeModifiers::Set wrapperModifiers(const parser::Node* node);
  // The explicit modifiers fromNode gives the node: a declarator's or declaration's
  // are those of the statement holding it.
  static NodeModifiers::Set explicitModifiers(const parser::Node* node);
  // fromNode(node).modifiers.test(modifier), for a modifier that is never implied.
  bool hasModifier(const parser::Node* node, parser::Modifiers modifier) const;
  bool _isRefToProperty(const parser::Expression* expression) const;
  // Stores the answer on the symbol unless the cache is read-only; returns it.
  bool remember(const symbol_table::Symbol* symbol, bool property) const;

  // The values of Symbol::propertyAnswer.
  static constexpr uint8_t PROPERTY_NO = 1;
  static constexpr uint8_t PROPERTY_YES = 2;

  // Both sets of a node in one word, the explicit ones in the upper half: an entry
  // takes two words instead of three.
  mutable common::PointerMap<parser::Node, uint32_t> cache;
};

}  // namespace zorv::compiler
