// The pending-statements walk over a statement list: what a visit queues goes
// before its statement, what a visit puts after its statement is visited next by
// the whole walk and passed by by the selecting one, and the list holds exactly
// the statements reached so far, in order, while it is walked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModifyHelperFixture.h"
#include "compiler/astedit/PendingStatementsWalk.h"

namespace zorv::testing {
namespace {

using namespace parser;

// Statements are `x;` for an external x. A statement `p...;` queues `before_p...;`,
// `q...;` puts `after_q...;` right after itself in the list being walked.
class TestWalk : public compiler::PendingStatementsWalk {
 public:
  explicit TestWalk(ModifyHelperFixture& h) : PendingStatementsWalk(h.helper), h(h) {}

  using PendingStatementsWalk::visit;
  void visit(ExpressionStatement* node) override {
    const std::string text = printTree(node);
    visited.push_back(text);
    // What the list holds when the statement is visited: it stands at the current index.
    ASSERT_NE(currentList, nullptr);
    ASSERT_LT(currentIndex, currentList->size());
    EXPECT_EQ((*currentList)[currentIndex].get(), node);
    listsSeen.push_back(currentList->size());
    if (text[0] == 'p') pending.push_back(h.stmt("before_" + text.substr(0, text.size() - 1)));
    if (text[0] == 'q') {
      auto after = h.stmt("after_" + text.substr(0, text.size() - 1));
      after->parent = node->parent;
      currentList->insert(currentList->begin() + static_cast<std::ptrdiff_t>(currentIndex) + 1, std::move(after));
    }
  }

  void walk(BlockStatement* block, bool selecting) {
    if (!selecting) return walkList(block->body, block);
    walkSelected(block->body, block, [](const Statement* statement) {
      const std::string text = printTree(statement);
      return text.rfind("skip", 0) != 0;
    });
  }

  ModifyHelperFixture& h;
  std::vector<std::string> visited;
  std::vector<size_t> listsSeen;
};

std::string joined(const std::vector<std::string>& texts) {
  std::string result;
  for (const auto& text : texts) result += (result.empty() ? "" : " ") + text;
  return result;
}

TEST(PendingStatementsWalk, PlacesQueuedStatementsBeforeAndVisitsInOrder) {
  struct Case {
    const char* names;  // the externals and the block's statements
    bool selecting;
    const char* after;
    const char* visited;
  };
  const Case cases[] = {
      {"a, p1, b, p2", false, "{ a; before_p1; p1; b; before_p2; p2; }", "a; p1; b; p2;"},
      {"q1, a, p1", false, "{ q1; after_q1; a; before_p1; p1; }", "q1; after_q1; a; p1;"},
      {"p1, q1, p2", false, "{ before_p1; p1; q1; after_q1; before_p2; p2; }", "p1; q1; after_q1; p2;"},
      // The selecting walk passes by the statements it does not take and what a visit puts after.
      {"skip1, p1, skip2, q1, p2", true, "{ skip1; before_p1; p1; skip2; q1; after_q1; before_p2; p2; }",
       "p1; q1; p2;"},
      {"q1, skip1, p1", true, "{ q1; after_q1; skip1; before_p1; p1; }", "q1; p1;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    std::string names = c.names;
    std::string body;
    for (size_t start = 0; start < names.size();) {
      size_t end = names.find(", ", start);
      if (end == std::string::npos) end = names.size();
      body += names.substr(start, end - start) + "; ";
      start = end == names.size() ? end : end + 2;
    }
    ModifyHelperFixture h("external " + names + ", before_p1, before_p2, after_q1;\n{ " + body + "}\n");
    auto* block = h.f.node<BlockStatement>();
    TestWalk walk(h);
    walk.walk(block, c.selecting);
    EXPECT_EQ(printTree(block), c.after);
    EXPECT_EQ(joined(walk.visited), c.visited);
    for (auto& statement : block->body) EXPECT_EQ(statement->parent, block);
  }
}

// In a long list every statement `p<i>;` queues one, and the selecting walk
// passes by the statements `skip<i>;` between them: the result is in order, and
// each visit sees the list hold what was reached (the statements before it, what
// they queued, and itself).
TEST(PendingStatementsWalk, LongListKeepsOrderAndHoldsWhatWasReached) {
  constexpr size_t count = 2000;
  for (const bool selecting : {false, true}) {
    SCOPED_TRACE(selecting);
    std::string names;
    std::string body;
    for (size_t i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      names += "p" + n + ", before_p" + n + ", skip" + n + ", ";
      body += "p" + n + "; " + (selecting ? "skip" + n + "; " : "");
    }
    ModifyHelperFixture h("external " + names + "z;\n{ " + body + "}\n");
    auto* block = h.f.node<BlockStatement>();
    TestWalk walk(h);
    walk.walk(block, selecting);
    const size_t step = selecting ? 3 : 2;
    ASSERT_EQ(block->body.size(), step * count);
    ASSERT_EQ(walk.listsSeen.size(), count);
    for (size_t i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      EXPECT_EQ(printTree(block->body[step * i].get()), "before_p" + n + ";");
      EXPECT_EQ(printTree(block->body[step * i + 1].get()), "p" + n + ";");
      if (selecting) {
        EXPECT_EQ(printTree(block->body[step * i + 2].get()), "skip" + n + ";");
      }
      EXPECT_EQ(walk.listsSeen[i], step * i + 1);
    }
  }
}

}  // namespace
}  // namespace zorv::testing
