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

const std::string HEADER = "// Compiled with Zorv v." + std::string(zorv::common::VERSION) + "\n\n";
const std::string FALLBACK_BODY =
    "=(Object.hasOwnProperty('create'))?Object.create:function(p){function f(){}f.prototype=p;return new f();};";

const std::string DICTIONARY_MAKER_BODY =
    "(){var d=Object.create(null);for(var i=0;i<arguments.length;i+=2)d[arguments[i]]=arguments[i+1];return d;}";

TEST(CodeGenFrame, EmptyProgram) {
  for (const bool debug : {false, true}) {
    EmptyGenerator g(DceResult(), debug);
    g.generator->generate();
    EXPECT_EQ(g.text(), HEADER + "!function(){!function(){}();}();");
    EXPECT_EQ(g.generator->getObjectCreateFuncName(), "");
  }
}

TEST(CodeGenFrame, PreludeHelpersInOrder) {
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
    const std::string name = g.generator->getObjectCreateFuncName();
    EXPECT_EQ(name.empty(), !c.fallback);
    std::string prelude = c.fallback ? "var " + name + FALLBACK_BODY : "";
    if (c.hasOwnProperty) prelude += "var " + g.impl->idGenerator.getCachedHasOwnPropertyName() + "={}.hasOwnProperty;";
    if (c.dictionaryMaker) {
      // The maker takes the next short name after the helpers before it.
      const std::string maker(1, static_cast<char>('a' + (c.fallback ? 1 : 0) + (c.hasOwnProperty ? 1 : 0)));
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
  const auto frame = static_cast<int64_t>(std::string("!function(){!function(){}();}();").size());
  EXPECT_EQ(g.generator->getCurrentColumn(), frame);
  const struct {
    const char* text;
    int64_t units;
  } cases[] = {{"ab", 2}, {"\xC3\xA9", 1}, {"\xE2\x80\xA8", 1}, {"\xF0\x9F\x98\x80", 2}, {"", 0}};
  int64_t expected = frame;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    g.generator->getOutput() << c.text;
    expected += c.units;
    EXPECT_EQ(g.generator->getCurrentColumn(), expected);
  }
  // Characters written one by one count the same.
  g.generator->getOutput() << '\xC3' << '\xA9';
  EXPECT_EQ(g.generator->getCurrentColumn(), expected + 1);
}

TEST(CodeGenFrame, WrapsByPrecedenceContext) {
  using Op = ExprOrder::Op;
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
    EmptyGenerator g;
    {
      auto context = g.generator->setExprOrderWrappingEqual(c.context, c.wrapEqual);
      auto wrap = g.generator->wrapByGroupExprIfNeeded(c.own);
      g.generator->getOutput() << 'x';
    }
    EXPECT_EQ(g.text(), c.text);
  }
}

TEST(CodeGenFrame, ContextGuardsRestoreWhatTheyReplaced) {
  EmptyGenerator g;
  {
    auto outer = g.generator->setExprOrderWrappingEqual(ExprOrder::Op::COMMA, true);
    {
      auto inner = g.generator->setExprOrder(ExprOrder::Op::MEMBER);
      EXPECT_EQ(g.impl->exprOrder, ExprOrder::Op::MEMBER);
      EXPECT_FALSE(g.impl->exprOrderWrapEqual);
    }
    EXPECT_EQ(g.impl->exprOrder, ExprOrder::Op::COMMA);
    EXPECT_TRUE(g.impl->exprOrderWrapEqual);
  }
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
  used.markAsUsed(plain);
  used.markAsUsed(given);
  EmptyGenerator g(std::move(used));
  g.graph.addNodeIfNotExist(plain->symbol.get());
  g.graph.addNodeIfNotExist(given->symbol.get());
  g.generator->generate();
  const std::string text = g.text();
  EXPECT_EQ(text.find("plain"), std::string::npos) << text;
  EXPECT_NE(text.find("var " + g.impl->idGenerator.getAbiFqn(given) + "=1;"), std::string::npos) << text;
}

class Recorder : public ICodeGen::INodeListener {
 public:
  void onStart(const ICodeGen& codeGen) override { calls.push_back("start " + text(codeGen)); }
  void onFinish(const ICodeGen& codeGen) override { calls.push_back("finish " + text(codeGen)); }
  void onNodeBefore(parser::Node* node) override { calls.push_back("before " + std::to_string(node->kindId)); }
  void onNodeAfter(parser::Node* node) override { calls.push_back("after " + std::to_string(node->kindId)); }

  static std::string text(const ICodeGen& codeGen) { return std::to_string(codeGen.getCurrentLine()); }

  std::vector<std::string> calls;
};

TEST(CodeGenFrame, ListenerIsToldOfStartFinishAndBracketedNodes) {
  Recorder recorder;
  EmptyGenerator g(DceResult(), true, &recorder);
  g.generator->generate();
  parser::Identifier id;
  {
    ICodeGen::NodeGuard guard = g.generator->callNodeListener(&id);
    recorder.calls.push_back("write");
  }
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"start 1", "finish 3", "before 1", "write", "after 1"}));

  EmptyGenerator silent;
  ICodeGen::NodeGuard empty = silent.generator->callNodeListener(&id);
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
    ICodeGen::NodeGuard moved(std::move(guard));
    EXPECT_FALSE(guard.isSet());  // NOLINT(bugprone-use-after-move): a moved guard is empty
    guard = g.generator->callNodeListener(&self);
    recorder.calls.clear();
    moved.end();
    moved.end();
    EXPECT_EQ(recorder.calls, std::vector<std::string>{idEnd});
    guard = ICodeGen::NodeGuard();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{idEnd, selfEnd}));
    guard = g.generator->callNodeListener(&id);
  }
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{idEnd, selfEnd, "before " + std::to_string(id.kindId), idEnd}));
}

}  // namespace
}  // namespace zorv::compiler
