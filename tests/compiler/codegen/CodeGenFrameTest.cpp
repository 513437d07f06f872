// The program frame of the code generator, its precedence context, its listener
// calls and its position bookkeeping, on a compilation where nothing is used.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeneratorFixture.h"
#include "common/Version.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"

namespace zorv::compiler {
namespace {

using testing::EmptyGenerator;

// Drives a generator directly, mostly with no program behind it, and compares the exact text it
// writes. What is used comes in through a DceResult, which decides the helpers written in front of
// the empty program frame. Precedence contexts, parentheses and listener brackets are held by
// scoped guards that act again when they are destroyed, so many tests open an inner block and
// check after it closes. The listener tests record calls in order, and the last one matches them
// to the text written between them.
const std::string HEADER = "// Compiled with Zorv v." + std::string(zorv::common::VERSION) + "\n\n";
const std::string FALLBACK_BODY =
    "=(Object.hasOwnProperty('create'))?Object.create:function(p){function f(){}f.prototype=p;return new f();};";

// Reads its arguments in pairs, so ('a', 1, 'b', 2) gives a the value 1 and b the value 2.
// Starting from Object.create(null) leaves the dictionary without inherited keys.
const std::string DICTIONARY_MAKER_BODY =
    "(){var d=Object.create(null);for(var i=0;i<arguments.length;i+=2)d[arguments[i]]=arguments[i+1];return d;}";

// Both nested functions are written even with nothing to put in them, and the debug flag changes
// nothing here. The name stays empty because no fallback was written.
TEST(CodeGenFrame, EmptyProgram) {
  for (const bool debug : {false, true}) {
    EmptyGenerator g(DceResult(), debug);
    g.generator->generate();
    EXPECT_EQ(g.text(), HEADER + "!function(){!function(){}();}();");
    EXPECT_EQ(g.generator->getObjectCreateFuncName(), "");
  }
}

TEST(CodeGenFrame, PreludeHelpersInOrder) {
  // The fallback is expected exactly in the rows with a nonzero inheritanceCount; use of the
  // dictionary maker alone does not bring it in.
  const struct {
    uint32_t inheritanceCount;
    bool hasOwnProperty;
    bool fallback;
    bool dictionaryMaker;
  } cases[] = {{0, true, false, false}, {2, false, true, false}, {1, true, true, true}, {0, false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inheritanceCount);
    DceResult result;
    result.inheritanceCount = c.inheritanceCount;
    result.hasOwnPropertyUsed = c.hasOwnProperty;
    result.dictionaryMakerUsed = c.dictionaryMaker;
    EmptyGenerator g(std::move(result));
    g.generator->generate();
    // Read after generate(), and then used to build the expected text, so the test does not fix
    // the name itself, only that it is empty when no fallback is written.
    const std::string name = g.generator->getObjectCreateFuncName();
    EXPECT_EQ(name.empty(), !c.fallback);
    std::string prelude = c.fallback ? "var " + name + FALLBACK_BODY : "";
    if (c.hasOwnProperty) prelude += "var " + g.impl->idGenerator.getCachedHasOwnPropertyName() + "={}.hasOwnProperty;";
    if (c.dictionaryMaker) {
      // The maker takes the next short name after the helpers before it.
      const std::string maker(1, static_cast<char>('a' + (c.fallback ? 1 : 0) + (c.hasOwnProperty ? 1 : 0)));
      // With both other helpers present the maker is named 'c', as in the third row; in the last
      // row, where it stands alone, it is 'a'.
      prelude += "function " + maker + DICTIONARY_MAKER_BODY;
    }
    EXPECT_EQ(g.text(), HEADER + "!function(){" + prelude + "!function(){}();}();");
  }
}

TEST(CodeGenFrame, ColumnsCountUtf16UnitsOfTheCurrentLine) {
  EmptyGenerator g;
  EXPECT_EQ(g.generator->getCurrentLine(), 1U);
  g.generator->generate();
  EXPECT_EQ(g.generator->getCurrentLine(), 3U);
  // The frame is plain ASCII, so its size in bytes equals its UTF-16 units.
  const auto frame = static_cast<int64_t>(std::string("!function(){!function(){}();}();").size());
  EXPECT_EQ(g.generator->getCurrentColumn(), frame);
  const struct {
    const char* text;
    int64_t units;
  } cases[] = {{"ab", 2}, {"\xC3\xA9", 1}, {"\xE2\x80\xA8", 1}, {"\xF0\x9F\x98\x80", 2}, {"", 0}};
  // Nothing written below holds a newline, so the column only grows and the expected value is a
  // running sum. UTF-8 sequences of two or three bytes add 1 and the four-byte one adds 2, as
  // UTF-16 needs a surrogate pair for it. The rows add 6 in total.
  int64_t expected = frame;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    g.generator->getOutput() << c.text;
    expected += c.units;
    EXPECT_EQ(g.generator->getCurrentColumn(), expected);
  }
  // Characters written one by one count the same.
  g.generator->getOutput() << '\xC3' << '\xA9';
  // The two bytes form one character, so the count may not depend on a sequence arriving in a
  // single write.
  EXPECT_EQ(g.generator->getCurrentColumn(), expected + 1);
}

TEST(CodeGenFrame, WrapsByPrecedenceContext) {
  using Op = ExprOrder::Op;
  // An expression is parenthesised when it binds more loosely than its context; on equal
  // precedence wrapEqual decides. ASSIGN inside ASSIGN stays "x" with false and becomes "(x)" with
  // true, while ASSIGN inside COMMA binds tighter and stays bare either way.
  const struct {
    Op context;
    bool wrapEqual;
    Op own;
    const char* text;
  } cases[] = {
      {Op::STMT, false, Op::COMMA, "x"},
      {Op::STMT, true, Op::COMMA, "x"},
      {Op::CONDITIONAL, false, Op::ASSIGN, "(x)"},
      {Op::ASSIGN, false, Op::ASSIGN, "x"},
      {Op::ASSIGN, true, Op::ASSIGN, "(x)"},
      {Op::COMMA, true, Op::ASSIGN, "x"},
      {Op::COMMA, true, Op::COMMA, "(x)"},
      {Op::COMMA, false, Op::COMMA, "x"},
      {Op::MEMBER, false, Op::GROUP, "x"},
      {Op::LOGICAL_OR, false, Op::CONDITIONAL, "(x)"},
      {Op::POSTFIX_UPDATE, false, Op::UNARY, "(x)"},
      {Op::POSTFIX_UPDATE, false, Op::POSTFIX_UPDATE, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.context)) + " " + std::to_string(static_cast<int>(c.own)));
    // A fresh generator for each row, since the whole text written so far is compared.
    EmptyGenerator g;
    {
      auto context = g.generator->setExprOrderWrappingEqual(c.context, c.wrapEqual);
      // The guard must be kept in a named variable: the closing parenthesis is written when it is
      // destroyed, so a discarded temporary would close before the x. Declared after the context,
      // it is also destroyed before the context is put back.
      auto wrap = g.generator->wrapByGroupExprIfNeeded(c.own);
      g.generator->getOutput() << 'x';
    }
    // Compared outside the block, since the closing parenthesis is not there until the guards are
    // gone.
    EXPECT_EQ(g.text(), c.text);
  }
}

