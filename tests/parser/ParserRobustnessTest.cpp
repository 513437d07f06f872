/*
 * Drives the parser's lookahead predicates and its type reader over 3000 random token sequences
 * and checks parser state after each attempt. Both tests draw their texts from soups(), build a
 * new ParserOver for every attempt, and accept a ParseError as a normal outcome. The assertions
 * stand after the try block, so they cover the returning and the throwing path alike, and they
 * print the text that failed.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ParserTestUtil.h"

namespace zorv::parser {
namespace {

using testing::ParserOver;
using Case = Parser::TypeAnnotationCase;

// Token soups from the words and punctuators the predicates and the type reader
// decide on. Whatever they meet, the predicates consume nothing and leave every mode
// and field as they found it, and the type reader restores the generic mode also
// when it fails.
std::vector<std::string> soups() {
  static const char* const fragments[] = {
      "a",        "Foo",      "int",    "void",  "<",      ">",  ">>",   "(",       ")",      "[",   "]",
      "?",        "+",        "?+",     "+?",    ".",      ",",  "...",  "descend", "ascend", "var", "external",
      "function", "unsigned", "signed", "float", "{",      "}",  ";",    "=",       "5",      "'s'", "where",
      ":",        "*",        "&&",     "enum",  "public", "\n", "true", "if"};
  // The fixed seed makes soups() return the same texts on every call within a build, so a failure
  // can be repeated.
  std::mt19937 random(20261213);
  std::uniform_int_distribution<size_t> pick(0, std::size(fragments) - 1);
  std::uniform_int_distribution<int> length(1, 14);
  std::vector<std::string> out;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    // The loop draws its length once and counts down. The blank after each fragment keeps
    // neighbours apart: "?" then "+" gives "? + ", while "?+" comes only from its own fragment.
    for (int n = length(random); n > 0; --n) text += std::string(fragments[pick(random)]) + " ";
    out.push_back(text);
  }
  return out;
}

TEST(ParserRobustnessTest, PredicatesLeaveTheParserAsTheyFoundIt) {
  for (const std::string& text : soups()) {
    // The bound covers cases 0 to 4 plus the default; a further predicate needs its own case and a
    // higher bound.
    for (int predicate = 0; predicate < 6; ++predicate) {
      ParserOver over(text);
      Parser& p = over.parser;
      // Foo is also a fragment, so a soup can name the class it stands in. The guard has to live
      // until the checks are done.
      auto inClass = p.scopeManager.pushNamedScope(ScopeManager::Type::CLASS, "Foo");
      // A nonzero value shows whether a predicate that changes this field puts it back rather than
      // clearing it.
      p.existentMarkTokenNum = 3;
      const uint32_t nextStart = p.lexer->peek().start().index;
      try {
        switch (predicate) {
          case 0:
            p.matchVariableDeclaration(0, Parser::VarMatchKind::STATEMENT);
            break;
          case 1:
            p.matchVariableDeclaration(0, Parser::VarMatchKind::FOR_HEADER);
            break;
          case 2:
            p.matchFunctionDeclaration(0);
            break;
          case 3:
            p.matchFunctionExpression(0);
            break;
          case 4:
            p.matchConstructorDeclaration(0);
            break;
          default:
            p.matchFunctionParameters(0);
            break;
        }
      } catch (const ParseError&) {
        // only "signed"/"unsigned" with a wrong word may raise one
      }
      ASSERT_FALSE(p.lexer->genericMode) << predicate << ": " << text;
      ASSERT_FALSE(p.isStrictTypeMatch) << predicate << ": " << text;
      ASSERT_EQ(p.existentMarkTokenNum, 3u) << predicate << ": " << text;
      ASSERT_EQ(p.lexer->peek().start().index, nextStart) << predicate << ": " << text;
      // ParserOver pushed one decision map, so a size of 1 means every push made by the predicate
      // was popped. That map itself may gain at most one entry.
      ASSERT_EQ(p.glrDecisions.size(), 1u) << predicate << ": " << text;
      ASSERT_LE(p.glrDecisions.back().size(), 1u) << predicate << ": " << text;
      ASSERT_EQ(p.nestingDepth, 0u) << predicate << ": " << text;
    }
  }
}

TEST(ParserRobustnessTest, TheTypeReaderRestoresTheGenericModeAlsoWhenItFails) {
  const Case cases[] = {Case::VARIABLE,    Case::FUNCTION_RETURN,           Case::PARAMETER, Case::GENERIC,
                        Case::INHERITANCE, Case::CONVERSION_RULE_PARAMETER, Case::CAST};
  for (const std::string& text : soups()) {
    for (const Case annotationCase : cases) {
      ParserOver over(text, ParserOptions{ParserOpt::TOLERANT});
      Parser& p = over.parser;
      try {
        std::unique_ptr<Type> type = p.parseTypeAnnotation(annotationCase);
        ASSERT_NE(type, nullptr);
        ASSERT_TRUE(type->loc);
      } catch (const ParseError&) {
      }
      ASSERT_FALSE(p.lexer->genericMode) << text;
      ASSERT_EQ(p.nestingDepth, 0u) << text;
    }
  }
}

}  // namespace
}  // namespace zorv::parser
