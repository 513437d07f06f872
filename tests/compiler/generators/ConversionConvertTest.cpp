// Conversion of values between two types.

#include <gtest/gtest.h>

#include "ConversionFixture.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "support/TreePrinter.h"

namespace zorv::testing {
namespace {

using compiler::TypeCreator;
using compiler::Types;
using compiler::ZorvType;
using Opt = ConversionFixture::Opt;

// Converting replaces a variable's initialiser in place, and a converted value is not converted
// again. Each case therefore has a variable of its own, even where several start from the same
// value, such as s1 to s8 from the external v.
const char* const VALUES =
    "import System;\n"
    "external v;\n"
    "class Box {}\n"
    "class Money {\n  static import(external e) { return new Money(); }\n}\n"
    "int x = 1;\n"
    "double d = 1.5;\n"
    "Box box = new Box();\n"
    "Money money = new Money();\n"
    "System.Object object = new System.Object();\n"
    "System.Integer32 boxed = 5;\n"
    "System.Boolean flag = true;\n"
    "System.Dictionary<int> dict = {};\n"
    "var s1 = v; var s2 = v; var s3 = v; var s4 = v; var s5 = v; var s6 = v; var s7 = v; var s8 = v;\n"
    "int i1 = x; int i2 = x; int i3 = x; int i4 = x; int i5 = 5; int i6 = x;\n"
    "double d1 = 1.5; double d2 = d;\n"
    "System.Integer32 w1 = boxed; System.Boolean w2 = flag; Box w3 = box; Box w4 = box; Box w5 = box;\n"
    "var o1 = { a: 1 };\n"
    "System.Dictionary<int> o2 = { a: 1 };\n";

TEST(ConversionConvert, CasesByTypePair) {
  ConversionFixture f(VALUES);
  struct Case {
    const char* variable;
    ZorvType target;
    ConversionFixture::Opts opts;
    const char* converted;
  };
  // For the external v the target decides what a missing value becomes: '' for a string, null for
  // a nullable int, undefined for an existent one, and v itself where both are allowed, which
  // keeps whichever it was. Without the test, null + '' would give 'null' and null | 0 would give
  // 0. The plain int of s8 has no such test. UNTRUSTED_VALUE adds a conversion even between equal
  // types: i3 becomes x | 0 while i4 stays x. A double literal is left alone, but the int literal
  // 5 still gets | 0.
  const std::vector<Case> cases = {
      {"s1", Types::STRING(), {}, "v != null ? v + '' : ''"},
      {"s2", TypeCreator::createNullable(Types::INT()), {}, "v != null ? v | 0 : null"},
      {"s3", TypeCreator::createExistent(Types::INT()), {}, "v != null ? v | 0 : undefined"},
      {"s4",
       TypeCreator::createOptional(Types::INT(), ZorvType::OptionalKind::NULLABLE_AND_EXISTENT),
       {},
       "v != null ? v | 0 : v"},
      {"s5", TypeCreator::createNullable(f.typeOf("box")), {}, "v"},  // no conversion for an optional class
      {"s6", f.typeOf("box"), {Opt::UNSAFE_CAST_FALLBACK}, "unsafe_cast<Box>(v)"},
      {"s7", f.typeOf("box"), {}, "v"},
      {"s8", Types::INT(), {}, "v | 0"},
      {"i1", f.typeOf("object"), {}, "new t1(x)"},
      {"i2", f.typeOf("boxed"), {}, "new t1(x)"},
      {"i3", Types::INT(), {Opt::UNTRUSTED_VALUE}, "x | 0"},
      {"i4", Types::INT(), {}, "x"},
      {"i5", Types::INT(), {Opt::UNTRUSTED_VALUE}, "5 | 0"},
      {"i6", Types::VOID(), {}, "void(x)"},
      {"d1", Types::DOUBLE(), {Opt::UNTRUSTED_VALUE}, "1.5"},
      {"d2", Types::DOUBLE(), {Opt::UNTRUSTED_VALUE}, "+d"},
      {"w1", Types::INT(), {}, "boxed.valueOf()"},
      {"w2", Types::BOOLEAN(), {}, "flag.valueOf()"},
      {"w3", Types::BOOLEAN(), {}, "box != null"},
      {"o1", f.typeOf("dict"), {}, "new t1({ a: 1 })"},
      // Values of the target type itself.
      {"w4", f.typeOf("box"), {Opt::UNSAFE_CAST_FALLBACK}, "unsafe_cast<Box>(box)"},
      {"w5", f.typeOf("box"), {Opt::UNTRUSTED_VALUE}, "box"},
      {"o2", f.typeOf("dict"), {}, "new t1({ a: 1 })"},
  };
  // The dictionary literal is typed as the dictionary it initialises.
  EXPECT_EQ(compiler::global_annotation::getZorvType(f.init("o2").get()), f.typeOf("dict"));
  // This loop must run before the checks below, which read the types of the initialisers it has
  // put in place.
  for (const Case& c : cases) EXPECT_EQ(f.convert(c.variable, c.target, c.opts), c.converted) << c.variable;
  // The constructions are of the wrapper class of int and of the dictionary.
  EXPECT_EQ(compiler::global_annotation::getZorvType(f.init("i1").get()), f.typeOf("boxed"));
  // The printed t1 does not say which class is constructed, so the type recorded on the new node
  // is compared instead.
  EXPECT_EQ(compiler::global_annotation::getZorvType(f.init("i2").get()), f.typeOf("boxed"));
  EXPECT_EQ(compiler::global_annotation::getZorvType(f.init("o1").get()), f.typeOf("dict"));
  // The whole conditional carries the nullable type, not the int of its v | 0 branch.
  EXPECT_EQ(compiler::global_annotation::getZorvType(f.init("s2").get()), TypeCreator::createNullable(Types::INT()));
  EXPECT_EQ(compiler::global_annotation::getZorvType(f.init("s1").get()), Types::STRING());
}

TEST(ConversionConvert, ConvertedValuesAreNotConvertedAgain) {
  ConversionFixture f(VALUES);
  // The second, identical call must find the value already converted; otherwise it would give (x |
  // 0) | 0.
  EXPECT_EQ(f.convert("i1", Types::INT(), {Opt::UNTRUSTED_VALUE}), "x | 0");
  EXPECT_EQ(f.convert("i1", Types::INT(), {Opt::UNTRUSTED_VALUE}), "x | 0");
  // The null-tested results of external values count as converted too.
  EXPECT_EQ(f.convert("s1", Types::STRING(), {}), "v != null ? v + '' : ''");
  EXPECT_EQ(f.convert("s1", Types::STRING(), {Opt::UNTRUSTED_VALUE}), "v != null ? v + '' : ''");
  // A cast of a converted value stays as well.
  auto& slot = f.init("i2");
  // The slot is a reference to the owning pointer, so it stays usable when the converter replaces
  // the node it holds.
  f.generator->applyConverter(slot, Types::INT());
  // The parent is saved because the next step moves the value into the cast, and the cast then
  // needs the link to the declarator set by hand.
  parser::Node* parent = slot->parent;
  slot = f.helper.getNodeCreator().createImplicitCastExpr(Types::INT(), std::move(slot));
  slot->parent = parent;
  // The converted value now sits inside a cast, and the cast must count as converted too: no
  // second | 0 is added around it.
  EXPECT_EQ(f.convert("i2", Types::INT(), {Opt::UNTRUSTED_VALUE}), "(int)(x | 0)");
}

// A node made where a recorded node was freed is not taken for converted.
TEST(ConversionConvert, FreedConvertedNodeDoesNotMarkItsSuccessor) {
  ConversionFixture f(VALUES);
  auto& slot = f.init("i3");
  f.generator->applyConverter(slot, Types::INT());
  parser::Node* parent = slot->parent;
  // Kept for comparing addresses only; after the reset below it must not be dereferenced.
  parser::Expression* freed = slot.get();
  // Free the converted node and make nodes of its kind until one takes its address.
  // Their operands are made first: an operand of the same size would take it instead.
  auto& creator = f.helper.getNodeCreator();
  // Scope and operands come from i4, which also holds x, because the initialiser of i3 is about to
  // be freed.
  auto scope = f.init("i4")->scope.lock();
  constexpr int ATTEMPTS = 100;
  std::vector<std::unique_ptr<parser::Expression>> operands;
  std::vector<std::unique_ptr<parser::Expression>> literals;
  for (int i = 0; i < ATTEMPTS; ++i) {
    operands.emplace_back(static_cast<parser::Expression*>(f.init("i4")->clone().release()));
    literals.push_back(creator.createNumericLiteral(0, scope, Types::INT()));
  }
  slot.reset();
  // Nodes that land elsewhere are kept alive here. If they were freed in each round, the allocator
  // could return the same wrong address every time.
  std::vector<std::unique_ptr<parser::Expression>> made;
  for (int i = 0; i < ATTEMPTS && slot == nullptr; ++i) {
    std::unique_ptr<parser::Expression> again = creator.createBinaryExpression(
        parser::BinaryExpression::Op::BIT_OR, std::move(operands[i]), std::move(literals[i]), Types::INT());
    if (again.get() == freed) {
      slot = std::move(again);
    } else {
      made.push_back(std::move(again));
    }
  }
  // Reuse of a freed address is not guaranteed; AddressSanitizer, for one, holds freed memory
  // back. The test is then skipped, as it could not show anything.
  if (slot == nullptr) GTEST_SKIP() << "the allocator gave no node the freed address";
  slot->parent = parent;
  // The new node also prints as x | 0 but was never converted, so it must get its own | 0. A
  // record kept by address alone would take it for the old node and leave it unchanged.
  EXPECT_EQ(f.convert("i3", Types::INT(), {Opt::UNTRUSTED_VALUE}), "(x | 0) | 0");
}

TEST(ConversionConvert, FakeAndAuxiliaryNodesNeverChange) {
  ConversionFixture f(VALUES);
  // Without the mark these would become the null-tested string of s1 and, as for i6, void(x).
  compiler::annotation::markAsFake(f.init("s1").get());
  compiler::annotation::markAsFake(f.init("i1").get());
  EXPECT_EQ(f.convert("s1", Types::STRING(), {}), "v");
  EXPECT_EQ(f.convert("i1", Types::VOID(), {Opt::UNSAFE_CAST_FALLBACK}), "x");
}

// A fake value of the target type itself stays as it is, also where a value that is
// not fake would be converted, cast or wrapped.
TEST(ConversionConvert, FakeValuesOfTheTargetTypeNeverChange) {
  ConversionFixture f(VALUES);
  struct Case {
    const char* variable;
    ZorvType target;
    ConversionFixture::Opts opts;
    const char* kept;
  };
  // The rows repeat cases of CasesByTypePair, where the same values without the mark give x | 0,
  // +d, unsafe_cast<Box>(box) and new t1({ a: 1 }).
  const std::vector<Case> cases = {
      {"i3", Types::INT(), {Opt::UNTRUSTED_VALUE}, "x"},
      {"d2", Types::DOUBLE(), {Opt::UNTRUSTED_VALUE}, "d"},
      {"w4", f.typeOf("box"), {Opt::UNSAFE_CAST_FALLBACK}, "box"},
      {"o2", f.typeOf("dict"), {}, "{ a: 1 }"},
  };
  for (const Case& c : cases) compiler::annotation::markAsFake(f.init(c.variable).get());
  for (const Case& c : cases) EXPECT_EQ(f.convert(c.variable, c.target, c.opts), c.kept) << c.variable;
}

TEST(ConversionConvert, VoidToVoidOnlyWithUnsafeFallback) {
  ConversionFixture f(
      "void nothing() {}\n"
      "var a = nothing(); var b = nothing();\n");
  // An int converted to void becomes void(x), but a call that is already void gets no such
  // wrapper; just the fallback option puts a cast around it.
  EXPECT_EQ(f.convert("a", Types::VOID(), {}), "nothing()");
  EXPECT_EQ(f.convert("b", Types::VOID(), {Opt::UNSAFE_CAST_FALLBACK}), "unsafe_cast<void>(nothing())");
}

}  // namespace
}  // namespace zorv::testing
