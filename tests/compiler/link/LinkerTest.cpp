#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/Linker.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "parser/ast/ParserAnnotations.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {
namespace {

using symbol_table::Symbol;
using testing::FrontEnd;
using Strings = std::vector<std::string>;
using Candidates = std::vector<Linker::Candidate>;

// A fresh linker over a linked front end, with a log of its own.
struct FreshLinker {
  explicit FreshLinker(FrontEnd& front) {
    for (const auto& program : front.compiler().getPrograms()) tables.push_back(program->symbolTable.get());
    linker = std::make_unique<Linker>(tables, front.finder(), log, Linker::Opts{});
  }
  std::vector<symbol_table::SymbolTable*> tables;
  ErrorLog log;
  std::unique_ptr<Linker> linker;
};

// The n-th identifier of the name in the program, in walk order.
parser::Identifier* identifier(FrontEnd& front, const std::string& file, const std::string& name, size_t n = 0) {
  std::vector<parser::Identifier*> found;
  for (parser::Node* node : testing::allNodes(front.program(file))) {
    if (parser::isa<parser::Identifier>(node) && testing::nameOf(node) == name) {
      found.push_back(static_cast<parser::Identifier*>(node));
    }
  }
  return found.at(n);
}

TEST(Linker, CandidateNamesThroughAnImportedModule) {
  FrontEnd front({{"a", "module Sys {\nmodule Con {\nvoid log() { }\n}\n}"},
                  {"main", "import Sys.Con;\nCon.log();\nSys.Con.log();\nCon;"}},
                 false);
  EXPECT_EQ(front.diagnostics(), Strings{});
  FreshLinker fresh(front);
  const auto& imports = fresh.linker->getImportedModulesList(front.program("main"));
  auto candidates = [&](parser::Identifier* id) {
    return fresh.linker->getNamesToImportLookup(id, "", imports, false);
  };
  EXPECT_EQ(candidates(identifier(front, "main", "Con", 1)), (Candidates{{"Sys.Con.Con", false}, {"Sys.Con", false}}));
  EXPECT_EQ(candidates(identifier(front, "main", "Sys", 1)), (Candidates{{"Sys.Con.Sys", false}, {"Sys", true}}));
  EXPECT_EQ(candidates(identifier(front, "main", "Con", 3)), (Candidates{{"Sys.Con.Con", false}, {"Sys.Con", true}}));
  // Inside a module the module's own name is searched too; only imports when asked so.
  EXPECT_EQ(fresh.linker->getNamesToImportLookup(identifier(front, "main", "Con", 3), "Sys", imports, false),
            (Candidates{{"Sys.Con.Con", false}, {"Sys.Con", true}, {"Sys.Con", false}}));
  EXPECT_EQ(fresh.linker->getNamesToImportLookup(identifier(front, "main", "Con", 3), "Sys", imports, true),
            (Candidates{{"Sys.Con.Con", false}, {"Sys.Con", true}}));
  EXPECT_EQ(fresh.log.getErrors().size(), 0u);
}

TEST(Linker, ResolvedNamesGoIntoTheImportScope) {
  FrontEnd front({{"a", "module A {\nvoid f() { }\nclass K { }\n}"},
                  {"b", "module A.B {\n}\nmodule A.C {\n}"},
                  {"main", "import A;\nimport A.B;\nimport A.C;\nf();\nK k;"}},
                 false);
  EXPECT_EQ(front.diagnostics(), Strings{});
  const auto& importScope = front.program("main")->symbolTable->importScope;
  EXPECT_EQ(importScope->lookupLocally("f"), front.finder().getSymbolByFqnOrNull("A.f"));
  EXPECT_EQ(importScope->lookupLocally("K"), front.finder().getSymbolByFqnOrNull("A.K"));
  EXPECT_EQ(importScope->lookupLocally("A"), front.finder().getMainModuleSymbol("A"));
  EXPECT_EQ(global_annotation::getSymbolOfDecl(identifier(front, "main", "A", 1)),
            front.finder().getMainModuleSymbol("A"));
  EXPECT_EQ(importScope->symbols->size(), 3u);
}

TEST(Linker, ImportListsAreReportedOnce) {
  FrontEnd front(
      {{"a", "module A {\nclass K { }\nmodule B { }\n}"}, {"main", "import A.B;\nimport A.K;\nimport A.B;\nimport Q;"}},
      false);
  EXPECT_EQ(front.diagnostics(), (Strings{"E0105 `A.K' cannot be imported. Only modules can be imported @ main 2:0",
                                          "E0111 Module `A.B' has already been imported @ main 3:0, main 1:0",
                                          "E0104 The module `Q' could not be found @ main 4:0"}));
  FreshLinker fresh(front);
  const auto& first = fresh.linker->getImportedModulesList(front.program("main"));
  EXPECT_EQ(&fresh.linker->getImportedModulesList(front.program("main")), &first);
  EXPECT_EQ(fresh.log.getErrors().size(), 3u);
  ASSERT_EQ(first.entries().size(), 1u);
  EXPECT_EQ(first.entries()[0].first, "A.B");
  // Nothing is recorded on the heads of refused imports.
  EXPECT_FALSE(global_annotation::getSymbolOfDecl(identifier(front, "main", "A", 1)));
  EXPECT_FALSE(global_annotation::getSymbolOfDecl(identifier(front, "main", "Q", 0)));
}

TEST(Linker, UnresolvedHeadsOfDottedNames) {
  FrontEnd front(
      {{"a", "module M {\nexternal a;\n}"}, {"main", "class K {\nstatic int s = 1;\n}\nint x = K.zz;\nint y = M.zz;"}},
      false);
  FreshLinker fresh(front);
  parser::Program* main = front.program("main");
  const auto& importScope = main->symbolTable->importScope;
  const auto& imports = fresh.linker->getImportedModulesList(main);
  // Head found as a class: later phases report the member.
  parser::Identifier* classHead = identifier(front, "main", "K", 1);
  EXPECT_FALSE(fresh.linker->resolveRelocate(classHead, importScope, imports));
  EXPECT_FALSE(global_annotation::getSymbolOfDecl(classHead));
  EXPECT_EQ(fresh.log.getErrors().size(), 0u);
  // Head found as a module without such a member: an ERROR symbol with the module's name.
  importScope->insertSymbol("M", front.finder().getMainModuleSymbol("M"));
  parser::Identifier* moduleHead = identifier(front, "main", "M", 0);
  EXPECT_FALSE(fresh.linker->resolveRelocate(moduleHead, importScope, imports));
  const auto recorded = global_annotation::getSymbolOfDecl(moduleHead);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->kind, Symbol::Kind::ERROR);
  EXPECT_EQ(recorded->fqn, "M");
  ASSERT_EQ(fresh.log.getErrors().size(), 1u);
  EXPECT_EQ(fresh.log.getErrors()[0].message, "`M' has not been declared");
  // Without relocation: the own scope's answer, whatever the members.
  EXPECT_EQ(fresh.linker->findWithoutRelocate(classHead, main), main->symbolTable->fileScope->lookupLocally("K"));
}

