/*
 * Holds the binary archive of syntax trees to exact bytes, and checks that reading undoes writing
 * and that broken input ends in cereal::Exception. The save and load helpers run the serializer
 * over strings in memory; bytes builds an archive from spaced hex and hex turns one back into
 * text, so expectations can be written by hand. Numbers in these layouts are little-endian: list
 * counts and string lengths take eight bytes, kind ids four, presence marks and flags one. Larger
 * trees come from buildArchiveTree.
 */
#include <gtest/gtest.h>

#include <cereal/details/helpers.hpp>
#include <sstream>
#include <streambuf>
#include <string>

#include "ArchiveFixture.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "parser/serial/CerealAstSerializer.h"

namespace zorv::parser::serial {
namespace {

using parser::testing::buildArchiveTree;
using parser::testing::kindsOf;
using parser::testing::listOf;
using parser::testing::parentFaults;
using parser::testing::printTree;
using Programs = IAstSerializer::Programs;

std::string save(const Programs& programs) {
  std::ostringstream out;
  CerealAstSerializer({}).saveInto(programs, out);
  return out.str();
}

Programs load(const std::string& bytes) {
  std::istringstream in(bytes);
  return CerealAstSerializer({}).loadFrom(in);
}

// "0a ff" -> the two bytes; spaces and "|" are only for reading.
std::string bytes(const std::string& hex) {
  // Pairs are formed after the separators are gone, so grouping has no effect: "0a|ff" and "0 af
  // f" both give the bytes 0a ff.
  std::string result;
  std::string digits;
  for (char c : hex)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    result += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return result;
}

std::string hex(const std::string& data) {
  static const char* digits = "0123456789abcdef";
  std::string result;
  // The loop variable is unsigned so that a byte such as 0x80 splits into 8 and 0; as a negative
  // char its shifted value would index before the digit table.
  for (unsigned char c : data) {
    if (!result.empty()) result += ' ';
    result += digits[c >> 4];
    result += digits[c & 15];
  }
  return result;
}

// Takes ownership of the statements. With the default path the program has none, which the archive
// shows as the path identity 00000000.
Programs oneProgram(std::vector<std::unique_ptr<Statement>> body, std::shared_ptr<std::string> path = nullptr) {
  Programs programs;
  programs.push_back(std::make_unique<Program>());
  programs.back()->body = std::move(body);
  programs.back()->path = std::move(path);
  return programs;
}

// The archive prefix of one program without path whose body holds one statement.
const std::string ONE_STATEMENT = "0100000000000000 01 00000000 0100000000000000";

// Gives the reader's complaint as text for the table of cases. Success yields "no exception",
// which then shows as a mismatch, while an exception of another type passes through and fails the
// test.
std::string cerealMessage(const std::string& data) {
  try {
    load(data);
  } catch (const cereal::Exception& e) {
    return e.what();
  }
  return "no exception";
}

TEST(CerealAstSerializerTest, NoProgramsIsEightZeroBytes) {
  EXPECT_EQ(save({}), std::string(8, '\0'));
  EXPECT_TRUE(load(std::string(8, '\0')).empty());
}

TEST(CerealAstSerializerTest, AbsentProgramIsOneZeroByteAndReadsBackAbsent) {
  Programs programs = oneProgram({});
  // emplace without a value inserts a null pointer, so the absent program stands first and the
  // reader must go on correctly after its single byte.
  programs.emplace(programs.begin());
  EXPECT_EQ(hex(save(programs)), hex(bytes("0200000000000000 00 | 01 00000000 0000000000000000")));
  Programs loaded = load(save(programs));
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0], nullptr);
  ASSERT_NE(loaded[1], nullptr);
  EXPECT_EQ(loaded[1]->path, nullptr);
}

