/*
 * Checks which names collectExternalNames gathers from syntax trees that are built by hand,
 * without the parser. The fixture's small builders nest into one another to form programs, and
 * collect runs the search over a list of them and returns the names sorted. A name counts when it
 * is declared without an initialiser at file level or inside modules, also under modifiers. Bodies
 * of functions, classes and plain blocks are left out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "compiler/link/ExternalNames.h"
#include "parser/ast/SyntaxTreeDelegate.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using Statements = std::vector<std::unique_ptr<Statement>>;

class ExternalNames : public ::testing::Test {
 protected:
  SyntaxTreeDelegate make{{SyntaxTreeDelegate::Options::LINK_PARENTS}};

  // "external name;" or "external name = other;" for each (name, initialised) pair.
  std::unique_ptr<Statement> external(std::vector<std::pair<const char*, bool>> names) {
    std::vector<std::unique_ptr<ExternalDeclarator>> declarators;
    for (const auto& [name, initialised] : names) {
      // A null second argument stands for a declarator without initialiser, which is the property
      // that the search tells apart.
      declarators.push_back(make.createExternalDeclarator(
          make.createIdentifier(name, false), initialised ? make.createIdentifier("other", true) : nullptr));
    }
    return make.createExternalStatement(std::move(declarators));
  }
  template <class... S>
  Statements list(std::unique_ptr<S>... statements) {
    // The statements are moved in one at a time because a braced vector initialiser would have to
    // copy its elements, and a unique_ptr cannot be copied.
    Statements result;
    (result.push_back(std::move(statements)), ...);
    return result;
  }
  std::unique_ptr<Statement> module(const char* name, Statements body) {
    return make.createModuleDeclaration(false, make.createIdentifier(name, false), std::move(body));
  }
  std::unique_ptr<Statement> modified(Modifiers modifier, std::unique_ptr<Statement> statement) {
    return make.createModifier<StatementModifier>(modifier, std::move(statement));
  }
  std::unique_ptr<Program> program(Statements body) {
    return make.createProgram(std::move(body), std::make_shared<std::string>("/p.zorv"), {});
  }
  static std::set<std::string> collect(const std::vector<std::unique_ptr<Program>>& programs) {
    std::unordered_set<std::string> names;
    collectExternalNames(programs, names);
    // Copying into an ordered set makes failure messages list the names in a stable order.
    return {names.begin(), names.end()};
  }
};

TEST_F(ExternalNames, FileLevelAndModulesAtAnyDepthWithoutInitialiser) {
  std::vector<std::unique_ptr<Program>> programs;
  programs.push_back(program(list(
      external({{"plain", false}, {"withInit", true}}),
      modified(Modifiers::STATIC, modified(Modifiers::PUBLIC, external({{"wrapped", false}}))),
      module("A", list(external({{"inA", false}}), module("B", list(external({{"inB", false}, {"initB", true}}))))))));
  // The second program adds to the same set, so one result covers both files. Its module sits
  // under a modifier, which must be looked through just as for a plain external statement.
  programs.push_back(program(
      list(modified(Modifiers::PUBLIC, module("C", list(external({{"inC", false}})))), external({{"second", false}}))));
  EXPECT_EQ(collect(programs), (std::set<std::string>{"plain", "wrapped", "inA", "inB", "inC", "second"}));
}

TEST_F(ExternalNames, FunctionClassAndBlockBodiesAreNotSearched) {
  std::vector<std::unique_ptr<Program>> programs;
  // All three externals lack an initialiser, so only their position can exclude them.
  programs.push_back(program(list(
      make.createFunctionDeclaration(make.createIdentifierType("void", true, false), make.createIdentifier("f", false),
                                     {}, make.createBlockStatement(list(external({{"inFunction", false}}))), nullptr),
      make.createClassDeclaration(make.createIdentifier("K", false), list(external({{"inClass", false}})), {}, nullptr),
      make.createBlockStatement(list(external({{"inBlock", false}}))))));
  EXPECT_EQ(collect(programs), std::set<std::string>{});
}

}  // namespace
}  // namespace zorv::compiler
