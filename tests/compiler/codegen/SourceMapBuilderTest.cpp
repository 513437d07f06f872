// The notes of the source-map builder: one per generated position, chosen by the
// tie-break rules, nothing from the standard library, turned into mappings in
// generated order.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/codegen/SourceMapBuilder.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {
namespace {

// Reports the position the test sets; nothing else is asked of it.
class FakeGenerator : public ICodeGen {
 public:
  void generate() override {}
  // The builder gets this object through onStart, and tests move the position by writing the
  // fields between events.
  uint32_t getCurrentLine() const override { return line; }
  int64_t getCurrentColumn() const override { return column; }
  void visitNode(parser::Node* /*node*/) override {}
  NodeGuard callNodeListener(parser::Node* /*node*/) override { return {}; }
  // There is no buffer to return a reference to, so a builder that asked for the output would fail
  // the test with an exception.
  OutputBuffer& getOutput() override { throw std::logic_error("not written"); }
  const std::string& getObjectCreateFuncName() const override { return name; }
  std::string getThisName() const override { return "this"; }
  // The guards have to be built from some expression-order state; op and eq supply it, and no test
  // reads them.
  ExprOrderGuard setExprOrder(ExprOrder::Op order) override { return {op, eq, order, false}; }
  ExprOrderGuard setExprOrderWrappingEqual(ExprOrder::Op order, bool wrapEqual) override {
    return {op, eq, order, wrapEqual};
  }
  ParenGuard wrapByGroupExprIfNeeded(ExprOrder::Op /*order*/) override { return {}; }

  uint32_t line = 3;
  int64_t column = 0;
  std::string name;
  ExprOrder::Op op = ExprOrder::Op::STMT;
  bool eq = false;
};

// Nodes of one file "a.zorv" (or of the library), each spanning its own lines so
// that a mapping tells which node and which end it came from.
class Nodes {
 public:
  // Starts are put in column 1 and ends in column 2. For example, make(10, 11) gives a node whose
  // start shows up as 10:1 and whose end as 11:2.
  template <class T>
  T* make(uint32_t startLine, uint32_t endLine, const std::string& name = "", bool stdLib = false,
          bool withPath = true) {
    auto node = std::make_unique<T>();
    // Without a path the node still has a location, which is a different case from a node whose
    // loc has been reset.
    node->loc =
        parser::NodeLocation({startLine, 1}, {endLine, 2}, parser::SourceFiles::add(withPath ? path : nullptr, stdLib));
    // The name is dropped for other node types, and the branch is not compiled for them.
    if constexpr (std::is_same_v<T, parser::Identifier>) node->name = name;
    // The raw pointer has to be taken before the move empties node. It stays valid as long as this
    // Nodes object lives, even when the vector grows.
    T* raw = node.get();
    owned.push_back(std::move(node));
    return raw;
  }