// Sharing goes by pointer, not by text. The first use of a pointer stores a new identity with the
// high bit set, 0x80000001, followed by the string; the second program holds the same pointer and
// stores just 1. The third has an equal text in a string of its own, so it gets identity 2 and the
// text again.
TEST(CerealAstSerializerTest, SharedPathIsStoredOnceAndSharedAfterReading) {
  auto path = std::make_shared<std::string>("a.zrv");
  Programs programs = oneProgram({}, path);
  programs.push_back(std::make_unique<Program>());
  programs.back()->path = path;
  programs.push_back(std::make_unique<Program>());
  programs.back()->path = std::make_shared<std::string>("a.zrv");

  const std::string data = save(programs);
  EXPECT_EQ(hex(data), hex(bytes("0300000000000000"
                                 "| 01 01000080 0500000000000000 612e7a7276 0000000000000000"
                                 "| 01 01000000 0000000000000000"
                                 "| 01 02000080 0500000000000000 612e7a7276 0000000000000000")));
  Programs loaded = load(data);
  ASSERT_EQ(loaded.size(), 3u);
  ASSERT_NE(loaded[0]->path, nullptr);
  EXPECT_EQ(*loaded[0]->path, "a.zrv");
  EXPECT_EQ(loaded[0]->path, loaded[1]->path);
  ASSERT_NE(loaded[2]->path, nullptr);
  EXPECT_NE(loaded[2]->path, loaded[0]->path);
  EXPECT_EQ(*loaded[2]->path, "a.zrv");
}

// The exact records of the layouts that do not follow the declared field order, and
// of the values the format fixes.
TEST(CerealAstSerializerTest, RecordLayouts) {
  SyntaxTreeDelegate f({});
  // A program body takes statements, so expressions are wrapped. The wrapper accounts for the
  // leading 01 0d000000 in the expected bytes; cast adds 01 35000000 before the type and its
  // operand, 01 36000000, after it.
  auto expression = [&](std::unique_ptr<Expression> e) { return f.createExpressionStatement(std::move(e)); };
  auto cast = [&](std::unique_ptr<Type> t) {
    return expression(f.createCastExpression(std::move(t), f.createThisExpression()));
  };
  const std::string X = "01 01000000 00 0100000000000000 78";              // Identifier x, not a reference
  const std::string VOID = "01 02000000 01 00 0400000000000000 766f6964";  // built-in "void"
  struct Case {
    const char* name;
    std::unique_ptr<Statement> statement;
    std::string expected;
  };
  // In an expression slot an identifier carries its kind id, as X does, but as the name of the
  // class or function it is stored as presence, flag and text alone. Absent and empty differ: the
  // missing else is a single 00, while the function's empty generic list is 01 followed by a zero
  // count. The variadic index -1 is stored as four ff bytes.
  Case cases[] = {
      {"if without else ends in 0",
       f.createIfStatement(f.createIdentifier("x", false), f.createEmptyStatement(), nullptr),
       "01 0f000000 |" + X + "| 01 0b000000 | 00"},
      {"callback without variadic parameter",
       cast(f.createCallbackType(f.createIdentifierType("void", true, false), {}, {}, -1, nullptr)),
       "01 0d000000 | 01 35000000 | 01 05000000 |" + VOID +
           "| 0000000000000000 | 0000000000000000 | ffffffff | 01 36000000"},
      {"callback names are members and may be absent",
       cast(f.createCallbackType(nullptr, listOf<Type>(f.createIdentifierType("void", true, false)),
                                 listOf<Identifier>(nullptr), 0, nullptr)),
       "01 0d000000 | 01 35000000 | 01 05000000 | 00 | 0100000000000000" + VOID +
           "| 0100000000000000 00 | 00000000 | 01 36000000"},
      {"conditional stores test, consequent, alternate",
       expression(
           f.createConditionalExpression(f.createThisExpression(), f.createNullLiteral(), f.createUndefinedLiteral())),
       "01 0d000000 | 01 43000000 | 01 36000000 | 01 47000000 | 01 48000000"},
      {"string literal stores raw text first", expression(f.createStringLiteral("v", "'v'")),
       "01 0d000000 | 01 4a000000 | 0300000000000000 277627 | 0100000000000000 76"},
      {"modifier, then the wrapped statement",
       f.createModifier<StatementModifier>(Modifiers::STATIC, f.createEmptyStatement()),
       "01 26000000 | 03000000 | 01 0b000000"},
      {"update: operator, operand, prefix flag",
       expression(f.createUpdateExpression(UpdateExpression::Op::DECREMENT, f.createThisExpression(), true)),
       "01 0d000000 | 01 41000000 | 01000000 | 01 36000000 | 01"},
      {"member expression flags",
       expression(f.createMemberExpression(SyntaxTreeDelegate::MemExprAccessor::QUESTION_DOT, f.createThisExpression(),
                                           f.createIdentifier("x", false))),
       "01 0d000000 | 01 46000000 | 01 36000000 |" + X + "| 00 | 01"},
      {"class with absent and function with empty generic list",
       f.createClassDeclaration(
           f.createIdentifier("x", false),
           listOf<Statement>(f.createFunctionDeclaration(nullptr, f.createIdentifier("x", false), {}, nullptr,
                                                         std::make_unique<GenericParameterList>())),
           {}, nullptr),
       "01 24000000 | 01 00 0100000000000000 78 | 0100000000000000"
       "| 01 2a000000 | 00 | 01 00 0100000000000000 78 | 0000000000000000 | 01 0000000000000000 | 00 | 00"
       "| 0000000000000000 | 00"},
  };
  for (auto& c : cases) {
    const std::string data = save(oneProgram(listOf<Statement>(std::move(c.statement))));
    EXPECT_EQ(hex(data), hex(bytes(ONE_STATEMENT + c.expected))) << c.name;
    // Saving the loaded tree again must give the same bytes, so a stored field that the reader
    // drops or alters shows here.
    EXPECT_EQ(hex(save(load(data))), hex(data)) << c.name;
  }
}

