#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ParserTestUtil.h"
#include "common/Name.h"
#include "parser/Parser.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/SourceTables.h"
#include "support/SymbolTableFixtures.h"

// A program whose symbol table is built while it is read (parse with RunAlongside)
// gets the table, scope links and link-stage records that the build after reading
// gives, whether the builder runs on another thread or after the parser.
namespace zorv::parser {
namespace {

using symbol_table::Scope;
using symbol_table::Symbol;

// The builder on a thread of its own, with the tables of the calling thread. The
// parser starts once the builder has had the time to wait for statements, as it
// would for a text longer than these: a builder that starts after the parser has
// ended leaves the build to the end of parse.
void onAnotherThread(const std::function<void()>& first, const std::function<void()>& second) {
  SourceTables* const sources = SourceTables::installedOnThisThread();
  common::NameTable* const names = common::NameTable::installedOnThisThread();
  std::atomic<bool> running{false};
  std::thread builder([&] {
    common::NameTable::installOnThisThread(names);
    running = true;
    if (sources == nullptr) return second();
    const SourceTables::Use inTables(*sources);
    second();
  });
  while (!running) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  first();
  builder.join();
}

// No thread free: the builder's job runs after the parser's, on the calling thread.
void afterwards(const std::function<void()>& first, const std::function<void()>& second) {
  first();
  second();
}

std::unique_ptr<Program> parseWith(const std::string& text, const RunAlongside& runAlongside) {
  const SourceFileId file = SourceFiles::add(std::make_shared<std::string>("file.zorv"), false);
  return runAlongside ? parse(text, file, {}, runAlongside) : parse(text, file, {});
}

// Everything the build leaves on a program, in a text that names scopes and nodes
// by their place in the walk: the scopes with their names and entries, every node's
// scope and symbol, and the records for the link stage.
std::string describeBuild(Program* program) {
  const std::vector<Node*> nodes = symbol_table::testing::allNodes(program);
  std::map<const symbol_table::NodeBase*, size_t> nodeIndex;
  for (size_t i = 0; i < nodes.size(); ++i) nodeIndex.emplace(nodes[i], i);
  const auto nodeRef = [&](const symbol_table::NodeBase* node) {
    if (node == nullptr) return std::string("none");
    auto found = nodeIndex.find(node);
    return found == nodeIndex.end() ? std::string("outside") : "#" + std::to_string(found->second);
  };
  const auto symbolText = [&](const Symbol* symbol) {
    if (symbol == nullptr) return std::string("-");
    return std::to_string(static_cast<int>(symbol->kind)) + " " + symbol->fqn + " " + nodeRef(symbol->node);
  };

  std::string out;
  std::map<const Scope*, size_t> scopeIndex;
  std::function<void(const Scope&, int)> describeScope = [&](const Scope& scope, int depth) {
    const size_t index = scopeIndex.size();
    scopeIndex.emplace(&scope, index);
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + "scope " + std::to_string(index) + " '" + scope.fqn +
           "'" + (scope.named ? " named" : "") + " owner " + symbolText(scope.memberedSymbol) + "\n";
    for (const auto& [name, symbol] : *scope.symbols) {
      out += std::string(static_cast<size_t>(depth) * 2 + 2, ' ') + std::string(name.view()) + ": " +
             symbolText(symbol.get());
      if (symbol->kind == Symbol::Kind::OVERLOAD) {
        for (const auto& function : symbol->asOverloaded()->localFuncs) out += " | " + symbolText(function.get());
      }
      out += "\n";
    }
    for (const std::shared_ptr<Scope>& child : scope.children) describeScope(*child, depth + 1);
  };
  if (program->symbolTable == nullptr) return "no table";
  describeScope(*program->symbolTable->fileScope, 0);

  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node* node = nodes[i];
    auto scope = scopeIndex.find(node->scope.get());
    out += "#" + std::to_string(i) + " " + node->getAstNodeName() + " scope " +
           (node->scope.get() == nullptr ? "none"
            : scope == scopeIndex.end()  ? "outside"
                                         : std::to_string(scope->second));
    if (const Symboled* symboled = node->asSymboled()) out += " symbol " + symbolText(symboled->symbol.get());
    out += "\n";
  }
  const auto list = [&](const char* title, const std::vector<std::string>& names) {
    out += title;
    for (const std::string& name : names) out += " " + name;
    out += "\n";
  };
  list("relocated ids:", symbol_table::testing::relocatedIds(program));
  list("relocated types:", symbol_table::testing::relocatedTypes(program));
  list("conflicts:", symbol_table::testing::conflictNames(program));
  list("inheritance:", symbol_table::testing::inheritanceList(program));
  return out;
}

// More statements than the builder takes at once, so that it takes several batches.
std::string manyStatements() {
  std::string text = "import System;\n";
  for (int i = 0; i < 70; ++i) {
    const std::string n = std::to_string(i);
    text += "class C" + n + " { int f" + n + "; public C" + n + "() { f" + n + " = " + n +
            "; } int m(int a) { { int b = a; return b + C" + std::to_string(i == 0 ? 0 : i - 1) + ".s; } } }\n";
    if (i % 7 == 0) text += "int v" + n + " = later" + n + "();\nint later" + n + "() { return " + n + "; }\n";
  }
  return text;
}

TEST(BuildAlongsideTest, TheTableIsTheOneBuiltAfterReading) {
  const std::string sources[] = {
      "",
      "int x = 1;",
      "x = y; int y; { int x; x; } f(); void f() {}",
      // Overloads, constructors (static and not), conversions and labels.
      "class A { A() {} static A() {} void m() {} void m(int a) {} int m; } "
      "label: for (int i = 0; i < 2; i++) { break label; }",
      "public class P<T> : Base, I { T item; public T get() { return item; } } interface I { int n(); } class Base {}",
      "enum E { A, B } E e = E.A; switch (e) { case E.A: break; default: break; }",
      "var f = function (int a) { return a; }; var g = function named() {}; f(1);",
      // Dotted modules, first in the body (corrected, then built after reading) and later.
      "module A.B.C { class X {} } public module D.E { class Y {} } A.B.C.X;",
      "public module M.N { class Z {} } M.N.Z;",
      "int before; module A.B { class X {} } public module C.D { class Y {} } A.B.X; C.D.Y;",
      // Names that read as types or values: the parser forks.
      "class T {} T < T > x; a < b > (c);",
      "external ex; ex.a.b; try { throw 1; } catch (err) { err; } finally {}",
      manyStatements(),
  };
  for (const std::string& source : sources) {
    ASSERT_EQ(testing::errorOf([&] { parseWith(source, nullptr); }), "no error") << source;
    const std::string afterReading = describeBuild(parseWith(source, nullptr).get());
    EXPECT_EQ(describeBuild(parseWith(source, onAnotherThread).get()), afterReading) << source;
    EXPECT_EQ(describeBuild(parseWith(source, afterwards).get()), afterReading) << source;
  }
}

// A failing read throws what parse throws, also with the builder busy on the
// statements read before the failing one, which go before the error leaves.
TEST(BuildAlongsideTest, AFailingReadThrowsTheErrorOfParse) {
  const std::string sources[] = {
      "int x = ;",
      manyStatements() + "class Broken { int f( }",
      manyStatements() + "module A.B { }\nint y = 1 +;",
      "module A.B { int x = ; }",
      manyStatements() + "\"unterminated",
  };
  for (const std::string& source : sources) {
    const std::string expected = testing::errorOf([&] { parseWith(source, nullptr); });
    ASSERT_NE(expected, "no error") << source;
    EXPECT_EQ(testing::errorOf([&] { parseWith(source, onAnotherThread); }), expected) << source;
    EXPECT_EQ(testing::errorOf([&] { parseWith(source, afterwards); }), expected) << source;
  }
}

}  // namespace
}  // namespace zorv::parser
