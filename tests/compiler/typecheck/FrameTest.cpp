// The type checker's frame: its components, the services it works with, the queries on
// empty slots and the recording of visit results as node types.

#include <gtest/gtest.h>

#include <algorithm>

#include "CheckerFixture.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/casts/IEnumUtils.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "support/Compilation.h"
#include "support/Services.h"
#include "symbol_table/StructAncestors.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using testing::CheckerFixture;

TEST(TypeCheckerFrame, CreateMakesTheBuiltComponentsAndFetchesIComparableOnce) {
  CheckerFixture f("int x = 1;");
  // enumUtils, castChecker, funcMaybeSendToExternalGetter, overloadChooser, tcUtils,
  // forInEachTypeValidator, typeAnnotationChecker, errorMarker, genericArgsInferencer
  EXPECT_EQ(f.peer.components(), (std::vector<bool>(9, true)));
  ASSERT_NE(f.peer.iComparableSymbol(), nullptr);
  EXPECT_EQ(f.peer.iComparableSymbol(), f.front.finder().getSystemIComparableSymbol());
  EXPECT_EQ(f.peer.result(), Types::NONE());
  EXPECT_TRUE(f.peer.returnTypes().empty());
  EXPECT_FALSE(f.peer.checkingTypeAnnotations());
}

// The services that outlive type checking belong to the record of the
// compilation's services: the checker works with the record's, not copies of its own.
TEST(TypeCheckerFrame, WorksWithTheServicesOfTheRecord) {
  CheckerFixture f("");
  f.check();
  EXPECT_EQ(f.peer.castChecker(), &f.services->castChecker());
  EXPECT_EQ(f.peer.overloadChooser(), &f.services->overloadChooser());
  EXPECT_EQ(f.peer.enumUtils(), &f.services->enumUtils());
}

TEST(TypeCheckerFrame, EmptySlotsAreNoneAndLeaveTheResultAlone) {
  CheckerFixture f("");
  f.peer.result() = Types::INT();
  std::unique_ptr<parser::Type> noType;
  std::unique_ptr<parser::Expression> noExpression;
  EXPECT_EQ(f.checker->typeOfNode(noType), Types::NONE());
  EXPECT_EQ(f.checker->typeOfExpression(noExpression), Types::NONE());
  EXPECT_EQ(f.peer.result(), Types::INT());
}

TEST(TypeCheckerFrame, CheckWithoutProgramsLeavesThePassFlagDown) {
  CheckerFixture f("int x = 1;");
  f.checker->check({});
  EXPECT_FALSE(f.peer.checkingTypeAnnotations());
  EXPECT_FALSE(global_annotation::hasTypeAnnotation(f.node<parser::IdentifierType>("int")));
}

TEST(TypeCheckerFrame, WrittenTypesAreTypedInTheFirstPassAndReadBackAfterwards) {
  CheckerFixture f("int x = 1;");
  auto* declaration = f.node<parser::VariableDeclaration>();
  // Outside the first pass an annotation answers with its record: none yet, so
  // NONE, and NONE is never recorded.
  EXPECT_EQ(f.checker->typeOfNode(declaration->type), Types::NONE());
  EXPECT_FALSE(global_annotation::hasTypeAnnotation(declaration->type.get()));
  f.check();
  EXPECT_EQ(global_annotation::getZorvType(declaration->type.get()), Types::INT());
  EXPECT_EQ(f.checker->typeOfNode(declaration->type), Types::INT());
}

TEST(TypeCheckerFrame, AVisitedNodeKeepsTheFirstTypeRecordedOnIt) {
  CheckerFixture f("int v = 1;\nv;");
  parser::Identifier* use = nullptr;
  for (auto* identifier : f.nodes<parser::Identifier>("v")) {
    if (identifier->isReference()) use = identifier;
  }
  ASSERT_NE(use, nullptr);
  global_annotation::insertType(use, Types::BOOLEAN());
  f.check();
  EXPECT_EQ(global_annotation::getZorvType(use), Types::BOOLEAN());
  f.peer.visit(use);
  EXPECT_NE(f.peer.result(), Types::BOOLEAN());
  EXPECT_EQ(global_annotation::getZorvType(use), Types::BOOLEAN());
}

