/*
 * Parses one fixture, AllForms.zorv, and checks the resulting tree by walking it with visitors.
 * The first test parses it under three option sets and looks for a list of node kinds in each
 * tree; the second compares each visited node's source span with its parent's. Both visitors get
 * one visit override per node kind from a macro, and each override must descend into the children
 * itself for the walk to go on.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "ParserTestUtil.h"
#include "parser/ast/Visitor.h"

namespace zorv::parser {
namespace {

// The stream state is not checked, so a file that cannot be opened comes back as an empty string
// instead of an error.
std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(ZORV_TEST_DATA_DIR) + "/fixtures/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names of the node kinds met in a walk over the whole tree.
class KindCollector : public VisitorVisitChildrenByDefault {
 public:
#define ZORV_COLLECT_KIND(K, ...)         \
  void visit(K* node) override {          \
    kinds.insert(node->getAstNodeName()); \
    visitChildren(node);                  \
  }
  ZORV_AST_NODE_KINDS(ZORV_COLLECT_KIND)
#undef ZORV_COLLECT_KIND

  std::set<std::string> kinds;
};

TEST(WholeFileTest, AFileWithEveryStatementAndDeclarationFormParses) {
  const std::string text = readFixture("AllForms.zorv");
  ASSERT_FALSE(text.empty());
  // Also with the symbol table, which walks every kind of statement read here.
  for (const ParserOptions options :
       {ParserOptions{ParserOpt::NO_SYMBOL_TABLE}, ParserOptions{ParserOpt::NO_SYMBOL_TABLE, ParserOpt::DOC_COMMENTS},
        ParserOptions{}}) {
    std::unique_ptr<Program> program;
    // The lambda fills the outer program by reference, and a failed assertion ends the test before
    // the null pointer would be dereferenced below.
    ASSERT_EQ(testing::errorOf([&] { program = parse(text, "AllForms.zorv", options); }), "no error");
    EXPECT_EQ(program->body.size(), options.test(ParserOpt::DOC_COMMENTS) ? 9u : 8u);

    KindCollector collector;
    program->accept(&collector);
    // The collector is new for each option set, so a kind met in an earlier pass cannot hide its
    // absence here. Kinds are kept in a set, so the count is 1 however often a kind occurs.
    for (const char* kind : {"ImportStatement",   "ExportStatement",      "ExternalStatement", "ModuleDeclaration",
                             "EnumDeclaration",   "InterfaceDeclaration", "ClassDeclaration",  "ConstructorDeclaration",
                             "ConversionRule",    "FunctionDeclaration",  "GenericParameter",  "StatementModifier",
                             "VariableStatement", "LabeledStatement",     "ForStatement",      "ForInStatement",
                             "ForEachStatement",  "IfStatement",          "BreakStatement",    "ContinueStatement",
                             "WhileStatement",    "DoWhileStatement",     "SwitchStatement",   "TryStatement",
                             "CatchClause",       "ThrowStatement",       "WithStatement",     "DebuggerStatement",
                             "ReturnStatement",   "GlrForkStatement",     "FunctionExpression"}) {
      EXPECT_EQ(collector.kinds.count(kind), 1u) << kind;
    }
  }
}

TEST(WholeFileTest, EveryNodeOfTheFileHasALocationInsideItsParent) {
  const std::string text = readFixture("AllForms.zorv");
  std::unique_ptr<Program> program = parse(text, "AllForms.zorv", ParserOptions{ParserOpt::NO_SYMBOL_TABLE});

  // A walk that checks each node against the node it was reached from.
  class Checker : public VisitorVisitChildrenByDefault {
   public:
#define ZORV_CHECK_NODE(K, ...)  \
  void visit(K* node) override { \
    check(node);                 \
    visitChildren(node);         \
  }
    ZORV_AST_NODE_KINDS(ZORV_CHECK_NODE)
#undef ZORV_CHECK_NODE

    explicit Checker(const std::string& text) : lines(text) {}

    void check(Node* node) {
      // A failed assertion returns from this method only: the node is not counted, but its
      // children are still visited.
      ASSERT_TRUE(node->loc) << node->getAstNodeName();
      const testing::Span span = testing::spanIn(lines, node);
      EXPECT_LE(span.first, span.second) << node->getAstNodeName();
      // A modifier spans its keyword only; a where-clause constraint lies after its parameter.
      const Node* parent = node->parent;
      // The root has no parent, so the null test must come before the isa calls.
      const bool spansChildren = parent != nullptr && !isa<StatementModifier>(parent) &&
                                 !isa<ExpressionModifier>(parent) && !isa<ParameterModifier>(parent) &&
                                 !isa<GenericParameter>(parent);
      if (spansChildren) {
        const testing::Span outer = testing::spanIn(lines, parent);
        // Shared ends are allowed: a parent spanning 10 to 20 accepts a child from 10 to 20 but
        // not one from 9.
        EXPECT_GE(span.first, outer.first) << node->getAstNodeName();
        EXPECT_LE(span.second, outer.second) << node->getAstNodeName();
      }
      ++checked;
    }
    const LineStarts lines;
    int checked = 0;
  } checker(text);
  program->accept(&checker);
  // Guards against a walk that stops early and so passes with few nodes checked.
  EXPECT_GT(checker.checked, 300);
}

}  // namespace
}  // namespace zorv::parser
