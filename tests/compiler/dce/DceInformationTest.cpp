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
    // Only the snippet is given as input, so it is the front program, which the lookups below
    // depend on.
    ok = compiler->parseAndAnalyse({{"/t.zorv", source, false}});
    if (!ok) return;
    const GlobalSymbolFinder& finder = *compiler->getGlobalSymbolFinder();
    modifiers = std::make_unique<NodeModifiersManager>(finder);
    // This object ends with the constructor while info lives on, so tests may only ask the
    // collected information.
    Dce dce(finder, *modifiers, noStaticConstructors, &compiler->getErrorLog());
    info = std::make_unique<Dce::CodeInfo>(
        dce.collectCodeInfo(compiler->getPrograms().front().get(), compiler->getPrograms()));
  }

  bool inlined(const ZorvType& argument, parser::VarianceKind variance = parser::VarianceKind::NONE) const {
    // The type is built here, not taken from the snippet, so a test can also ask about an argument
    // that the snippet does not use. The cast is unchecked and relies on the dictionary's symbol
    // being a struct.
    auto dictionary =
        std::static_pointer_cast<symbol_table::Struct>(compiler->getGlobalSymbolFinder()->getSystemDictionarySymbol());
    return info->getSystemDictionaryInfo().isFullyInlinedDict(
        TypeCreator::createStructWithSingleGenericArg(dictionary, argument, variance));
  }

  bool inheritedTwice(const std::string& interfaceName) const {
    // Looks in the snippet alone. A name that is not found adds a failure, because a plain false
    // would look like the answer "not inherited twice".
    for (parser::Node* node : testing::allNodes(compiler->getPrograms().front().get())) {
      if (parser::isa<parser::InterfaceDeclaration>(node) && testing::nameOf(node) == interfaceName) {
        // The set holds declaration nodes, so the answer goes by the identity of the declaration
        // and not by its name or type arguments.
        return info->getMultiImplInterfaceInfo()->getAllMultiImplInterfaces().contains(
            static_cast<parser::InterfaceDeclaration*>(node));
      }
    }
    ADD_FAILURE() << "no interface " << interfaceName;
    return false;
  }

  std::unique_ptr<ICompiler> compiler;
  std::unique_ptr<NodeModifiersManager> modifiers;
  // Empty, as the snippets pass no static constructors. Being a member declared before info, it
  // outlives the information, which is destroyed first.
  const std::vector<symbol_table::Symbol*> noStaticConstructors;
  std::unique_ptr<Dce::CodeInfo> info;
  bool ok = false;
};

// A dictionary that becomes an object must stay a real object of its class, so its type argument
// no longer counts as fully inlined. Passing it to a function does not count, while passing it to
// a constructor does. The rows with another argument or element in front check that the dictionary
// is found when it is not the first.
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
    // The variant form of the type must get the same answer as the plain one, for converted and
    // unconverted dictionaries alike.
    EXPECT_EQ(run.inlined(Types::INT(), parser::VarianceKind::COVARIANCE), c.intInlined);
    // No snippet converts a dictionary of strings, so a conversion recorded for int must not
    // spread to other type arguments.
    EXPECT_TRUE(run.inlined(Types::STRING()));
  }
}

TEST(DceInformation, InterfacesInheritedTwice) {
  struct Case {
    const char* what;
    const char* source;
    bool twice;
  };
  // Two paths to the interface count only when the type arguments differ: D gets I<string> through
  // B and I<int> by itself, which is true, while I<int> reached along both paths is false.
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

// The compiled program of a snippet; empty when it does not compile.
std::string compiled(const std::string& source) {
  std::string out;
  auto compiler = ICompiler::create();
  // The check below does not stop the test; the caller has to look at whether the returned text is
  // empty.
  auto result = compiler->compile({{"/t.zorv", source, false}}, out, false);
  EXPECT_FALSE(result.first.hasErrors()) << source;
  return out;
}

// In a whole compilation the information run walks nothing when the prepared
// trees hold no conversion it could record: each dictionary below reaches
// System.Object by one conversion only, deep in a body that calls, a closure and
// a loop reach, and must then stay an object of the dictionary class.
TEST(DceInformation, OneDictionaryConversionDeepInABodyIsFound) {
  struct Case {
    const char* what;
    const char* conversion;
    // True when the output has to contain the creation of a dictionary object by its class.
    bool keepsClass;
  };
  const Case cases[] = {
      {"returned", "if (d.length > 0) { return d; }\n      return new K(this);", true},
      {"initialising a variable",
       "for (int i = 0; i < 1; i++) { System.Object o = d; return o; }\n"
       "      return new K(this);",
       true},
      {"cast", "return d.length > 0 ? (System.Object) d : new K(this);", true},
      {"assigned", "System.Object o = new K(this);\n      while (o instanceof K) { o = d; }\n      return o;", true},
      {"an array element", "System.Object[] all = [new K(this), d];\n      return all[1] ?? new K(this);", true},
      {"a constructor argument", "return new K(d).held;", true},
      {"never converted", "System.Dictionary<int> e = d;\n      return new K(this);", false},
      {"passed to a function, which records nothing", "return take(d);", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's text goes into a branch of convert, behind a closure, and convert is itself
    // called from a closure in run. Every other way out returns new K(this), which is no
    // dictionary, so the conversion under test is the sole one. The last line uses the result at
    // the top level, which keeps the whole path in use.
    const std::string source = std::string("import System;\n") +
                               "class K { public System.Object held; public K(System.Object v) { held = v; } }\n"
                               "System.Object take(System.Object o) { return new K(o); }\n"
                               "class Inner {\n"
                               "  System.Object convert(System.Dictionary<int> d) {\n"
                               "    int(int) twice = int(int n) {\n"
                               "      return n * 2;\n"
                               "    };\n"
                               "    if (twice(1) == 2) {\n      " +
                               c.conversion +
                               "\n    }\n"
                               "    return d.length > 0 ? new K(this) : new K(this);\n"
                               "  }\n"
                               "}\n"
                               "class Outer { public string run() {\n"
                               "  System.Dictionary<int> d = {};\n"
                               "  d[\"a\"] = 1;\n"
                               "  string() call = string() { return new Inner().convert(d).toString(); };\n"
                               "  return call();\n"
                               "} }\n"
                               "Console.log(new Outer().run());\n";
    const std::string out = compiled(source);
    // An empty output contains no "new System.Dictionary(" and would pass the rows that expect the
    // class to be gone.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.find("new System.Dictionary(") != std::string::npos, c.keepsClass) << out;
  }
}

}  // namespace
}  // namespace zorv::compiler