// Before any body is walked, the check records the type of each function whose
// declaration the walk reaches, also of one that nothing calls; the members of a class
// that repeats an earlier one's name are not walked and stay untyped, and those of a
// class nested in another are marked ERROR with it.
TEST(TypeCheckerFrame, FunctionsAreTypedAsTheWalkReachesTheirDeclarations) {
  CheckerFixture f(
      "class K { int f(int a) { return a; } }\n"
      "class K { int g(int b) { return b; } }\n"
      "class O { class N { int h(int c) { return c; } } }\n");
  f.check();
  const ZorvType& walked = global_annotation::getZorvType(f.node<parser::FunctionDeclaration>("f"));
  EXPECT_EQ(walked.getKind(), ZorvType::Kind::CALLABLE) << walked.toString();
  EXPECT_EQ(global_annotation::getZorvType(f.node<parser::FormalParameter>()), Types::INT());
  EXPECT_FALSE(global_annotation::hasTypeAnnotation(f.node<parser::FunctionDeclaration>("g")));
  EXPECT_EQ(global_annotation::getZorvType(f.node<parser::FunctionDeclaration>("h")), Types::ERROR());
}

// A unit that hands a function of another program to external code leaves its mark
// unset while the units run, as another unit may be walking that program; the marks
// are set after the join, whatever order the units ran in.
TEST(TypeCheckerFrame, FunctionsHandedOutByAUnitAreMarkedAfterTheJoin) {
  testing::FrontEnd front(
      {{"a", "module A {\n  public void f() { }\n  public void g() { }\n  public void h() { }\n}\n"},
       {"b", "import A;\nexternal e = A.f;\nvar v = A.g;\nA.h;\n"}});
  const auto services = testing::makeServices(front);
  const auto checker = ITypeChecker::create(front.compiler().getErrorLog(), *services);
  parser::Program* a = front.program("a");
  auto* f = testing::firstNodeOf<parser::FunctionDeclaration>(a, "f");
  auto* g = testing::firstNodeOf<parser::FunctionDeclaration>(a, "g");
  auto* h = testing::firstNodeOf<parser::FunctionDeclaration>(a, "h");
  ASSERT_TRUE(f != nullptr && g != nullptr && h != nullptr);
  size_t units = 0;  // runs of two tasks
  bool markedWhileRunning = true;
  // The runs over the programs with the library (gathering, typing, resolving the types
  // left after checking) hold more tasks than the user programs; the last run of two is
  // the units'.
  checker->check(front.compiler().getPrograms(), [&](size_t count, const std::function<void(size_t)>& task) {
    const bool userRun = count == 2;
    if (userRun) ++units;
    for (size_t unit = count; unit-- > 0;) task(unit);
    if (userRun) {
      markedWhileRunning = annotation::isMarkedAsMaybeSendToExternal(f) || annotation::isMarkedAsMaybeSendToExternal(g);
    }
  });
  EXPECT_EQ(front.diagnostics(), std::vector<std::string>{});
  EXPECT_GE(units, 1u);
  EXPECT_FALSE(markedWhileRunning);
  EXPECT_TRUE(annotation::isMarkedAsMaybeSendToExternal(f));
  EXPECT_TRUE(annotation::isMarkedAsMaybeSendToExternal(g));
  EXPECT_FALSE(annotation::isMarkedAsMaybeSendToExternal(h));
}

