#include <gtest/gtest.h>

#include "CheckerFixture.h"
#include "compiler/typecheck/TypeAnnotationChecker.h"
#include "parser/ast/NodeUtils.h"

namespace zorv::compiler {
namespace {

struct CollectorRow {
  const char* source;
  std::vector<std::string> topTypes;
};

TEST(TypeAnnotationCollector, GathersTheOutermostAnnotationsInWalkOrder) {
  const std::vector<CollectorRow> rows = {
      {"x = 1;", {}},
      {"int a = (long) 1, b = (byte) 2;", {"long", "byte", "int"}},
      {"int v = (A) !((B) 1);", {"A", "B", "int"}},
      {"class C<T : K> : B, I { D d; void m(P p) { } }", {"D", "void", "P", "B", "I", "K"}},
      {"R f<T : K>(P p) { L l; }", {"R", "P", "K", "L"}},
      {"Gen<Arr[], Map<int, N?>> g;", {"Gen<Arr[],Map<int,N?>>"}},
      {"module M { class Q : Base { } }", {"Base"}},
  };
  for (const CollectorRow& row : rows) {
    SCOPED_TRACE(row.source);
    testing::CheckerFixture f(row.source, false);
    std::vector<std::string> texts;
    for (parser::Type* type : TypeAnnotationCollector::getAllTopTypes(f.program())) {
      texts.push_back(parser::nodeutils::annotationTypeToString(type));
    }
    EXPECT_EQ(texts, row.topTypes);
  }
}

TEST(TypeAnnotationCollector, TheModuleFormWalksTheModuleDeclaration) {
  testing::CheckerFixture f("int before;\nmodule M { void f(A a) { } B g() { return null; } }\nint after;", false);
  const auto symbol = f.node<parser::ModuleDeclaration>("M")->symbol;
  ASSERT_NE(symbol, nullptr);
  std::vector<std::string> texts;
  for (parser::Type* type : TypeAnnotationCollector::getAllTopTypes(symbol->asModule())) {
    texts.push_back(parser::nodeutils::annotationTypeToString(type));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"void", "A", "B"}));
}

}  // namespace
}  // namespace zorv::compiler
