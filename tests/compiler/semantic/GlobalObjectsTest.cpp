// The analysis remembers on the symbol of each function and variable declaration
// whether it is emitted as a global object, so that the later passes read it.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "compiler/driver/Compiler.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "support/SemanticFixture.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

// The remembered answer of every function and variable declared in a program, by name:
// 0 none, 1 no, 2 yes.
class Answers final : public parser::VisitorVisitChildrenByDefault {
 public:
  using parser::VisitorVisitChildrenByDefault::visit;
  void visit(parser::FunctionDeclaration* node) override {
    record(node->id.get(), node->symbol.get());
    visitChildren(node);
  }
  void visit(parser::VariableDeclarator* node) override {
    record(node->id.get(), node->symbol.get());
    visitChildren(node);
  }
  std::map<std::string, int> byName;

 private:
  void record(const parser::Identifier* id, const symbol_table::Symbol* symbol) {
    if (id != nullptr && symbol != nullptr) byName[id->name.str()] = symbol->globalObjectAnswer;
  }
};

TEST(SemanticGlobalObjects, AnswerIsRememberedForEveryFunctionAndVariable) {
  SemanticFixture f(
      "class C {\n  static int sf = 1, sg = 2;\n  int f = 3;\n  static void sm() { int local = 4; }\n"
      "  void m() {}\n}\nvoid free() {}\nint top = 5;\n");
  f.analyze();
  Answers answers;
  f.front.compiler().getPrograms().front()->accept(&answers);
  const std::map<std::string, int> expected = {{"sf", 2},    {"sg", 2}, {"f", 1},    {"sm", 2},
                                               {"local", 1}, {"m", 1},  {"free", 1}, {"top", 1}};
  EXPECT_EQ(answers.byName, expected);
}

}  // namespace
}  // namespace zorv::testing