TEST(CodeGenFrame, ContextGuardsRestoreWhatTheyReplaced) {
  EmptyGenerator g;
  {
    auto outer = g.generator->setExprOrderWrappingEqual(ExprOrder::Op::COMMA, true);
    {
      // The plain form also sets the wrap-equal flag to false; it does not inherit the true of the
      // outer guard.
      auto inner = g.generator->setExprOrder(ExprOrder::Op::MEMBER);
      EXPECT_EQ(g.impl->exprOrder, ExprOrder::Op::MEMBER);
      EXPECT_FALSE(g.impl->exprOrderWrapEqual);
    }
    EXPECT_EQ(g.impl->exprOrder, ExprOrder::Op::COMMA);
    EXPECT_TRUE(g.impl->exprOrderWrapEqual);
  }
  // The state of a new generator: statement context, with equal precedence left unwrapped.
  EXPECT_EQ(g.impl->exprOrder, ExprOrder::Op::STMT);
  EXPECT_FALSE(g.impl->exprOrderWrapEqual);
}

// Externals reach the output only with an initialiser: one without it is the
// host's own name, even when the order and the used nodes hold it.
TEST(CodeGenFrame, ExternalsOfTheOrder) {
  testing::Compilation program({"external plain, given = 1;"}, false);
  auto* plain = program.node<parser::ExternalDeclarator>("plain");
  auto* given = program.node<parser::ExternalDeclarator>("given");
  DceResult used;
  // Both externals are marked as used and both are put in the graph, which leaves the initialiser
  // as the only difference between them.
  used.markAsUsed(plain);
  used.markAsUsed(given);
  EmptyGenerator g(std::move(used));
  g.graph.addNodeIfNotExist(plain->symbol.get());
  g.graph.addNodeIfNotExist(given->symbol.get());
  g.generator->generate();
  const std::string text = g.text();
  EXPECT_EQ(text.find("plain"), std::string::npos) << text;
  // The expected name is asked from the generator's own idGenerator, so the test does not depend
  // on how such names are formed.
  EXPECT_NE(text.find("var " + g.impl->idGenerator.getAbiFqn(given) + "=1;"), std::string::npos) << text;
}