TEST(Linker, FindWithoutRelocateReportsNothing) {
  FrontEnd front({{"a", "module A {\nvoid f() { }\nvoid g() { }\n}"},
                  {"b", "module B {\nvoid f() { }\n}"},
                  {"main", "import A;\nimport B;\nf();\ng();"}},
                 false);
  EXPECT_EQ(front.diagnostics(190).size(), 1u);
  FreshLinker fresh(front);
  EXPECT_EQ(fresh.linker->findWithoutRelocate(identifier(front, "main", "f"), front.program("main")), nullptr);
  EXPECT_EQ(fresh.linker->findWithoutRelocate(identifier(front, "main", "g"), front.program("main")),
            front.finder().getSymbolByFqnOrNull("A.g"));
  EXPECT_EQ(fresh.log.getErrors().size() + fresh.log.getWarnings().size(), 0u);
}

TEST(Linker, ConflictsOfDeclarationsWithImportedNames) {
  FrontEnd front({{"k", "module K {\nclass Z { }\nmodule Q { }\n}"},
                  {"main", "import K;\nimport K.Q;\nclass K { }\nclass Z { }\nmodule Q { }"}},
                 false);
  // Shadowing a member of an imported module (15, 16) is never reported.
  EXPECT_EQ(front.diagnostics(), Strings{"E0197 Symbol `K' conflicts with `K'. Try renaming one of the symbols to "
                                         "resolve the collision @ main 3:6, k 1:7"});
  EXPECT_EQ(front.program("main")->getAnnotation(parser::annotation::NodeToCheckForConflict::KEY), nullptr);
}

