// Names asked for by a generator that decides none: recorded requests put to the real
// name generator in order give the names that asking it directly gives, and the
// placeholders written in their place are replaced by them.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "NamingFixture.h"
#include "compiler/codegen/NameRequests.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using testing::Naming;

const char* const MAIN =
    "int Math = 1;\n"
    "int plain = 2;\n"
    "class Foo {\n"
    "  static int s = 1;\n"
    "  static int t = 2;\n"
    "  int field = 3;\n"
    "  Foo() { }\n"
    "  void run() { }\n"
    "}\n"
    "module M {\n"
    "  void g(int arguments, int a) { int b = a; }\n"
    "}\n";

bool isPlaceholder(const std::string& text) {
  return text.size() == NameRequests::PLACEHOLDER_SIZE && text[0] == NameRequests::PLACEHOLDER_BYTE;
}

// The queries in the order a generator asks them, interleaving names that take short
// names, names that reserve a '$' name and names kept as the source has them.
TEST(NameRequests, RequestsPutInOrderGiveTheNamesAskedDirectly) {
  Naming n{{{"main", MAIN}}};
  std::unordered_set<std::string> reserved = n.reserved;
  std::unordered_set<std::string> fileScope = n.fileScope;
  IdGenerator direct(n.front.finder(), n.modifiers, n.multiImpl, &reserved, &fileScope);
  NameRequests requests;
  requests.decider = &n.ids;
  IdGenerator deferring(n.front.finder(), n.modifiers, n.multiImpl, nullptr, nullptr, &requests);
  for (IdGenerator* ids : {&direct, &n.ids}) ids->addHostName("Math");

  auto* math = n.node<VariableDeclarator>("main", "Math");
  auto* plain = n.node<VariableDeclarator>("main", "plain");
  auto* s = n.node<VariableDeclarator>("main", "s");
  auto* t = n.node<VariableDeclarator>("main", "t");
  auto* field = n.node<VariableDeclarator>("main", "field");
  auto* b = n.node<VariableDeclarator>("main", "b");
  auto* arguments = n.node<FormalParameter>("main", "arguments");
  auto* a = n.node<FormalParameter>("main", "a");
  auto* foo = n.node<ClassDeclaration>("main", "Foo");
  auto* g = n.node<FunctionDeclaration>("main", "g");
  auto* run = n.method("main", "Foo", "run");
  auto* module = n.node<ModuleDeclaration>("main", "M");
  struct Query {
    const char* name;
    std::function<std::string(IdGenerator&)> ask;
    bool kept;  // written at once by the deferring generator
  };
  const std::vector<Query> queries{
      {"static field", [&](IdGenerator& ids) { return ids.getAbiName(s); }, false},
      {"new short name", [&](IdGenerator& ids) { return ids.getUniqIdName(); }, false},
      {"host global's name", [&](IdGenerator& ids) { return ids.getAbiName(math); }, false},
      {"plain variable", [&](IdGenerator& ids) { return ids.getAbiName(plain); }, true},
      {"'arguments' parameter", [&](IdGenerator& ids) { return ids.getAbiName(arguments); }, false},
      {"parameter", [&](IdGenerator& ids) { return ids.getAbiName(a); }, true},
      {"local", [&](IdGenerator& ids) { return ids.getAbiName(b); }, true},
      {"instance field", [&](IdGenerator& ids) { return ids.getAbiName(field); }, true},
      {"class", [&](IdGenerator& ids) { return ids.getAbiFqn(foo); }, false},
      {"constructor", [&](IdGenerator& ids) { return ids.getAbiFqn(n.constructor("main", "Foo")); }, false},
      {"method body", [&](IdGenerator& ids) { return ids.getAbiFqn(run); }, false},
      {"method", [&](IdGenerator& ids) { return ids.getAbiName(run, ZorvType()); }, false},
      {"module function", [&](IdGenerator& ids) { return ids.getAbiFqn(g); }, false},
      {"module", [&](IdGenerator& ids) { return ids.getAbiFqn(module); }, false},
      {"second static field", [&](IdGenerator& ids) { return ids.getAbiFqn(t); }, false},
      {"static field again", [&](IdGenerator& ids) { return ids.getAbiName(s); }, false},
      {"another new short name", [&](IdGenerator& ids) { return ids.getUniqIdName(); }, false},
      {"hasOwnProperty", [&](IdGenerator& ids) { return ids.getCachedHasOwnPropertyName(); }, false},
      // Kept names are found again at each use, not recorded: asked again, the same.
      {"plain variable again", [&](IdGenerator& ids) { return ids.getAbiName(plain); }, true},
      {"parameter again", [&](IdGenerator& ids) { return ids.getAbiName(a); }, true},
  };
  std::vector<std::string> expected;
  std::vector<std::string> written;
  for (const Query& query : queries) {
    expected.push_back(query.ask(direct));
    written.push_back(query.ask(deferring));
    EXPECT_EQ(isPlaceholder(written.back()), !query.kept) << query.name;
  }
  const std::vector<NameRequest> asked = requests.take();
  // The same query asked again takes the first one's placeholder; a new short name never does.
  EXPECT_EQ(written[15], written[0]);
  EXPECT_NE(written[16], written[1]);
  EXPECT_EQ(written[18], written[3]);
  EXPECT_EQ(written[19], written[5]);
  EXPECT_EQ(asked.size(), queries.size() - 7);
  // The names are read once all are decided: each stays valid while later ones are.
  std::deque<std::string> kept;
  std::vector<std::string_view> names;
  for (const NameRequest& request : asked) names.push_back(NameRequests::resolve(n.ids, request, kept));
  for (size_t i = 0; i < queries.size(); ++i) {
    const std::string name =
        isPlaceholder(written[i]) ? std::string(names.at(placeholderIndex(written[i], 0))) : written[i];
    EXPECT_EQ(name, expected[i]) << queries[i].name;
  }
  EXPECT_EQ(reserved, n.reserved);
  EXPECT_EQ(fileScope, n.fileScope);
}

