// The type rules of the 'in' operator and of for-in and foreach loops, given
// the types of both sides directly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/typecheck/IForInEachTypeValidator.h"
#include "compiler/typesyntax/TypeCreator.h"

namespace zorv::compiler {
namespace {

using testing::CheckerFixture;

// Loops whose sides are typed by the rows rather than by the type checker.
class ValidatorFixture {
 public:
  ValidatorFixture()
      : f("class A { }\n"
          "external d, k, v;\n"
          "for (auto k in d) { }\n"
          "for (k in d) { }\n"
          "foreach (auto v in d) { }\n"
          "foreach (v in d) { }\n"
          "k in d;"),
        castChecker(f.wrappers, f.front.finder(), f.typeUtils),
        validator(IForInEachTypeValidator::create(f.front.finder(), f.wrappers, castChecker,
                                                  f.front.compiler().getErrorLog())) {}

  // Linking alone gives A its symbol, so this works without check(). The type belongs to this
  // fixture's program, which is why rows are not shared between fixtures.
  ZorvType a() { return TypeCreator::createStruct(f.node<parser::ClassDeclaration>("A")->symbol->asStructShared()); }
  ZorvType dictionaryOf(const ZorvType& element) { return TypeCreator::createDict(element, f.front.finder()); }
  ZorvType systemArrayOf(const ZorvType& element) {
    return TypeCreator::createStructWithSingleGenericArg(f.front.finder().getSystemArraySymbol(), element,
                                                         parser::VarianceKind::NONE);
  }
  // The loop whose left side is a declaration (auto) or an expression.
  parser::ForInStatement* forIn(bool declared) { return f.nodes<parser::ForInStatement>()[declared ? 0 : 1]; }
  parser::ForEachStatement* forEach(bool declared) { return f.nodes<parser::ForEachStatement>()[declared ? 0 : 1]; }

