/*
 * Builds one tree that holds every node kind and checks factory, visitor, clone and kind tests
 * against it. Most tests follow the same path: buildAllKinds makes the tree, a WalkRecorder visits
 * it, and the record (visit order, faults, kinds seen, nodes owned) is then compared with a table,
 * with a clone's record or with the C++ class hierarchy. The recorder is filled by the visit, so
 * its sets mean something only afterwards. Two smaller tests pin node sizes and a few kind IDs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "TreeFixture.h"

using namespace zorv::parser;
using namespace zorv::parser::testing;
using Opt = SyntaxTreeDelegate::Options;

namespace {

// The fixture's tree in visit order: each row is one top-level statement.
const char* const EXPECTED_WALK[] = {
    "Program",
    "DocComment",
    "EmptyStatement",
    "WrongStatement",
    "DebuggerStatement",
    "ExpressionStatement AssignmentExpression BinaryExpression id:b NumericLiteral id:a",
    "IfStatement LogicalExpression BooleanLiteral NullLiteral BlockStatement BreakStatement id:L ContinueStatement "
    "id:L",
    "LabeledStatement id:L WhileStatement UnaryExpression UndefinedLiteral DoWhileStatement ThrowStatement "
    "SuperExpression RegExpLiteral",
    "WithStatement id:o ReturnStatement StringLiteral",
    "SwitchStatement id:d SwitchCase CharLiteral EmptyStatement SwitchCase",
    "TryStatement BlockStatement CatchClause FormalParameter type:Error id:e BlockStatement BlockStatement",
    "ForStatement VariableDeclaration VariableDeclarator id:i NumericLiteral type:int BinaryExpression id:i id:n "
    "UpdateExpression id:i EmptyStatement",
    "ForInStatement ForHeaderStatement id:k id:obj EmptyStatement",
    "ForEachStatement VariableDeclaration VariableDeclarator id:v NullableType type:int id:arr EmptyStatement",
    "GlrForkStatement ExpressionStatement id:x VariableStatement VariableDeclaration VariableDeclarator id:y "
    "GlrForkExpression id:p id:q ExistentType type:T",
    "EnumDeclaration id:E type:int Enumerator id:A NumericLiteral Enumerator id:B",
    "StatementModifier InterfaceDeclaration id:I FunctionDeclaration type:void id:m type:Base GenericParameter id:T "
    "type:C",
    // The link walks its target a second time; the method's external constraint W is never walked.
    "ClassDeclaration id:K ConstructorDeclaration ParameterModifier FormalParameter type:int id:p0 BlockStatement "
    "FunctionDeclaration ArrayType type:int id:f FormalParameter CallbackType type:void type:int id:cb "
    "GenericParameter id:U BlockStatement ExpressionStatement CallExpression MemberExpression ThisExpression id:g "
    "CastExpression MemberedType type:M type:N id:z "
    "FunctionDeclarationLink FunctionDeclaration ArrayType type:int id:f FormalParameter CallbackType type:void "
    "type:int id:cb GenericParameter id:U BlockStatement ExpressionStatement CallExpression MemberExpression "
    "ThisExpression id:g CastExpression MemberedType type:M type:N id:z "
    "ConversionRule FormalParameter type:int id:v0 BlockStatement GenericInstantiationType type:List type:int",
    "ModuleDeclaration id:Mod ExternalStatement ExternalDeclarator id:ext ImportStatement MemberExpression id:a id:b "
    "ExportStatement id:c",
    "ExpressionStatement SequenceExpression ArrayExpression id:a1 ObjectExpression Property id:k NumericLiteral "
    "ExpressionModifier FunctionExpression type:void id:fe BlockStatement GroupExpression id:g NewExpression id:C "
    "id:arg ConditionalExpression id:t id:c id:a GenericInstantiation id:gen type:int RawExpression "
    "IllegalExpression",
};

// Joins the rows with single spaces into the one line the recorder produces. Where a row ends
// matters only to the reader, so a moved row break between two names changes nothing.
std::string expectedWalk() {
  std::string result;
  for (const char* row : EXPECTED_WALK) {
    if (!result.empty()) result.push_back(' ');
    result.append(row);
  }
  return result;
}

// Gives an empty text when there are no faults. Comparing that text, rather than a count, makes a
// failing test print each fault on its own line.
std::string joined(const std::vector<std::string>& faults) {
  std::string result;
  for (const auto& fault : faults) result += fault + "\n";
  return result;
}

// Goes by position: body[16] is the class and its body[1] the method after the constructor, which
// matches the expected walk. The casts are unchecked, so a statement added earlier in the fixture
// means changing these numbers. It serves clones too, as they keep the order.
FunctionDeclaration* methodOf(Program* program) {
  auto* cls = static_cast<ClassDeclaration*>(program->body[16].get());
  return static_cast<FunctionDeclaration*>(cls->body[1].get());
}

}  // namespace

TEST(NodeKindsTest, FactoryBuildsEveryKindLinkedAndWalkedInOrder) {
  SyntaxTreeDelegateToken factory({Opt::LINK_PARENTS});
  auto program = buildAllKinds(factory);

  WalkRecorder recorder;
  recorder.visitNode(program.get());
  EXPECT_EQ(joined(recorder.faults), "");
  EXPECT_EQ(recorder.walk, expectedWalk());
  // Every kind, numbered densely from 0.
  EXPECT_EQ(recorder.kindsSeen.size(), size_t{ZORV_AST_NODE_KIND_COUNT});
  // The largest ID seen. Together with the size check this leaves no gaps: with 3 kinds, three
  // different IDs of which the largest is 2 can only be 0, 1 and 2.
  EXPECT_EQ(*recorder.kindsSeen.rbegin(), uint32_t{ZORV_AST_NODE_KIND_COUNT - 1});

  // Children that no walk reaches are linked too, except the external constraints.
  FunctionDeclaration* method = methodOf(program.get());
  // The names of a callback type's parameters do not occur in the expected walk, so the recorder
  // cannot vouch for their parents and they are looked up by hand.
  auto* callback = static_cast<CallbackType*>(static_cast<FormalParameter*>(method->params[0].get())->type.get());
  EXPECT_EQ(callback->cbParamNames[0]->parent, callback);
  ASSERT_EQ(method->externalGenericParams->size(), 1u);
  // The constraint itself has no parent, yet its identifier points back to it: the link is left
  // out only between the method and the constraint.
  EXPECT_EQ((*method->externalGenericParams)[0]->parent, nullptr);
  EXPECT_EQ((*method->externalGenericParams)[0]->id->parent, (*method->externalGenericParams)[0].get());
}

TEST(NodeKindsTest, CloneCopiesEveryKindWithParentsInsideTheCopy) {
  SyntaxTreeDelegateToken factory({Opt::LINK_PARENTS});
  auto program = buildAllKinds(factory);
  program->parent = program.get();  // a copy's root never inherits a parent

  auto copy = program->clone();
  ASSERT_EQ(copy->kindId, Program::ID);
  EXPECT_EQ(copy->parent, nullptr);
  // Takes back the parent set for the clone check, so that the source's root is an ordinary root
  // again before both trees are walked.
  program->parent = nullptr;

  WalkRecorder original, copied;
  original.visitNode(program.get());
  copied.visitNode(copy.get());
  EXPECT_EQ(joined(copied.faults), "");
  EXPECT_EQ(copied.walk, original.walk);

  // No node of the copy belongs to the source, except what a link points at.
  std::set<const Node*> sourceNodes(original.ownNodes.begin(), original.ownNodes.end());
  // The copied link still leads the walk into the source's method. The recorder must therefore
  // keep nodes reached through a link out of ownNodes, or this check would find them here.
  for (const Node* node : copied.ownNodes) EXPECT_EQ(sourceNodes.count(node), 0u) << node->getAstNodeName();
  // With equal counts and no node in common, the copy has a separate node for each one the source
  // owns.
  EXPECT_EQ(copied.ownNodes.size(), original.ownNodes.size());

  auto* copyProgram = static_cast<Program*>(copy.get());
  auto* copyClass = static_cast<ClassDeclaration*>(copyProgram->body[16].get());
  // The copied link still names the source's method although the copied class has a method of its
  // own: clone does not redirect links.
  EXPECT_EQ(static_cast<FunctionDeclarationLink*>(copyClass->body[2].get())->target, methodOf(program.get()));

  // The external constraints are copied but stay unlinked.
  FunctionDeclaration* copyMethod = methodOf(copyProgram);
  ASSERT_NE(copyMethod->externalGenericParams, nullptr);
  ASSERT_EQ(copyMethod->externalGenericParams->size(), 1u);
  // The walk does not reach the constraints, so the comparison of owned nodes says nothing about
  // them. Their separate address needs its own check.
  EXPECT_NE((*copyMethod->externalGenericParams)[0].get(), (*methodOf(program.get())->externalGenericParams)[0].get());
  EXPECT_EQ((*copyMethod->externalGenericParams)[0]->parent, nullptr);

  // Destroying the source leaves the copy whole.
  program.reset();
  WalkRecorder afterwards;
  // Index 2 is the link, after the constructor and the method. A walk follows links, so this one
  // must be gone before visitNode runs.
  copyClass->body.erase(copyClass->body.begin() + 2);  // the link pointed into the destroyed source
  afterwards.visitNode(copy.get());
  EXPECT_EQ(joined(afterwards.faults), "");
}

TEST(NodeKindsTest, FactoryWithoutLinkingLeavesEveryParentNull) {
  SyntaxTreeDelegateToken factory({});
  auto program = buildAllKinds(factory);

  // Collects the name of each visited node that has a parent. The visitor needs an override for
  // every kind, so the kind list generates them.
  struct ParentCollector : VisitorVisitChildrenByDefault {
// The trailing dots accept the further columns of the kind list, which are not used here. Each
// override has to call visitChildren itself, or the walk would stop at the first node.
#define ZORV_COLLECT(K, ...)                                    \
  void visit(K* node) override {                                \
    if (node->parent) linked.push_back(node->getAstNodeName()); \
    visitChildren(node);                                        \
  }
    ZORV_AST_NODE_KINDS(ZORV_COLLECT)
#undef ZORV_COLLECT
    std::vector<std::string> linked;
  } collector;
  collector.visitNode(program.get());
  EXPECT_EQ(joined(collector.linked), "");

  // setParent and setParentForChildren do nothing either.
  auto child = factory.createThisExpression();
  // Created empty so that the child can be attached by hand. The factory never sees the two
  // together until it is asked to link them.
  auto holder = factory.createExpressionStatement(nullptr);
  factory.setParent(holder.get(), child.get());
  EXPECT_EQ(child->parent, nullptr);
  // Puts the child in place first: setParentForChildren needs a child to act on, or the null
  // parent below would prove nothing.
  holder->expression = std::move(child);
  factory.setParentForChildren(holder.get());
  EXPECT_EQ(holder->expression->parent, nullptr);
}

TEST(NodeKindsTest, FactoryNodesStartBare) {
  SyntaxTreeDelegateToken factory({Opt::LINK_PARENTS});
  auto program = buildAllKinds(factory);
  WalkRecorder recorder;
  recorder.visitNode(program.get());
  // Nodes straight from the factory carry no location, annotations or scope; those have to be
  // added by whoever creates the node.
  for (const Node* node : recorder.ownNodes) {
    SCOPED_TRACE(node->getAstNodeName());
    EXPECT_FALSE(node->loc);
    EXPECT_FALSE(node->hasAnnotations());
    EXPECT_TRUE(node->scope.expired());
  }
}

// Every kind reaches itself through the INode it shares with the node's own root
// (no vtable pointer of its own), and from each of its mixins, which find the node
// at a fixed distance before themselves.
TEST(NodeKindsTest, EveryKindSharesItsINodeWithTheRoot) {
  SyntaxTreeDelegateToken factory({Opt::LINK_PARENTS});
  auto program = buildAllKinds(factory);
  WalkRecorder recorder;
  recorder.visitNode(program.get());
  for (const Node* visited : recorder.ownNodes) {
    // The recorder keeps const pointers, but the functions that are not const are to be tested
    // too. The tree itself is not const, so removing the qualifier is allowed.
    Node* node = const_cast<Node*>(visited);
    SCOPED_TRACE(node->getAstNodeName());
    INode* reach = node;
    // Equal addresses mean that the INode part lies at the very start of the node.
    EXPECT_EQ(static_cast<void*>(reach), static_cast<void*>(node));
    EXPECT_EQ(reach->node(), node);
    zorv::symbol_table::NodeBase* base = node;
    EXPECT_EQ(static_cast<INode*>(base)->node(), node);
    if (Symboled* symboled = node->asSymboled()) {
      EXPECT_EQ(symboled->node(), node);
      // The const and non-const ways back to the node are separate calls, so both are tried.
      EXPECT_EQ(static_cast<const Symboled*>(symboled)->node(), node);
    }
    if (Function* function = node->asFunction()) {
      EXPECT_EQ(function->node(), node);
    }
    if (Structure* structure = node->asStructure()) {
      EXPECT_EQ(structure->node(), node);
    }
    // The Named part is reached through the two kinds that have it. The dynamic_cast at the end of
    // the loop catches a further kind that gains it without being added here.
    Named* named = nullptr;
    if (auto* id = dyn_cast<Identifier>(node)) named = id;
    if (auto* type = dyn_cast<IdentifierType>(node)) named = type;
    if (named != nullptr) {
      EXPECT_EQ(named->node(), node);
      EXPECT_EQ(static_cast<const Named*>(named)->node(), node);
    }
    EXPECT_EQ(named != nullptr, dynamic_cast<Named*>(node) != nullptr);
  }
}

// The kinds a program holds most of, within the sizes they have: a field or base
// added to every node shows here.
TEST(NodeKindsTest, FrequentKindsKeepTheirSize) {
  struct Row {
    const char* kind;
    size_t size;
    size_t limit;
  };
  // The limits are upper bounds, so a smaller node passes. With Node at its 56 bytes, an
  // Identifier at 64 has 8 bytes for its own fields and a BinaryExpression at 80 has 24. One more
  // pointer in the base would therefore fail several rows at once.
  const Row rows[] = {
      {"Node", sizeof(Node), 56},
      {"Identifier", sizeof(Identifier), 64},
      {"IdentifierType", sizeof(IdentifierType), 64},
      {"MemberExpression", sizeof(MemberExpression), 80},
      {"BinaryExpression", sizeof(BinaryExpression), 80},
      {"AssignmentExpression", sizeof(AssignmentExpression), 80},
      {"CallExpression", sizeof(CallExpression), 88},
      {"NumericLiteral", sizeof(NumericLiteral), 72},
      {"ExpressionStatement", sizeof(ExpressionStatement), 64},
      {"VariableDeclarator", sizeof(VariableDeclarator), 88},
  };
  for (const Row& row : rows) EXPECT_LE(row.size, row.limit) << row.kind;
}

TEST(NodeKindsTest, KindIdsOfKindsMadeOnlyByTheFactory) {
  SyntaxTreeDelegate factory({Opt::LINK_PARENTS});
  // The IDs are written as plain numbers on purpose of comparison: a change in the numbering fails
  // here, while a named constant would change along with it.
  EXPECT_EQ(factory.createIllegalExpression()->kindId, 80u);
  // The inner type may be null, since only the kind ID is read.
  EXPECT_EQ(factory.createNullableType(nullptr)->kindId, 81u);
  EXPECT_EQ(factory.createExistentType(nullptr)->kindId, 82u);
  EXPECT_EQ(FunctionDeclarationLink().kindId, 43u);
}

// The kind tests answer as the class hierarchy does, for every kind: each family,
// each concrete class, and the Symboled and Function parts.
TEST(NodeKindsTest, KindCastsAgreeWithTheClassesOfEveryKind) {
  SyntaxTreeDelegateToken factory({Opt::LINK_PARENTS});
  auto program = buildAllKinds(factory);
  WalkRecorder recorder;
  recorder.visitNode(program.get());

  std::set<uint32_t> kindsChecked;
  for (const Node* node : recorder.ownNodes) {
    SCOPED_TRACE(node->getAstNodeName());
    kindsChecked.insert(node->kindId);
    const zorv::symbol_table::NodeBase* base = node;
// Checks two things for one class: the yes or no of isa, and the pointer from dyn_cast, which
// starts from the symbol table base and must arrive at the same address as dynamic_cast.
#define ZORV_CHECK_CLASS(C)                                               \
  EXPECT_EQ(isa<C>(node), dynamic_cast<const C*>(node) != nullptr) << #C; \
  EXPECT_EQ(dyn_cast<C>(base), dynamic_cast<const C*>(base)) << #C;
    // The abstract families come first, by hand, because the kind list holds only concrete
    // classes. Each node is tested against every class, so wrong matches are found as well as
    // missing ones.
    ZORV_CHECK_CLASS(Node)
    ZORV_CHECK_CLASS(Statement)
    ZORV_CHECK_CLASS(Declaration)
    ZORV_CHECK_CLASS(Expression)
    ZORV_CHECK_CLASS(Literal)
    ZORV_CHECK_CLASS(Parameter)
    ZORV_CHECK_CLASS(Type)
#define ZORV_CHECK_KIND(K, ...) ZORV_CHECK_CLASS(K)
    ZORV_AST_NODE_KINDS(ZORV_CHECK_KIND)
#undef ZORV_CHECK_KIND
#undef ZORV_CHECK_CLASS
    EXPECT_EQ(node->asSymboled(), dynamic_cast<const Symboled*>(node));
    // Compares addresses, not just presence: the accessor must return the Function part of this
    // very node, or null where the class has none.
    EXPECT_EQ(node->asFunction(), dynamic_cast<const Function*>(node));
    EXPECT_EQ(node->asStructure(), dynamic_cast<const Structure*>(node));
  }
  // Guards the loop itself. A kind missing from the fixture's tree would otherwise go untested
  // without any failure.
  EXPECT_EQ(kindsChecked.size(), size_t{ZORV_AST_NODE_KIND_COUNT});

  // Null is accepted by all three: isa answers false, and both casts hand back null, cast
  // included.
  const Node* none = nullptr;
  EXPECT_FALSE(isa<Expression>(none));
  EXPECT_EQ(dyn_cast<Identifier>(none), nullptr);
  EXPECT_EQ(cast<Identifier>(none), nullptr);
}
