#pragma once

// Which functions hold an access to an instance method that is not called (a
// method taken as a value, which becomes a closure) or a class declaration,
// noted by the split marker's walk for the transformation marks. Those passes
// by a method without nested functions, and by a function outside any method,
// when its note shows neither.
//
// Only the functions that hold one are noted, so that the note costs nothing for
// the many that hold neither. The notes are valid while no function holds such
// an access or class that the noting walk did not see: the steps between the
// marker and its reader add copies of operands, temporaries, conversions,
// guards around calls and conversion functions, none of which takes a method as
// a value, and they make no class. A function made after the walk lacks both,
// as it holds neither. A node destroyed and another made at its address would
// keep the old note, which at worst has a function walked.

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

  // Whether the function (constructor, function declaration or expression) holds
  // none of the bits.
  bool lacks(const parser::Node* function, Bits bits) const {
    const Bits* found = notes.find(function);
    return found == nullptr || (*found & bits) == 0;
  }

  // Used by the noting walk: enter starts a function and gives what the enclosing
  // one held so far; leave notes the function and hands its bits to the enclosing one.
  Bits enter() { return std::exchange(current, Bits{0}); }
  void leave(const parser::Node* function, Bits outer) {
    if (current != 0) notes.emplace(function, 0) |= current;
    current = static_cast<Bits>(outer | current);
  }
  void add(Bits bits) { current |= bits; }

  // Takes the notes of a summary made by another walk over other functions (or the
  // same ones: the bits join); other is left empty.
  void absorb(MethodValueSummary&& other) {
    notes.absorb(std::move(other.notes), [](Bits mine, Bits theirs) { return static_cast<Bits>(mine | theirs); });
  }

 private:
  common::PointerMap<parser::Node, Bits> notes;
  Bits current = 0;
};

}  // namespace zorv::compiler