// Keeps all calls in one list of strings, so that their order relative to each other can be
// compared. A test may push its own entry, such as "write", to place its output among them.
class Recorder : public ICodeGen::INodeListener {
 public:
  void onStart(const ICodeGen& codeGen) override { calls.push_back("start " + text(codeGen)); }
  void onFinish(const ICodeGen& codeGen) override { calls.push_back("finish " + text(codeGen)); }
  void onNodeBefore(parser::Node* node) override { calls.push_back("before " + std::to_string(node->kindId)); }
  void onNodeAfter(parser::Node* node) override { calls.push_back("after " + std::to_string(node->kindId)); }

  // The line at the moment of the call shows whether the header has been written yet.
  static std::string text(const ICodeGen& codeGen) { return std::to_string(codeGen.getCurrentLine()); }

  std::vector<std::string> calls;
};

TEST(CodeGenFrame, ListenerIsToldOfStartFinishAndBracketedNodes) {
  Recorder recorder;
  EmptyGenerator g(DceResult(), true, &recorder);
  g.generator->generate();
  parser::Identifier id;
  {
    // Creating the guard reports "before", and leaving the block reports "after", so the entry
    // pushed in between must land between the two.
    ICodeGen::NodeGuard guard = g.generator->callNodeListener(&id);
    recorder.calls.push_back("write");
  }
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"start 1", "finish 3", "before 1", "write", "after 1"}));

  EmptyGenerator silent;
  ICodeGen::NodeGuard empty = silent.generator->callNodeListener(&id);
  // Without a listener the guard is empty and has no end to tell.
  EXPECT_FALSE(empty.isSet());
}

// A node's end is told once: when its guard is destroyed, assigned over or ended,
// never by a guard it was moved out of.
TEST(CodeGenFrame, NodeGuardsTellEachEndOnce) {
  Recorder recorder;
  EmptyGenerator g(DceResult(), true, &recorder);
  parser::Identifier id;
  parser::ThisExpression self;
  const std::string idEnd = "after " + std::to_string(id.kindId);
  const std::string selfEnd = "after " + std::to_string(self.kindId);
  {
    ICodeGen::NodeGuard guard;
    guard = g.generator->callNodeListener(&id);
    // The duty to report the end of id passes to the new guard, which leaves the old one empty and
    // free to take another node.
    ICodeGen::NodeGuard moved(std::move(guard));
    EXPECT_FALSE(guard.isSet());  // NOLINT(bugprone-use-after-move): a moved guard is empty
    guard = g.generator->callNodeListener(&self);
    // Drops the two "before" entries so that the checks below see the ends alone.
    recorder.calls.clear();
    moved.end();
    // The second call adds nothing, because the first one used up the guard.
    moved.end();
    EXPECT_EQ(recorder.calls, std::vector<std::string>{idEnd});
    // Assigning over a guard that still holds a node ends that node first, here self.
    guard = ICodeGen::NodeGuard();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{idEnd, selfEnd}));
    guard = g.generator->callNodeListener(&id);
  }
  // At the end of the block only the node taken last is still open, so one more end is told; the
  // guard already ended by hand stays silent.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{idEnd, selfEnd, "before " + std::to_string(id.kindId), idEnd}));
}

// Records each bracketed node with the text written inside its bracket.
class SpanRecorder : public ICodeGen::INodeListener {
 public:
  // Supplies the generator whose marks are read later, so generate() must have run before any node
  // is visited. Until then the pointer is null.
  void onStart(const ICodeGen& codeGen) override { generator = &codeGen; }
  void onFinish(const ICodeGen& /*codeGen*/) override {}
  void onNodeBefore(parser::Node* node) override {
    open.push_back({node, generator->getCurrentMark()});
    // Counts begun nodes on its own, so the test can compare it with the finished spans.
    ++befores;
  }
  void onNodeAfter(parser::Node* node) override {
    // Brackets nest: the node ended is the last one begun.
    ASSERT_FALSE(open.empty());
    // A failed ASSERT leaves only this method, not the test. The span is then not stored, and the
    // final comparison of counts fails too.
    ASSERT_EQ(open.back().first, node);
    spans.push_back({node, {open.back().second, generator->getCurrentMark()}});
    open.pop_back();
  }