  // Members are initialised in this order. castChecker is built from f, and validator from both,
  // so f must stay first and validator last.
  CheckerFixture f;
  CastChecker castChecker;
  std::unique_ptr<IForInEachTypeValidator> validator;
};

std::string typeText(const parser::Node* node) {
  return global_annotation::hasTypeAnnotation(node) ? global_annotation::getZorvType(node).toString() : "-";
}

// Serves both loop kinds. An AUTO left side also selects the loop with a declaration. In both
// tables leftType is set just for valid auto rows, since a variable with a type of its own gets
// nothing recorded.
struct Row {
  const char* what;
  ZorvType left;
  ZorvType container;
  bool valid;
  std::string leftType;     // recorded on the left side and its auto node, "-" for none
  std::string elementType;  // recorded on the loop, "-" for none
  std::vector<std::string> diagnostics;
};

// The rows are built over the fixture that runs them, whose library types they use.
std::vector<Row> keyRows(ValidatorFixture& v) {
  const ZorvType intArray = TypeCreator::createArrayType(Types::INT(), 1, parser::VarianceKind::NONE);
  // Stands for an integer literal, which may still become a byte or an int. It fits an int key
  // because one choice is int, and fails against a string key because neither choice is string.
  const ZorvType literal = TypeCreator::createMultiChoice({Types::BYTE(), Types::INT()});
  const std::string key = "E5036 Left-hand side of 'in' operator expects type `";
  const std::vector<Row> rows{
      {"auto over an array", Types::AUTO(), intArray, true, "int", "-", {}},
      {"auto over System.Array", Types::AUTO(), v.systemArrayOf(Types::STRING()), true, "int", "-", {}},
      {"auto over an empty array", Types::AUTO(), TypeCreator::createEmptyArray(1), true, "int", "-", {}},
      {"int over an array", Types::INT(), intArray, true, "-", "-", {}},
      {"integer literal over an array", literal, intArray, true, "-", "-", {}},
      {"string over an array", Types::STRING(), intArray, false, "-", "-", {key + "int' or 'external' @ t 4:5"}},
      {"auto over a dictionary", Types::AUTO(), v.dictionaryOf(Types::BOOLEAN()), true, "string", "bool", {}},
      {"string over a dictionary", Types::STRING(), v.dictionaryOf(Types::BOOLEAN()), true, "-", "bool", {}},
      {"int over a dictionary",
       Types::INT(),
       v.dictionaryOf(Types::BOOLEAN()),
       false,
       "-",
       "-",
       {key + "string' or 'external' @ t 4:5"}},
      {"integer literal over a dictionary",
       literal,
       v.dictionaryOf(Types::BOOLEAN()),
       false,
       "-",
       "-",
       {key + "string' or 'external' @ t 4:5"}},
      {"auto over external", Types::AUTO(), Types::EXTERNAL(), true, "external", "-", {}},
      {"auto over MIXED_DICT", Types::AUTO(), ZorvType(ZorvType::Kind::MIXED_DICT), true, "external", "-", {}},
      {"int over MIXED_DICT",
       Types::INT(),
       ZorvType(ZorvType::Kind::MIXED_DICT),
       false,
       "-",
       "-",
       {key + "string' or 'external' @ t 4:5"}},
      {"ERROR left", Types::ERROR(), intArray, false, "-", "-", {}},
      {"ERROR container", Types::AUTO(), Types::ERROR(), false, "-", "-", {}},
      {"no container",
       Types::AUTO(),
       Types::BOOLEAN(),
       false,
       "-",
       "-",
       {"E5037 Right-hand side for 'in' operator expects type 'external' or container (such as an array or "
        "dictionary) @ t 3:15"}},
  };
  return rows;
}

TEST(ForInEachValidator, KeyRuleOfForInLoops) {
  // This fixture only supplies the number of rows. Each row then runs on a new fixture, because
  // records on the loop and entries in the log would otherwise carry over into the next row.
  ValidatorFixture counter;
  const size_t count = keyRows(counter).size();
  for (size_t i = 0; i < count; ++i) {
    ValidatorFixture fresh;
    // The rows are built anew each time so that their types come from the same fixture as the loop
    // they are used on; only row i is used.
    const Row row = keyRows(fresh)[i];
    SCOPED_TRACE(row.what);
    // The auto rows type the declared loop variable, the others the header expression.
    const bool declared = row.left.isAuto();
    parser::ForInStatement* loop = fresh.forIn(declared);
    const bool valid = fresh.validator->validateForIn(row.left, row.container, loop);
    EXPECT_EQ(valid, row.valid);
    EXPECT_EQ(typeText(loop->left.get()), row.leftType);
    // The cast holds only for the declared loop, whose left side is a VariableDeclaration. The
    // type must be on the declaration and on its `auto` node alike.
    if (declared) {
      EXPECT_EQ(typeText(static_cast<parser::VariableDeclaration*>(loop->left.get())->type.get()), row.leftType);
    }
    // A kind of NONE means that no element type was recorded, written as "-" in the rows.
    const ZorvType& element = annotation::getSystemDictElementType(loop);
    EXPECT_EQ(element.getKind() == ZorvType::Kind::NONE ? "-" : element.toString(), row.elementType);
    EXPECT_EQ(fresh.f.diagnostics(), row.diagnostics);
  }
}

// All three calls share one expression and one log, so the single report at the end also proves
// that the two accepted calls reported nothing.
TEST(ForInEachValidator, TheInOperatorSharesTheKeyRuleAndRecordsOnTheExpression) {
  ValidatorFixture v;
  auto* in = v.f.node<parser::BinaryExpression>();
  const ZorvType literal = TypeCreator::createMultiChoice({Types::BYTE(), Types::INT()});
  const ZorvType intArray = TypeCreator::createArrayType(Types::INT(), 1, parser::VarianceKind::NONE);
  EXPECT_TRUE(v.validator->validateInOperator(literal, intArray, in));
  EXPECT_TRUE(v.validator->validateInOperator(Types::STRING(), v.dictionaryOf(Types::SHORT()), in));
  EXPECT_EQ(annotation::getSystemDictElementType(in), Types::SHORT());
  // The refused call comes after the element type has been read, so SHORT is known to come from
  // the accepted dictionary call.
  EXPECT_FALSE(v.validator->validateInOperator(literal, v.dictionaryOf(Types::BOOLEAN()), in));
  EXPECT_EQ(
      v.f.diagnostics(),
      std::vector<std::string>{"E5036 Left-hand side of 'in' operator expects type `string' or 'external' @ t 7:0"});
}

std::vector<Row> elementRows(ValidatorFixture& v) {
  const ZorvType intArray = TypeCreator::createArrayType(Types::INT(), 1, parser::VarianceKind::NONE);
  // An array literal of objects offers two readings, A[] and MIXED_ARRAY. With auto the variable
  // gets A, from the typed reading, rather than external.
  const ZorvType objects = TypeCreator::createMultiChoice(
      {TypeCreator::createArrayType(v.a(), 1, parser::VarianceKind::NONE), ZorvType(ZorvType::Kind::MIXED_ARRAY)});
  // Each row completes this prefix with the element type and the container: for an int array the
  // text ends in "int' for `int[]')".
  const std::string mismatch =
      "E5042 Left-hand side of 'in' operator in 'foreach...in' loop expects underlying container type (e.g. `";
  // foreach yields elements, and the left side need only accept them by conversion, so double over
  // int[] passes. An empty container has no element type to give: auto is refused with E0282 or
  // E0283, while a variable with a written type is accepted. For dictionaries and MIXED_DICT,
  // accepted rows with a known element type also record it on the loop.
  const std::vector<Row> rows{
      {"auto over an array", Types::AUTO(), intArray, true, "int", "-", {}},
      {"auto over an array literal of objects", Types::AUTO(), objects, true, "A", "-", {}},
      {"auto over System.Array", Types::AUTO(), v.systemArrayOf(Types::STRING()), true, "string", "-", {}},
      {"double over an int array", Types::DOUBLE(), intArray, true, "-", "-", {}},
      {"string over an int array",
       Types::STRING(),
       intArray,
       false,
       "-",
       "-",
       {mismatch + "int' for `int[]') @ t 6:9"}},
      {"auto over an empty array",
       Types::AUTO(),
       TypeCreator::createEmptyArray(2),
       false,
       "-",
       "-",
       {"E0282 Variables declared with 'auto' cannot be initialized by an empty array @ t 5:9"}},
      {"string over an empty array", Types::STRING(), TypeCreator::createEmptyArray(1), true, "-", "-", {}},
      {"auto over an external[] literal",
       Types::AUTO(),
       ZorvType(ZorvType::Kind::MIXED_ARRAY),
       true,
       "external",
       "-",
       {}},
      {"string over an external[] literal", Types::STRING(), ZorvType(ZorvType::Kind::MIXED_ARRAY), true, "-", "-", {}},
      {"A over an external[] literal",
       v.a(),
       ZorvType(ZorvType::Kind::MIXED_ARRAY),
       false,
       "-",
       "-",
       {mismatch + "external' for `external[]') @ t 6:9"}},
      {"auto over a dictionary", Types::AUTO(), v.dictionaryOf(Types::BOOLEAN()), true, "bool", "bool", {}},
      {"external over a dictionary", Types::EXTERNAL(), v.dictionaryOf(Types::BOOLEAN()), true, "-", "bool", {}},
      {"string over a dictionary",
       Types::STRING(),
       v.dictionaryOf(Types::BOOLEAN()),
       false,
       "-",
       "-",
       {mismatch + "bool' for `System.Dictionary<bool>') @ t 6:9"}},
      {"auto over an empty dictionary",
       Types::AUTO(),
       TypeCreator::createEmptyDict(),
       false,
       "-",
       "-",
       {"E0283 Variables declared with 'auto' cannot be initialized by an empty container expression @ t 5:9"}},
      {"int over an empty dictionary", Types::INT(), TypeCreator::createEmptyDict(), true, "-", "-", {}},
      {"auto over MIXED_DICT", Types::AUTO(), ZorvType(ZorvType::Kind::MIXED_DICT), true, "external", "external", {}},
      {"auto over external", Types::AUTO(), Types::EXTERNAL(), true, "external", "-", {}},
      {"string over external", Types::STRING(), Types::EXTERNAL(), true, "-", "-", {}},
      {"A over external",
       v.a(),
       Types::EXTERNAL(),
       false,
       "-",
       "-",
       {"E5043 Left-hand side of 'in' operator in 'foreach...in' loop must have an implicit conversion from the "
        "'external' type if the right-hand side is 'external' @ t 6:9"}},
      // No ERROR exit: an ERROR container is reported as no container.
      {"auto over ERROR",
       Types::AUTO(),
       Types::ERROR(),
       false,
       "-",
       "-",
       {"E5037 Right-hand side for 'in' operator expects type 'external' or container (such as an array or "
        "dictionary) @ t 5:19"}},
  };
  return rows;
}

TEST(ForInEachValidator, ElementRuleOfForEachLoops) {
  ValidatorFixture counter;
  const size_t count = elementRows(counter).size();
  for (size_t i = 0; i < count; ++i) {
    ValidatorFixture fresh;
    const Row row = elementRows(fresh)[i];
    SCOPED_TRACE(row.what);
    const bool declared = row.left.isAuto();
    parser::ForEachStatement* loop = fresh.forEach(declared);
    const ZorvType verdict = fresh.validator->validateForEach(row.left, row.container, loop);
    // Unlike validateForIn, validateForEach answers with a type: NONE when the loop is accepted
    // and ERROR when it is refused.
    EXPECT_EQ(verdict, row.valid ? Types::NONE() : Types::ERROR());
    EXPECT_EQ(typeText(loop->left.get()), row.leftType);
    if (declared) {
      EXPECT_EQ(typeText(static_cast<parser::VariableDeclaration*>(loop->left.get())->type.get()), row.leftType);
    }
    const ZorvType& element = annotation::getSystemDictElementType(loop);
    EXPECT_EQ(element.getKind() == ZorvType::Kind::NONE ? "-" : element.toString(), row.elementType);
    EXPECT_EQ(fresh.f.diagnostics(), row.diagnostics);
  }
}

}  // namespace
}  // namespace zorv::compiler
