#pragma once

// A set of symbols for the flow states that shares its nodes between the states
// made from one another. It is a treap whose node priorities are a hash of the
// member, so that a set has one shape whatever the order of its inserts, and whose
// nodes never change once built: an insert copies one path, and two sets that
// differ in a few members share every other subtree. Comparing or intersecting
// such sets descends only where their nodes differ, so a run of blocks that each
// add a member and join again costs time and memory in the number of blocks times
// the depth, not times the number of members. Only membership is ever read, never
// the order of the members (by address), so that order reaches no output.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace zorv::symbol_table {
class Symbol;
}

namespace zorv::compiler {

class SymbolTreap {
 public:
  using Symbol = symbol_table::Symbol;

  bool empty() const { return root == nullptr; }
  // Same nodes: equal without looking further.
  bool sameAs(const SymbolTreap& other) const { return root == other.root; }
  bool operator==(const SymbolTreap& other) const { return equal(root, other.root); }

  bool contains(Symbol* symbol) const {
    const Node* node = root.get();
    while (node != nullptr) {
      if (node->key == symbol) return true;
      node = std::less<Symbol*>()(symbol, node->key) ? node->left.get() : node->right.get();
    }
    return false;
  }

  void insert(Symbol* symbol) {
    if (!contains(symbol)) root = inserted(root, symbol, priorityOf(symbol));
  }

  // Keeps the members that `other` holds too. The set keeps its own nodes where
  // nothing is dropped under them.
  void intersect(const SymbolTreap& other) { root = intersection(root, other.root); }

  void clear() { root.reset(); }

 private:
  struct Node;
  using Ptr = std::shared_ptr<const Node>;
  struct Node {
    Symbol* key;
    uint64_t priority;
    Ptr left;   // the members before key
    Ptr right;  // the members after key
  };

  // A bijection of 64-bit values (splitmix64's finaliser): distinct members get
  // distinct priorities, so the shape of a set is unique.
  static uint64_t priorityOf(Symbol* symbol) {
    uint64_t x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(symbol));
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  }

  static Ptr make(const Node& like, Ptr left, Ptr right) {
    return std::make_shared<const Node>(Node{like.key, like.priority, std::move(left), std::move(right)});
  }
  // The node itself when its children are unchanged.
  static Ptr rebuilt(const Ptr& node, Ptr left, Ptr right) {
    if (left == node->left && right == node->right) return node;
    return make(*node, std::move(left), std::move(right));
  }

  static bool equal(const Ptr& a, const Ptr& b) {
    if (a == b) return true;
    if (!a || !b || a->key != b->key) return false;
    return equal(a->left, b->left) && equal(a->right, b->right);
  }

  // The members before `key` and those after it; `key` itself is left out, and
  // `found` tells whether it was a member.
  static std::pair<Ptr, Ptr> split(const Ptr& node, Symbol* key, bool& found) {
    if (!node) return {};
    if (node->key == key) {
      found = true;
      return {node->left, node->right};
    }
    if (std::less<Symbol*>()(node->key, key)) {
      auto [before, after] = split(node->right, key, found);
      return {rebuilt(node, node->left, std::move(before)), std::move(after)};
    }
    auto [before, after] = split(node->left, key, found);
    return {std::move(before), rebuilt(node, std::move(after), node->right)};
  }

  // Every member of `before` comes before every member of `after`.
  static Ptr joined(const Ptr& before, const Ptr& after) {
    if (!before) return after;
    if (!after) return before;
    if (before->priority > after->priority) return make(*before, before->left, joined(before->right, after));
    return make(*after, joined(before, after->left), after->right);
  }

  static Ptr inserted(const Ptr& node, Symbol* key, uint64_t priority) {
    if (!node || priority > node->priority) {
      bool found = false;
      auto [before, after] = split(node, key, found);
      return std::make_shared<const Node>(Node{key, priority, std::move(before), std::move(after)});
    }
    if (std::less<Symbol*>()(key, node->key)) return rebuilt(node, inserted(node->left, key, priority), node->right);
    return rebuilt(node, node->left, inserted(node->right, key, priority));
  }

  static Ptr intersection(const Ptr& a, const Ptr& b) {
    if (a == b || !a) return a;
    if (!b) return nullptr;
    if (a->key == b->key) return rebuilt(a, intersection(a->left, b->left), intersection(a->right, b->right));
    if (a->priority > b->priority) {
      bool found = false;
      auto [before, after] = split(b, a->key, found);
      Ptr left = intersection(a->left, before);
      Ptr right = intersection(a->right, after);
      return found ? rebuilt(a, std::move(left), std::move(right)) : joined(left, right);
    }
    // b's root is not a member of a: a member would have a priority above a's root.
    bool found = false;
    auto [before, after] = split(a, b->key, found);
    return joined(intersection(before, b->left), intersection(after, b->right));
  }

  Ptr root;
};

}  // namespace zorv::compiler