  const ICodeGen* generator = nullptr;
  // Used as a stack: each entry is a node begun but not ended, with the mark where its text
  // starts.
  std::vector<std::pair<parser::Node*, int64_t>> open;
  std::vector<std::pair<parser::Node*, std::pair<int64_t, int64_t>>> spans;
  size_t befores = 0;
};

// The statements and expressions written most are written apart for a generation
// with a listener and one without: both write the same text, and with a listener
// every such node is bracketed once, around exactly its own text.
TEST(CodeGenFrame, ListenerBracketsEachNodeAroundItsText) {
  testing::Compilation program(
      {"function g(a, b) { var v = new F(this), w = 's'; a = b.c + 1; f(a * 2, w); { return v; } }"}, false);
  parser::BlockStatement* body = program.node<parser::FunctionDeclaration>("g")->body.get();
  DceResult used;
  for (auto* declarator : testing::nodesOf<parser::VariableDeclarator>(program.file())) used.markAsUsed(declarator);

  // generate() is never called on this one, so its text is that of the body alone, without header
  // or frame.
  EmptyGenerator silent(used);
  silent.impl->visitNode(body);
  SpanRecorder recorder;
  EmptyGenerator heard(used, false, &recorder);
  // Run for its call to onStart, which hands the recorder its generator. It also writes the header
  // and frame, so the body's text begins at the size noted next.
  heard.generator->generate();
  const size_t start = heard.written.size();
  heard.impl->visitNode(body);
  const std::string text = silent.text();
  EXPECT_EQ(heard.written.substr(start), text);
  EXPECT_EQ(text, "{var v=new F(this),w='s';a=b.c+1;f(a*2,w);{return(v);}}");
  EXPECT_TRUE(recorder.open.empty());
  // Together with the empty stack this shows that each begun node was ended and recorded.
  EXPECT_EQ(recorder.spans.size(), recorder.befores);

  // Looks up the text between a node's marks. The marks count from the start of everything
  // written, so they index heard.written directly and not the part after start. A node with no
  // bracket, or with several, gives a message in place of text, which then shows in the failed
  // comparison.
  const auto spanOf = [&](parser::Node* node) {
    std::string found = "(none)";
    size_t count = 0;
    for (const auto& [spanned, marks] : recorder.spans) {
      if (spanned != node) continue;
      ++count;
      found = heard.written.substr(static_cast<size_t>(marks.first), static_cast<size_t>(marks.second - marks.first));
    }
    return count > 1 ? "(bracketed " + std::to_string(count) + " times)" : found;
  };
  parser::Program* file = program.file();
  // Where a kind occurs more than once, the index follows source order: the first BinaryExpression
  // is b.c+1 and the second a*2, and their literals are 1 and 2. The spans also fix where
  // punctuation belongs: the statement includes its semicolon, the declaration inside it does not.
  const struct {
    parser::Node* node;
    std::string text;
  } cases[] = {
      {body, text},
      {testing::firstNodeOf<parser::VariableStatement>(file), "var v=new F(this),w='s';"},
      {testing::firstNodeOf<parser::VariableDeclaration>(file), "var v=new F(this),w='s'"},
      {testing::firstNodeOf<parser::VariableDeclarator>(file, "w"), "w='s'"},
      {testing::firstNodeOf<parser::VariableDeclarator>(file, "w")->id.get(), "w"},
      {testing::firstNodeOf<parser::NewExpression>(file), "new F(this)"},
      {testing::firstNodeOf<parser::ThisExpression>(file), "this"},
      {testing::firstNodeOf<parser::StringLiteral>(file), "'s'"},
      {testing::nodesOf<parser::ExpressionStatement>(file).at(0), "a=b.c+1;"},
      {testing::firstNodeOf<parser::AssignmentExpression>(file), "a=b.c+1"},
      {testing::nodesOf<parser::BinaryExpression>(file).at(0), "b.c+1"},
      {testing::firstNodeOf<parser::MemberExpression>(file), "b.c"},
      // The number of an operator's right operand is bracketed too.
      {testing::nodesOf<parser::NumericLiteral>(file).at(0), "1"},
      {testing::firstNodeOf<parser::CallExpression>(file), "f(a*2,w)"},
      {testing::nodesOf<parser::BinaryExpression>(file).at(1), "a*2"},
      {testing::nodesOf<parser::NumericLiteral>(file).at(1), "2"},
      {testing::firstNodeOf<parser::ReturnStatement>(file), "return(v);"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(spanOf(c.node), c.text);
  }
}

}  // namespace
}  // namespace zorv::compiler