// What another program's walk reads of a class's fields is recorded before any unit
// runs; an auto variable's type waits for its rule.
TEST(TypeCheckerFrame, FieldsAreTypedBeforeTheUnitsRun) {
  testing::FrontEnd front(
      {{"a", "module A {\n  public class K {\n    public int n = 1;\n    public string s, t;\n  }\n}\n"},
       {"b", "import A;\nauto q = new A.K().n;\n"}});
  const auto services = testing::makeServices(front);
  const auto checker = ITypeChecker::create(front.compiler().getErrorLog(), *services);
  // The recorded type's text; "-" without record.
  const auto textOf = [](const parser::Node* node) {
    return global_annotation::hasTypeAnnotation(node) ? global_annotation::getZorvType(node).toString() : "-";
  };
  const auto declarator = [&](const std::string& program, const std::string& name) -> const parser::Node* {
    return testing::firstNodeOf<parser::VariableDeclarator>(front.program(program), name);
  };
  std::vector<std::string> before;
  checker->check(front.compiler().getPrograms(), [&](size_t count, const std::function<void(size_t)>& task) {
    before = {textOf(declarator("a", "n")), textOf(declarator("a", "s")), textOf(declarator("a", "t")),
              textOf(declarator("b", "q"))};
    for (size_t unit = count; unit-- > 0;) task(unit);
  });
  EXPECT_EQ(front.diagnostics(), std::vector<std::string>{});
  EXPECT_EQ(before, (std::vector<std::string>{"int", "string", "string", "-"}));
  EXPECT_EQ(textOf(testing::firstNodeOf<parser::VariableDeclaration>(front.program("b"))), "int");
}

// The declarations another program reads are typed by one task per program, in
// whatever order the tasks run, before the units; the ancestors of their classes are
// listed afterwards in program order, as the lists of a cyclic hierarchy depend on
// which class is asked first.
TEST(TypeCheckerFrame, SharedDeclarationsAreTypedByTasksAndAncestorsListedInProgramOrder) {
  const std::vector<testing::FrontEnd::Snippet> sources = {
      {"a", "class A : B {\n  int f(int x) { return x; }\n}\n"},
      {"b", "class B : C { }\nclass C : A { }\nclass D : C { }\n"}};
  struct Outcome {
    std::vector<std::string> ancestors;  // per class: the fqns of its ancestors, in order
    std::string typedBeforeUnits;        // the type of A.f when the units start; "-" without one
    std::vector<std::string> diagnostics;
    bool operator==(const Outcome&) const = default;
  };
  const auto checkWith = [&](bool reversed) {
    testing::FrontEnd front(sources);
    const auto services = testing::makeServices(front);
    const auto checker = ITypeChecker::create(front.compiler().getErrorLog(), *services);
    auto* f = testing::firstNodeOf<parser::FunctionDeclaration>(front.program("a"), "f");
    Outcome outcome;
    // The last run of as many tasks as user programs is the units'.
    checker->check(front.compiler().getPrograms(), [&](size_t count, const std::function<void(size_t)>& task) {
      if (count == 2) {
        outcome.typedBeforeUnits = f != nullptr && global_annotation::hasTypeAnnotation(f)
                                       ? global_annotation::getZorvType(f).toString()
                                       : "-";
      }
      for (size_t i = 0; i < count; ++i) task(reversed ? count - 1 - i : i);
    });
    for (const auto& [program, name] :
         std::vector<std::pair<std::string, std::string>>{{"a", "A"}, {"b", "B"}, {"b", "C"}, {"b", "D"}}) {
      auto* declaration = testing::firstNodeOf<parser::ClassDeclaration>(front.program(program), name);
      std::string list = name + ":";
      if (declaration != nullptr && declaration->symbol &&
          declaration->symbol->kind == symbol_table::Symbol::Kind::CLASS) {
        services->finder().getStructAncestors().forEach(declaration->symbol->asStruct(),
                                                        [&](const symbol_table::Struct* ancestor) {
                                                          list += " " + ancestor->fqn;
                                                          return true;
                                                        });
      }
      outcome.ancestors.push_back(list);
    }
    outcome.diagnostics = front.diagnostics();
    return outcome;
  };
  const Outcome inOrder = checkWith(false);
  EXPECT_NE(inOrder.typedBeforeUnits, "-");
  // The link stage leaves the base that closes the cycle out.
  EXPECT_EQ(inOrder.ancestors, (std::vector<std::string>{"A: System.Object", "B: C System.Object", "C: System.Object",
                                                         "D: C System.Object"}));
  EXPECT_EQ(checkWith(true), inOrder);
}