TEST(CerealAstSerializerTest, ReadingAcceptsWhatTheWriterNeverProduces) {
  struct Case {
    const char* name;
    std::string body;  // the statements after the program's list count
    const char* expected;
  };
  // Kind ids 0x2b (43) and 0x53 (83) have nothing after them, so the reader goes straight on to
  // the next presence byte and still finds the EmptyStatement. In the second case the presence
  // bytes 02 and 07 and the reference flag 02 all act as 1.
  const Case cases[] = {
      {"link and unknown kind read as absent nodes, reading goes on",
       "0300000000000000 01 2b000000 | 01 53000000 | 01 0b000000", "Program path=none\n  EmptyStatement\n"},
      {"presence and flag bytes other than 1 count as true",
       "0100000000000000 02 0d000000 | 07 01000000 02 0100000000000000 78",
       "Program path=none\n  ExpressionStatement\n    Identifier x ref\n"},
  };
  for (const Case& c : cases) {
    Programs loaded = load(bytes("0100000000000000 01 00000000" + c.body));
    ASSERT_EQ(loaded.size(), 1u) << c.name;
    EXPECT_EQ(printTree(loaded[0].get()), c.expected) << c.name;
  }
  // printTree shows nothing for an absent node, so this looks at the list itself: absent elements
  // keep their places and three stay three.
  Programs loaded = load(bytes("0100000000000000 01 00000000 0300000000000000 01 2b000000 | 01 53000000 | 00"));
  ASSERT_EQ(loaded[0]->body.size(), 3u);
  EXPECT_EQ(loaded[0]->body[0], nullptr);
  EXPECT_EQ(loaded[0]->body[1], nullptr);
  EXPECT_EQ(loaded[0]->body[2], nullptr);
}

TEST(CerealAstSerializerTest, ReadingRefusesBrokenArchives) {
  struct Case {
    const char* name;
    std::string data;
    std::string message;
  };
  // The messages tell how far reading got. The cut string promises 5 bytes and has 2; identity 2
  // lacks the high bit, so it refers back to a string that was not read. The huge sizes are
  // 0x0fffffffffffffff: the list fails on the presence byte of its first element and the string on
  // a first request of 1048576 bytes, not of the full length. The last three put a node into a
  // slot for another class.
  const Case cases[] = {
      {"empty stream", "", "Failed to read 8 bytes from input stream! Read 0"},
      {"string cut short", bytes("0100000000000000 01 01000080 0500000000000000 612e"),
       "Failed to read 5 bytes from input stream! Read 2"},
      {"path refers to an identity not read", bytes("0100000000000000 01 02000000 0000000000000000"),
       "Error while trying to deserialize a smart pointer. Could not find id 2"},
      {"huge list count at the end of the stream", bytes("0100000000000000 01 00000000 ffffffffffffff0f"),
       "Failed to read 1 bytes from input stream! Read 0"},
      {"huge string length at the end of the stream", bytes("0100000000000000 01 01000080 ffffffffffffff0f"),
       "Failed to read 1048576 bytes from input stream! Read 0"},
      {"statement in an expression slot", bytes(ONE_STATEMENT + "01 0d000000 | 01 0b000000"),
       "Archived EmptyStatement does not fit a field of class Expression"},
      {"expression in a type slot", bytes(ONE_STATEMENT + "01 0d000000 | 01 35000000 | 01 36000000 | 01 36000000"),
       "Archived ThisExpression does not fit a field of class Type"},
      {"type in a statement slot", bytes(ONE_STATEMENT + "01 51000000 00"),
       "Archived NullableType does not fit a field of class Statement"},
  };
  for (const Case& c : cases) EXPECT_EQ(cerealMessage(c.data), c.message) << c.name;
}

