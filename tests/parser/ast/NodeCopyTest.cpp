/*
 * Builds syntax nodes through one shared factory, clones them and compares the clone with its
 * source. The checks sort a node's state into three groups: handles that both nodes share,
 * children and lists that the copy owns and links to itself, and state that a copy starts without.
 * The rest covers what nodes answer about themselves: external types, equality, structure access,
 * flags, marks and number suffixes. Most copies go through cloneOf, while the flag and mark tests
 * also use the copy and move operations directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TreeFixture.h"
#include "parser/ast/SyntaxTreeDelegate.h"

using namespace zorv::parser;
using namespace zorv::parser::testing;
namespace st = zorv::symbol_table;

namespace {

// Shared by the tests below. With parent linking on, a created node becomes the parent of the
// children handed to it; the external type checks depend on this, since a declarator gets its
// answer from the declaration around it.
SyntaxTreeDelegate factory({SyntaxTreeDelegate::Options::LINK_PARENTS});

// Symbols and tables are only shared by nodes, never followed: a handle on an owned
// int stands in for one.
template <class T>
std::shared_ptr<T> opaque() {
  // The aliasing constructor keeps the int's control block but stores the address as a T*. The
  // last release therefore deletes an int and never runs a destructor of T. The result may be
  // copied and compared, but must not be dereferenced.
  auto owner = std::make_shared<int>(0);
  return std::shared_ptr<T>(owner, reinterpret_cast<T*>(owner.get()));
}

// The last argument is the member name flag, which stays off for all types made here. Built-in is
// off unless asked for, so type("int") and type("int", true) are different types.
std::unique_ptr<IdentifierType> type(const char* name, bool builtIn = false) {
  return factory.createIdentifierType(name, builtIn, false);
}

// Passes ownership of the clone to a pointer of the argument's static type. The cast is unchecked,
// so the argument must be declared as the node's concrete kind.
template <class T>
std::unique_ptr<T> cloneOf(const T& node) {
  return std::unique_ptr<T>(static_cast<T*>(node.clone().release()));
}

}  // namespace

TEST(NodeCopyTest, CopyKeepsBaseStateAndSharesSymbolsScopesAndPaths) {
  auto path = std::make_shared<std::string>("a.zorv");
  // The final argument makes the parameter variadic, a value that differs from a plain
  // parameter's, so the isVariadic check on the copy shows that the flag was carried over.
  auto parameter = factory.createParameter(type("int", true), factory.createIdentifier("p", false), true);
  parameter->loc = NodeLocation({1, 2}, {1, 7}, SourceFiles::add(path, false));
  // The scope link is followed to give an owning pointer, so the scope is a real one.
  auto scopeOwner = st::Scope::createLonelyScope();
  // The node holds its scope weakly. The local owner must live until lock() is called on the copy;
  // otherwise the lock would give null and the comparison would fail.
  parameter->scope = scopeOwner;
  parameter->setSymbol(opaque<st::Symbol>());
  // Gives the source a parent that is not null. Without it, the null parent found on the copy
  // could simply have been taken over from the source.
  Identifier parent;
  parameter->parent = &parent;

  auto copy = cloneOf(*parameter);
  EXPECT_EQ(copy->parent, nullptr);
  ASSERT_TRUE(copy->loc);
  EXPECT_EQ(copy->getLoc(), parameter->getLoc());
  // Compared by address: the copy's location leads to the very string registered with SourceFiles,
  // not to another one with equal text.
  EXPECT_EQ(copy->getLoc().path, path.get());
  EXPECT_EQ(copy->getLoc().start, (Position{1, 2}));
  EXPECT_EQ(copy->getLoc().end, (Position{1, 7}));
  EXPECT_EQ(copy->scope.lock(), scopeOwner);
  EXPECT_EQ(copy->symbol, parameter->symbol);
  EXPECT_TRUE(copy->isVariadic);
  // Children are owned, so the copy needs its own, and their parent must be the copy. A child
  // still pointing at the source would dangle once the source is destroyed.
  EXPECT_NE(copy->id.get(), parameter->id.get());
  EXPECT_EQ(copy->id->parent, copy.get());
  EXPECT_EQ(copy->type->parent, copy.get());
}

TEST(NodeCopyTest, ProgramSharesTableAndPathButNotErrors) {
  // One error is enough to tell the outcomes apart: after cloning, the source must still have 1
  // and the copy 0, so the list is neither copied nor moved out.
  std::vector<ParseError> errors{ParseError("bad", 0, 1, 0)};
  auto program = factory.createProgram(listOf<Statement>(factory.createEmptyStatement()),
                                       std::make_shared<std::string>("p.zorv"), std::move(errors));
  program->symbolTable = opaque<st::SymbolTable>();

  auto copy = cloneOf(*program);
  EXPECT_EQ(copy->symbolTable, program->symbolTable);
  EXPECT_EQ(copy->path, program->path);
  EXPECT_TRUE(copy->errors.empty());
  EXPECT_EQ(program->errors.size(), 1u);
  ASSERT_EQ(copy->body.size(), 1u);
  EXPECT_EQ(copy->body[0]->parent, copy.get());
}

TEST(NodeCopyTest, ListsKeepNullEntriesAndOptionalListsTheirAbsence) {
  // The middle entry is null and the first case has no test. Three entries must come out as three,
  // because dropping the null would shift the last case from index 2 to 1.
  auto cases = listOf<SwitchCase>(factory.createSwitchCase(nullptr, {}), nullptr,
                                  factory.createSwitchCase(factory.createThisExpression(), {}));
  auto switchStatement = factory.createSwitchStatement(factory.createThisExpression(), std::move(cases));
  auto switchCopy = cloneOf(*switchStatement);
  ASSERT_EQ(switchCopy->cases.size(), 3u);
  EXPECT_EQ(switchCopy->cases[1], nullptr);
  EXPECT_EQ(switchCopy->cases[0]->parent, switchCopy.get());
  EXPECT_EQ(switchCopy->cases[0]->test, nullptr);
  EXPECT_EQ(switchCopy->cases[2]->parent, switchCopy.get());

  // A missing generic list and an empty one are different states. Null must stay null, and an
  // empty list must become another empty list owned by the copy.
  auto withoutGenerics = factory.createClassDeclaration(factory.createIdentifier("A", false), {}, {}, nullptr);
  EXPECT_EQ(cloneOf(*withoutGenerics)->genericParams, nullptr);
  auto emptyGenerics = factory.createClassDeclaration(factory.createIdentifier("B", false), {}, {},
                                                      std::make_unique<GenericParameterList>());
  auto emptyCopy = cloneOf(*emptyGenerics);
  ASSERT_NE(emptyCopy->genericParams, nullptr);
  EXPECT_TRUE(emptyCopy->genericParams->empty());
  EXPECT_NE(emptyCopy->genericParams.get(), emptyGenerics->genericParams.get());

  // Two parameter types with two names, the first of them null. The null has to keep its place, or
  // "n" would move from the second parameter to the first.
  auto plain =
      factory.createCallbackType(type("void"), listOf<Type>(type("int"), type("int")),
                                 listOf<Identifier>(nullptr, factory.createIdentifier("n", false)), -1, nullptr);
  auto plainCopy = cloneOf(*plain);
  EXPECT_EQ(plainCopy->variadicIndex, -1);
  EXPECT_EQ(plainCopy->variadicIndices, nullptr);
  ASSERT_EQ(plainCopy->cbParamNames.size(), 2u);
  EXPECT_EQ(plainCopy->cbParamNames[0], nullptr);
  EXPECT_EQ(plainCopy->cbParamNames[1]->parent, plainCopy.get());

  // The index list sits behind an owning pointer, so the copy needs a list of its own with equal
  // numbers. Sharing the address would end in a double delete.
  auto variadic = factory.createCallbackType(type("void"), {}, {}, 0,
                                             std::make_unique<std::vector<uint32_t>>(std::vector<uint32_t>{0, 2}));
  auto variadicCopy = cloneOf(*variadic);
  ASSERT_NE(variadicCopy->variadicIndices, nullptr);
  EXPECT_NE(variadicCopy->variadicIndices.get(), variadic->variadicIndices.get());
  EXPECT_EQ(*variadicCopy->variadicIndices, (std::vector<uint32_t>{0, 2}));
}

TEST(NodeCopyTest, ModifierChainsAndLinks) {
  auto function =
      factory.createFunctionDeclaration(type("void"), factory.createIdentifier("f", false), {}, nullptr, nullptr);
  // Taken before the function is moved into the modifiers. The move passes on ownership and leaves
  // the node where it is, so the address stays valid as long as the chain lives.
  FunctionDeclaration* target = function.get();
  auto chain = factory.createModifier<StatementModifier>(
      Modifiers::PUBLIC, factory.createModifier<StatementModifier>(Modifiers::STATIC, std::move(function)));
  auto copy = cloneOf(*chain);
  EXPECT_EQ(copy->modifier, Modifiers::PUBLIC);
  // The wrapped node is cast before its kind is known, so the assertion on the kind ID comes
  // before the modifier is read.
  auto* inner = static_cast<StatementModifier*>(copy->wrapped.get());
  ASSERT_EQ(inner->kindId, StatementModifier::ID);
  EXPECT_EQ(inner->parent, copy.get());
  EXPECT_EQ(inner->modifier, Modifiers::STATIC);
  ASSERT_EQ(inner->wrapped->kindId, FunctionDeclaration::ID);
  EXPECT_NE(inner->wrapped.get(), target);
  EXPECT_EQ(inner->wrapped->parent, inner);

  // A link refers to its target without owning it. Cloning copies the bare pointer, so both links
  // name the original function, unlike the modifier chain, whose clone wraps a new one.
  FunctionDeclarationLink link;
  link.target = target;
  auto linkCopy = cloneOf(link);
  EXPECT_EQ(linkCopy->target, target);
  EXPECT_EQ(linkCopy->kindId, 43u);
  // Destroying the cloned link must leave the function alone. The chain still owns it, and reading
  // its name afterwards would touch freed memory if the link had deleted it.
  linkCopy.reset();
  EXPECT_EQ(target->id->name, "f");  // the target outlives its links
}

TEST(NodeCopyTest, ExternalTypes) {
  // A type counts as external only if it is built-in and its whole name is "external". The two
  // near misses below each break one condition: the right name without the flag, and "externals"
  // with it.
  auto external = [] { return type("external", true); };
  auto declaration = [&](std::unique_ptr<Type> declared) {
    return factory.createVariableDeclaration(
        listOf<VariableDeclarator>(factory.createVariableDeclarator(factory.createIdentifier("v", false), nullptr)),
        std::move(declared));
  };
  auto externalDeclaration = declaration(external());
  auto notBuiltIn = declaration(type("external"));
  auto longerName = declaration(type("externals", true));
  // A statement around an external declaration answers false, and so do a modifier around such a
  // statement and a for loop with one in its head. The answer does not rise from a child to the
  // nodes that contain it.
  auto statement = factory.createVariableStatement(declaration(external()));
  auto wrapped = factory.createModifier<StatementModifier>(Modifiers::PUBLIC,
                                                           factory.createVariableStatement(declaration(external())));
  auto forLoop = factory.createForStatement(declaration(external()), nullptr, nullptr, factory.createEmptyStatement());
  auto parameter = factory.createParameter(external(), factory.createIdentifier("p", false), false);
  auto function =
      factory.createFunctionDeclaration(external(), factory.createIdentifier("f", false), {}, nullptr, nullptr);
  auto expression = factory.createFunctionExpression(external(), nullptr, {}, factory.createBlockStatement({}));
  // Same shape as the expression before it except for the return type, so the differing answers
  // can come from the type alone.
  auto typedExpression =
      factory.createFunctionExpression(type("int", true), nullptr, {}, factory.createBlockStatement({}));
  // These two answer true with no type given at all: being an external statement or declarator is
  // enough.
  auto externals = factory.createExternalStatement({});
  auto externalDeclarator = factory.createExternalDeclarator(factory.createIdentifier("x", false), nullptr);
  // Has no declaration as its parent and so no type to look up. It must answer false rather than
  // follow a null parent.
  auto orphan = factory.createVariableDeclarator(factory.createIdentifier("o", false), nullptr);
  auto cls = factory.createClassDeclaration(factory.createIdentifier("C", false), {}, {}, nullptr);
  auto module = factory.createModuleDeclaration(false, factory.createIdentifier("M", false), {});

  // Pointers to the symbol table's base class let unrelated kinds share one table, and the call
  // below goes through that base.
  const std::pair<const st::NodeBase*, bool> cases[] = {
      {externalDeclaration.get(), true},
      {externalDeclaration->declarators[0].get(), true},
      {notBuiltIn.get(), false},
      {notBuiltIn->declarators[0].get(), false},
      {longerName.get(), false},
      {statement.get(), false},
      {wrapped.get(), false},
      {forLoop.get(), false},
      {parameter.get(), true},
      {function.get(), true},
      {expression.get(), true},
      {typedExpression.get(), false},
      {externals.get(), true},
      {externalDeclarator.get(), true},
      {orphan.get(), false},
      {cls.get(), false},
      {module.get(), false},
  };
  for (const auto& [node, expected] : cases) EXPECT_EQ(node->hasExternalType(), expected) << node->getAstNodeName();
}

TEST(NodeCopyTest, IdentifierEqualityAndStructureAccess) {
  auto a = factory.createIdentifier("x", true);
  auto b = factory.createIdentifier("x", true);
  auto declared = factory.createIdentifier("x", false);
  auto other = factory.createIdentifier("y", true);
  // Equality looks at the name and the reference flag, not at identity: two separate nodes for a
  // referenced "x" are equal, while a declared "x" or a referenced "y" differs.
  EXPECT_TRUE(*a == *a);
  EXPECT_TRUE(*a == *b);
  EXPECT_FALSE(*a == *declared);
  EXPECT_FALSE(*a == *other);

  auto cls = factory.createClassDeclaration(factory.createIdentifier("C", false), {}, {}, nullptr);
  auto interface = factory.createInterfaceDeclaration(factory.createIdentifier("I", false), {}, {}, nullptr);
  auto function = factory.createFunctionExpression(type("void"), nullptr, {}, nullptr);
  // The cast moves the pointer to the Structure part inside the node, which is the address
  // asStructure() must return. Kinds without that part give null.
  EXPECT_EQ(cls->asStructure(), static_cast<Structure*>(cls.get()));
  EXPECT_EQ(interface->asStructure(), static_cast<Structure*>(interface.get()));
  EXPECT_EQ(function->asStructure(), nullptr);
  EXPECT_EQ(a->asStructure(), nullptr);
  // The mixin reaches its node.
  EXPECT_EQ(cls->asStructure()->node(), cls.get());
}

// The flags of names and name types share one byte beside the kind ID: each flag is
// set and cleared alone, leaves the kind ID and the other flag as they were, and a
// clone, a copy and a move take all of them over.
TEST(NodeCopyTest, NameFlagsAreKeptApartAndTravelWithTheNode) {
  // The two loops run through all four starting states, so each flag is set and cleared with the
  // other one both on and off.
  const bool both[] = {false, true};
  for (bool builtIn : both) {
    for (bool member : both) {
      SCOPED_TRACE(std::string(builtIn ? "built-in" : "declared") + (member ? ", member name" : ""));
      auto node = factory.createIdentifierType("T", builtIn, member);
      EXPECT_EQ(node->isBuiltIn(), builtIn);
      EXPECT_EQ(node->isMemberName(), member);
      EXPECT_EQ(node->kindId, IdentifierType::ID);
      const auto clone = cloneOf(*node);
      EXPECT_EQ(clone->isBuiltIn(), builtIn);
      EXPECT_EQ(clone->isMemberName(), member);
      // The temporary clone lives until the end of this statement, long enough to be moved from.
      // The source node stays intact for the steps after it.
      IdentifierType moved(std::move(*cloneOf(*node)));
      EXPECT_EQ(moved.isBuiltIn(), builtIn);
      EXPECT_EQ(moved.isMemberName(), member);
      // The flags are flipped one after the other. Starting from built-in false and member true,
      // this gives true and true, then setMemberName gives true and false. Each step must leave
      // the other flag alone.
      node->setBuiltIn(!builtIn);
      EXPECT_EQ(node->isBuiltIn(), !builtIn);
      EXPECT_EQ(node->isMemberName(), member);
      node->setMemberName(!member);
      EXPECT_EQ(node->isBuiltIn(), !builtIn);
      EXPECT_EQ(node->isMemberName(), !member);
      EXPECT_EQ(node->kindId, IdentifierType::ID);
      // The copy keeps what it was made with.
      EXPECT_EQ(clone->isBuiltIn(), builtIn);
      EXPECT_EQ(clone->isMemberName(), member);
    }
  }
  for (bool reference : both) {
    SCOPED_TRACE(reference ? "reference" : "declared name");
    auto id = factory.createIdentifier("x", reference);
    EXPECT_EQ(id->isReference(), reference);
    EXPECT_EQ(cloneOf(*id)->isReference(), reference);
    id->setReference(!reference);
    EXPECT_EQ(id->isReference(), !reference);
    EXPECT_EQ(id->kindId, Identifier::ID);
    // Going back to the starting value makes each round both set and clear the flag.
    id->setReference(reference);
    EXPECT_EQ(id->isReference(), reference);
  }
}

// A node's own marks belong to that node alone: a clone, a copy and a node moved
// into or out of have none, copying another node over a marked one keeps its mark,
// and they share their byte with neither the kind ID nor the kind's own flags.
TEST(NodeCopyTest, OwnMarksStayOnTheMarkedNodeOnly) {
  constexpr auto CONVERTED = Node::OwnMark::CONVERTED;
  auto id = factory.createIdentifier("x", true);
  EXPECT_FALSE(id->hasOwnMark(CONVERTED));
  id->setOwnMark(CONVERTED);
  EXPECT_TRUE(id->hasOwnMark(CONVERTED));
  EXPECT_TRUE(id->isReference());
  EXPECT_EQ(id->kindId, Identifier::ID);
  // Clearing the kind's own flag while a mark is set shows that the write does not wipe the
  // neighbouring bits.
  id->setReference(false);
  EXPECT_TRUE(id->hasOwnMark(CONVERTED));

  // The marked identifier becomes the left operand, so the tree now has marks at two levels.
  // Cloning must drop both, while the source keeps its own.
  auto binary =
      factory.createBinaryExpression(BinaryExpression::Op::BIT_OR, std::move(id), factory.createNumericLiteral("0"));
  binary->setOwnMark(CONVERTED);
  const auto clone = cloneOf(*binary);
  EXPECT_FALSE(clone->hasOwnMark(CONVERTED));
  EXPECT_FALSE(clone->left->hasOwnMark(CONVERTED));
  EXPECT_TRUE(binary->left->hasOwnMark(CONVERTED));

  BinaryExpression copied(*binary);
  EXPECT_FALSE(copied.hasOwnMark(CONVERTED));

  // Node's own assignments, as a kind's would call them.
  const auto assign = [](Node& target, const Node& from) { target = from; };
  // Both lambdas take plain Node references, so the base's assignment is chosen and the operands
  // of the two expressions are left out of it.
  const auto moveAssign = [](Node& target, Node& from) { target = std::move(from); };
  auto marked = cloneOf(*binary);
  marked->setOwnMark(CONVERTED);
  assign(*marked, *clone);
  EXPECT_TRUE(marked->hasOwnMark(CONVERTED));
  auto unmarked = cloneOf(*clone);
  // Here the mark is on the source of the copy: a copy assignment neither brings a mark in nor, as
  // just before, takes one away.
  assign(*unmarked, *binary);
  EXPECT_FALSE(unmarked->hasOwnMark(CONVERTED));
  // Moving differs from copying: the target loses its mark even though the source has none.
  moveAssign(*marked, *unmarked);
  EXPECT_FALSE(marked->hasOwnMark(CONVERTED));
  auto source = cloneOf(*clone);
  source->setOwnMark(CONVERTED);
  // The reverse case, with a marked source. The mark disappears from both sides instead of
  // travelling with the contents.
  moveAssign(*unmarked, *source);
  EXPECT_FALSE(unmarked->hasOwnMark(CONVERTED));
  EXPECT_FALSE(source->hasOwnMark(CONVERTED));
}

// Each own mark has a bit of its own: setting one neither sets nor clears another,
// and each is dropped by a clone alone.
TEST(NodeCopyTest, OwnMarksAreIndependent) {
  const Node::OwnMark marks[] = {Node::OwnMark::CONVERTED, Node::OwnMark::WITHOUT_NULLABLE};
  for (const Node::OwnMark mark : marks) {
    SCOPED_TRACE(static_cast<int>(mark));
    auto id = factory.createIdentifier("x", true);
    id->setOwnMark(mark);
    for (const Node::OwnMark other : marks) EXPECT_EQ(id->hasOwnMark(other), other == mark);
    // Sets the first mark a second time as well. It must still be set afterwards, so setting is
    // not a toggle.
    for (const Node::OwnMark other : marks) id->setOwnMark(other);
    for (const Node::OwnMark other : marks) EXPECT_TRUE(id->hasOwnMark(other));
    EXPECT_TRUE(id->isReference());
    const auto clone = cloneOf(*id);
    for (const Node::OwnMark other : marks) EXPECT_FALSE(clone->hasOwnMark(other));
  }
}

// A number's suffix lives in the node: every suffix the lexer reads, and the longest
// the field holds, survive a copy; a shorter text replaces a longer one whole; a text
// too long is refused and leaves the suffix as it was.
TEST(NodeCopyTest, NumberSuffixesKeepTheirLetters) {
  for (const char* text : {"", "d", "D", "f", "F", "L", "UL", "ABCDEFG"}) {
    SCOPED_TRACE(text);
    auto number = factory.createNumericLiteral("12");
    number->suffix = text;
    EXPECT_EQ(number->suffix, text);
    // The length is checked apart from the text, so that stray characters behind a short suffix
    // would be noticed.
    EXPECT_EQ(number->suffix.size(), std::string(text).size());
    auto copy = number->clone();
    auto* copied = static_cast<NumericLiteral*>(copy.get());
    EXPECT_EQ(copied->suffix, number->suffix);
    EXPECT_EQ(copied->value + copied->suffix, "12" + std::string(text));
  }
  NumberSuffix suffix("UL");
  // "U" is the beginning of "UL" and "ULL" continues it. Both must differ, so the comparison
  // covers the length and not just the common letters.
  EXPECT_NE(suffix, "U");
  EXPECT_NE(suffix, "ULL");
  suffix = "f";
  EXPECT_EQ(suffix.view(), "f");
  EXPECT_FALSE(suffix.empty());
  // Seven letters fit and this text has eight. The check has to come before any letter is written,
  // or the old "f" would be lost.
  EXPECT_THROW(suffix = "ABCDEFGH", std::length_error);
  EXPECT_EQ(suffix, "f");
  suffix = "";
  EXPECT_TRUE(suffix.empty());
  EXPECT_NE(suffix, NumberSuffix("f"));
}
