/*
 * Reads ambiguous text repeatedly, each time with a different choice of which names are types, and
 * keeps the readings that parse without errors. The choices live in glrDecisions, a stack of maps
 * from source position to TYPE or NOT_TYPE: recordGlrDecision adds to the innermost map,
 * identifierKind looks choices up, and nextGlrPath moves to the next combination. Before another
 * reading, errors and lexer go back to the start. A single kept reading is returned as it is,
 * several are wrapped in a fork node.
 */
#include <exception>
#include <optional>

#include "parser/GlrReading.h"
#include "parser/Parser.h"

namespace zorv::parser {

Parser::UserIdKind Parser::getIdentifierTokenKind(const Token* token, unsigned n, const std::string& prefix) const {
  return identifierKind(token, isValidGlrTypeDecisionToken(n) ? &tokenAt(n) : nullptr, prefix);
}

// A declared name is a TYPE whatever the recorded decisions say. Otherwise the maps are searched
// from the innermost level outwards, and UNKNOWN means that no choice was found for this position.
Parser::UserIdKind Parser::identifierKind(const Token* token, const Token* decisionAt,
                                          const std::string& prefix) const {
  if (token->type != Token::Type::Identifier) {
    return UserIdKind::NOT_IDENTIFIER;
  }
  // Qualifying a name only lengthens it: a longer one needs no look-up (nor copy).
  const std::string_view word = lexer->value(*token);
  if (prefix.size() + word.size() <= scopeManager.longestDeclaredObject() && scopeManager.mayBeDeclared(word) &&
      scopeManager.isDeclaredObject(prefix + std::string(word))) {
    return UserIdKind::TYPE;
  }
  if (decisionAt != nullptr) {
    const Scanner::CodePos at = lexer->startPos(*decisionAt);
    for (size_t i = glrDecisions.size(); i-- != 0;) {
      const DecisionMap& map = glrDecisions[i];
      const auto found = map.find(at);
      if (found != map.end()) {
        return found->second;
      }
    }
  }
  return UserIdKind::UNKNOWN;
}

bool Parser::isValidGlrTypeDecisionToken(unsigned n) const {
  return n != NO_TOKEN && (isPunctuator(n, "<") || isPunctuator(n, "+"));
}

// The last path has no TYPE left in the innermost map; outer levels are not looked at. An empty
// map counts as last too, as there is nothing to vary.
bool Parser::isLastGlrPath() const {
  if (glrDecisions.empty()) {
    return true;
  }
  for (const auto& entry : glrDecisions.back()) {
    if (entry.second == UserIdKind::TYPE) {
      return false;
    }
  }
  return true;
}

void Parser::nextGlrPath() {
  if (glrDecisions.empty()) {
    return;
  }
  // A binary counter: TYPE is 0, NOT_TYPE is 1, the latest position the lowest digit.
  ++decisionsVersion;
  DecisionMap& map = glrDecisions.back();
  // Two names A and B, in source order, go TYPE/TYPE, TYPE/NOT_TYPE, NOT_TYPE/TYPE,
  // NOT_TYPE/NOT_TYPE. One more step would wrap round to the first path, so isLastGlrPath has to
  // be asked beforehand.
  for (auto entry = map.rbegin(); entry != map.rend(); ++entry) {
    if (entry->second == UserIdKind::NOT_TYPE) {
      entry->second = UserIdKind::TYPE;
      continue;
    }
    if (entry->second <= UserIdKind::TYPE) {
      entry->second = UserIdKind::NOT_TYPE;
      return;
    }
  }
}

void Parser::setGlrPathOfValues() {
  if (glrDecisions.empty()) {
    return;
  }
  ++decisionsVersion;
  for (auto& entry : glrDecisions.back()) {
    entry.second = UserIdKind::NOT_TYPE;
  }
}

// Needs an open level in glrDecisions. emplace leaves an existing entry alone, so a choice set by
// nextGlrPath survives the next reading of the same position; just a new position takes
// glrNewDecisionKind.
Parser::UserIdKind Parser::recordGlrDecision(Scanner::CodePos at) {
  const auto [entry, added] = glrDecisions.back().emplace(at, glrNewDecisionKind);
  if (added) {
    ++decisionsVersion;
  }
  return entry->second;
}

Parser::UserIdKind Parser::castTypeDecision(const std::string& text) const {
  const size_t level = glrDecisions.size();
  // Ties of the current level come first, the newest winning, and the walk stops at the first tie
  // of another level. Without a match, the text leads to a position through castTypes, and that
  // position to its current decision.
  for (auto tie = castTypeTies.rbegin(); tie != castTypeTies.rend() && tie->level == level; ++tie) {
    if (tie->text == text) {
      return tie->kind;
    }
  }
  if (glrDecisions.empty()) {
    return UserIdKind::UNKNOWN;
  }
  const DecisionMap& map = glrDecisions.back();
  const auto at = map.castTypes.find(text);
  if (at == map.castTypes.end()) {
    return UserIdKind::UNKNOWN;
  }
  const auto found = map.find(at->second);
  return found == map.end() ? UserIdKind::UNKNOWN : found->second;
}

bool Parser::isIdentifierName(const Token* token) {
  switch (token->type) {
    case Token::Type::BooleanLiteral:
    case Token::Type::Identifier:
    case Token::Type::Keyword:
    case Token::Type::NullLiteral:
    case Token::Type::UndefinedLiteral:
      return true;
    default:
      return false;
  }
}

std::unique_ptr<Node> Parser::parseWithGlrNodes(const GlrReader& readOne, bool statementFork) {
  return readOnceOrFork(*this, readOne, readOne, statementFork);
}

std::unique_ptr<Node> forkAfterFirstReading(Parser& p, const Parser::GlrReader& reader, const Lexer::State& start,
                                            bool explore, std::unique_ptr<Node> reading, std::exception_ptr failure) {
  // readOtherPaths may switch this to NOT_TYPE for the path of values, which must not outlive the
  // fork.
  common::VarGuard<Parser::UserIdKind> newKind(&p.glrNewDecisionKind);
  Parser::ErrorsGuard errors(p);
  return p.readOtherPaths(reader, true, start, errors, explore, std::move(reading), std::move(failure));
}

std::unique_ptr<Node> Parser::readOtherPaths(const GlrReader& readOne, bool statementFork, const Lexer::State& start,
                                             ErrorsGuard& errors, bool explore, std::unique_ptr<Node> reading,
                                             std::exception_ptr failure) {
  std::vector<std::unique_ptr<Node>> kept;
  std::optional<Lexer::State> end;
  bool keptWithErrors = false;
  // Once a bound stops the exploration, one more reading takes every name as a value,
  // unless the path just read did: the path of no types and (first) the path of all
  // types are always read, so a statement whose ambiguous names are all values or all
  // types keeps its right reading whatever the bounds.
  bool valuesPath = false;

  // Ask once per reading: reaching a bound sets valuesPath and still answers false, which grants
  // one more reading, and the next call then answers true. back() is sound here because
  // isLastGlrPath has already returned true for an empty stack.
  const auto isLast = [&] {
    if (valuesPath || !explore || isLastGlrPath()) {
      return true;
    }
    if (glrDecisions.back().size() > MAX_GLR_DECISIONS || glrReadingsRun >= MAX_GLR_READINGS || !withinGlrBudget()) {
      valuesPath = true;
    }
    return false;
  };

  // The first turn reads nothing: it judges the reading or failure passed in by the caller.
  for (bool first = true;; first = false) {
    if (!first) {
      errors.restore();
      lexer->restoreState(start);
      if (valuesPath) {
        setGlrPathOfValues();
        glrNewDecisionKind = UserIdKind::NOT_TYPE;
      } else {
        nextGlrPath();
      }
      ++glrReadingsRun;
      failure = nullptr;
      try {
        if (statementFork) {
          // A missing ";" after the reading's expression statement comes back as its
          // kept error rather than thrown.
          common::VarGuard<size_t> level(&quietFailureLevel);
          common::VarGuard<uint32_t> startIndex(&quietFailureStart);
          quietFailureLevel = glrDecisions.size();
          quietFailureStart = start.pos.index;
          reading = readOne();
        } else {
          reading = readOne();
        }
      } catch (const ParseError& error) {
        // A nesting error ends the whole exploration; other parse errors just rule out this path.
        if (isNestingError(error)) throw;
        failure = std::current_exception();
      }
      // A kept error is turned into an ordinary failure and cleared, so that it can't be charged
      // to the next reading.
      if (quietFailure) {
        failure = std::make_exception_ptr(std::move(*quietFailure));
        quietFailure.reset();
        reading = nullptr;
      }
    }
    if (failure) {
      const bool last = isLast();
      // With nothing kept, the caller gets the failure of the last path, not of the first one.
      if (last && kept.empty()) {
        std::rethrow_exception(failure);
      }
      if (last) {
        break;
      }
      continue;
    }
    const bool last = isLast();
    if (!errors.isChanged()) {
      kept.push_back(std::move(reading));
      // Later readings may stop elsewhere; parsing goes on from the end of the first one kept.
      if (!end) {
        end = lexer->getCurState();
      }
    } else if (last) {
      if (kept.empty()) {
        // Tolerant mode: nothing parsed cleanly; the last reading stands, its errors kept.
        kept.push_back(std::move(reading));
        end = lexer->getCurState();
        keptWithErrors = true;
      } else {
        errors.restore();
      }
    }
    if (last) {
      break;
    }
  }

  if (!keptWithErrors) {
    errors.restore();
  }
  // end is set here: the loop is left only with at least one reading in kept, and the first one
  // stored sets it.
  lexer->restoreState(*end);
  if (kept.size() == 1) {
    return std::move(kept.front());
  }
  // The fork spans the readings' text: from the statement's first token to the end
  // of the reading kept first.
  WrapTrackingFunction tracker(*this, start);
  if (statementFork) {
    std::vector<std::unique_ptr<Statement>> readings;
    // With the room reserved, emplace_back doesn't reallocate, so a released node can't leak
    // through a failed allocation. The cast relies on readOne returning statements whenever
    // statementFork is set.
    readings.reserve(kept.size());
    for (auto& node : kept) {
      readings.emplace_back(static_cast<Statement*>(node.release()));
    }
    return tracker.close(delegate.createGlrForkStatement(std::move(readings)));
  }
  std::vector<std::unique_ptr<Expression>> readings;
  readings.reserve(kept.size());
  for (auto& node : kept) {
    // Without statementFork, the nodes must be expressions.
    readings.emplace_back(static_cast<Expression*>(node.release()));
  }
  return tracker.close(delegate.createGlrForkExpression(std::move(readings)));
}

}  // namespace zorv::parser
