// The pass object: named scopes and the context fields around the walk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "support/SemanticFixture.h"

namespace zorv::compiler {

// Opens SemanticAnalysisImpl's private operations and fields to the tests.
struct SemanticAnalysisTestPeer {
  // The downcast is unchecked, so the pass handed in must really be a SemanticAnalysisImpl. The
  // peer keeps just a reference, so the pass has to outlive it.
  explicit SemanticAnalysisTestPeer(ISemanticAnalysis& pass) : impl(static_cast<SemanticAnalysisImpl&>(pass)) {}

  // The caller must hold on to the returned Guard. The name is taken off again when the Guard is
  // destroyed, so dropping the result would close the scope within the same statement.
  common::Guard enterNamedScope(const std::string& name) { return impl.enterNamedScope(name); }
  // Every context field that must be back at its start value between programs.
  bool contextIsEmpty() const {
    // Sees just the fields it names, so a context field added to the pass has to be added here by
    // hand. The cyclic-dependency flag is left out because it keeps its value after the walk.
    return impl.currentExternalDeclarator == nullptr && impl.currentStaticFieldDeclarator == nullptr &&
           impl.currentModule == nullptr && !impl.inConstructor && !impl.inStaticContext &&
           impl.currentScopeName.empty() && impl.currentClass == nullptr &&
           impl.staticMemberKind == StaticMemberKind::NONE;
  }

  SemanticAnalysisImpl& impl;
};

}  // namespace zorv::compiler

namespace zorv::testing {
namespace {

TEST(SemanticFrame, NamedScopesNestAndUnwind) {
  SemanticFixture f("int a = 1;");
  f.analyze();
  compiler::SemanticAnalysisTestPeer peer(*f.pass);
  {
    common::Guard a = peer.enterNamedScope("A");
    {
      common::Guard b = peer.enterNamedScope("B");
      {
        common::Guard c = peer.enterNamedScope("C");
        EXPECT_EQ(f.pass->getCurrentScopeName(), "A.B.C");
      }
      EXPECT_EQ(f.pass->getCurrentScopeName(), "A.B");
    }
    EXPECT_EQ(f.pass->getCurrentScopeName(), "A");
  }
  EXPECT_EQ(f.pass->getCurrentScopeName(), "");
}

TEST(SemanticFrame, ContextIsRestoredAfterEveryDeclaration) {
  // Mixes many kinds of declaration, nested and generic ones included, so that a context field
  // left set by one of them is still visible at the end.
  SemanticFixture f({{"main", "external e = 1;\nint a = 1;\n"},
                     {"m",
                      "module A.B {\n  class C<T> {\n    static int s = 1;\n    int i = s;\n"
                      "    export(C<T> c) { return 1; }\n  }\n  interface I {}\n  external x = 2;\n}\n"}});
  f.analyze();
  compiler::SemanticAnalysisTestPeer peer(*f.pass);
  EXPECT_TRUE(peer.contextIsEmpty());
  EXPECT_FALSE(f.pass->hasReportedCyclicDependency());
}

TEST(SemanticFrame, CyclicDependencyFlagStaysSet) {
  SemanticFixture f({{"main", "int a = 1;\n"}, {"m", "module M {\n  class C {\n    static int x = x;\n  }\n}\n"}});
  f.analyze();
  compiler::SemanticAnalysisTestPeer peer(*f.pass);
  EXPECT_TRUE(f.pass->hasReportedCyclicDependency());
  // The context must unwind fully even though the walk met a cycle.
  EXPECT_TRUE(peer.contextIsEmpty());
}

TEST(SemanticFrame, LibraryAloneAnalysesWithoutDiagnostics) {
  SemanticFixture f("int a = 1;");
  f.analyze();
  EXPECT_EQ(f.diagnostics(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zorv::testing
