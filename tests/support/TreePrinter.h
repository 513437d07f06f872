#pragma once

// Prints a subtree in the surface syntax of the generated JavaScript, for tests
// that compare tree shapes: `if (!c) { break; }`, `p = p + 1;`, `unsafe_cast<T>(e)`
// for a call of a generic instantiation. Statements end with ";", blocks are written
// on one line; a program puts each top-level statement on its own line. A "<FAKE>" type node is written as its recorded
// type. A member whose object's boxing the lowering left to the inliner is written
// with the construction it stands for, `new W(e).m`. Optionally each node is followed
// by "{type}", "{scope=fqn}" and "{-> symbol fqn}".

#include <string>

namespace zorv::parser {
class Node;
}

namespace zorv::testing {

struct TreePrintOpts {
  bool types = false;    // the recorded type of every expression
  bool scopes = false;   // the fqn of every node's scope ("-" when none is live)
  bool symbols = false;  // the fqn of the symbol an expression refers to
  // Compiler placeholder names ("<a", "<b", ...) become t1, t2, ... by first
  // appearance within one call, so that texts do not depend on how many
  // placeholders other code drew before.
  bool renumberPlaceholders = false;
};

std::string printTree(const parser::Node* node, TreePrintOpts options = {});

}  // namespace zorv::testing
