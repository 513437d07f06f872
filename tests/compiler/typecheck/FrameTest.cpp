// The type checker's frame: its components, the services it works with, the queries on
// empty slots and the recording of visit results as node types.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CheckerFixture.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/casts/IEnumUtils.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "parser/ast/Visitor.h"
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

// The record of every node of a program, in walk order: its kind and type ("-"
// without one), and " external" on a function marked as handed to external code.
class RecordLister : public parser::VisitorVisitChildrenByDefault {
 public:
#define ZORV_LIST_RECORD(K, ...)         \
  void visit(parser::K* node) override { \
    list(#K, node);                      \
    visitChildren(node);                 \
  }
  ZORV_AST_NODE_KINDS(ZORV_LIST_RECORD)
#undef ZORV_LIST_RECORD

  std::vector<std::string> records;

 private:
  void list(const char* kind, parser::Node* node) {
    std::string text =
        std::string(kind) + " " +
        (global_annotation::hasTypeAnnotation(node) ? global_annotation::getZorvType(node).toString() : "-");
    if (annotation::isMarkedAsMaybeSendToExternal(node)) text += " external";
    records.push_back(std::move(text));
  }
};

using Runner = std::function<void(size_t, const std::function<void(size_t)>&)>;

// What checking a user program "t" leaves: the diagnostics and the records of its nodes.
struct CheckOutcome {
  std::vector<std::string> diagnostics;
  std::vector<std::string> records;
  bool operator==(const CheckOutcome&) const = default;
};

void PrintTo(const CheckOutcome& outcome, std::ostream* out) {
  for (const std::string& line : outcome.diagnostics) *out << "\n  " << line;
  *out << "\n  records:";
  for (const std::string& record : outcome.records) *out << " " << record << ";";
}

// Checks the program on the runner, as over `threads` threads, cut into runs of
// linesPerRun lines when that is not 0; counts gets the task count of every run of tasks.
CheckOutcome checkProgram(const std::string& text, size_t linesPerRun, size_t threads, const Runner& runner,
                          std::vector<size_t>* counts = nullptr, size_t* statements = nullptr) {
  testing::FrontEnd front({{"t", text}});
  const auto services = testing::makeServices(front);
  const auto checker = ITypeChecker::create(front.compiler().getErrorLog(), *services);
  TypeCheckerTestPeer(*checker).linesPerRun() = linesPerRun;
  if (statements != nullptr) *statements = front.program("t")->body.size();
  checker->check(
      front.compiler().getPrograms(),
      [&](size_t count, const std::function<void(size_t)>& task) {
        if (counts != nullptr) counts->push_back(count);
        runner(count, task);
      },
      threads);
  RecordLister lister;
  lister.visitNode(front.program("t"));
  return {front.diagnostics(), std::move(lister.records)};
}

void inOrder(size_t count, const std::function<void(size_t)>& task) {
  for (size_t i = 0; i < count; ++i) task(i);
}

// A program cut into runs of its top-level statements, each run a unit, reports what it
// reports as one unit, in the same order, and leaves the same records, in whatever order
// the runs are walked. The runs read what others declare: top-level variables (typed
// ahead), functions, overloads, classes with properties and a base, a generic class,
// enumerations, functions handed to external code by a later run; faults lie in many
// runs. A program with an auto variable among its top-level statements stays whole (the
// variable is typed by the walk of its declaration); one whose walk marks a nested class
// ERROR, or with a faulty enumeration, walks its runs in order.
TEST(TypeCheckerFrame, RunsOfStatementsCheckAsTheirProgram) {
  const std::string shared =
      "import System;\n"
      "external e = cb;\n"
      "int count = 0;\n"
      "string label = \"n\";\n"
      "class A {\n"
      "  public int f(int x) { return x + count; }\n"
      "  public string g() { return label * 2; }\n"
      "  public property int p() { return count; }\n"
      "  public property void p(int v) { count = v; }\n"
      "}\n"
      "void bump() { count = count + \"x\"; bool b = 1; }\n"
      "label = count;\n"
      "class B : A {\n"
      "  public B() { }\n"
      "  public int h() { return this.f(1) + missing + this.p; }\n"
      "}\n"
      "int r = new B().h() + 2;\n"
      "enum Size { S, M, L }\n"
      "string name(Size s) {\n"
      "  switch (s) {\n"
      "    case Size.S: return \"S\";\n"
      "    default: return label;\n"
      "  }\n"
      "}\n"
      "Size z = Size.M;\n"
      "int bad = Size.L;\n"
      "class Box<T> {\n"
      "  private T[] items = [];\n"
      "  public void add(T item) { this.items.push(item); }\n"
      "  public T first(T other) { return this.items[0] ?? other; }\n"
      "}\n"
      "Box<int> box = new Box<int>();\n"
      "string show(int n) { return n.toString(); }\n"
      "string show(string s) { return s; }\n"
      "void cb(int x) { box.add(x); }\n"
      "var handed = cb;\n"
      "int(int) twice = int(int v) { return v * 2 + count; };\n"
      "bool truth(int x) { return x && true; }\n"
      "Console.log(name(z) + show(box.first(1)) + show(\"s\") + twice(r).toString() + e);\n"
      "Console.log(show(true));\n";
  const struct {
    const char* name;
    std::string text;
    bool walkedOnTasks;  // the runs are the tasks of a run of tasks
    size_t diagnostics;  // at least
  } cases[] = {
      {"declarations read across runs, faults in many", shared, true, 8},
      {"no fault",
       "import System;\nint n = 2;\nint twice(int x) { return x * n; }\nn = twice(n);\n"
       "class K { public static int k = 3; }\nConsole.log((n + K.k).toString());\n",
       true, 0},
      {"an auto variable read by later statements",
       "import System;\nint before() { return q + 1; }\nauto q = 5;\nint after() { return q * 2; }\n"
       "int w = after() + \"s\";\nConsole.log(before().toString() + w.toString());\n",
       false, 1},
      {"a nested class", shared + "class O {\n  class I { }\n  public int n = count;\n}\n", false, 9},
      {"a faulty enumeration", shared + "enum Bad : int { X = \"s\", Y = 2 }\nint y = Bad.Y + count;\n", false, 10},
  };
  const std::pair<const char*, Runner> orders[] = {
      {"in order", inOrder},
      {"reversed",
       [](size_t count, const std::function<void(size_t)>& task) {
         for (size_t i = count; i-- > 0;) task(i);
       }},
      {"odd first",
       [](size_t count, const std::function<void(size_t)>& task) {
         for (size_t i = 1; i < count; i += 2) task(i);
         for (size_t i = 0; i < count; i += 2) task(i);
       }},
  };
  for (const auto& c : cases) {
    const CheckOutcome whole = checkProgram(c.text, 0, 1, inOrder);
    EXPECT_GE(whole.diagnostics.size(), c.diagnostics) << c.name;
    for (const auto& [order, runner] : orders) {
      std::vector<size_t> counts;
      size_t statements = 0;
      EXPECT_EQ(checkProgram(c.text, 1, 1, runner, &counts, &statements), whole) << c.name << ", " << order;
      // Only the walk runs as many tasks as the program has statements.
      EXPECT_EQ(std::count(counts.begin(), counts.end(), statements), c.walkedOnTasks ? 1 : 0)
          << c.name << ", " << order;
    }
  }
}

// With several threads a user program is cut into runs when it holds more than twice
// the lines of a thread's share and at least 2,000; with one thread it stays whole.
TEST(TypeCheckerFrame, LongProgramsAreCutOnSeveralThreadsOnly) {
  // A statement per line after the import.
  const auto programOf = [](size_t lines) {
    std::string text = "import System;\nint total = 0;\n";
    for (size_t i = 2; i < lines; ++i) text += "total = total + " + std::to_string(i) + ";\n";
    return text;
  };
  const struct {
    size_t lines;
    size_t threads;
    size_t fewestRuns, mostRuns;  // the units of the walk
  } cases[] = {
      {2500, 1, 1, 1},
      {2500, 2, 3, 3},
      {2500, 8, 3, 3},
      {1900, 8, 1, 1},
      {9000, 4, 9, 9},
      // A share of about 1,500 lines.
      {12000, 2, 8, 9},
  };
  for (const auto& c : cases) {
    std::vector<size_t> counts;
    const std::string text = programOf(c.lines);
    const CheckOutcome outcome = checkProgram(text, 0, c.threads, inOrder, &counts);
    EXPECT_EQ(outcome.diagnostics, std::vector<std::string>{}) << c.lines << " lines";
    // The walk's run of tasks, one task per unit, comes before the resolution of the
    // types left after checking (the one checker of the units on one thread is freed
    // without tasks).
    ASSERT_GE(counts.size(), 2u);
    const size_t runs = counts[counts.size() - 2];
    EXPECT_GE(runs, c.fewestRuns) << c.lines << " lines on " << c.threads << " threads";
    EXPECT_LE(runs, c.mostRuns) << c.lines << " lines on " << c.threads << " threads";
    if (runs > 1) {
      EXPECT_EQ(outcome, checkProgram(text, 0, 1, inOrder)) << c.lines << " lines";
    }
  }
}

}  // namespace
}  // namespace zorv::compiler
