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

// A statement's first reading. Its error is the statement's own unless the reading
// recorded a decision and met no nesting limit: then the error is kept in `failure`
// and the other readings tried.
template <class Read>
[[gnu::always_inline]] inline std::unique_ptr<Node> readFirst(Parser& p, const Read& read,
                                                              std::exception_ptr& failure) {
  ++p.glrReadingsRun;
  try {
    return read();
  } catch (const ParseError& error) {
    if (p.glrDecisions.back().empty() || Parser::isNestingError(error)) {
      throw;
    }
    failure = std::current_exception();
  }
  return nullptr;
}

// parseWithGlrNodes with the first reading made by `read`, which a statement calls
// directly; `reader` makes the readings after it. Inlined into its callers, so that a
// statement pays no call layer for the common single reading.
template <class Read>
[[gnu::always_inline]] inline std::unique_ptr<Node> readOnceOrFork(Parser& p, const Read& read,
                                                                   const Parser::GlrReader& reader,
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
  std::exception_ptr failure;
  std::unique_ptr<Node> reading = readFirst(p, read, failure);
  if (p.glrDecisions.back().empty()) [[likely]] {
    return reading;
  }
  return p.readOtherPaths(reader, statementFork, start, errors, explore, std::move(reading), std::move(failure));
}

// What readOnceOrFork does past a first reading that recorded a decision, for a
// statement begun by readStatementForkingLazily: the kind of new decisions and the
// tolerant-error state are saved here, as they stood before that reading.
std::unique_ptr<Node> forkAfterFirstReading(Parser& p, const Parser::GlrReader& reader, const Lexer::State& start,
                                            bool explore, std::unique_ptr<Node> reading, std::exception_ptr failure);

// readOnceOrFork of a statement outside tolerant mode, begun with the lexer at the start
// of its first token (Lexer::standsAtStartOf), the budget reset and the skip done: the
// fork's saved state is made only when the first reading records a decision. Its start
// is then the token's; outside tolerant mode no error is recorded; and the readings
// nested in the first leave the kind of new decisions as they found it.
template <class Read>
[[gnu::always_inline]] inline std::unique_ptr<Node> readStatementForkingLazily(Parser& p, const Token& first,
                                                                               const Read& read,
                                                                               const Parser::GlrReader& reader) {
  const bool genericMode = p.lexer->genericMode;
  const bool explore = p.withinGlrBudget();
  const DecisionLevel level(p);
  std::exception_ptr failure;
  std::unique_ptr<Node> reading = readFirst(p, read, failure);
  if (p.glrDecisions.back().empty()) [[likely]] {
    return reading;
  }
  const Lexer::State start{p.lexer->startPos(first), first.lineNumber, first.lineStart, genericMode};
  return forkAfterFirstReading(p, reader, start, explore, std::move(reading), std::move(failure));
}

}  // namespace zorv::parser
