// The information run of dead-code elimination over snippets compiled with the
// real front end: dictionary conversions and interfaces inherited twice.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/dce/Dce.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/driver/Compiler.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"

namespace zorv::compiler {
namespace {

// A checked snippet and the information run over it.
struct InformationRun {
  explicit InformationRun(const std::string& source) : compiler(ICompiler::create()) {
    ok = compiler->parseAndAnalyse({{"/t.zorv", source, false}});
    if (!ok) return;
    const GlobalSymbolFinder& finder = *compiler->getGlobalSymbolFinder();
    modifiers = std::make_unique<NodeModifiersManager>(finder);
    Dce dce(finder, *modifiers, noStaticConstructors, &compiler->getErrorLog());
    info = std::make_unique<Dce::CodeInfo>(
        dce.collectCodeInfo(compiler->getPrograms().front().get(), compiler->getPrograms()));
  }

  bool inlined(const ZorvType& argument, parser::VarianceKind variance = parser::VarianceKind::NONE) const {
    auto dictionary =
        std::static_pointer_cast<symbol_table::Struct>(compiler->getGlobalSymbolFinder()->getSystemDictionarySymbol());
    return info->getSystemDictionaryInfo().isFullyInlinedDict(
        TypeCreator::createStructWithSingleGenericArg(dictionary, argument, variance));
  }

  bool inheritedTwice(const std::string& interfaceName) const {
    for (parser::Node* node : testing::allNodes(compiler->getPrograms().front().get())) {
      if (parser::isa<parser::InterfaceDeclaration>(node) && testing::nameOf(node) == interfaceName) {
        return info->getMultiImplInterfaceInfo()->getAllMultiImplInterfaces().contains(
            static_cast<parser::InterfaceDeclaration*>(node));
      }
    }
    ADD_FAILURE() << "no interface " << interfaceName;
    return false;
  }

  std::unique_ptr<ICompiler> compiler;
  std::unique_ptr<NodeModifiersManager> modifiers;
  const std::vector<symbol_table::Symbol*> noStaticConstructors;
  std::unique_ptr<Dce::CodeInfo> info;
  bool ok = false;
};

TEST(DceInformation, DictionaryConversionsToObject) {
  struct Case {
    const char* what;
    const char* source;
    bool intInlined;
  };
  const Case cases[] = {
      {"assigned to an object variable", "import System;\nSystem.Dictionary<int> d = {};\nSystem.Object o = d;", false},
      {"passed to a function parameter of type object",
       "import System;\nvoid f(System.Object o) { }\nSystem.Dictionary<int> d = {};\nf(d);", true},
      {"passed to a constructor parameter of type object",
       "import System;\nclass K { public K(System.Object o) { } }\nSystem.Dictionary<int> d = {};\nK k = new K(d);",
       false},
      {"passed to a constructor after an argument that is no dictionary",
       "import System;\nclass K { public K(int n, System.Object o) { } }\nSystem.Dictionary<int> d = {};\nK k = new "
       "K(1, d);",
       false},
      {"never converted", "import System;\nSystem.Dictionary<int> d = {};\nSystem.Dictionary<int> e = d;", true},
      {"put in an array of objects", "import System;\nSystem.Dictionary<int> d = {};\nSystem.Object[] a = [d];", false},
      {"put in an array of objects after an element that is no dictionary",
       "import System;\nclass K { }\nSystem.Dictionary<int> d = {};\nSystem.Object e = new K();\n"
       "System.Object[] a = [e, d];",
       false},
      {"returned as an object",
       "import System;\nSystem.Dictionary<int> d = {};\nSystem.Object f() { return d; }\nSystem.Object o = f();",
       false},
      {"cast to an object", "import System;\nSystem.Dictionary<int> d = {};\nSystem.Object o = (System.Object) d;",
       false},
      {"assigned to an object variable later",
       "import System;\nclass K { }\nSystem.Dictionary<int> d = {};\nSystem.Object o = new K();\no = d;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InformationRun run(c.source);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.inlined(Types::INT()), c.intInlined);
    EXPECT_EQ(run.inlined(Types::INT(), parser::VarianceKind::COVARIANCE), c.intInlined);
    EXPECT_TRUE(run.inlined(Types::STRING()));
  }
}

TEST(DceInformation, InterfacesInheritedTwice) {
  struct Case {
    const char* what;
    const char* source;
    bool twice;
  };
  const Case cases[] = {
      {"different arguments through the base class",
       "interface I<T> { }\nclass B : I<string> { }\nclass D : B, I<int> { }", true},
      {"the same argument along two paths", "interface I<T> { }\nclass B : I<int> { }\nclass D : B, I<int> { }", false},
      {"the same argument through an interface",
       "interface I<T> { }\ninterface J : I<int> { }\nclass D : J, I<int> { }", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InformationRun run(c.source);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.inheritedTwice("I"), c.twice);
  }
}

}  // namespace
}  // namespace zorv::compiler
