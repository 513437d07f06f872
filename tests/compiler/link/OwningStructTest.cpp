/*
 * Checks which struct a function or constructor declaration records as its owner once the front
 * end has run. The owner is the innermost enclosing class or interface, given by its qualified
 * name; a module adds a prefix but is no owner itself. One test takes a table of sources and looks
 * up one function by name in the tree. The other collects the owners of constructors that the
 * source text does not declare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/services/GlobalAnnotations.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using testing::FrontEnd;
using Strings = std::vector<std::string>;

// The fqn of the owning struct recorded on a member; "-" when there is none.
std::string owner(const parser::Declaration* declaration) {
  // The annotation may be absent, or present with an empty symbol; both read as "-".
  const auto* recorded = global_annotation::getStructSymbol(declaration);
  return recorded != nullptr && *recorded ? (*recorded)->fqn : "-";
}

TEST(OwningStruct, MembersRecordTheirInnermostStruct) {
  struct Case {
    const char* name;
    std::string text;
    std::string function;
    std::string owner;
  } cases[] = {
      {"method of the outer class", "class O {\nvoid a() { }\nclass N {\nvoid b() { }\n}\nvoid c() { }\n}", "a", "O"},
      {"method of a nested class", "class O {\nvoid a() { }\nclass N {\nvoid b() { }\n}\nvoid c() { }\n}", "b", "O.N"},
      {"method after a nested class", "class O {\nvoid a() { }\nclass N {\nvoid b() { }\n}\nvoid c() { }\n}", "c", "O"},
      {"interface method", "interface I {\nvoid m();\n}", "m", "I"},
      {"method behind modifiers in a module", "module M {\nclass K {\npublic static void s() { }\n}\n}", "s", "M.K"},
      {"top-level function", "void f() { }\nclass A { }", "f", "-"},
      {"module function", "module M {\nvoid g() { }\n}", "g", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrontEnd front({{"main", c.text}}, true);
    EXPECT_EQ(front.diagnostics(), Strings{});
    std::vector<parser::FunctionDeclaration*> found;
    for (parser::Node* node : testing::allNodes(front.program("main"))) {
      if (parser::isa<parser::FunctionDeclaration>(node) && testing::nameOf(node) == c.function) {
        found.push_back(static_cast<parser::FunctionDeclaration*>(node));
      }
    }
    // Exactly one match is required, so a name declared twice in a snippet fails here. Stopping
    // also keeps front() from being called on an empty vector.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(owner(found.front()), c.owner);
  }
}

TEST(OwningStruct, DefaultConstructorRecordsItsClass) {
  FrontEnd front({{"main", "class A {\nclass B { }\n}"}}, true);
  EXPECT_EQ(front.diagnostics(), Strings{});
  Strings owners;
  for (parser::Node* node : testing::allNodes(front.program("main"))) {
    if (parser::isa<parser::ConstructorDeclaration>(node)) {
      owners.push_back(owner(static_cast<parser::ConstructorDeclaration*>(node)));
    }
  }
  // Sorting makes the check independent of the order in which the walk meets the two constructors.
  std::sort(owners.begin(), owners.end());
  EXPECT_EQ(owners, (Strings{"A", "A.B"}));
}

}  // namespace
}  // namespace zorv::compiler
