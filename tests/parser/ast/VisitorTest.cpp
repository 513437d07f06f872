/*
 * Tests how visitors walk a syntax tree, swap nodes in the middle of a walk and carry a result
 * from visit to visit. Trees come from a factory that links parents; small visitors defined next
 * to the tests override a few visits, note what they meet in vectors or counters, and the tests
 * compare these notes with the order worked out by hand. The slot stacks, when tracking is on,
 * hold pointers to the owning `unique_ptr`s on the way to the current node, so a visit can replace
 * its own node. The later tests use visitors whose `visitRes` return value is kept in `result`.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "TreeFixture.h"
#include "parser/ast/KindCasts.h"
#include "parser/ast/SyntaxTreeDelegate.h"
#include "parser/ast/Visitor.h"

using namespace zorv::parser;
using namespace zorv::parser::testing;
using zorv::Maybe;

namespace {

// Shared by nearly all the tests here. Parent linking must stay on: `Replacer` copies the old
// node's parent to its replacement, and the tests compare that parent with the container.
SyntaxTreeDelegate factory({SyntaxTreeDelegate::Options::LINK_PARENTS});

std::unique_ptr<Statement> statementOf(const char* name) {
  return factory.createExpressionStatement(factory.createIdentifier(name, true));
}

// Records the identifiers it meets and replaces, through the statement slot, the
// statement that holds the identifier named `replaceStatementOf`, and through the
// expression slot the identifier named `replaceExpression`.
struct Replacer : VisitorVisitChildrenByDefault {
  // Tracking has to be on before the walk starts, since both visits below call `back()` on a slot
  // stack, which is undefined for an empty vector.
  Replacer() {
    trackExprSlots = true;
    trackStmtSlots = true;
  }

  // Looks at the statement's expression before walking into it, so a matching statement is
  // replaced without its identifier being recorded. Both the old children and the replacement stay
  // unvisited because the method returns at once; going on to `visitChildren(node)` would use a
  // destroyed node.
  void visit(ExpressionStatement* node) override {
    auto* identifier = dynamic_cast<Identifier*>(node->expression.get());
    if (identifier && identifier->name == replaceStatementOf) {
      // A failed ASSERT returns from the visit, so a wrong slot is reported and nothing is
      // overwritten through it.
      ASSERT_EQ(stmtSlots.back()->get(), node);
      // Has to be read before the assignment below, which frees the node that holds it.
      Node* parent = node->parent;
      *stmtSlots.back() = statementOf("replacement");  // destroys node
      // Writing through the slot bypasses the factory call that linked the old statement to its
      // block, so the link is made by hand.
      stmtSlots.back()->get()->parent = parent;
      return;
    }
    visitChildren(node);
  }

  void visit(Identifier* node) override {
    // Recorded before any replacement, while `node` is still alive. A replaced identifier
    // therefore appears in `seen` under its old name, unlike one inside a replaced statement.
    seen.push_back(node->name);
    if (node->name == replaceExpression) {
      ASSERT_EQ(exprSlots.back()->get(), node);
      Node* parent = node->parent;
      *exprSlots.back() = factory.createIdentifier("replacement", true);
      exprSlots.back()->get()->parent = parent;
    }
  }

  std::string replaceStatementOf, replaceExpression;
  std::vector<std::string> seen;
};

}  // namespace

TEST(VisitorTest, ReplacingTheVisitedStatementGoesOnWithTheNextSibling) {
  auto block = factory.createBlockStatement(
      listOf<Statement>(statementOf("a"), statementOf("b"), statementOf("c"), statementOf("d")));
  Replacer replacer;
  replacer.replaceStatementOf = "c";
  replacer.visitNode(block.get());

  // "c" is missing because its statement went before its identifier was visited, and "replacement"
  // is missing because the new statement is not walked. "d" shows that the loop over the body
  // survived the swap at index 2.
  EXPECT_EQ(replacer.seen, (std::vector<std::string>{"a", "b", "d"}));
  auto* replaced = static_cast<ExpressionStatement*>(block->body[2].get());
  EXPECT_EQ(static_cast<Identifier*>(replaced->expression.get())->name, "replacement");
  EXPECT_EQ(replaced->parent, block.get());
  // Each slot pushed during the walk must be popped again, also when the node it held was replaced
  // meanwhile.
  EXPECT_TRUE(replacer.stmtSlots.empty());
  EXPECT_TRUE(replacer.exprSlots.empty());
}

TEST(VisitorTest, ReplacingTheVisitedExpressionGoesOnWithTheNextArgument) {
  auto call = factory.createCallExpression(
      factory.createIdentifier("f", true),
      listOf<Expression>(factory.createIdentifier("x", true), factory.createIdentifier("y", true)));
  std::unique_ptr<Statement> statement = factory.createExpressionStatement(std::move(call));
  Replacer replacer;
  replacer.replaceExpression = "x";
  replacer.visitNode(statement);

  // "x" is still listed, as the name is noted before the swap, and "y" shows that the walk went on
  // to the second argument.
  EXPECT_EQ(replacer.seen, (std::vector<std::string>{"f", "x", "y"}));
  auto* callAfter = static_cast<CallExpression*>(static_cast<ExpressionStatement*>(statement.get())->expression.get());
  EXPECT_EQ(static_cast<Identifier*>(callAfter->arguments[0].get())->name, "replacement");
  EXPECT_EQ(callAfter->arguments[0]->parent, callAfter);
}

namespace {

// Notes at every identifier the slot stacks as they are then.
struct StackProbe : VisitorVisitChildrenByDefault {
  void visit(Identifier* node) override {
    exprDepth.push_back(exprSlots.size());
    stmtDepth.push_back(stmtSlots.size());
    // With expression tracking off the stack is empty and has no top to compare, so `topHoldsNode`
    // stays empty and the loop over it in the test checks nothing for those cases.
    if (!exprSlots.empty()) topHoldsNode.push_back(exprSlots.back()->get() == node);
  }
  std::vector<size_t> exprDepth, stmtDepth;
  std::vector<bool> topHoldsNode;
};

}  // namespace

TEST(VisitorTest, SlotStacksFollowTheTrackingFlags) {
  // { a + f(b); }  and a FormalParameter's name, which is reached directly
  auto block =
      factory.createBlockStatement(listOf<Statement>(factory.createExpressionStatement(factory.createBinaryExpression(
          BinaryExpression::Op::ADD, factory.createIdentifier("a", true),
          factory.createCallExpression(factory.createIdentifier("f", true),
                                       listOf<Expression>(factory.createIdentifier("b", true)))))));
  struct Case {
    bool exprs, stmts;
    // One entry per identifier in walk order: a, f, b. With expression tracking on, "a" lies under
    // statement->expression and binary->left, giving 2; "f" and "b" lie under
    // statement->expression, binary->right and a slot of the call, giving 3.
    std::vector<size_t> exprDepth, stmtDepth;
  };
  // Expression slots: statement->expression, binary->right, call->callee/arguments.
  const Case cases[] = {
      {false, false, {0, 0, 0}, {0, 0, 0}},
      {true, false, {2, 3, 3}, {0, 0, 0}},
      {false, true, {0, 0, 0}, {1, 1, 1}},
      {true, true, {2, 3, 3}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "exprs " << c.exprs << " stmts " << c.stmts);
    // A fresh probe for each case, because its depth vectors grow with every identifier visited.
    StackProbe probe;
    probe.trackExprSlots = c.exprs;
    probe.trackStmtSlots = c.stmts;
    // The block is passed as a raw pointer and so has no slot of its own; the one statement slot
    // expected is that of the expression statement in its body.
    probe.visitNode(block.get());
    EXPECT_EQ(probe.exprDepth, c.exprDepth);
    EXPECT_EQ(probe.stmtDepth, c.stmtDepth);
    for (bool holds : probe.topHoldsNode) EXPECT_TRUE(holds);
    EXPECT_TRUE(probe.exprSlots.empty());
    EXPECT_TRUE(probe.stmtSlots.empty());
  }

  // A node reached directly pushes nothing: the top is its nearest tracked ancestor.
  auto declaration = factory.createVariableDeclaration(
      listOf<VariableDeclarator>(factory.createVariableDeclarator(factory.createIdentifier("v", false), nullptr)),
      factory.createIdentifierType("int", true, false));
  std::unique_ptr<Statement> statement = factory.createVariableStatement(std::move(declaration));
  StackProbe probe;
  probe.trackStmtSlots = true;
  // Here the owning pointer is passed, so the statement itself gets a slot. "v" is the one
  // `Identifier` in the tree, "int" being an `IdentifierType`, hence a single entry of 1.
  probe.visitNode(statement);
  EXPECT_EQ(probe.stmtDepth, (std::vector<size_t>{1}));
}

TEST(VisitorTest, DefaultPolicies) {
  struct Counter {
    int identifiers = 0;
  };
  struct Walking : VisitorVisitChildrenByDefault {
    void visit(Identifier*) override { ++count.identifiers; }
    Counter count;
  };
  struct Asserting : VisitorAssertByDefault {
    void visit(Identifier*) override { ++count.identifiers; }
    Counter count;
  };
  struct Nothing : VisitorNothingByDefault {
    void visit(Identifier*) override { ++count.identifiers; }
    Counter count;
  };
  auto block = factory.createBlockStatement(listOf<Statement>(statementOf("a"), statementOf("b")));
  Walking walking;
  Asserting asserting;
  Nothing nothing;
  block->accept(&walking);
  block->accept(&asserting);
  block->accept(&nothing);
  // The three visitors count identifiers in the same way and differ just in what their base does
  // at the block: walking into it reaches both identifiers, while the other two bases do not get
  // past the block itself.
  EXPECT_EQ(walking.count.identifiers, 2);
  EXPECT_EQ(asserting.count.identifiers, 0);
  EXPECT_EQ(nothing.count.identifiers, 0);

  // Both policies still dispatch the node they are given.
  Identifier identifier;
  identifier.accept(&asserting);
  EXPECT_EQ(asserting.count.identifiers, 1);
}

TEST(VisitorTest, SkipTypeAnnotationsLeavesOutExactlyTheTypeKinds) {
  // `buildAllKinds` takes a `SyntaxTreeDelegateToken`, which the shared factory is not. Parents
  // are linked here too, since the recorder checks them at every node.
  SyntaxTreeDelegateToken allKinds({SyntaxTreeDelegate::Options::LINK_PARENTS});
  auto program = buildAllKinds(allKinds);
  SkipTypeAnnotations<WalkRecorder> recorder;
  recorder.visitNode(program.get());

  // The expected set is derived from the family table rather than listed, so a new kind is covered
  // as soon as it has its table entry. Comparing whole sets fails both for a type kind that was
  // visited and for another kind that was missed.
  std::set<uint32_t> nonTypeKinds;
  for (uint32_t id = 0; id < ZORV_AST_NODE_KIND_COUNT; ++id) {
    if ((kind_family::TABLE[id] & kind_family::TYPE) == 0) nonTypeKinds.insert(id);
  }
  EXPECT_EQ(recorder.kindsSeen, nonTypeKinds);
  EXPECT_TRUE(recorder.faults.empty());
  EXPECT_EQ(recorder.walk.find("type:"), std::string::npos) << recorder.walk;
  // The walk goes on with the siblings of a skipped annotation.
  EXPECT_NE(recorder.walk.find("CatchClause FormalParameter id:e BlockStatement"), std::string::npos) << recorder.walk;
}

TEST(VisitorTest, FunctionWalksSkipExternalConstraintsAndExpressionGenerics) {
  auto generics = std::make_unique<GenericParameterList>();
  generics->push_back(factory.createGenericParameter(factory.createIdentifier("T", false), {}));
  auto external = std::make_unique<GenericParameterList>();
  // "X" exists just to be absent from the walk: the declaration's own "T" is expected between the
  // parameters and the body, the external list nowhere.
  external->push_back(factory.createGenericParameter(factory.createIdentifier("X", false), {}));
  auto declaration = factory.createFunctionDeclarationWithExternalGenericConstraint(
      factory.createIdentifierType("void", true, false), factory.createIdentifier("f", false),
      listOf<Parameter>(factory.createParameter(factory.createIdentifierType("int", true, false),
                                                factory.createIdentifier("p", false), false)),
      factory.createBlockStatement({}), std::move(generics), std::move(external));
  WalkRecorder recorder;
  recorder.visitNode(declaration.get());
  EXPECT_EQ(recorder.walk,
            "FunctionDeclaration type:void id:f FormalParameter type:int id:p GenericParameter id:T BlockStatement");

  auto expression = factory.createFunctionExpression(factory.createIdentifierType("void", true, false), nullptr, {},
                                                     factory.createBlockStatement({}));
  // Set on the finished expression so that there is a "T" to leave out. The same list on a
  // declaration is walked, as the first half of the test shows.
  expression->genericParams = std::make_unique<GenericParameterList>();
  expression->genericParams->push_back(factory.createGenericParameter(factory.createIdentifier("T", false), {}));
  WalkRecorder expressionRecorder;
  expressionRecorder.visitNode(expression.get());
  EXPECT_EQ(expressionRecorder.walk, "FunctionExpression type:void BlockStatement");
}

TEST(VisitorTest, AbsentChildrenAndEmptyGenericListsAreSkipped) {
  auto withList = factory.createClassDeclaration(factory.createIdentifier("C", false), {}, {},
                                                 std::make_unique<GenericParameterList>());
  auto withoutList = factory.createClassDeclaration(factory.createIdentifier("D", false), {}, {}, nullptr);
  auto ifWithoutElse =
      factory.createIfStatement(factory.createThisExpression(), factory.createEmptyStatement(), nullptr);
  auto bareFor = factory.createForStatement(nullptr, nullptr, nullptr, factory.createEmptyStatement());
  auto bareReturn = factory.createReturnStatement(nullptr);
  // Raw pointers into the owners above, which must outlive the loop. The two classes differ in
  // having an empty generic list and none, and must give the same form of walk.
  const std::pair<Node*, const char*> cases[] = {
      {withList.get(), "ClassDeclaration id:C"},
      {withoutList.get(), "ClassDeclaration id:D"},
      {ifWithoutElse.get(), "IfStatement ThisExpression EmptyStatement"},
      {bareFor.get(), "ForStatement EmptyStatement"},
      {bareReturn.get(), "ReturnStatement"},
  };
  for (const auto& [node, expected] : cases) {
    WalkRecorder recorder;
    // Tracking is on so that an absent child that pushed a slot without popping it would show up
    // in the checks below.
    recorder.trackExprSlots = recorder.trackStmtSlots = true;
    recorder.visitNode(node);
    EXPECT_EQ(recorder.walk, expected);
    EXPECT_TRUE(recorder.exprSlots.empty());
    EXPECT_TRUE(recorder.stmtSlots.empty());
  }
}

namespace {

// Evaluates sums of numeric literals; every other kind gives no value.
using Evaluator = VisitorWithResult<Maybe<long long>, DumpOnAfterVisitObj<Maybe<long long>>>;

// Gives every kind a `visitRes` that returns an empty `Maybe` and does not walk the children, so a
// derived evaluator overrides just the kinds it understands.
struct EvaluatorBase : Evaluator {
#define ZORV_NO_VALUE(K, ...) \
  Maybe<long long> visitRes(K*) override { return {}; }
  ZORV_AST_NODE_KINDS(ZORV_NO_VALUE)
#undef ZORV_NO_VALUE
};

// The using-declaration is needed because the overrides here would otherwise hide the base's
// overloads for all other kinds.
struct Sum : EvaluatorBase {
  using EvaluatorBase::visitRes;
  Maybe<long long> visitRes(NumericLiteral* node) override {
    // Gives the test a visit that fails halfway.
    if (node->value == "13") throw std::runtime_error("unlucky");
    return std::stoll(node->value);
  }
  // Adds whatever the operator is, as `op` is not looked at. The left value must be copied before
  // the right side is visited, since that visit overwrites `result`. For 2 + (3 + 4), `left` is 2,
  // the right visit leaves 7, and 9 is returned; an empty value on either side makes the sum
  // empty.
  Maybe<long long> visitRes(BinaryExpression* node) override {
    visitNode(node->left);
    Maybe<long long> left = result;
    visitNode(node->right);
    if (!left.has_value() || !result.has_value()) return {};
    return left.value() + result.value();
  }
  Maybe<long long> visitRes(ExpressionStatement* node) override {
    visitChildren(node);
    return result;  // the last child's result
  }
};

}  // namespace

TEST(VisitorWithResultTest, ResultHoldsTheLastCompletedVisit) {
  auto sum = factory.createBinaryExpression(
      BinaryExpression::Op::ADD, factory.createNumericLiteral("2"),
      factory.createBinaryExpression(BinaryExpression::Op::ADD, factory.createNumericLiteral("3"),
                                     factory.createNumericLiteral("4")));
  // One evaluator serves the whole test on purpose: each step below depends on the result the
  // previous step left behind.
  Sum evaluator;
  evaluator.visitNode(sum.get());
  ASSERT_TRUE(evaluator.result.has_value());
  EXPECT_EQ(evaluator.result.value(), 9);

  auto statement = factory.createExpressionStatement(factory.createNumericLiteral("5"));
  evaluator.visitNode(statement.get());
  ASSERT_TRUE(evaluator.result.has_value());
  EXPECT_EQ(evaluator.result.value(), 5);

  // An absent child calls no visit: the previous result stays.
  std::unique_ptr<Expression> empty;
  evaluator.visitNode(empty);
  evaluator.visitNode(static_cast<Node*>(nullptr));
  ASSERT_TRUE(evaluator.result.has_value());
  EXPECT_EQ(evaluator.result.value(), 5);

  // A throwing visitRes leaves the result as it was.
  auto unlucky = factory.createNumericLiteral("13");
  // The 5 checked next shows that `result` is assigned after `visitRes` returns, not cleared
  // beforehand.
  EXPECT_THROW(evaluator.visitNode(unlucky.get()), std::runtime_error);
  EXPECT_EQ(evaluator.result.value(), 5);

  auto other = factory.createThisExpression();
  // Unlike an absent child, a visited node without a value does overwrite the 5, with an empty
  // `Maybe`.
  evaluator.visitNode(other.get());
  EXPECT_FALSE(evaluator.result.has_value());
}

namespace {

// Global because the policy is named as a template argument and the test holds no policy object to
// read from. It keeps its entries between visitors, so a test must clear it first.
std::vector<std::string> afterVisits;

struct RecordingPolicy {
  void onAfterVisit(Node* node, const bool& result) const {
    afterVisits.push_back(node->getAstNodeName() + (result ? ":true" : ":false"));
  }
};

// Visits the children first and then answers for the node itself, ignoring what the children gave.
// The order of after-visit calls is therefore children before parents.
struct IsLiteral : VisitorWithResult<bool, RecordingPolicy> {
#define ZORV_IS_LITERAL(K, ...)                                         \
  bool visitRes(K* node) override {                                     \
    visitChildren(node);                                                \
    return dynamic_cast<Literal*>(static_cast<Node*>(node)) != nullptr; \
  }
  ZORV_AST_NODE_KINDS(ZORV_IS_LITERAL)
#undef ZORV_IS_LITERAL
};

}  // namespace

TEST(VisitorWithResultTest, PolicySeesEachNodeWithItsStoredResult) {
  afterVisits.clear();
  auto group = factory.createGroupExpression(factory.createNullLiteral());
  IsLiteral visitor;
  visitor.visitNode(group.get());
  // The literal's true is reported first and then replaced by the group's own false, which is what
  // `result` holds when the walk ends.
  EXPECT_EQ(afterVisits, (std::vector<std::string>{"NullLiteral:true", "GroupExpression:false"}));
  EXPECT_FALSE(visitor.result);
}
