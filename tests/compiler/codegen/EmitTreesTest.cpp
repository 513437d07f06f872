// Emission of trees that only the lowering passes and dead-code elimination
// produce: statements of type-checked snippets written one by one by a
// generator whose record of used nodes the test decides.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "GeneratorFixture.h"
#include "common/InternalError.h"
#include "compiler/services/GlobalAnnotations.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"

namespace zorv::testing {
namespace {

// A type-checked main file without the standard library.
class Snippet {
 public:
  explicit Snippet(const std::string& text) : front({{"main", text}}, false, false, true) {
    if (!front.log().getErrors().empty()) throw std::runtime_error("snippet has errors: " + text);
  }

  parser::Statement* statement(size_t index) { return front.program("main")->body.at(index).get(); }
  template <class T>
  std::vector<T*> nodes() {
    std::vector<T*> found;
    for (parser::Node* n : allNodes(front.program("main"))) {
      if (isa<T>(n)) found.push_back(static_cast<T*>(n));
    }
    return found;
  }

  FrontEnd front;
};

// The text of each statement written alone.
std::vector<std::string> writeEach(compiler::DceResult used, const std::vector<parser::Statement*>& statements) {
  std::vector<std::string> texts;
  for (parser::Statement* statement : statements) {
    EmptyGenerator gen(used);
    gen.impl->visitNode(statement);
    texts.push_back(gen.text());
  }
  return texts;
}

TEST(EmitTrees, AssignmentToEliminatedVariableKeepsOnlyUsedValues) {
  Snippet s("external f;\nint x = 1;\nx = 2;\nf(x = 3);\nfor (x = 4; f(); x = 5) f();\nf((x = 6) + 1);\nx = x = 7;");
  const std::vector<parser::Statement*> statements = {s.statement(1), s.statement(2), s.statement(3),
                                                      s.statement(4), s.statement(5), s.statement(6)};
  // Eliminated: a whole statement or loop header part goes, a used value stays.
  EXPECT_EQ(writeEach({}, statements), (std::vector<std::string>{";", "", "f(3);", "for(;f();)f();", "f(6+1);", ""}));
  compiler::DceResult used;
  used.markAsUsed(s.nodes<parser::VariableDeclarator>().front());
  EXPECT_EQ(writeEach(used, statements),
            (std::vector<std::string>{"var x=1;", "x=2;", "f(x=3);", "for(x=4;f();x=5)f();", "f((x=6)+1);", "x=x=7;"}));
}

// A list of declarators writes the used ones alone, in their order, whichever of
// them come first; with none used the declaration writes nothing.
TEST(EmitTrees, VariableListsWriteTheUsedDeclaratorsOnly) {
  Snippet s("int a = 1, b = 2, c = 3;");
  const std::vector<parser::VariableDeclarator*> declarators = s.nodes<parser::VariableDeclarator>();
  ASSERT_EQ(declarators.size(), 3U);
  const struct {
    std::vector<size_t> used;
    const char* expected;
  } rows[] = {
      {{}, ";"},
      {{0}, "var a=1;"},
      {{1}, "var b=2;"},
      {{2}, "var c=3;"},
      {{0, 2}, "var a=1,c=3;"},
      {{1, 2}, "var b=2,c=3;"},
      {{0, 1, 2}, "var a=1,b=2,c=3;"},
  };
  for (const auto& row : rows) {
    compiler::DceResult used;
    for (const size_t index : row.used) used.markAsUsed(declarators[index]);
    EXPECT_EQ(writeEach(used, {s.statement(0)}), std::vector<std::string>{row.expected}) << row.expected;
  }
}

TEST(EmitTrees, InlinedInitialiserBodiesStandBetweenVariableLists) {
  Snippet s("external f;\nint a = 1, b = function() { f(); return 2; }(), c = 3;");
  compiler::DceResult used;
  for (parser::VariableDeclarator* declarator : s.nodes<parser::VariableDeclarator>()) used.markAsUsed(declarator);
  std::vector<parser::CallExpression*> calls = s.nodes<parser::CallExpression>();
  ASSERT_FALSE(calls.empty());
  compiler::global_annotation::markAsAuxFullInlineFuncCall(calls.front());
  // The body's statements cannot stand inside the list: it is closed before them
  // and opened again, so that they still run between the initialisers of a and b.
  EXPECT_EQ(writeEach(used, {s.statement(1)}), std::vector<std::string>{"var a=1;f();var b=2,c=3;"});
}

// The value that a node writes in its place, an enumerator's number or the value
// of an inlined body, stands before an access like a literal written there: a
// negative number in parentheses, an integer before a "." with a second ".".
TEST(EmitTrees, NumbersWrittenForOtherNodesBeforeAnAccess) {
  Snippet s(
      "external f;\nenum E { A = -1, B = 2 }\nf((int)E.A, (int)E.B, (int)E.A, (int)E.B, function() { return 5; }());");
  parser::CallExpression* call = nullptr;
  for (parser::CallExpression* candidate : s.nodes<parser::CallExpression>()) {
    if (candidate->arguments.size() == 5) call = candidate;
  }
  ASSERT_NE(call, nullptr);
  auto* inlined = static_cast<parser::CallExpression*>(call->arguments[4].get());
  compiler::global_annotation::markAsAuxFullInlineFuncCall(inlined);
  // Each argument becomes the object of an access to x: dotted, except the third
  // and fourth, which are computed.
  for (size_t i = 0; i < call->arguments.size(); ++i) {
    auto member = std::make_unique<parser::MemberExpression>();
    auto property = std::make_unique<parser::Identifier>();
    property->name = "x";
    property->parent = member.get();
    member->computed = i == 2 || i == 3;
    member->object = std::move(call->arguments[i]);
    member->object->parent = member.get();
    member->property = std::move(property);
    member->parent = call;
    call->arguments[i] = std::move(member);
  }
  EXPECT_EQ(writeEach({}, {s.statement(2)}), std::vector<std::string>{"f(( -1).x,2..x,( -1)[x],2[x],5..x);"});
}

// The flags that the lowering leaves on a call choose how it is written; a
// transparent call stands for its last argument whatever else it is marked as.
TEST(EmitTrees, CallFlagsChooseTheFormOfTheCall) {
  struct Row {
    bool transparent;
    bool variadicPassing;
    const char* expected;
  };
  const Row rows[] = {
      {false, false, "o.m(1,2);"},
      {true, false, "2;"},
      {false, true, "o.m.apply(o,[1].concat(2));"},
      {true, true, "2;"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    Snippet s("external o;\no.m(1, 2);");
    std::vector<parser::CallExpression*> calls = s.nodes<parser::CallExpression>();
    ASSERT_EQ(calls.size(), 1U);
    if (row.transparent) compiler::global_annotation::markAsTransparentCall(calls.front());
    if (row.variadicPassing) compiler::global_annotation::markAsVariadicParamPassing(calls.front());
    EXPECT_EQ(writeEach({}, {s.statement(1)}), std::vector<std::string>{row.expected});
  }
}

// Identifiers tagged with one name kind are written as one generated name, of their
// own for each kind; an identifier tagged NONE, like an untagged one, keeps its name.
TEST(EmitTrees, IdentifiersOfANameKindShareOneGeneratedName) {
  using compiler::global_annotation::NameType;
  struct Row {
    const char* name;
    bool tagged;
    NameType kind;
  };
  const Row rows[] = {
      {"typeText", true, NameType::RTTI_TYPE_TEXT},
      {"again", true, NameType::RTTI_TYPE_TEXT},
      {"toText", true, NameType::RTTI_TO_STRING},
      {"kept", true, NameType::NONE},
      {"plain", false, NameType::NONE},
  };
  EmptyGenerator gen;
  std::vector<std::string> written;
  for (const Row& row : rows) {
    parser::Identifier id;
    id.name = row.name;
    id.setReference(true);
    if (row.tagged) compiler::global_annotation::setNameTypeToNode(&id, row.kind);
    const size_t before = gen.text().size();
    gen.impl->visitNode(&id);
    written.push_back(gen.text().substr(before));
  }
  EXPECT_EQ(written[0], written[1]);
  EXPECT_NE(written[0], "typeText");
  EXPECT_NE(written[2], written[0]);
  EXPECT_NE(written[2], "toText");
  EXPECT_EQ(written[3], "kept");
  EXPECT_EQ(written[4], "plain");
}

TEST(EmitTrees, IdentifierWithFakeNameAndNoSymbolIsAnInternalError) {
  for (const char* name : {"", "<fqn>"}) {
    SCOPED_TRACE(name);
    EmptyGenerator gen;
    parser::Identifier id;
    id.name = name;
    id.setReference(true);
    EXPECT_THROW(gen.impl->visitNode(&id), common::InternalError);
  }
  EmptyGenerator gen;
  parser::Identifier id;
  id.name = "plain";
  gen.impl->visitNode(&id);
  EXPECT_EQ(gen.text(), "plain");
}

// A member whose object still waits for the boxing the inliner was to build is
// refused whole, wherever it stands, rather than written as a read of the bare
// value; once the flag is cleared the same statement is written.
TEST(EmitTrees, MemberStillHoldingADeferredBoxingIsAnInternalError) {
  Snippet s("external f;\nexternal o;\nf(o.a, o.b.c);");
  const std::vector<parser::MemberExpression*> members = s.nodes<parser::MemberExpression>();
  ASSERT_EQ(members.size(), 3U);
  for (size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(i);
    parser::MemberExpression* member = members[i];
    member->setHoldsDeferredBoxing(true);
    EmptyGenerator gen;
    EXPECT_THROW(gen.impl->visitNode(s.statement(2)), common::InternalError);
    member->setHoldsDeferredBoxing(false);
  }
  EXPECT_EQ(writeEach({}, {s.statement(2)}), std::vector<std::string>{"f(o.a,o.b.c);"});
}

}  // namespace
}  // namespace zorv::testing
