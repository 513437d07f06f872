#pragma once

#include <exception>
#include <memory>

#include "common/Guard.h"
#include "parser/Parser.h"

namespace zorv::parser {

// A new top-level statement gets a fresh budget of readings.
inline void resetBudgetAtTopLevel(Parser& p) {
  if (p.glrDecisions.empty()) {
    p.glrReadingsRun = 0;
  }
}

// A statement's level of fork decisions: pushed empty, popped when its reading ends,
// which changes the decisions' version that the lookahead's cached answers depend on.
class DecisionLevel {
 public:
  explicit DecisionLevel(Parser& p) : parser(p) { parser.glrDecisions.emplace_back(); }
  ~DecisionLevel() {
    parser.glrDecisions.pop_back();
    ++parser.decisionsVersion;
  }
  DecisionLevel(const DecisionLevel&) = delete;
  DecisionLevel& operator=(const DecisionLevel&) = delete;

 private:
  Parser& parser;
};

// parseWithGlrNodes with the first reading made by `read`, which a statement calls
// directly; `reader` makes the readings after it. Inlined into its callers, so that a
// statement pays no call layer for the common single reading.
template <class Read>
[[gnu::always_inline]] inline std::unique_ptr<Node> readOnceOrFork(Parser& p, const Read& read, const Parser::GlrReader& reader,
                                            bool statementFork) {
  resetBudgetAtTopLevel(p);
  // The readings start at the next token, where a fork node's span starts too.
  p.lexer->skipToNextToken();
  const Lexer::State start = p.lexer->getCurState();
  // Begun past the work budget, the statement is read once, its decisions taking the
  // default kind of the readings around it.
  const bool explore = p.withinGlrBudget();
  const DecisionLevel level(p);
  common::VarGuard<Parser::UserIdKind> newKind(&p.glrNewDecisionKind);
  Parser::ErrorsGuard errors(p);
  // The common case costs one reading and no more: a reading that met no ambiguity
  // stands as it is, and its error, if any, is the statement's.
  ++p.glrReadingsRun;
  std::unique_ptr<Node> reading;
  std::exception_ptr failure;
  try {
    reading = read();
  } catch (const ParseError&) {
    if (p.glrDecisions.back().empty()) {
      throw;
    }
    failure = std::current_exception();
  }
  if (p.glrDecisions.back().empty()) [[likely]] {
    return reading;
  }
  return p.readOtherPaths(reader, statementFork, start, errors, explore, std::move(reading), std::move(failure));
}


}  // namespace zorv::parser
