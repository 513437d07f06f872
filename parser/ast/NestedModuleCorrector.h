#pragma once

namespace zorv::parser {

class Program;

// A module declared with a dotted name (A.B.C) is parsed as nested modules
// with the written modifiers around the outermost one (A). The corrector moves
// those modifiers onto the innermost module (C), the one the declaration
// introduces. It runs once on every freshly parsed program.
class NestedModuleCorrector {
 public:
  static void correct(Program* program);
};

}  // namespace zorv::parser