// Which declaration a name finds, and the order of the two named in a conflict,
// follow the files' order, also when a file's import scope took names while an
// earlier file was linked.
TEST(Linker, NamesFoundAcrossFilesInFileOrder) {
  struct Case {
    std::vector<FrontEnd::Snippet> files;
    Strings expected;
  };
  const Case cases[] = {
      // The same name in two imported modules: named in the order of their files.
      {{{"b", "module B {\nvoid f() { }\n}"},
        {"a", "module A {\nvoid f() { }\n}"},
        {"main", "import A;\nimport B;\nf();"}},
       {"E0190 Imported `B.f' conflicts with imported `A.f'. Try further qualifying the names to disambiguate "
        "@ main 3:0, b 2:5, a 2:5"}},
      // The first file's import scope holds B once it is linked: B.f is met there first.
      {{{"m", "import B;\nmodule M {\nvoid h() { B.g(); }\n}"},
        {"main", "import A;\nimport B;\nf();"},
        {"a", "module A {\nvoid f() { }\n}"},
        {"b", "module B {\nvoid f() { }\nvoid g() { }\n}"}},
       {"E0190 Imported `B.f' conflicts with imported `A.f'. Try further qualifying the names to disambiguate "
        "@ main 3:0, b 2:5, a 2:5"}},
      // The first file takes A into its import scope after it looked A.f up there:
      // A.f is met there first when main looks it up again.
      {{{"m", "import A;\nmodule M {\nvoid h() { f(); }\n}"},
        {"b", "module B {\nvoid f() { }\n}"},
        {"a", "module A {\nvoid f() { }\n}"},
        {"main", "import A;\nimport B;\nf();"}},
       {"E0190 Imported `A.f' conflicts with imported `B.f'. Try further qualifying the names to disambiguate "
        "@ main 3:0, a 2:5, b 2:5"}},
      // Names of a nested module, which no module met as a first part declares.
      {{{"s", "module Sys.Con {\nvoid put() { }\n}"}, {"main", "import Sys.Con;\nput();"}}, {}},
      {{{"s", "module Sys.Con {\nvoid put() { }\n}"},
        {"t", "module T {\nvoid put() { }\n}"},
        {"main", "import Sys.Con;\nimport T;\nput();"}},
       {"E0190 Imported `Sys.Con.put' conflicts with imported `T.put'. Try further qualifying the names to "
        "disambiguate @ main 3:0, s 2:5, t 2:5"}},
      // An earlier file took a class as Sys into its import scope: Sys.put is looked
      // up below the class there, below the module elsewhere.
      {{{"x", "module X {\nclass Sys {\nstatic void put() { }\n}\n}"},
        {"t", "import X;\nmodule T {\nvoid h() { Sys.put(); }\n}"},
        {"s", "module Sys {\nvoid put() { }\n}"},
        {"main", "import Sys;\nput();"}},
       {"E0190 Imported `X.Sys.put' conflicts with imported `Sys.put'. Try further qualifying the names to "
        "disambiguate @ main 2:0, x 3:12, s 2:5"}},
      // The same, for a name the module lacks: it is still found below the class.
      {{{"x", "module X {\nclass Sys {\nstatic void put() { }\nstatic void own() { }\n}\n}"},
        {"t", "import X;\nmodule T {\nvoid h() { Sys.put(); }\n}"},
        {"s", "module Sys {\nvoid put() { }\n}"},
        {"main", "import Sys;\nown();\nmine();"}},
       {"E0001 `mine' has not been declared @ main 3:0"}},
      // A module spread over two files, the first of which lacks the name: the
      // second file's part is still searched.
      {{{"a1", "module A {\nvoid g() { }\n}"},
        {"b", "module B {\nvoid f() { }\n}"},
        {"a2", "module A {\nvoid f() { }\n}"},
        {"main", "import A;\nimport B;\nf();\ng();\nh();"}},
       {"E0190 Imported `B.f' conflicts with imported `A.f'. Try further qualifying the names to disambiguate "
        "@ main 3:0, b 2:5, a2 2:5",
        "E0001 `h' has not been declared @ main 5:0"}},
      // A name the file declares itself shadows both imports.
      {{{"a", "module A {\nvoid f() { }\n}"},
        {"b", "module B {\nvoid f() { }\n}"},
        {"main", "import A;\nimport B;\nvoid f() { }\nf();"}},
       {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    FrontEnd front(cases[i].files, false);
    EXPECT_EQ(front.diagnostics(), cases[i].expected) << "case " << i;
  }
}

// A file importing many modules tries for a name only the modules that can declare
// it; what it finds, and every message, is as if it tried them all.
TEST(Linker, NamesAmongManyImportedModules) {
  // The nested module's file comes first: its name is met first when imported.
  std::vector<FrontEnd::Snippet> files{{"inner", "module P2.Inner {\nvoid deep() { }\nvoid shared() { }\n}"}};
  std::string imports;
  for (int k = 0; k < 12; ++k) {
    const std::string n = std::to_string(k);
    std::string body = "void only" + n + "() { }\nclass K" + n + " {\nstatic int s = 1;\n}\n";
    if (k == 4 || k == 9) body += "void shared() { }\n";
    files.push_back({"p" + n, "module P" + n + " {\n" + body + "}"});
    imports += "import P" + n + ";\n";
  }
  // A second part of P5 in a file of its own, a nested module imported by its dotted name,
  // and a file inside P5 that finds the other part's name through its own module.
  files.push_back({"p5b", "module P5 {\nvoid extra() { }\n}"});
  files.push_back({"in5", "import P0;\nimport P1;\nmodule P5 {\nvoid h() { extra(); only0(); only5(); }\n}"});
  struct Case {
    std::string main;
    Strings expected;
  };
  const Case cases[] = {
      {"only7();\nextra();\nint x = K3.s + P8.K8.s;\nP7.only7();", {}},
      {"shared();",
       {"E0190 Imported `P4.shared' conflicts with imported `P9.shared'. Try further qualifying the names to "
        "disambiguate @ main 13:0, p4 6:5, p9 6:5"}},
      {"import P2.Inner;\ndeep();\nshared();",
       {"E0190 Imported `P2.Inner.shared' conflicts with imported `P4.shared'. Try further qualifying the names to "
        "disambiguate @ main 15:0, inner 3:5, p4 6:5"}},
      {"nowhere();\nint y = Nowhere.s;",
       {"E0001 `nowhere' has not been declared @ main 13:0", "E0001 `Nowhere' has not been declared @ main 14:8"}},
      {"void shared() { }\nshared();\nK4 k;", {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::vector<FrontEnd::Snippet> program = files;
    program.push_back({"main", imports + cases[i].main});
    FrontEnd front(program, false);
    EXPECT_EQ(front.diagnostics(), cases[i].expected) << "case " << i;
  }
}

// Declarations of a file importing many modules are checked against the names of
// the imports: only a module's own name conflicts (197); a module's member is
// shadowed without a message, whether one, several or none of the modules declare it.
TEST(Linker, DeclarationsAmongManyImportedModules) {
  std::vector<FrontEnd::Snippet> files{{"inner", "module P2.Inner {\nvoid deep() { }\n}"}};
  std::string imports;
  for (int k = 0; k < 8; ++k) {
    const std::string n = std::to_string(k);
    std::string body = "void only" + n + "() { }\nclass K" + n + " { }\n";
    if (k == 3 || k == 6) body += "void shared() { }\n";
    files.push_back({"p" + n, "module P" + n + " {\n" + body + "}"});
    if (k != 5) imports += "import P" + n + ";\n";
  }
  imports += "import P2.Inner;\n";  // lines 1 to 8; the cases start on line 9
  struct Case {
    std::string main;
    Strings expected;
  };
  const std::string conflict = "Try renaming one of the symbols to resolve the collision @ main ";
  const Case cases[] = {
      {"void only4() { }\nclass K1 { }\nint shared = 1;\nclass Inner { }\nvoid deep() { }\nint nowhere = 2;", {}},
      {"class P3 { }", {"E0197 Symbol `P3' conflicts with `P3'. " + conflict + "9:6, p3 1:7"}},
      {"class Q {\nint P7 = 1;\nvoid m(int P0) { int only0 = P0; }\n}",
       {"E0197 Symbol `Q.P7' conflicts with `P7'. " + conflict + "10:4, p7 1:7",
        "E0197 Symbol `P0' conflicts with `P0'. " + conflict + "11:11, p0 1:7"}},
      // P5 is not imported; P2 is, also as the first part of P2.Inner, whose file comes first.
      {"class P5 { }\nclass P2 { }", {"E0197 Symbol `P2' conflicts with `P2'. " + conflict + "10:6, inner 1:7"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::vector<FrontEnd::Snippet> program = files;
    program.push_back({"main", imports + cases[i].main});
    FrontEnd front(program, false);
    EXPECT_EQ(front.diagnostics(), cases[i].expected) << "case " << i;
  }
}

TEST(Linker, OpenNamesRepeatedInAFile) {
  // A name met again in a file is answered again: per use, for the module around
  // it, and after the imports the file's earlier names entered.
  FrontEnd front({{"a", "module A {\nclass K { }\nint v() { return 1; }\n}"},
                  {"b", "module B {\nclass K { }\n}"},
                  {"c", "module C {\nclass P { }\n}"},
                  {"main",
                   "import A;\nimport B;\nmodule M {\nvoid g() {\nK k1;\nP p1;\n}\n}\n"
                   "module C {\nvoid h() {\nP p2;\nK k2;\nint w = v();\nint u = v() + A.v();\n}\n}"}},
                 false);
  const std::string conflict =
      "E0190 Imported `A.K' conflicts with imported `B.K'. Try further qualifying the names to disambiguate @ main ";
  EXPECT_EQ(front.diagnostics(), (Strings{conflict + "5:0, a 2:6, b 2:6", "E0001 `P' has not been declared @ main 6:0",
                                          conflict + "12:0, a 2:6, b 2:6"}));
  const auto& importScope = front.program("main")->symbolTable->importScope;
  ASSERT_TRUE(front.finder().getSymbolByFqnOrNull("A.v"));
  EXPECT_EQ(importScope->lookupLocally("v"), front.finder().getSymbolByFqnOrNull("A.v"));
  ASSERT_TRUE(front.finder().getSymbolByFqnOrNull("C.P"));
  EXPECT_EQ(importScope->lookupLocally("P"), front.finder().getSymbolByFqnOrNull("C.P"));
  EXPECT_FALSE(importScope->lookupLocally("K"));
}

TEST(Linker, DiagnosticsInPhaseOrderAndWithoutTheLibrary) {
  FrontEnd front({{"a", "import Nowhere;\nint a = 1;"},
                  {"b", "int b = 2;"},
                  {"m1", "module M {\nclass C { }\n}"},
                  {"m2", "module M {\nclass C { }\n}"}},
                 false);
  std::vector<uint32_t> codes;
  for (const auto& entry : front.log().getErrors()) codes.push_back(entry.id);
  EXPECT_EQ(codes, (std::vector<uint32_t>{302, 107, 104}));
  EXPECT_FALSE(front.finder().isStdLibUsed());
  EXPECT_EQ(front.finder().getSystemObjectSymbol(), nullptr);
}

}  // namespace
}  // namespace zorv::compiler
