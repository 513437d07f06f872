#pragma once

// Helpers of the parser tests: a compact one-line printer of trees and a parser set
// up over a text without parsing it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "parser/Parser.h"

namespace zorv::parser::testing {

// One line per tree. Types: "#int" (built-in), "Foo", ".Bar" (member name),
// "Mem(obj,member)", "Gen(base;arg,descend arg)", "Arr(elem,dims[,descend|ascend])",
// "Null(t)", "Ex(t)", "Cb(ret;type name,type;v=first[;[i,j]])". Statements: "{...}"
// for a block, ";" empty, "Doc", "Wrong", "Fork[a | b]", "Var(type;names)",
// "Expr(text)" for an expression statement over one identifier; programs and blocks
// separate their statements by one blank. Other nodes print their class name.
std::string printTree(const Node* node);

// The extent of a node as indices into the text it was read from (UTF-16 units), found
// from its location; both ends are LineStarts::NO_INDEX for a node without one.
using Span = std::pair<uint32_t, uint32_t>;
Span spanIn(const LineStarts& lines, const Node* node);
Span spanIn(const std::string& text, const Node* node);

// "line:column: text" of an error (column counted from 1), or the text alone when
// the error has no position.
std::string describe(const ParseError& error);

// A parser over a text, in the global context, with one decision map pushed as a
// statement being read would have.
struct ParserOver {
  explicit ParserOver(std::string text, ParserOptions options = {});

  // The extent of a node read from the text.
  Span span(const Node* node) const { return spanIn(text, node); }

  std::string text;  // read by the parser where it is
  Parser parser;
  ScopeManager::Guard global;
};

// Runs the action and describes the ParseError it throws, or returns "no error".
template <class F>
std::string errorOf(F&& action) {
  try {
    action();
  } catch (const ParseError& error) {
    return describe(error);
  }
  return "no error";
}

}  // namespace zorv::parser::testing
