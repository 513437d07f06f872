#pragma once

// Which functions hold an access to an instance method that is not called (a
// method taken as a value, which becomes a closure) or a class declaration,
// noted by the split marker's walk for the transformation marks. Those passes
// by a method without nested functions, and by a function outside any method,
// when its note shows neither.
//
// A note is valid while the function holds no such access or class that the
// noting walk did not see. The steps between the marker and its reader add
// copies of operands, temporaries, conversions and guards around calls, none
// of which turns a called method into one taken as a value, and they make no
// class. A function that was not noted (one made after the walk) is walked. No
// function node is destroyed between the noting and the reading.

#include <cstdint>
#include <utility>

#include "common/PointerMap.h"

namespace zorv::parser {
class Node;
}  // namespace zorv::parser

namespace zorv::compiler {

class MethodValueSummary {
 public:
  using Bits = uint8_t;

  enum Bit : Bits {
    // An access to an instance method that is not the callee of a call.
    METHOD_VALUE = 1,
    // A class declaration.
    CLASS = 2,
  };

  // Whether the function (constructor, function declaration or expression) was
  // noted and holds none of the bits.
  bool lacks(const parser::Node* function, Bits bits) const {
    const Bits* found = notes.find(function);
    return found != nullptr && (*found & bits) == 0;
  }

  // Used by the noting walk: enter starts a function and gives what the enclosing
  // one held so far; leave notes the function and hands its bits to the enclosing one.
  Bits enter() { return std::exchange(current, Bits{0}); }
  void leave(const parser::Node* function, Bits outer) {
    notes.emplace(function, 0) |= current;
    current = static_cast<Bits>(outer | current);
  }
  void add(Bits bits) { current |= bits; }

 private:
  common::PointerMap<parser::Node, Bits> notes;
  Bits current = 0;
};

}  // namespace zorv::compiler