  // Read at the time of each make call, so a test that wants another file name must replace it
  // before making nodes.
  std::shared_ptr<std::string> path = std::make_shared<std::string>("a.zorv");
  std::vector<std::unique_ptr<parser::Node>> owned;
};

// "generated line:column -> original line:column name" per mapping, in order.
std::vector<std::string> mappings(const SourceMapBuilder& builder) {
  std::vector<std::string> lines;
  // Positions are listed in the order the builder stores them, without sorting, so comparing the
  // result checks the order too.
  for (const auto& [generated, info] : builder.positions) {
    lines.push_back(std::to_string(generated.line) + ":" + std::to_string(generated.column) + " -> " +
                    std::to_string(info.position.line) + ":" + std::to_string(info.position.column) +
                    (info.name != nullptr ? " " + *info.name : ""));
  }
  return lines;
}

// One listener call: the generator is moved to column, then the node is reported as starting there
// if before is true, or as ending there if it is false.
struct Event {
  int64_t column;
  bool before;
  parser::Node* node;
};

// Node lines are ten apart, so an expected original line names exactly one node.
TEST(SourceMapBuilder, OneNotePerGeneratedPosition) {
  Nodes n;
  auto* statement = n.make<parser::ExpressionStatement>(10, 11);
  auto* call = n.make<parser::CallExpression>(20, 21);
  auto* id = n.make<parser::Identifier>(30, 31, "console");
  auto* other = n.make<parser::Identifier>(40, 41, "log");
  auto* library = n.make<parser::Identifier>(50, 51, "lib", true);
  auto* noPath = n.make<parser::Identifier>(60, 61, "nopath", false, false);
  auto* noLocation = n.make<parser::Identifier>(70, 71, "noloc");
  // Together with the library node and the node without a path, this gives three separate reasons
  // for leaving a node out.
  noLocation->loc.reset();

  // A start beats an end. Among starts an identifier wins, otherwise the first stays; among ends
  // an identifier wins, otherwise the last stays. In the first case the call's end notes 21:2 at
  // column 5, then the statement's start replaces it with 10:1.
  const struct {
    const char* name;
    std::vector<Event> events;
    std::vector<std::string> expected;
  } cases[] = {
      {"a before note beats an after note", {{5, false, call}, {5, true, statement}}, {"3:5 -> 10:1"}},
      {"an after note never replaces a before note", {{5, true, statement}, {5, false, id}}, {"3:5 -> 10:1"}},
      {"an identifier beats a parent starting with it", {{0, true, statement}, {0, true, id}}, {"3:0 -> 30:1 console"}},
      {"an identifier stays before a later non-identifier", {{0, true, id}, {0, true, call}}, {"3:0 -> 30:1 console"}},
      {"of two starts the first stays", {{0, true, statement}, {0, true, call}}, {"3:0 -> 10:1"}},
      {"of two identifiers starting the first stays", {{0, true, id}, {0, true, other}}, {"3:0 -> 30:1 console"}},
      {"of two ends the last wins", {{7, false, call}, {7, false, statement}}, {"3:7 -> 11:2"}},
      {"an identifier's end beats a later end", {{7, false, id}, {7, false, statement}}, {"3:7 -> 31:2 console"}},
      {"of two identifier ends the last wins", {{7, false, id}, {7, false, other}}, {"3:7 -> 41:2 log"}},
      {"library and location-less nodes are not noted",
       {{1, true, library}, {2, true, noPath}, {3, true, noLocation}},
       {}},
      {"notes come out in generated order", {{9, true, call}, {2, false, id}}, {"3:2 -> 31:2 console", "3:9 -> 20:1"}},
      {"an earlier position is found again",
       {{5, true, call}, {9, true, statement}, {5, true, id}},
       {"3:5 -> 30:1 console", "3:9 -> 10:1"}},
      {"an earlier new position goes between",
       {{2, true, call}, {9, true, statement}, {5, false, id}},
       {"3:2 -> 20:1", "3:5 -> 31:2 console", "3:9 -> 10:1"}},
  };
  // Generator and builder are new for each case so that no notes carry over; the nodes are shared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGenerator generator;
    SourceMapBuilder builder;
    builder.onStart(generator);
    for (const Event& e : c.events) {
      // The column must be set before the call, since the builder takes the generated position
      // from the generator.
      generator.column = e.column;
      if (e.before) {
        builder.onNodeBefore(e.node);
      } else {
        builder.onNodeAfter(e.node);
      }
    }
    EXPECT_EQ(mappings(builder), c.expected);
  }
}

// Notes that two builders took one after the other in generated order and that are
// then joined by appendNote come out as the notes of one builder taking them all: at
// the position where the two meet, the appended note competes as it would have there.
TEST(SourceMapBuilder, NotesAppendedFromAnotherBuilderCompeteAtTheJoin) {
  Nodes n;
  auto* statement = n.make<parser::ExpressionStatement>(10, 11);
  auto* call = n.make<parser::CallExpression>(20, 21);
  auto* id = n.make<parser::Identifier>(30, 31, "console");
  auto* other = n.make<parser::Identifier>(40, 41, "log");

  // The columns in a case must not decrease, because the second builder's notes are appended
  // behind the first's. Most cases put several events on one column, so that a split can fall
  // inside a tie.
  const struct {
    const char* name;
    std::vector<Event> events;  // in generated order
  } cases[] = {
      {"a start after an end", {{5, false, call}, {5, true, statement}, {8, false, statement}}},
      {"an end after a start", {{5, true, statement}, {5, false, id}}},
      {"an identifier's start after its parent's", {{0, true, statement}, {0, true, id}, {0, true, other}}},
      {"a start after an identifier's", {{0, true, id}, {0, true, call}}},
      {"ends, the last kept", {{7, false, call}, {7, false, statement}, {7, false, call}}},
      {"an identifier's end and later ends", {{7, false, id}, {7, false, statement}, {7, false, other}}},
      {"several positions", {{1, true, call}, {1, true, id}, {4, false, id}, {4, false, call}, {9, true, statement}}},
  };
  const auto take = [](SourceMapBuilder& builder, FakeGenerator& generator, const std::vector<Event>& events) {
    for (const Event& e : events) {
      generator.column = e.column;
      if (e.before) {
        builder.onNodeBefore(e.node);
      } else {
        builder.onNodeAfter(e.node);
      }
    }
  };
  for (const auto& c : cases) {
    FakeGenerator whole;
    // The single builder supplies the expected result, so no texts are written out here; the
    // tie-break rules themselves are pinned by the test above.
    SourceMapBuilder one;
    one.onStart(whole);
    take(one, whole, c.events);
    // Both ends are included, so either half may be empty: three events give four splits.
    for (size_t split = 0; split <= c.events.size(); ++split) {
      SCOPED_TRACE(std::string(c.name) + ", split at " + std::to_string(split));
      FakeGenerator first;
      FakeGenerator second;
      SourceMapBuilder joined;
      SourceMapBuilder appended;
      joined.onStart(first);
      appended.onStart(second);
      take(joined, first, {c.events.begin(), c.events.begin() + static_cast<std::ptrdiff_t>(split)});
      take(appended, second, {c.events.begin() + static_cast<std::ptrdiff_t>(split), c.events.end()});
      // Example: in the first case, split at 1, joined holds 3:5 -> 21:2 and appended holds 3:5 ->
      // 10:1 and 3:8 -> 11:2. The appended start replaces the end at column 5, and the note at
      // column 8 is added behind it.
      for (const auto& [generated, info] : appended.positions) joined.appendNote(generated, info);
      EXPECT_EQ(mappings(joined), mappings(one));
    }
  }
}

