/*
 * Checks how declarations of one module spread over several files are joined, and which classes
 * receive a default constructor. The tests feed small sources through a FrontEnd, then inspect its
 * diagnostics, its symbol finder and the syntax trees it leaves behind. Symbols are read at two
 * levels: a part's own scope, reached through the module's node in one file, and the merged scope,
 * reached through the finder. The last test runs module collection by itself on separately parsed
 * sources and compares a textual description of each module with the one the full front end
 * yields.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/DefaultConstructorAdder.h"
#include "compiler/link/Link.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/Parser.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using symbol_table::Symbol;
using testing::FrontEnd;
using Strings = std::vector<std::string>;

// Finds what a single file's part of a module declares under a name. The module is matched by its
// full dotted name, so a nested one needs its outer names too. The first matching declaration in
// walk order decides: if a file opens the same module twice, the second block is never consulted.
// A file without the module gives nullptr.
std::shared_ptr<Symbol> member(FrontEnd& front, const std::string& file, const std::string& module,
                               const std::string& name) {
  for (parser::Node* node : testing::allNodes(front.program(file))) {
    if (parser::isa<parser::ModuleDeclaration>(node)) {
      auto* module_ = static_cast<parser::ModuleDeclaration*>(node);
      if (module_->symbol && module_->symbol->fqn == module) {
        // The part's own scope is read here, not mergedScope, so a name declared only in another
        // file's part does not show up as this part's member.
        return static_cast<symbol_table::Module*>(module_->symbol.get())->scope->lookupLocally(name);
      }
    }
  }
  return nullptr;
}

// Functions of one name with different parameter lists, one per file, are legal overloads. Each
// part keeps its own single function as the local set, while all three parts refer to one complete
// set of three.
TEST(ModuleChecks, FunctionsOfThreePartsShareOneCompleteSet) {
  FrontEnd front({{"a", "module M {\nvoid f() { }\n}"},
                  {"b", "module M {\nvoid f(int x) { }\n}"},
                  {"c", "module M {\nvoid f(string s) { }\n}"},
                  {"main", "import M;"}},
                 false);
  EXPECT_EQ(front.diagnostics(), Strings{});
  const auto a = member(front, "a", "M", "f"), b = member(front, "b", "M", "f"), c = member(front, "c", "M", "f");
  for (const auto& set : {a, b, c}) {
    ASSERT_TRUE(set);
    ASSERT_EQ(set->kind, Symbol::Kind::OVERLOAD);
    EXPECT_EQ(set->getLocalOverloadedFuncs().size(), 1u);
    // Addresses are compared, not contents: separate sets holding equal functions would fail here.
    EXPECT_EQ(&set->getAllOverloadedFuncs(), &a->getAllOverloadedFuncs());
  }
  std::vector<Symbol*> all;
  for (const auto& function : a->getAllOverloadedFuncs()) all.push_back(function.get());
  // The complete set runs in the order of the files: f() from a, f(int) from b, f(string) from c.
  EXPECT_EQ(all, (std::vector<Symbol*>{a->getLocalOverloadedFuncs().begin()->get(),
                                       b->getLocalOverloadedFuncs().begin()->get(),
                                       c->getLocalOverloadedFuncs().begin()->get()}));
  EXPECT_EQ(front.finder().getModuleInfo("M").fileParts.size(), 3u);
}

TEST(ModuleChecks, FunctionAndVariableOfOneNameInBothOrders) {
  const std::string function = "module M {\nvoid g() { }\n}", variable = "module M {\nexternal g;\n}";
  {
    FrontEnd front({{"a", function}, {"b", variable}, {"main", "import M;"}}, false);
    // The function is located at the start of its declaration, column 0, and the variable at its
    // name, column 9, just after the nine characters of "external ".
    EXPECT_EQ(front.diagnostics(), Strings{"E0107 Duplicate definition for module member `M.g'. Rename or remove the "
                                           "duplicate definition @ a 2:0, b 2:9"});
    // Neither becomes an overload set; the merged scope keeps the first part's function.
    const auto functionSymbol = member(front, "a", "M", "g");
    EXPECT_EQ(functionSymbol->kind, Symbol::Kind::TYPED);
    EXPECT_EQ(member(front, "b", "M", "g")->kind, Symbol::Kind::TYPED);
    // The lookup must return the very symbol of part a, so the later variable neither replaces it
    // nor is merged with it.
    EXPECT_EQ(front.finder().getMainModuleSymbol("M")->mergedScope->lookupLocally("g"), functionSymbol);
  }
  {
    // File b opens M twice, which makes three parts in all: the variable, g() and g(int). Two
    // functions clash with the variable, yet one 107 entry is expected.
    FrontEnd front({{"a", variable}, {"b", function + "\nmodule M {\nvoid g(int x) { }\n}"}, {"main", "import M;"}},
                   false);
    EXPECT_EQ(front.diagnostics(107).size(), 1u);
    const auto variableSymbol = member(front, "a", "M", "g");
    EXPECT_EQ(front.finder().getMainModuleSymbol("M")->mergedScope->lookupLocally("g"), variableSymbol);
  }
  {
    // Two functions and a variable: the functions' parts share their set, the variable's part is passed over.
    FrontEnd front({{"a", function}, {"b", "module M {\nvoid g(int x) { }\n}"}, {"c", variable}, {"main", "import M;"}},
                   false);
    // Reported against both function parts; overload sets have no location, so the log keeps one.
    EXPECT_EQ(front.diagnostics(), Strings{"E0107 Duplicate definition for module member `M.g'. Rename or remove the "
                                           "duplicate definition @ c 2:9"});
    // The clash does not stop the overloads from being joined: parts a and b both hold an OVERLOAD
    // symbol, and the merged scope returns part a's.
    const auto set = member(front, "a", "M", "g");
    ASSERT_EQ(set->kind, Symbol::Kind::OVERLOAD);
    // One function comes from a and one from b; the variable in c adds nothing to the count.
    EXPECT_EQ(set->getAllOverloadedFuncs().size(), 2u);
    EXPECT_EQ(&member(front, "b", "M", "g")->getAllOverloadedFuncs(), &set->getAllOverloadedFuncs());
    EXPECT_EQ(front.finder().getMainModuleSymbol("M")->mergedScope->lookupLocally("g"), set);
  }
}

TEST(ModuleChecks, NestedModuleInTwoFilesAndClassDictionary) {
  FrontEnd front({{"a", "module M {\nmodule N {\nclass C { }\n}\n}"},
                  {"b", "module M {\nmodule N {\nclass C { }\n}\n}"},
                  {"main", "class Top {\n}\nclass Other { }"},
                  {"z", "module Z {\nclass D { }\n}"}},
                 false);
  // Repeating M and M.N across files is no error in itself; only the class C, declared in both
  // parts of M.N, is a duplicate.
  EXPECT_EQ(front.diagnostics(), Strings{"E0107 Duplicate definition for module member `M.N.C'. Rename or remove the "
                                         "duplicate definition @ a 3:0, b 3:0"});
  const auto& info = front.finder().getModuleInfo("M.N");
  EXPECT_EQ(info.fileParts.size(), 2u);
  // Submodules are listed once per declaring part without removing repeats, so two files that each
  // nest N in M give M.N twice.
  EXPECT_EQ(front.finder().getModuleInfo("M").submodules, (Strings{"M.N", "M.N"}));
  // Later parts point to the first part's node as the main declaration; a module with a single
  // part points to itself.
  EXPECT_EQ(annotation::getMainModuleNode(info.fileParts[1].node), info.fileParts[0].node);
  const auto& single = front.finder().getModuleInfo("Z").fileParts.front();
  // With one part there is nothing to merge, and both members refer to the same scope object, so a
  // change made through one is visible through the other.
  EXPECT_EQ(single.module->mergedScope, single.module->scope);
  EXPECT_EQ(annotation::getMainModuleNode(single.node), single.node);
}

// Counts the constructors each class declaration of a program holds, in walk order.
std::vector<size_t> constructorCounts(parser::Program* program) {
  std::vector<size_t> counts;
  for (parser::Node* node : testing::allNodes(program)) {
    if (!parser::isa<parser::ClassDeclaration>(node)) continue;
    size_t count = 0;
    for (const auto& statement : node->asStructure()->body) {
      parser::Statement* inner = statement.get();
      // A constructor with a modifier, such as "public K(int x)", sits inside a StatementModifier.
      // Without unwrapping, possibly through several layers, K would be counted as having none.
      while (parser::isa<parser::StatementModifier>(inner))
        inner = static_cast<parser::StatementModifier*>(inner)->wrapped.get();
      if (parser::isa<parser::ConstructorDeclaration>(inner)) ++count;
    }
    counts.push_back(count);
  }
  return counts;
}

TEST(DefaultConstructors, ClassesOfModulesAndOfTheMainFileOnly) {
  FrontEnd front(
      {{"a", "module M {\nclass C {\nint x;\n}\nclass K {\npublic K(int x) { }\n}\nmodule N {\nclass D { }\n}\n}"},
       {"main", "class Top { }\nvoid f() {\n}"},
       {"other", "external e = 1;\nclass Loose { }"}},
      false);
  // C and the nested module's D each gain one constructor, while K keeps the one it declares and
  // gets no second.
  EXPECT_EQ(constructorCounts(front.program("a")), (std::vector<size_t>{1, 1, 1}));
  EXPECT_EQ(constructorCounts(front.program("main")), (std::vector<size_t>{1}));
  // Loose stands outside any module in a file other than the main one, so it is left without a
  // constructor.
  EXPECT_EQ(constructorCounts(front.program("other")), (std::vector<size_t>{0}));

  for (parser::Node* node : testing::allNodes(front.program("a"))) {
    if (!parser::isa<parser::ClassDeclaration>(node) || node->asStructure()->id->name != "C") continue;
    // The added constructor is the last statement of the class body, after "int x;", and has no
    // modifier around it, so the cast works without unwrapping.
    auto* added = dynamic_cast<parser::ConstructorDeclaration*>(node->asStructure()->body.back().get());
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->params.empty());
    EXPECT_TRUE(added->body->body.empty());
    EXPECT_EQ(added->parent, node);
    // Neither the constructor nor its body comes from source text, so both lack a location; code
    // that reads loc must allow for that.
    EXPECT_FALSE(added->loc);
    EXPECT_FALSE(added->body->loc);
    const auto& memberScope = node->asStructure()->symbol->asStruct()->scope;
    // The new node must be wired up like a parsed one: it refers to the class's member scope, and
    // its symbol is entered there under "<this>", the key by which the lookup below finds it.
    EXPECT_EQ(added->scope.lock(), memberScope);
    ASSERT_TRUE(added->symbol);
    EXPECT_EQ(added->symbol->kind, Symbol::Kind::TYPED);
    EXPECT_EQ(memberScope->lookupLocally("<this>"), added->symbol);
    // Two steps up from the body's scope lead to the member scope, so exactly one scope lies
    // between them.
    EXPECT_EQ(added->body->scope.lock()->parent.lock()->parent.lock(), memberScope);
  }

  // The front end has already run this step. A second run must find the constructors added before
  // and leave the counts unchanged.
  DefaultConstructorAdder::addDefaultConstructors(front.compiler().getPrograms());
  EXPECT_EQ(constructorCounts(front.program("a")), (std::vector<size_t>{1, 1, 1}));
  EXPECT_EQ(constructorCounts(front.program("main")), (std::vector<size_t>{1}));
}

// A module as the finder holds it: per part the index of the part recorded as its main
// declaration; the submodules; the merged scope's members in order as name:kind, an
// overload set with the size of its complete set and whether every part shares it.
std::string describeModule(const GlobalSymbolFinder& finder, const std::string& name) {
  const ModuleInfo& info = finder.getModuleInfo(name);
  std::string text = "main of parts:";
  for (const auto& part : info.fileParts) {
    size_t index = 0;
    // Stops at the part whose node is the recorded main declaration. If none matches, the index
    // ends at the number of parts, for example 2 for a module of two parts, so a bad link shows up
    // in the text rather than being hidden.
    while (index < info.fileParts.size() && info.fileParts[index].node != annotation::getMainModuleNode(part.node)) {
      ++index;
    }
    text += " " + std::to_string(index);
  }
  text += "; submodules:";
  for (const auto& submodule : info.submodules) text += " " + submodule;
  text += "; members:";
  const auto& merged = info.fileParts.front().module->mergedScope;
  if (!merged) return text + " none merged";
  for (const auto& [member, symbol] : *merged->symbols) {
    text += " " + member.str() + ":" + std::to_string(static_cast<int>(symbol->kind));
    if (symbol->kind != Symbol::Kind::OVERLOAD) continue;
    bool shared = true;
    // Parts that lack the name, or hold it as something other than an overload set, are passed
    // over. One part with a complete set at a different address is enough to turn the result to
    // "apart".
    for (const auto& part : info.fileParts) {
      const auto own = part.module->scope->lookupLocally(member.str());
      if (own && own->kind == Symbol::Kind::OVERLOAD) {
        shared = shared && &own->getAllOverloadedFuncs() == &symbol->getAllOverloadedFuncs();
      }
    }
    text += "/" + std::to_string(symbol->getAllOverloadedFuncs().size()) + (shared ? " shared" : " apart");
  }
  return text;
}

// The module step alone (as the test fixtures run it) leaves the modules exactly as
// the whole stage does, logs the same duplicates, and adds no constructor.
TEST(ModuleStep, AloneLeavesTheModulesAsTheWholeStage) {
  const std::string function = "module M {\nvoid g() { }\n}", variable = "module M {\nexternal g;\n}";
  const std::string nested = "module M {\nmodule N {\nclass C { }\nvoid h() { }\n}\n}";
  struct Row {
    Strings sources;
    Strings modules;
  };
  const Row rows[] = {
      {{"module M {\nvoid f() { }\n}", "module M {\nvoid f(int x) { }\n}", "module M {\nvoid f(string s) { }\n}"},
       {"M"}},
      {{function, variable}, {"M"}},
      {{variable, function + "\nmodule M {\nvoid g(int x) { }\n}"}, {"M"}},
      {{function, "module M {\nvoid g(int x) { }\n}", variable}, {"M"}},
      {{nested, nested, "class Top { }", "module Z {\nclass D { }\n}"}, {"M", "M.N", "Z"}},
      {{"module M {\nclass K { }\nexternal v;\n}\nmodule Q { }", "module M {\nexternal w;\n}"}, {"M", "Q"}},
  };
  for (size_t row = 0; row < std::size(rows); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    std::vector<FrontEnd::Snippet> snippets;
    link::Programs programs;
    for (size_t i = 0; i < rows[row].sources.size(); ++i) {
      // Files are named a, b, c and so on by position, and both runs receive the sources in the
      // same order, which matters because the first part decides what the merged scope keeps.
      const std::string name(1, static_cast<char>('a' + i));
      snippets.push_back({name, rows[row].sources[i]});
      // These programs are parsed just for the lone step, so nothing the full front end adds to
      // its trees can reach them.
      programs.push_back(parser::parse(rows[row].sources[i], name + ".zorv", parser::ParserOptions{}));
    }
    ErrorLog log;
    GlobalSymbolFinder alone(link::collectModules(programs, log), false, TypeCreator::declarationTyper());
    FrontEnd whole(snippets, false);
    for (const std::string& module : rows[row].modules) {
      EXPECT_EQ(describeModule(alone, module), describeModule(whole.finder(), module)) << module;
    }
    Strings logged, reported;
    for (const auto& error : log.getErrors()) logged.push_back(std::to_string(error.id) + " " + error.message);
    for (const auto& error : whole.log().getErrors()) {
      // The full run may log errors of other kinds, so only its 107 entries are taken. The lone
      // step's log is compared unfiltered, so any other error there fails the test. Order counts,
      // locations do not.
      if (error.id == 107) reported.push_back(std::to_string(error.id) + " " + error.message);
    }
    EXPECT_EQ(logged, reported);
    for (const auto& program : programs) {
      // Programs without classes give an empty list and pass trivially; the rows with classes such
      // as C, D and K are the ones that prove no constructor was added.
      for (size_t count : constructorCounts(program.get())) EXPECT_EQ(count, 0u);
    }
  }
}

}  // namespace
}  // namespace zorv::compiler