TEST(CerealAstSerializerTest, StreamsThatCannotBeUsedThrow) {
  // Accepts nothing: every write comes back short.
  struct FullBuffer : std::streambuf {
    // With no buffer area the characters go through overflow, and eof there ends the write at 0 of
    // 8 bytes. An empty program list is enough, since its count alone takes eight bytes.
    int_type overflow(int_type) override { return traits_type::eof(); }
  } full;
  std::ostream fullStream(&full);
  try {
    CerealAstSerializer({}).saveInto({}, fullStream);
    ADD_FAILURE() << "expected cereal::Exception";
  } catch (const cereal::Exception& e) {
    EXPECT_STREQ(e.what(), "Failed to write 8 bytes to output stream! Wrote 0");
  }
  std::ostream noOutput(nullptr);
  EXPECT_THROW(CerealAstSerializer({}).saveInto({}, noOutput), cereal::Exception);
  std::istream noInput(nullptr);
  EXPECT_THROW(CerealAstSerializer({}).loadFrom(noInput), cereal::Exception);
}

TEST(CerealAstSerializerTest, EveryTruncationOfAnArchiveThrows) {
  Programs programs;
  programs.push_back(buildArchiveTree());
  const std::string data = save(programs);
  // Covers the prefixes from no bytes to all but the last one. None may pass as a shorter archive,
  // so the end of the stream must not read as an absent node or an empty list.
  for (size_t length = 0; length < data.size(); ++length)
    EXPECT_THROW(load(data.substr(0, length)), cereal::Exception) << "cut at " << length;
  // Bytes after the last program are not read.
  EXPECT_EQ(load(data + "garbage").size(), 1u);
}

TEST(CerealAstSerializerTest, TreeOfAllKindsRoundTrips) {
  Programs programs;
  programs.push_back(buildArchiveTree());
  // Guards the fixture: a node kind that is added but not built by buildArchiveTree makes the
  // assertion below fail. Id 43 is the link kind, which reads back as an absent node and so cannot
  // round-trip.
  std::set<uint32_t> expectedKinds;
  for (uint32_t id = 0; id < ZORV_AST_NODE_KIND_COUNT; ++id)
    if (id != 43) expectedKinds.insert(id);
  ASSERT_EQ(kindsOf(programs[0].get()), expectedKinds);

  const std::string data = save(programs);
  Programs loaded = load(data);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(printTree(loaded[0].get()), printTree(programs[0].get()));
  EXPECT_EQ(save(loaded), data);
}

