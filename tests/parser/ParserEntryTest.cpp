/*
 * Tests the parse entry function from source text to finished Program: the trees it returns, the
 * errors it throws, the locations it stores and the effect of its options. printTree and errorOf
 * reduce results to strings, while the location tests walk the nodes themselves. In strict mode
 * the first syntax error leaves parse as a ParseError; with TOLERANT set the errors are collected
 * in program->errors and a tree still comes back. Each test builds its own options from NO_TABLE,
 * apart from the one that checks the symbol table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParserTestUtil.h"
#include "support/Sanitizers.h"

namespace zorv::parser {
namespace {

using testing::describe;
using testing::errorOf;
using testing::printTree;

// Leaves out the symbol table, which the tests of trees, errors and locations do not look at.
const ParserOptions NO_TABLE{ParserOpt::NO_SYMBOL_TABLE};

std::unique_ptr<Program> parseText(const std::string& text, ParserOptions options = NO_TABLE) {
  return parse(text, "file.zorv", options);
}

struct TreeCase {
  const char* source;
  const char* tree;
};

// Comments leave no node behind, so a source of comments alone prints like an empty one. A lone
// ";" is a statement of its own and appears in the tree.
TEST(ParserEntryTest, FilesOfBlocksGiveTheirTrees) {
  const TreeCase cases[] = {
      {"", ""},
      {"  // only a comment\n /* and another */ ", ""},
      {"{}", "{}"},
      {"{ } ; { { } ; }", "{} ; {{} ;}"},
      {"{\n  {\n    {}\n  }\n}\n{}", "{{{}}} {}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printTree(parseText(c.source).get()), c.tree) << c.source;
  }
}

struct ErrorCase {
  const char* source;
  const char* error;  // "line:column: text"
};