TEST(SourceMapBuilder, FinishWritesTheMappings) {
  Nodes n;
  // Statement and identifier cover the same range, so the names in the map show which of them won.
  auto* statement = n.make<parser::ExpressionStatement>(2, 2);
  auto* id = n.make<parser::Identifier>(2, 2, "console");
  auto* library = n.make<parser::Identifier>(5, 5, "lib", true);
  FakeGenerator generator;
  SourceMapBuilder builder;
  builder.onStart(generator);
  generator.column = 24;
  builder.onNodeBefore(statement);
  builder.onNodeBefore(id);
  // Reported at the same column as the other two, yet it must leave no trace in the sources or the
  // names.
  builder.onNodeBefore(library);
  generator.column = 31;
  builder.onNodeAfter(id);
  // The identifier's end is already noted at column 31 and beats this later end.
  builder.onNodeAfter(statement);
  builder.onFinish(generator);
  // Two mappings remain, from column 24 to 2:1 and from column 31 to 2:2, both named console.
  EXPECT_EQ(builder.generator.toString(),
            "{\"version\":3,\"sources\":[\"a.zorv\"],\"names\":[\"console\"],\"mappings\":\";;wBACCA,OAACA\"}");
}

// Notes of two files in turn: each mapping names its own file.
TEST(SourceMapBuilder, MappingsAlternatingBetweenFiles) {
  Nodes a;
  Nodes b;
  // Has to come before the nodes are made, since make registers the path that is set at that
  // moment.
  b.path = std::make_shared<std::string>("b.zorv");
  // The third identifier goes back to the first file, so the source index must be able to step
  // backwards, and a.zorv must still be listed once.
  parser::Identifier* ids[] = {a.make<parser::Identifier>(1, 1, "x"), b.make<parser::Identifier>(1, 1, "y"),
                               a.make<parser::Identifier>(1, 1, "z")};
  FakeGenerator generator;
  SourceMapBuilder builder;
  builder.onStart(generator);
  for (parser::Identifier* id : ids) {
    builder.onNodeBefore(id);
    // Gives each identifier a column of its own; at a shared column the first would stay and the
    // other two would be lost.
    ++generator.column;
  }
  builder.onFinish(generator);
  EXPECT_EQ(builder.generator.toString(),
            "{\"version\":3,\"sources\":[\"a.zorv\",\"b.zorv\"],\"names\":[\"x\",\"y\",\"z\"],"
            "\"mappings\":\";;AAACA,CCAAC,CDAAC\"}");
}

// With no notes, finishing must still give a complete map with empty lists, and without semicolons
// for the generated lines passed.
TEST(SourceMapBuilder, OnlyLibraryNodesGiveAnEmptyMap) {
  Nodes n;
  auto* library = n.make<parser::Identifier>(5, 5, "lib", true);
  FakeGenerator generator;
  SourceMapBuilder builder;
  builder.onStart(generator);
  builder.onNodeBefore(library);
  builder.onNodeAfter(library);
  builder.onFinish(generator);
  EXPECT_EQ(builder.generator.toString(), "{\"version\":3,\"sources\":[],\"names\":[],\"mappings\":\"\"}");
}

}  // namespace
}  // namespace zorv::compiler