// The written types of every program, library ones too, are gathered by one task per
// program, in whatever order the tasks run; they are validated afterwards in program
// order, so their faults come in that order, before those of the walk.
TEST(TypeCheckerFrame, WrittenTypesAreGatheredByTasksAndValidatedInProgramOrder) {
  testing::FrontEnd front({{"a", "int v = 1;\nv x;\n"},
                           {"b", "int w = 1;\nw y;\nbool z = 1 - \"s\";\nw u;\n"},
                           {"lib", "module Lib {\nvoid w() { }\nvoid f(w y) { }\n}", true}});
  const auto services = testing::makeServices(front);
  const auto checker = ITypeChecker::create(front.compiler().getErrorLog(), *services);
  const size_t programs = front.compiler().getPrograms().size();
  std::vector<size_t> counts;
  checker->check(front.compiler().getPrograms(), [&](size_t count, const std::function<void(size_t)>& task) {
    counts.push_back(count);
    for (size_t index = count; index-- > 0;) task(index);
  });
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.front(), programs);
  EXPECT_EQ(front.diagnostics(5040),
            (std::vector<std::string>{"E5040 `v' cannot be used here, type is expected @ a 2:0",
                                      "E5040 `w' cannot be used here, type is expected @ b 2:0",
                                      "E5040 `w' cannot be used here, type is expected @ b 4:0",
                                      "E5040 `w' cannot be used here, type is expected @ lib 3:7"}));
  // The fault of the walk of b comes after the written-type fault of the library.
  const std::vector<std::string> all = front.diagnostics();
  const auto at = [&](const std::string& tail) {
    return std::find_if(all.begin(), all.end(), [&](const std::string& line) {
      return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    });
  };
  ASSERT_NE(at("@ b 3:9"), all.end());
  EXPECT_LT(at("@ lib 3:7"), at("@ b 3:9"));
}

// Runs of programs are validated by tasks; a program whose written types name members
// is validated alone between them. Whatever order the tasks of a run take, the faults
// come in program order.
TEST(TypeCheckerFrame, WrittenTypesNamingMembersAreValidatedInTheirTurn) {
  testing::FrontEnd front({{"a", "int v = 1;\nv x;\n"},
                           {"b", "int w = 1;\nw y;\n"},
                           {"m", "class K { public static int n = 1; }\nK.n z;\nint u = 1;\nu t;\n"},
                           {"c", "int s = 1;\ns r;\n"},
                           {"d", "int q = 1;\nq p;\n"}});
  const auto services = testing::makeServices(front);
  const auto checker = ITypeChecker::create(front.compiler().getErrorLog(), *services);
  std::vector<size_t> counts;
  checker->check(front.compiler().getPrograms(), [&](size_t count, const std::function<void(size_t)>& task) {
    counts.push_back(count);
    for (size_t index = count; index-- > 0;) task(index);
  });
  // The gathering, then the runs before and after the program naming a member (the
  // latter with library programs).
  ASSERT_GE(counts.size(), 3u);
  EXPECT_EQ(counts[1], 2u);
  EXPECT_GE(counts[2], 2u);
  EXPECT_EQ(front.diagnostics(5040),
            (std::vector<std::string>{"E5040 `v' cannot be used here, type is expected @ a 2:0",
                                      "E5040 `w' cannot be used here, type is expected @ b 2:0",
                                      "E5040 `K.n' cannot be used here, type is expected @ m 2:0",
                                      "E5040 `u' cannot be used here, type is expected @ m 4:0",
                                      "E5040 `s' cannot be used here, type is expected @ c 2:0",
                                      "E5040 `q' cannot be used here, type is expected @ d 2:0"}));
}

TEST(TypeCheckerFrame, TheDriverReportsWrittenTypeErrorsOfUserAndLibraryCodeAlike) {
  testing::FrontEnd front({{"t", "int v = 1;\nv x;"}, {"lib", "module Lib {\nvoid w() { }\nvoid f(w y) { }\n}", true}},
                          true, false, true);
  auto brief = front.diagnostics(5040);
  ASSERT_EQ(brief.size(), 2u);
  EXPECT_EQ(brief[0], "E5040 `v' cannot be used here, type is expected @ t 2:0");
  EXPECT_EQ(brief[1], "E5040 `w' cannot be used here, type is expected @ lib 3:7");
}

}  // namespace
}  // namespace zorv::compiler