// Lines and columns count from 1. A missing semicolon is reported right after the previous token,
// so "42" gives column 3, whereas an unexpected token is reported at its own start: in "{ while }"
// the "while" is accepted and the "}" at column 9 is refused.
TEST(ParserEntryTest, SyntaxErrorsEndTheParseWithTheirPosition) {
  const ErrorCase cases[] = {
      {"{", "1:2: Line 1: Unexpected end of input"},    {"{ }\n  }", "2:3: Line 2: Unexpected token }"},
      {"{ ) }", "1:3: Line 1: Unexpected token )"},     {"{}\n\n )", "3:2: Line 3: Unexpected token )"},
      {"{ while }", "1:9: Line 1: Unexpected token }"}, {"42", "1:3: Line 1: Expected semicolon (;)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf([&] { parseText(c.source); }), c.error) << c.source;
  }
}

TEST(ParserEntryTest, TextThatIsNotUtf8GivesTheEncodingErrorWithoutPosition) {
  const std::vector<std::string> texts = {
      "\xFF{}",
      "{}\n{}\xE2\x82",  // cut off inside a three-byte sequence
      "{ \xC0\xAF }",    // overlong form
  };
  for (const auto& text : texts) {
    // The error is caught here rather than through errorOf because its separate fields are
    // checked. ADD_FAILURE is needed, since a parse that throws nothing would otherwise pass
    // unnoticed.
    try {
      parseText(text);
      ADD_FAILURE() << "no error";
    } catch (const ParseError& error) {
      EXPECT_EQ(error.text, "Invalid file encoding. 'UTF-8' is expected");
      EXPECT_EQ(error.index, ParseError::NO_POSITION);
      EXPECT_EQ(error.line, ParseError::NO_POSITION);
      EXPECT_EQ(error.column, ParseError::NO_POSITION);
    }
  }
}

// Every location of the tree, with the path object it shares and its library flag.
void collectLocations(const Node* node, std::vector<SourceLocation>& out) {
  EXPECT_TRUE(node->loc) << node->getAstNodeName();
  out.push_back(node->getLoc());
  // Only programs and blocks are descended into. Any other statement adds its own location but not
  // those of its children, so a test that counts locations has to use sources made of blocks and
  // simple statements.
  const std::vector<std::unique_ptr<Statement>>* body = nullptr;
  if (isa<Program>(node)) body = &static_cast<const Program*>(node)->body;
  if (isa<BlockStatement>(node)) body = &static_cast<const BlockStatement*>(node)->body;
  if (body != nullptr) {
    for (const auto& statement : *body) collectLocations(statement.get(), out);
  }
}

TEST(ParserEntryTest, LocationsShareThePathAndCarryTheLibraryFlagOnlyWhenAsked) {
  auto path = std::make_shared<std::string>("lib.zorv");
  for (bool stdLib : {false, true}) {
    ParserOptions options = NO_TABLE;
    if (stdLib) options.set(ParserOpt::STD_LIB);
    auto program = parse("{ { } ; }", path, options);
    std::vector<SourceLocation> locations;
    collectLocations(program.get(), locations);
    // The four are the program, the outer block, the inner block and the empty statement.
    ASSERT_EQ(locations.size(), 4u);
    for (const SourceLocation& loc : locations) {
      // Pointers are compared, not text: a location has to refer to the caller's own string, and a
      // copy with equal content would fail.
      EXPECT_EQ(loc.path, path.get());
      EXPECT_EQ(loc.isStdLib, stdLib);
    }
    EXPECT_EQ(program->path.get(), path.get());
  }
}

// A null path is accepted: the parse works as usual and the locations carry a null path, so code
// that reads loc.path must allow for that.
TEST(ParserEntryTest, AMissingPathIsNeverRead) {
  auto program = parse("{}", std::shared_ptr<std::string>(), NO_TABLE);
  EXPECT_EQ(printTree(program.get()), "{}");
  EXPECT_EQ(program->body[0]->getLoc().path, nullptr);
}

// Without the option the same comments vanish from the tree. With it, each becomes a statement of
// the body it stands in, at the top level as well as inside a block, and its text keeps the
// comment delimiters.
TEST(ParserEntryTest, DocCommentsAreStatementsOnlyWhenAsked) {
  const char* source = "/** about the block */\n{ /** inside */ }";
  EXPECT_EQ(printTree(parseText(source).get()), "{}");
  ParserOptions options = NO_TABLE;
  options.set(ParserOpt::DOC_COMMENTS);
  auto program = parseText(source, options);
  EXPECT_EQ(printTree(program.get()), "Doc {Doc}");
  EXPECT_EQ(static_cast<const DocComment*>(program->body[0].get())->text, "/** about the block */");
}

// Columns past 16 bits, on the nodes the lexer marks and on the operator nodes that
// take the span of their operands, read back exactly with the file's path.
TEST(ParserEntryTest, ColumnsOfVeryLongLinesAreExact) {
  auto path = std::make_shared<std::string>("wide.zorv");
  // 70000 is above 65535, the largest value 16 bits can hold, so a column cut down to 16 bits
  // would come out wrong.
  const std::string indent(70000, ' ');
  auto program = parse("{}\n" + indent + "{ if (a + b) {} }", path, NO_TABLE);
  ASSERT_EQ(program->body.size(), 2u);
  EXPECT_EQ(program->body[0]->getLoc().start, (Position{1, 0}));
  ASSERT_EQ(program->body[1]->kindId, BlockStatement::ID);
  const auto* block = static_cast<const BlockStatement*>(program->body[1].get());
  // The block starts right after the indent and is 17 characters long, which gives 70000 to 70017.
  // Inside it "a + b" begins 6 characters in and is 5 long, hence 70006 to 70011 for the sum
  // further down.
  EXPECT_EQ(block->getLoc().start, (Position{2, 70000}));
  EXPECT_EQ(block->getLoc().end, (Position{2, 70017}));
  EXPECT_EQ(block->getLoc().path, path.get());
  ASSERT_EQ(block->body.size(), 1u);
  ASSERT_EQ(block->body[0]->kindId, IfStatement::ID);
  const Node* sum = static_cast<const IfStatement*>(block->body[0].get())->test.get();
  ASSERT_NE(sum, nullptr);
  ASSERT_EQ(sum->kindId, BinaryExpression::ID);
  EXPECT_EQ(sum->getLoc().start, (Position{2, 70006}));
  EXPECT_EQ(sum->getLoc().end, (Position{2, 70011}));
  EXPECT_EQ(sum->getLoc().path, path.get());
  EXPECT_FALSE(sum->getLoc().isStdLib);
}

TEST(ParserEntryTest, RangesAndColumnsCountUtf16Units) {
  // The emoji lies outside the BMP: two units. "/*😀*/" is six units long.
  const std::string text = "/*\xF0\x9F\x98\x80*/{}\n  { ; }";
  auto program = parseText(text);
  ASSERT_EQ(program->body.size(), 2u);
  const Node* first = program->body[0].get();
  EXPECT_EQ(testing::spanIn(text, first), std::make_pair(6u, 8u));
  EXPECT_EQ(first->getLoc().start, (Position{1, 6}));
  EXPECT_EQ(first->getLoc().end, (Position{1, 8}));
  // The second line begins at index 9, after the 6 units of the comment, the 2 of "{}" and the
  // line break. Two blanks later the block starts at index 11, which is column 2.
  const auto* second = static_cast<const BlockStatement*>(program->body[1].get());
  EXPECT_EQ(testing::spanIn(text, second), std::make_pair(11u, 16u));
  EXPECT_EQ(second->getLoc().start, (Position{2, 2}));
  EXPECT_EQ(second->getLoc().end, (Position{2, 7}));
  EXPECT_EQ(second->body[0]->getLoc().start, (Position{2, 4}));
  // The program's span starts at its first statement and not at index 0: the leading comment lies
  // outside it.
  EXPECT_EQ(testing::spanIn(text, program.get()), std::make_pair(6u, 16u));

  // The ")" has index 7 in UTF-16 units, so its column counted from 1 is 8. Counting bytes would
  // give a larger number.
  EXPECT_EQ(errorOf([] { parseText("/*\xF0\x9F\x98\x80*/ )"); }), "1:8: Line 1: Unexpected token )");
}

// The limit counts open levels: 500 braces are accepted and the 501st, at column 501, is refused.
// The 450 levels of the shallow source stay below it.
TEST(ParserEntryTest, DeepNestingStopsWithAParseErrorInsteadOfExhaustingTheStack) {
  const std::string deep = std::string(100000, '{') + std::string(100000, '}');
  const std::string error = errorOf([&] { parseText(deep); });
  EXPECT_EQ(error, "1:501: Line 1: Nesting is too deep: more than 500 levels");

  const std::string shallow = std::string(450, '{') + std::string(450, '}');
  EXPECT_EQ(errorOf([&] { parseText(shallow); }), "no error");

  // In tolerant mode the limit is recorded as an error and parse still returns a program.
  ParserOptions tolerant = NO_TABLE;
  tolerant.set(ParserOpt::TOLERANT);
  auto program = parseText(deep, tolerant);
  ASSERT_FALSE(program->errors.empty());
  EXPECT_EQ(program->errors[0]->text, "Line 1: Nesting is too deep: more than 500 levels");
}

// Whole statements of 50,000-link chains: one that starts with a call chain is scanned
// as a possible declaration first, and the steps after reading (the symbol table
// among them) walk the chains recursively, on the stack that parse gives them.
TEST(ParserEntryTest, StatementsOfLongChainsParseWithTheirSymbolTables) {
  ZORV_SKIP_DEEP_WALK_UNDER_TSAN();
  const size_t n = 50000;
  // Builds three statements: a sum of 50,001 strings, a chain of 50,000 calls, and an if whose
  // condition joins 50,001 names.
  std::string source = "var s = \"a\"";
  for (size_t i = 0; i < n; ++i) source += " + \"a\"";
  source += ";\nc";
  for (size_t i = 0; i < n; ++i) source += ".f()";
  source += ";\nif (b";
  for (size_t i = 0; i < n; ++i) source += " && b";
  source += ") {}\n";
  std::unique_ptr<Program> program;
  // Default options instead of NO_TABLE, so that the symbol table is built as well; the last check
  // relies on it.
  EXPECT_EQ(errorOf([&] { program = parseText(source, {}); }), "no error");
  ASSERT_NE(program, nullptr);
  ASSERT_EQ(program->body.size(), 3u);
  EXPECT_EQ(program->body[0]->kindId, VariableStatement::ID);
  EXPECT_EQ(program->body[1]->kindId, ExpressionStatement::ID);
  EXPECT_EQ(program->body[2]->kindId, IfStatement::ID);
  EXPECT_NE(program->symbolTable, nullptr);
}

// A failed statement becomes one "Wrong" node and the parser skips to the end of that statement.
// In "{ ) y\n{} }" the skip takes "y" and stops at the line break, so the "{}" after it is parsed
// normally. In "{ ] ; } {}" the ";" belongs to the skipped text and gives no empty statement. In
// "{ )" the missing "}" adds a second error.
TEST(ParserEntryTest, TolerantModeRecordsErrorsAndReplacesFailedStatements) {
  ParserOptions tolerant = NO_TABLE;
  tolerant.set(ParserOpt::TOLERANT);
  struct Case {
    const char* source;
    const char* tree;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"{ ) }", "{Wrong}", {"Line 1: Unexpected token )"}},
      {"{ ) y\n{} }", "{Wrong {}}", {"Line 1: Unexpected token )"}},
      {"{ )", "{Wrong}", {"Line 1: Unexpected token )", "Line 1: Unexpected end of input"}},
      {"{ ] ; } {}", "{Wrong} {}", {"Line 1: Unexpected token ]"}},
  };
  for (const auto& c : cases) {
    auto program = parseText(c.source, tolerant);
    EXPECT_EQ(printTree(program.get()), c.tree) << c.source;
    std::vector<std::string> texts;
    for (const auto& error : program->errors) texts.push_back(error->text);
    EXPECT_EQ(texts, c.errors) << c.source;
  }
}

TEST(ParserEntryTest, AWrongStatementSpansTheSkippedText) {
  ParserOptions tolerant = NO_TABLE;
  tolerant.set(ParserOpt::TOLERANT);
  const std::string text = "{ ) b c; }";
  auto program = parseText(text, tolerant);
  const auto* block = static_cast<const BlockStatement*>(program->body[0].get());
  ASSERT_EQ(block->body.size(), 1u);
  // The span runs from the ")" at index 2 to just past the ";" at index 7, so the terminator that
  // ended the skip is included.
  EXPECT_EQ(testing::spanIn(text, block->body[0].get()), std::make_pair(2u, 8u));
}

}  // namespace
}  // namespace zorv::parser
