#pragma once

// What the bodies of functions hold, noted by one walk for the steps after it that
// act on a few node kinds only: such a step passes by a function whose summary
// says that it holds none of them, instead of walking it.
//
// A summary is valid while the function's subtree is what the noting walk saw. The
// walk that notes it sees its own edits (or notes what they add), and the steps
// between it and a reader either leave the summarised functions alone or add only
// nodes of kinds whose bits are already set where they add them (copies of
// operands). A function that was not summarised (one made after the walk) is
// walked. No function node is destroyed between the noting and the reading, so a
// summarised address never names another function.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/PointerMap.h"

namespace zorv::parser {
class Node;
}  // namespace zorv::parser

namespace zorv::compiler {

class BodySummary {
 public:
  using Bits = uint8_t;

  // What a function body may hold; the bits of nested functions count for the
  // functions around them.
  enum Bit : Bits {
    // A node that the nullable lowering rewrites (INullableTransformer::rewrites).
    NULLABLE = 1,
    // `this`, `super`, or a nested function or function expression: what the
    // transformation marks read.
    THIS_OR_NESTED = 2,
    // A nested function or function expression.
    NESTED = 4,
    // An assignment or update that the nullable lowering may rewrite as a statement
    // (INullableTransformer::rewritesAsStatement).
    NULLABLE_WRITE = 8,
  };

  // Whether the function (constructor, function declaration or expression) was
  // summarised and holds none of the bits. Classes and programs are summarised too
  // (leaveContainer).
  bool lacks(const parser::Node* function, Bits bits) const {
    const Bits* found = summaries.find(function);
    return found != nullptr && (*found & bits) == 0;
  }

  // The bits of a summarised function; every bit for a function that was not
  // summarised (lacks(function, bits) is bitsOf(function) & bits == 0).
  Bits bitsOf(const parser::Node* function) const {
    const Bits* found = summaries.find(function);
    return found != nullptr ? *found : static_cast<Bits>(~Bits{0});
  }

  // Adds bits to the function's summary (a function reached twice, as through a
  // declaration link, keeps the union).
  void note(const parser::Node* function, Bits bits) { summaries.emplace(function, 0) |= bits; }

  // Used by one walk while it notes: the bits of the function the walk is in. Enter
  // starts a function and gives what the enclosing one held so far; leave records
  // the function and hands its bits, with the nested-function bit, to the enclosing one.
  Bits enter() { return std::exchange(current, Bits{0}); }
  void leave(const parser::Node* function, Bits outer) {
    note(function, current);
    current = static_cast<Bits>(outer | current | THIS_OR_NESTED | NESTED);
  }
  void add(Bits bits) { current |= bits; }
  // Records a class or program as leave records a function, without the nested-function
  // bit: what it holds counts for the enclosing function as if it stood there.
  void leaveContainer(const parser::Node* container, Bits outer) {
    note(container, current);
    current |= outer;
  }

  // Makes room for this many more functions, so that the summaries of a walk do not
  // move to larger tables as they grow.
  void expect(size_t functions) { summaries.reserve(summaries.size() + functions); }

  // Takes the summaries of another walk's functions (a function both hold keeps the
  // union); the other is left empty. Walks of different programs summarise
  // different functions, so the result is the one a single walk of them all notes.
  void absorb(BodySummary&& other) {
    summaries.absorb(std::move(other.summaries),
                     [](Bits mine, Bits theirs) { return static_cast<Bits>(mine | theirs); });
  }

  // The statements directly in the body of a summarised function are noted one by
  // one too, as enter and leaveStatement bracket each: leaveStatement tells whether
  // the statement holds no node of the nullable bit, and the walk then marks it
  // (parser::Node::OwnMark::WITHOUT_NULLABLE), which the nullable lowering reads. A
  // mark on the node, unlike a set of addresses, costs no lookup and leaves with a
  // destroyed or moved node; copies carry none, so they are walked.
  bool leaveStatement(Bits outer) {
    const bool withoutNullable = (current & NULLABLE) == 0;
    current |= outer;
    return withoutNullable;
  }

 private:
  common::PointerMap<parser::Node, Bits> summaries;
  Bits current = 0;
};

}  // namespace zorv::compiler