// Placeholders of any index (one byte or more of it) anywhere in a text, next to each
// other or at its ends, are found and replaced by names of any length, empty ones too.
TEST(NameRequests, PlaceholdersAreFoundAndReplacedByTheirNames) {
  NameRequests requests;
  std::vector<std::string> placeholders;
  for (int i = 0; i < 300; ++i) placeholders.push_back(requests.add(NameRequest(NameRequest::Kind::UNIQ_ID)));
  std::vector<std::string> texts(300);
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = "n" + std::to_string(i);
  texts[7] = "";
  texts[299] = "a.much.longer.qualified.name";
  const std::vector<std::string_view> names(texts.begin(), texts.end());
  const struct {
    std::vector<std::string> segments;  // "#i" is placeholder i
    const char* filled;
  } cases[] = {
      {{}, ""},
      {{"var x=1;"}, "var x=1;"},
      {{"#0"}, "n0"},
      {{"#299", "=", "#256", ";"}, "a.much.longer.qualified.name=n256;"},
      {{"f(", "#7", "#3", ")", "#7"}, "f(n3)"},
      {{"#255", "#256", "#1"}, "n255n256n1"},
      {{"#3", "+", "#299", "+", "#3", "#3"}, "n3+a.much.longer.qualified.name+n3n3"},
  };
  for (const auto& c : cases) {
    std::string text;
    for (const std::string& segment : c.segments) {
      text += segment.size() > 1 && segment[0] == '#' ? placeholders[std::stoul(segment.substr(1))] : segment;
    }
    std::vector<uint32_t> offsets;
    NameRequests::findPlaceholders(text, offsets);
    std::vector<uint32_t> uses = {9, 9};  // counted anew
    NameRequests::countUses(text, offsets, uses);
    const size_t size = NameRequests::filledSize(text, offsets, uses, names);
    ASSERT_EQ(size, std::string(c.filled).size()) << c.filled;
    std::string filled(size + 1, '!');
    NameRequests::fill(text, offsets, names, filled.data());
    EXPECT_EQ(filled, std::string(c.filled) + "!");
  }
}

}  // namespace
}  // namespace zorv::compiler
