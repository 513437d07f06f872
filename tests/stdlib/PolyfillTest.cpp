// The array and string methods that the library installs on hosts without them:
// a compiled program run in the embedded engine with those methods deleted first
// must print what it prints with the engine's own methods.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "compiler/driver/JsExecutor.h"
#include "support/ZorvcProcess.h"

namespace {

using zorv::compiler::JsRunResult;
using zorv::compiler::runJavaScript;
using zorv::testing::runZorvc;
using zorv::testing::TempDir;

// Every method with a polyfill, called so that a polyfill reading the wrong
// receiver, skipping the start position or visiting holes prints something else.
const char* const PROGRAM = R"(import System;
int[] xs = [3, 1, 4, 1, 5];
int[] holes = new Array<int>(3);
holes[2] = 8;
Console.log(xs.indexOf(1, 2));
Console.log(xs.lastIndexOf(1, -3));
Console.log(xs.every(bool(int v) { return v > 0; }));
Console.log(xs.some(bool(int v, int i) { return v == i; }));
Console.log(xs.filter(bool(int v) { return v > 2; }).join(","));
Console.log(xs.map(int(int v, int i) { return v * i; }).join(","));
int visits = 0;
holes.forEach(void(int v) { visits++; });
Console.log(visits);
Console.log(xs.reduce(int(int a, int v) { return a * 10 + v; }));
Console.log(xs.reduceRight(int(int a, int v) { return a * 10 + v; }));
Console.log("[" + " pad\t".trim() + "]");
)";

const char* const PRINTED = "3\n1\ntrue\ntrue\n3,4,5\n0,1,8,3,20\n1\n31415\n51413\n[pad]\n";

const char* const WITHOUT_NATIVES =
    "delete Array.prototype.indexOf; delete Array.prototype.lastIndexOf; delete Array.prototype.every;"
    "delete Array.prototype.some; delete Array.prototype.filter; delete Array.prototype.map;"
    "delete Array.prototype.forEach; delete Array.prototype.reduce; delete Array.prototype.reduceRight;"
    "delete String.prototype.trim;\n";

std::string compiled(const TempDir& dir) {
  std::ofstream(dir.path / "main.zorv", std::ios::binary) << PROGRAM;
  const auto run = runZorvc(dir.path, {"main.zorv", "-o", "out.js"});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  std::ifstream in(dir.path / "out.js", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string printedBy(const std::string& code) {
  std::ostringstream out, err;
  const JsRunResult result = runJavaScript(code, out, err);
  EXPECT_EQ(result.status, JsRunResult::Status::SUCCEEDED) << result.errorText;
  return out.str() + err.str();
}

TEST(Polyfills, InstalledMethodsBehaveAsTheEngineOwn) {
  TempDir dir;
  const std::string js = compiled(dir);
  ASSERT_FALSE(js.empty());
  EXPECT_EQ(printedBy(js), PRINTED);
  EXPECT_EQ(printedBy(WITHOUT_NATIVES + js), PRINTED);
}

}  // namespace