// Every node's parent is the node that owns it, callback parameter names included;
// nothing else that the parser sets is there.
TEST(CerealAstSerializerTest, LoadedNodesCarryTheirFieldsAndParentsOnly) {
  Programs programs;
  programs.push_back(buildArchiveTree());
  Programs loaded = load(save(programs));
  struct Check : VisitorVisitChildrenByDefault {
// Gives the visitor one override per entry of ZORV_AST_NODE_KINDS, so a new kind is checked once
// it is in that list. The override records the kind of a node that has a location or a live scope,
// counts it and walks on to its children.
#define ZORV_CHECK_VISIT(K, ...)                                              \
  void visit(K* node) override {                                              \
    if (node->loc || !node->scope.expired()) faults += std::string(#K) + " "; \
    ++count;                                                                  \
    visitChildren(node);                                                      \
  }
    ZORV_AST_NODE_KINDS(ZORV_CHECK_VISIT)
#undef ZORV_CHECK_VISIT
    std::string faults;
    int count = 0;
  } check;
  check.visit(loaded[0].get());
  // Without this lower bound a walk that stopped at the root would pass, because it would gather
  // no faults.
  EXPECT_GT(check.count, 100);
  EXPECT_EQ(check.faults, "");
  EXPECT_EQ(loaded[0]->parent, nullptr);
  EXPECT_EQ(parentFaults(loaded[0].get()), std::vector<std::string>{});
}

// The names read go to the name table of the reading thread.
TEST(CerealAstSerializerTest, LoadedNamesAreInternedInTheReadersTable) {
  Programs programs;
  programs.push_back(buildArchiveTree());
  const std::string data = save(programs);
  // The tree is built and saved before this table comes into use, so its entries come from load.
  // Declaration order matters as well: the loaded trees are destroyed first, then use, then the
  // table.
  common::NameTable table;
  const common::NameTable::Use use(table);
  Programs loaded = load(data);
  // Overriding two visit overloads would hide the others; the using declaration keeps them
  // callable, and the call on the program below depends on it.
  struct Collect : VisitorVisitChildrenByDefault {
    using VisitorVisitChildrenByDefault::visit;
    void visit(Identifier* node) override { names.push_back(node->name); }
    void visit(IdentifierType* node) override { names.push_back(node->name); }
    std::vector<common::Name> names;
  } collect;
  collect.visit(loaded[0].get());
  ASSERT_GT(table.size(), 10u);
  ASSERT_GE(collect.names.size(), table.size());
  for (const common::Name& name : collect.names) {
    EXPECT_EQ(name.id(), table.intern(name.str()).id()) << name;
  }
}

TEST(CerealAstSerializerTest, WriterRefusesNodesTheReaderCannotPlace) {
  auto withStatement = [](std::unique_ptr<Statement> statement) {
    return oneProgram(listOf<Statement>(std::make_unique<EmptyStatement>(), std::move(statement)));
  };
  auto unknown = std::make_unique<EmptyStatement>();
  // The kind id is overwritten on ordinary EmptyStatement objects: 83 is an unknown kind, and
  // WrongStatement::ID belongs to a class that the object is not. The writer has to hold the id
  // against the object, or the second would be stored under a false kind.
  unknown->kindId = 83;
  auto mislabelled = std::make_unique<EmptyStatement>();
  mislabelled->kindId = WrongStatement::ID;
  std::ostringstream out;
  EXPECT_THROW(CerealAstSerializer({}).saveInto(withStatement(std::make_unique<FunctionDeclarationLink>()), out),
               cereal::Exception);
  EXPECT_THROW(CerealAstSerializer({}).saveInto(withStatement(std::move(unknown)), out), cereal::Exception);
  EXPECT_THROW(CerealAstSerializer({}).saveInto(withStatement(std::move(mislabelled)), out), cereal::Exception);
}

TEST(CerealAstSerializerTest, NestingIsLimitedOnBothSides) {
  auto nested = [](int depth) {
    std::unique_ptr<Expression> expression = std::make_unique<ThisExpression>();
    for (int i = 0; i < depth; ++i) {
      auto group = std::make_unique<GroupExpression>();
      group->expression = std::move(expression);
      expression = std::move(group);
    }
    auto statement = std::make_unique<ExpressionStatement>();
    statement->expression = std::move(expression);
    return oneProgram(listOf<Statement>(std::move(statement)));
  };
  // Program, statement and the innermost expression add three levels.
  const std::string deepest = save(nested(1997));
  EXPECT_EQ(load(deepest).size(), 1u);
  std::ostringstream out;
  // 1997 groups and the three other levels make 2000, which passes; one more group makes 2001 and
  // is refused.
  EXPECT_THROW(CerealAstSerializer({}).saveInto(nested(1998), out), cereal::Exception);

  // The same depth written by hand is refused by the reader.
  std::string tooDeep = bytes(ONE_STATEMENT + "01 0d000000");
  // Each record is a present group whose expression is the next record, so 1998 of them put the
  // closing expression at level 2001.
  for (int i = 0; i < 1998; ++i) tooDeep += bytes("01 3c000000");
  tooDeep += bytes("01 36000000");
  EXPECT_THROW(load(tooDeep), cereal::Exception);
}

}  // namespace
}  // namespace zorv::parser::serial
