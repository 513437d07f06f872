// Written types through the driver's type checking phase: the diagnostics of
// each kind of annotation, where a variance may be written, and what is
// recorded on the annotation nodes.

#include <gtest/gtest.h>

#include "CheckerFixture.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typesyntax/TypeCreator.h"

namespace zorv::compiler {
namespace {

// "E5100 @ t 2:9": the code and the locations of a diagnostic line.
std::vector<std::string> briefDiagnostics(testing::FrontEnd& front) {
  std::vector<std::string> lines;
  for (const std::string& line : front.diagnostics()) {
    const size_t at = line.find(" @ ");
    lines.push_back(line.substr(0, 5) + (at == std::string::npos ? "" : line.substr(at)));
  }
  return lines;
}

struct DiagnosticRow {
  const char* source;
  std::vector<std::string> diagnostics;
};

void expectDiagnostics(const std::vector<DiagnosticRow>& rows) {
  for (const DiagnosticRow& row : rows) {
    SCOPED_TRACE(row.source);
    testing::FrontEnd front({{"t", row.source}}, true, false, true);
    EXPECT_EQ(briefDiagnostics(front), row.diagnostics);
  }
}

TEST(TypeAnnotationChecker, VarianceWordsStandOnlyInDeclaredTypes) {
  expectDiagnostics({
      {"class A { }\ndescend A[] f(descend A[] p, ascend A[] q) { return p; }\ndescend A[] v;", {}},
      {"class A { }\nclass G<T> { }\nG<descend A> g(G<descend A> p, G<ascend A> q) { return p; }", {}},
      // The operands convert to the targets, so the variance is the only fault.
      {"class A { } A[] a;\ndescend A[] c = (descend A[]) a;", {"E5100 @ t 2:17"}},
      {"class A { }\nclass G<T> { } G<A> a;\nG<descend A> c = (G<descend A>) a;", {"E5100 @ t 3:18"}},
      {"class A { }\ntry { } catch (descend A[] e) { }", {"E5100 @ t 2:15", "E5050 @ t 2:15"}},
      {"class A { }\n(descend A[] (A[] a) { return a; });", {"E5100 @ t 2:1"}},
      {"class A { }\nclass G<T : descend A[]> { }", {"E5100 @ t 2:12"}},
      // A variance inside a part that already has one: the inner annotation is
      // refused, the outer one is ERROR without a message of its own.
      {"class A { }\nclass G<T> { }\nG<descend descend A[]> x;", {"E5106 @ t 3:10"}},
      {"class A { }\nclass G<T> { }\nclass H<T> { }\nG<descend H<descend A>> x;", {"E5106 @ t 4:10"}},
      {"class A { }\nclass G<T> { }\nG<descend int> x;\nG<descend A?> y;", {"E5101 @ t 3:0"}},
  });
}

TEST(TypeAnnotationChecker, GenericTypesNeedTheirArgumentsAndOnlyTheirArguments) {
  expectDiagnostics({
      {"class Box<T> { }\nBox<int> ok;\nBox alone;", {"E5004 @ t 3:0"}},
      {"class Box<T> { }\nBox<Box> inner;", {"E5004 @ t 2:4"}},
      {"class Pair<K, V> { }\nPair<int> p;\nPair<int, int, int> q;", {"E5055 @ t 2:0", "E5055 @ t 3:0"}},
      {"class A { }\nA<Nope, int> a;", {"E0001 @ t 2:2", "E5003 @ t 2:0"}},
      {"class Pair<K, V> { }\nPair<Nope, int+> p;", {"E0001 @ t 2:5"}},
      {"class Box<T> { }\nBox<int+> b;\nBox<int?> c;", {"E5203 @ t 2:4"}},
  });
}

TEST(TypeAnnotationChecker, NamesMustDenoteTypes) {
  expectDiagnostics({
      {"int v = 1;\nv x;\nv? y;", {"E5040 @ t 2:0", "E5040 @ t 3:0"}},
      {"module M { class C { } }\nM m;\nM.C c;", {"E5040 @ t 2:0"}},
      {"module M { module N { class C { } } }\nM.N n;\nM.N.C c;", {"E5040 @ t 2:0"}},
      {"class K { int field; }\nK.field f;", {"E5040 @ t 2:0"}},
      {"Nope? n;\nNope[] m;", {"E0001 @ t 1:0", "E0001 @ t 2:0"}},
      {"void(...int, ...string) cb;\nvoid(int, ...string) ok;", {"E5047 @ t 1:0"}},
      {"int+[] a;\nint+ b;", {"E5204 @ t 1:0"}},
  });
}

TEST(TypeAnnotationChecker, AutoStandsOnlyAsTheTypeOfAVariable) {
  expectDiagnostics({
      {"auto a = 1;\nvoid f() { auto b = 2; for (auto i = 0; i < 1; i++) { } }\n{ auto c = 3; }\nfor (auto k in [1]) { "
       "}",
       {}},
      {"class C { auto x = 1; }", {"E0280 @ t 1:10"}},
      {"class C { public static auto x = 1; }", {"E0280 @ t 1:24"}},
      {"auto f(auto p) { return p; }", {"E0280 @ t 1:0", "E0280 @ t 1:7"}},
      {"int[] a = (auto[]) null;", {"E0280 @ t 1:11"}},
  });
}

TEST(TypeAnnotationChecker, RecordsTypesOnNestedAnnotationsAndSymbolsOnNamedOnes) {
  testing::CheckerFixture f("class Box<T> { }\nBox<int>? b;\nBox<Nope, int> c;");
  f.check();
  auto instantiations = f.nodes<parser::GenericInstantiationType>();
  ASSERT_EQ(instantiations.size(), 2u);
  auto* valid = instantiations[0];
  const ZorvType& boxOfInt = global_annotation::getZorvType(valid);
  EXPECT_EQ(boxOfInt.toString(), "Box<int>");
  EXPECT_EQ(global_annotation::getZorvType(valid->parent), TypeCreator::createNullable(boxOfInt));
  EXPECT_EQ(global_annotation::getZorvType(valid->arguments[0].get()), Types::INT());
  const auto box = global_annotation::getSymbolOfDecl(static_cast<parser::Type*>(valid));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->fqn, "Box");
  EXPECT_EQ(global_annotation::getSymbolOfDecl(static_cast<parser::Type*>(valid->genericType.get())), box);
  // An unresolved argument makes the instantiation ERROR before its symbol is
  // recorded, and the arguments after it are not visited: the resolution pass
  // at the end of checking gives the untyped argument ERROR, not int.
  auto* invalid = instantiations[1];
  EXPECT_EQ(global_annotation::getZorvType(invalid), Types::ERROR());
  EXPECT_EQ(global_annotation::getSymbolOfDecl(static_cast<parser::Type*>(invalid)), nullptr);
  EXPECT_EQ(global_annotation::getZorvType(invalid->arguments[1].get()), Types::ERROR());
}

TEST(TypeAnnotationChecker, AnInnerVarianceFaultMakesTheEnclosingInstantiationErrorToo) {
  testing::CheckerFixture f("class A { }\nclass G<T> { }\nG<descend descend A[]> x;");
  f.check();
  auto* instantiation = f.node<parser::GenericInstantiationType>();
  EXPECT_EQ(global_annotation::getZorvType(instantiation), Types::ERROR());
  EXPECT_EQ(global_annotation::getZorvType(instantiation->arguments[0].get()), Types::ERROR());
  EXPECT_EQ(global_annotation::getSymbolOfDecl(static_cast<parser::Type*>(instantiation)), nullptr);
  EXPECT_EQ(f.diagnostics().size(), 1u);
}

}  // namespace
}  // namespace zorv::compiler
