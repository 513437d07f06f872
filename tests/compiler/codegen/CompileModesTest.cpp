// Code generation inside one compilation: the debug spaces, compact debug mode,
// and the source map that compile hands back.

#include <gtest/gtest.h>

#include <string>

#include "common/Version.h"
#include "compiler/driver/Compiler.h"

namespace zorv::compiler {
namespace {

// Compiles one small program under the four combinations of the debug and compact flags and
// compares the text and the source map with what each should give. Each row creates its own
// compiler, so a compact setting does not carry over to the next.
const std::string SOURCE = "external console;\nvoid f(external s) { console.log(s); }\nf(1);\n";
const std::string HEADER = "// Compiled with Zorv v." + std::string(zorv::common::VERSION) + "\n\n";

struct Compiled {
  std::string text;
  std::string map;
};

// Compact output is switched on before the compile call, while debug is an argument of it. Errors
// are only expected to be absent, so a failed compile still returns its text and map for
// comparison.
Compiled compile(bool debug, bool compact) {
  auto compiler = ICompiler::create();
  if (compact) compiler->enableCompactOutput();
  std::string text;
  auto result = compiler->compile({{"/src/a.zorv", SOURCE, false}}, text, debug);
  EXPECT_TRUE(result.first.getErrors().empty());
  return {text, result.second.toString()};
}

TEST(CompileModes, DebugSpacesAndTheMap) {
  const std::string plain = "!function(){!function(){function f(s){console.log(s);}f(1);}();}();";
  const std::string spaced = "!function(){!function(){function f(s){console.log(s); } f(1); }();}();";
  const std::string emptyMap = R"({"version":3,"sources":[],"names":[],"mappings":""})";
  // Debug alone decides the map; the spaces need debug without compact, so the third row has plain
  // text and a map.
  const struct {
    bool debug;
    bool compact;
    std::string text;
    bool mapped;
  } cases[] = {
      {false, false, plain, false},
      {true, false, spaced, true},
      {true, true, plain, true},
      {false, true, plain, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.debug) + std::to_string(c.compact));
    const Compiled compiled = compile(c.debug, c.compact);
    EXPECT_EQ(compiled.text, HEADER + c.text);
    if (c.mapped) {
      EXPECT_NE(compiled.map.find(R"("sources":["/src/a.zorv"],"names":["f","s","console","log"])"), std::string::npos)
          << compiled.map;
    } else {
      EXPECT_EQ(compiled.map, emptyMap);
    }
  }
}

}  // namespace
}  // namespace zorv::compiler
