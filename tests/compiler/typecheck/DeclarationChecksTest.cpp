// The declaration checks and context guards that the declaration rules share.

#include <gtest/gtest.h>

#include <stdexcept>

#include "CheckerFixture.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typesyntax/TypeCreator.h"

namespace zorv::compiler {
namespace {

using testing::CheckerFixture;

// check() applies the rule to the whole program first; the peer then asks it again for single
// declarations, so both the verdict and its side effects (the report and the ERROR marks) are
// tested. A class in a module and a class at top level are the accepted cases.
TEST(DeclarationChecks, OnlyAClassOrInterfaceInAClassOrInterfaceIsNested) {
  CheckerFixture f(
      "class Outer { class Inner { int x; void m() { } } }\n"
      "interface Face { }\nclass Host { public class Sub { } }\n"
      "module M { class InModule { } }\n"
      "class Top { }");
  f.check();
  // Lines count from 1 and columns from 0. Column 14 is the `class` of Inner; column 20 is the
  // `class` of Sub, after the seven characters of `public `, so the report points at the keyword
  // and not at the modifier.
  const std::vector<std::string> nested{
      "E7000 Nested and inner classes are not allowed. Try declaring a 'private' or 'protected' class "
      "inside a 'module' instead @ t 1:14",
      "E7000 Nested and inner classes are not allowed. Try declaring a 'private' or 'protected' class "
      "inside a 'module' instead @ t 3:20"};
  // The class rules ask once for each declaration.
  EXPECT_EQ(f.front.diagnostics(7000), nested);
  struct Row {
    const char* name;
    bool allowed;
  };
  for (const Row& row :
       std::vector<Row>{{"Inner", false}, {"Sub", false}, {"InModule", true}, {"Top", true}, {"Outer", true}}) {
    SCOPED_TRACE(row.name);
    parser::Node* declaration = nullptr;
    // asStructure() leaves out other kinds of node with the same name. The search runs on after a
    // hit, which is harmless only while each of these names is declared once in the snippet.
    for (parser::Node* n : testing::allNodes(f.program())) {
      if (n->asStructure() != nullptr && testing::nameOf(n) == row.name) declaration = n;
    }
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(f.peer.checkNestedStructure(declaration->asStructure()), row.allowed);
  }
  // Each refusal is reported again when asked again.
  std::vector<std::string> twice = nested;
  // The rows ask about Inner before Sub, so the new reports follow the old ones as 1:14, 3:20,
  // 1:14, 3:20. Reordering those two rows would break the comparison.
  twice.insert(twice.end(), nested.begin(), nested.end());
  EXPECT_EQ(f.front.diagnostics(7000), twice);
  // The refused declaration is ERROR throughout, its written types included;
  // its enclosing class is not touched.
  auto* inner = f.node<parser::ClassDeclaration>("Inner");
  for (parser::Node* n : testing::allNodes(inner)) {
    EXPECT_EQ(global_annotation::getZorvType(n), Types::ERROR()) << testing::nameOf(n);
  }
  EXPECT_FALSE(global_annotation::hasTypeAnnotation(f.node<parser::ClassDeclaration>("Outer")));
}

TEST(DeclarationChecks, EveryBaseThatIsNoClassOrInterfaceIsReported) {
  CheckerFixture f("interface I { }\nenum E { A }\nint v = 1;\nclass C : I, E, Missing, v { }");
  f.check();
  f.peer.checkBaseTypes(f.node<parser::ClassDeclaration>("C"));
  EXPECT_EQ(f.front.diagnostics(5009),
            std::vector<std::string>{
                "E5009 `E' is not a class or interface. Only classes and interfaces can be inherited from @ t 4:13"});
  // The unresolved name and the variable are reported elsewhere, once each.
  EXPECT_EQ(f.front.diagnostics(1).size(), 1u);
  EXPECT_EQ(f.front.diagnostics(5040).size(), 1u);
}

// Each guard must put back what it found, not a fixed value: when the nested constructor guard
// ends, inConstructor has to stay true because the outer constructor guard still holds. The
// exception then unwinds the other two in reverse order, taking VOID and then INT off the stack.
TEST(DeclarationChecks, ReturnTypeAndConstructorGuardsUndoTheirChangesOnEveryExit) {
  CheckerFixture f("", false);
  EXPECT_THROW(
      {
        common::Guard outer = f.peer.pushReturnType(Types::INT());
        common::Guard constructor = f.peer.pushConstructorReturnType();
        EXPECT_EQ(f.peer.returnTypes(), (std::vector<ZorvType>{Types::INT(), Types::VOID()}));
        EXPECT_TRUE(f.peer.inConstructor());
        {
          common::Guard nested = f.peer.pushConstructorReturnType();
          EXPECT_EQ(f.peer.returnTypes().size(), 3u);
        }
        EXPECT_TRUE(f.peer.inConstructor());
        EXPECT_EQ(f.peer.returnTypes().size(), 2u);
        throw std::runtime_error("rule failed");
      },
      std::runtime_error);
  // These checks stand outside EXPECT_THROW because the guards are locals of its block and have
  // run by now.
  EXPECT_TRUE(f.peer.returnTypes().empty());
  EXPECT_FALSE(f.peer.inConstructor());
}

TEST(DeclarationChecks, TheCurrentClassComesBackAfterAnInnerClassAndAfterAnException) {
  CheckerFixture f("class A { }\nclass B { }", false);
  // No check() is needed here: linking has already given the declarations their symbols.
  auto a = f.node<parser::ClassDeclaration>("A")->symbol->asStructShared();
  auto b = f.node<parser::ClassDeclaration>("B")->symbol->asStructShared();
  {
    auto outer = f.peer.setCurrentStruct(TypeCreator::createStruct(a), a);
    // The inner restorer is destroyed while the exception unwinds, before EXPECT_THROW is done, so
    // the next lines see A again, both as struct and as type.
    EXPECT_THROW(
        {
          auto inner = f.peer.setCurrentStruct(TypeCreator::createStruct(b), b);
          EXPECT_EQ(f.peer.currentStruct(), b);
          throw std::runtime_error("rule failed");
        },
        std::runtime_error);
    EXPECT_EQ(f.peer.currentStruct(), a);
    EXPECT_EQ(f.peer.currentStructType(), TypeCreator::createStruct(a));
  }
  EXPECT_EQ(f.peer.currentStruct(), nullptr);
  EXPECT_EQ(f.peer.currentStructType(), Types::NONE());
  {
    // A disarmed restorer leaves its change in place when the scope ends. This case comes last
    // because A then stays the current class of the checker.
    auto kept = f.peer.setCurrentStruct(TypeCreator::createStruct(a), a);
    kept.disarm();
  }
  EXPECT_EQ(f.peer.currentStruct(), a);
}

// f has two surplus variadic parameters but yields one report, placed at the start of the
// declaration. The function `ok` has a single variadic parameter and yields none. The message
// quotes the signature, which for the function expression has no name: `void(...int a, ...int b)`.
TEST(DeclarationChecks, ASecondVariadicParameterIsReportedOncePerDeclaration) {
  CheckerFixture f(
      "void f(...int a, ...int b, ...int c) { }\n"
      "class K {\nK(...int a, ...int b) { }\n}\n"
      "var e = void (...int a, ...int b) { };\n"
      "void ok(int a, ...int b) { }");
  for (auto* function : f.nodes<parser::FunctionDeclaration>()) f.peer.checkVariadicParameters(function);
  f.peer.checkVariadicParameters(f.node<parser::ConstructorDeclaration>());
  f.peer.checkVariadicParameters(f.node<parser::FunctionExpression>());
  const std::string tail = "' cannot have more than one variadic parameter @ t ";
  EXPECT_EQ(f.front.diagnostics(5047), (std::vector<std::string>{
                                           "E5047 `void f(...int a, ...int b, ...int c)" + tail + "1:0",
                                           "E5047 `K(...int a, ...int b)" + tail + "3:0",
                                           "E5047 `void(...int a, ...int b)" + tail + "5:8",
                                       }));
}

TEST(DeclarationChecks, ACaseMismatchPointsAtTheCaseAndThenTheDiscriminant) {
  // Nothing is checked here, so the report comes from the direct call alone. Column 18 is the 2
  // after `case`, and column 8 is the v in the parentheses.
  CheckerFixture f("int v = 1;\nswitch (v) { case 2: break; }", false);
  f.peer.raiseCaseTypeMismatch(f.node<parser::SwitchCase>());
  EXPECT_EQ(f.front.diagnostics(5053),
            std::vector<std::string>{"E5053 Case clause types in 'switch' statement must be exactly the same type as "
                                     "its expression @ t 2:18, t 2:8"});
}

TEST(DeclarationChecks, ARefusedDeclarationAndItsTypeBecomeErrorButNotItsDeclarators) {
  CheckerFixture f("int x = 1;");
  f.check();
  auto* declaration = f.node<parser::VariableDeclaration>();
  // check() has recorded INT on the written type, so the marking has to replace an existing
  // record, not just fill an empty one.
  EXPECT_EQ(f.peer.markDeclarationAsError(declaration), Types::ERROR());
  EXPECT_EQ(global_annotation::getZorvType(declaration), Types::ERROR());
  EXPECT_EQ(global_annotation::getZorvType(declaration->type.get()), Types::ERROR());
  // The declarator of this variable has no record after check(), and the marking must not add one.
  EXPECT_FALSE(global_annotation::hasTypeAnnotation(declaration->declarators[0].get()));
}

}  // namespace
}  // namespace zorv::compiler
