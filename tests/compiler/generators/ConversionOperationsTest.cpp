// The conversion generator's converters, parameter conversions on entry, default
// values, unconverted expressions and boxing.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "ConversionFixture.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "support/TreePrinter.h"
#include "symbol_table/Scope.h"

namespace zorv::testing {
namespace {

using compiler::TypeCreator;
using compiler::Types;
using compiler::ZorvType;

// The numbered variables are initialised with bare names, so a test sees exactly what a converter
// puts around them, and each slot can be converted in isolation. Color leaves its values implicit
// while Five starts at 5, which gives the default-value test one enumeration with 0 and one
// without.
const char* const VALUES =
    "external v;\n"
    "class Box {}\n"
    "enum Color { RED, GREEN, BLUE }\n"
    "enum Five { F = 5, G = 6 }\n"
    "int x = 1;\n"
    "double d = 1.5;\n"
    "bool b = true;\n"
    "Box box = new Box();\n"
    "Color color = Color.RED;\n"
    "int[] arr = [1];\n"
    "long lv = 1;\n"
    "long l1 = lv;\n"
    "int i1 = x; int i2 = x; int i3 = x; int i4 = x; int i5 = x; int i6 = x; int i7 = x;\n"
    "int i8 = x; int i9 = x; int i10 = x; int i11 = x; int i12 = x; int i13 = x; int i14 = x;\n"
    "int c1 = x; int c2 = x; int c3 = x;\n"
    "var e1 = v; var e2 = v;\n"
    "bool b1 = b;\n"
    "int[] arr1 = arr;\n";

// The integer forms cut the value to the width of the type: with x at 200 the signed byte form
// gives (200 << 24) >> 24 = -56, and with x at 300 the byte form gives 300 & 255 = 44. Long,
// unsigned long and float have no form, so their slots must still hold the bare name.
TEST(ConversionConverters, EachPrimitiveTypeHasItsOperatorForm) {
  ConversionFixture f(VALUES);
  struct Case {
    const char* variable;
    ZorvType type;
    const char* converted;
  };
  const std::vector<Case> cases = {
      {"i1", Types::BOOLEAN(), "!!x"},
      {"i2", Types::BYTE(), "x & 255"},
      {"i3", Types::SIGNED_BYTE(), "(x << 24) >> 24"},
      {"i4", Types::SHORT(), "(x << 16) >> 16"},
      {"i5", Types::UNSIGNED_SHORT(), "x & 65535"},
      {"i6", Types::CHAR(), "x & 65535"},
      {"i7", Types::INT(), "x | 0"},
      {"i8", Types::UNSIGNED_INT(), "x >>> 0"},
      {"i9", Types::STRING(), "x + ''"},
      {"i10", Types::DOUBLE(), "+x"},
      {"i11", Types::VOID(), "void(x)"},
      {"i12", Types::LONG(), "x"},
      {"i13", Types::UNSIGNED_LONG(), "x"},
      {"i14", Types::FLOAT(), "x"},
  };
  for (const Case& c : cases) {
    auto& slot = f.init(c.variable);
    // A converter may wrap the expression in a new node, which must take over the link to the
    // declarator.
    parser::Node* parent = slot->parent;
    f.generator->applyConverter(slot, c.type);
    EXPECT_EQ(printTree(slot.get()), c.converted) << c.type.toString();
    EXPECT_EQ(slot->parent, parent) << c.type.toString();
    if (c.type == Types::LONG() || c.type == Types::UNSIGNED_LONG() || c.type == Types::FLOAT()) {
      EXPECT_EQ(slot->kindId, parser::Identifier::ID) << c.type.toString();
    } else if (c.type != Types::VOID()) {
      // Unary plus keeps its operand's type.
      EXPECT_EQ(compiler::global_annotation::getZorvType(slot.get()), c.type == Types::DOUBLE() ? Types::INT() : c.type)
          << c.type.toString();
    }
  }
}

// The types whose values a converter brings into range: the keyword types from
// string to char; no other keyword type and no type with a payload.
TEST(ConversionConverters, ConvertiblePrimitivesAreTheKeywordTypesFromStringToChar) {
  ConversionFixture f(VALUES);
  const struct {
    ZorvType type;
    bool convertible;
  } cases[] = {
      {Types::NONE(), false},           {Types::ERROR(), false},
      {Types::EXTERNAL(), false},       {Types::VOID(), false},
      {Types::NULL_T(), false},         {Types::STRING(), true},
      {Types::BOOLEAN(), true},         {Types::BYTE(), true},
      {Types::SIGNED_BYTE(), true},     {Types::SHORT(), true},
      {Types::UNSIGNED_SHORT(), true},  {Types::INT(), true},
      {Types::UNSIGNED_INT(), true},    {Types::LONG(), true},
      {Types::UNSIGNED_LONG(), true},   {Types::FLOAT(), true},
      {Types::DOUBLE(), true},          {Types::CHAR(), true},
      {Types::AUTO(), false},           {Types::ANY(), false},
      {Types::CONSTRAINT_ANY(), false}, {Types::MIXED_ARRAY(), false},
      {f.typeOf("box"), false},         {f.typeOf("color"), false},
      {f.typeOf("arr"), false},         {Types::VOID_NO_ARG_CB(), false},
  };
  // Convertible does not mean altered: long, unsigned long and float count as convertible although
  // applying their converter leaves the expression as it was.
  for (const auto& c : cases) {
    EXPECT_EQ(f.generator->isConvertiblePrimitive(c.type), c.convertible) << c.type.toString();
  }
}

// A product of 32-bit integers that may be beyond 2^53, where a double would round
// it, is multiplied modulo 2^32; a product that a double holds exactly, or one of
// other types, keeps the converter's form. convertInexactProduct changes only the
// former and reads the product's own type.
TEST(ConversionConverters, InexactIntProductsMultiplyAs32BitIntegers) {
  // The bound follows from the operands' types and literals. An int is at most 2^31 in magnitude,
  // so times 4194304, which is 2^22, it reaches 2^53 and is still exact, while -4194305 goes
  // beyond; times a short it stays within 2^46. The variables' values, all small here, play no
  // part.
  ConversionFixture f(
      "int x = 1; unsigned int u = 1; short h = 1; byte y = 1; double d = 1.5;\n"
      "int p1 = x * x; unsigned int p2 = u * u; int p3 = x * 3; int p4 = x * 16777619; int p5 = x * h;\n"
      "int p6 = 123456789 * 987654321; int p7 = x * 4194304; int p8 = x * -4194305;\n"
      "byte p10 = y * y; long p11 = x * u; int p12 = (x + 1) * x;\n");
  // Math.imul yields a signed result, hence the >>> 0 for p2: with u at 65535 it returns -131071,
  // which >>> 0 turns into 4294836225, the true product.
  const struct {
    const char* variable;
    ZorvType type;
    const char* converted;
    bool product;  // changed by convertInexactProduct too
  } cases[] = {
      {"p1", Types::INT(), "Math.imul(x, x)", true},
      {"p2", Types::UNSIGNED_INT(), "Math.imul(u, u) >>> 0", true},
      {"p3", Types::INT(), "(x * 3) | 0", false},
      {"p4", Types::INT(), "Math.imul(x, 16777619)", true},
      {"p5", Types::INT(), "(x * h) | 0", false},
      {"p6", Types::INT(), "Math.imul(123456789, 987654321)", true},
      {"p7", Types::INT(), "(x * 4194304) | 0", false},
      {"p8", Types::INT(), "Math.imul(x, -4194305)", true},
      {"p10", Types::BYTE(), "(y * y) & 255", false},
      {"p11", Types::LONG(), "x * u", false},
      {"p12", Types::INT(), "Math.imul((x + 1), x)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    auto& slot = f.init(c.variable);
    parser::Node* parent = slot->parent;
    // Kept as text because the call below may replace the expression in the slot.
    const std::string before = printTree(slot.get());
    f.generator->convertInexactProduct(slot);
    EXPECT_EQ(printTree(slot.get()), c.product ? c.converted : before);
    // A product that was rewritten is already in its final form; the other rows go through the
    // ordinary converter, so both routes end in the same comparison.
    if (!c.product) f.generator->applyConverter(slot, c.type);
    EXPECT_EQ(printTree(slot.get()), c.converted);
    EXPECT_EQ(slot->parent, parent);
    EXPECT_EQ(compiler::global_annotation::getZorvType(slot.get()), c.type);
  }
}

// A type without a converter leaves the value alone and does not record it: a
// forced conversion to its own type still applies the converter afterwards.
TEST(ConversionConverters, TypesWithoutConverterAreNeitherChangedNorRecorded) {
  ConversionFixture f(VALUES);
  const std::vector<std::pair<const char*, ZorvType>> cases = {
      {"c1", f.typeOf("box")}, {"c2", f.typeOf("color")}, {"c3", Types::EXTERNAL()}};
  for (const auto& [variable, type] : cases) {
    auto& slot = f.init(variable);
    // Comparing addresses shows that the very node stayed in place, which equal text would not.
    parser::Expression* before = slot.get();
    f.generator->applyConverter(slot, type);
    EXPECT_EQ(slot.get(), before) << type.toString();
    EXPECT_EQ(f.generator->getUnconvertedExpr(slot.get()), nullptr);
    // x already is an int, so only the untrusted option makes this conversion happen; had the call
    // above recorded x as converted, it would be left out.
    f.generator->convert(slot, Types::INT(), nullptr, {ConversionFixture::Opt::UNTRUSTED_VALUE});
    EXPECT_EQ(printTree(slot.get()), "x | 0") << type.toString();
  }
}

// A converted untrusted value keeps its one conversion; a copy of it is not marked
// as converted and is converted again.
TEST(ConversionConverters, UntrustedValueIsConvertedOnceAndItsCopyAgain) {
  ConversionFixture f(VALUES);
  const ConversionFixture::Opts untrusted{ConversionFixture::Opt::UNTRUSTED_VALUE};
  for (const auto& [variable, type, once] : std::vector<std::tuple<const char*, ZorvType, const char*>>{
           {"i2", Types::INT(), "x | 0"}, {"b1", Types::BOOLEAN(), "!!b"}}) {
    SCOPED_TRACE(variable);
    auto& slot = f.init(variable);
    f.generator->convert(slot, type, nullptr, untrusted);
    EXPECT_EQ(printTree(slot.get()), once);
    f.generator->convert(slot, type, nullptr, untrusted);
    EXPECT_EQ(printTree(slot.get()), once);
    // The clone reads the same but is another node; the record belongs to the converted node and
    // does not travel with its text.
    std::unique_ptr<parser::Expression> copy = compiler::astutils::expressions::cloneExpression(*slot);
    EXPECT_EQ(f.generator->getUnconvertedExpr(copy.get()), nullptr);
    f.generator->convert(copy, type, nullptr, untrusted);
    // The second conversion shows as changed text, and from then on the copy has a record of its
    // own.
    EXPECT_NE(printTree(copy.get()), once);
    EXPECT_NE(f.generator->getUnconvertedExpr(copy.get()), nullptr);
  }
}

TEST(ConversionConverters, UnconvertedExpressionIsTheWrappedOneOfTheSameType) {
  ConversionFixture f(VALUES);
  auto& intSlot = f.init("i1");
  // Kept as a raw pointer: the converter moves the expression into the new node instead of copying
  // it, so the address stays comparable after the slot is overwritten.
  parser::Expression* x = intSlot.get();
  EXPECT_EQ(f.generator->getUnconvertedExpr(x), nullptr);  // produced by no converter
  f.generator->applyConverter(intSlot, Types::INT());
  EXPECT_EQ(f.generator->getUnconvertedExpr(intSlot.get()), x);

  auto& boolSlot = f.init("b1");
  parser::Expression* b = boolSlot.get();
  f.generator->applyConverter(boolSlot, Types::BOOLEAN());
  EXPECT_EQ(f.generator->getUnconvertedExpr(boolSlot.get()), b);

  // The operand is external and the result int, so handing out v in place of v | 0 would lose the
  // conversion; null says there is nothing equivalent beneath.
  auto& externalSlot = f.init("e1");  // v | 0 wraps an external value
  f.generator->applyConverter(externalSlot, Types::INT());
  EXPECT_EQ(printTree(externalSlot.get()), "v | 0");
  EXPECT_EQ(f.generator->getUnconvertedExpr(externalSlot.get()), nullptr);

  // No operator form exists for long, so the expression reported is the slot's own; a non-null
  // answer therefore does not imply a wrapper.
  auto& longSlot = f.init("l1");  // recorded although unchanged
  f.generator->applyConverter(longSlot, Types::LONG());
  EXPECT_EQ(f.generator->getUnconvertedExpr(longSlot.get()), longSlot.get());
}

TEST(ConversionDefaults, DefaultValueByType) {
  ConversionFixture f(VALUES);
  auto scope = f.init("i1")->scope;
  // Optional kinds decide before the underlying type: a nullable int starts as null, not 0, and
  // one that is also existent as undefined. Numbers start from 0 in the converter form of their
  // type, with double and long left plain. Color gets 0, but Five, which has no 0, gets its F, 5.
  const std::vector<std::pair<ZorvType, const char*>> cases = {
      {TypeCreator::createNullable(Types::INT()), "null"},
      {TypeCreator::createExistent(Types::INT()), "undefined"},
      {TypeCreator::createOptional(Types::INT(), ZorvType::OptionalKind::NULLABLE_AND_EXISTENT), "undefined"},
      {Types::INT(), "0 | 0"},
      {Types::UNSIGNED_INT(), "0 >>> 0"},
      {Types::SIGNED_BYTE(), "(0 << 24) >> 24"},
      {Types::DOUBLE(), "0"},
      {Types::LONG(), "0"},
      {Types::STRING(), "''"},
      {Types::BOOLEAN(), "false"},
      {Types::VOID(), "undefined"},
      {Types::EXTERNAL(), "undefined"},
      {f.typeOf("box"), "null"},
      {f.typeOf("arr"), "[]"},
      {f.typeOf("color"), "0 | 0"},
      {TypeCreator::createEnum(
           compiler::astutils::node_symbols::getSymbolOfNode(f.node<parser::EnumDeclaration>("Five"))),
       "5 | 0"},
      {TypeCreator::createFunctionTypeParamsByValue(Types::INT(), {}, {}, -1), "undefined"},
  };
  for (const auto& [type, expected] : cases) {
    auto value = f.generator->createDefaultValue(type, scope);
    EXPECT_EQ(printTree(value.get()), expected) << type.toString();
    // The new expression must belong to the scope it was made for; scopes are held weakly, so the
    // locked pointers are compared.
    EXPECT_EQ(value->scope.lock(), scope.lock()) << type.toString();
  }
}

// Boxing wraps the array in a constructor call whose type is the system array class; the element
// type int is the generic argument that has to be registered, and only once.
TEST(ConversionBoxing, AutoboxRegistersConcreteGenericArguments) {
  ConversionFixture f(VALUES);
  auto& slot = f.init("arr1");
  f.generator->autobox(slot, Types::NONE());
  EXPECT_EQ(printed(slot.get()), "new t1(arr)");
  EXPECT_TRUE(f.front.finder().isSystemArray(compiler::global_annotation::getZorvType(slot.get())));
  ASSERT_EQ(f.rtti.registered.size(), 1u);
  EXPECT_EQ(f.rtti.registered[0], Types::INT());
}

// plain and guarded have empty bodies, so after a conversion they hold nothing but inserted
// statements, and the tests rely on that when they cast them. Float appears only in guarded. The
// last two functions vary where the scope of the new statements comes from.
const char* const FUNCTIONS =
    "class Box {}\n"
    "void plain(int p, byte q, double r, string s, bool t, long u, int[] a, int() cb, external e, Box box) {}\n"
    "void guarded(int p, byte q, double r, string s, bool t, long u, float w, int[] a, int() cb, external e, Box box) "
    "{}\n"
    "void afterFirst(int p) { var z = 1; }\n"
    "void twoOnEmpty(int p, int q) {}\n";

std::vector<std::string> bodyOf(parser::FunctionDeclaration* function) {
  std::vector<std::string> statements;
  for (const auto& statement : function->body->body) statements.push_back(printed(statement.get()));
  return statements;
}

// Without the untrusted option values are coerced, not tested: a p of 2.5 becomes 2, where the
// guarded form would give 0. Long still gets an assignment, u = u, though it has no operator form;
// the array, callback, external and class parameters get none.
TEST(ConversionParams, PlainFormConvertsPrimitivesOnly) {
  ConversionFixture f(FUNCTIONS);
  auto* function = f.node<parser::FunctionDeclaration>("plain");
  f.generator->convertParamsOnEntry(function->params, function->body.get(), 0, {});
  EXPECT_EQ(bodyOf(function),
            (std::vector<std::string>{"p = p | 0;", "q = q & 255;", "r = +r;", "s = s + '';", "t = !!t;", "u = u;"}));
}

// Each assignment writes back to the parameter through a reference like the one
// it reads: the parameter's name and symbol, the symbol's type, the statement's scope.
TEST(ConversionParams, AssignmentTargetsReferToTheParameter) {
  for (const ConversionFixture::Opts& options :
       {ConversionFixture::Opts{}, ConversionFixture::Opts{ConversionFixture::Opt::UNTRUSTED_VALUE}}) {
    // A new fixture for each round, because the conversion changes the function bodies.
    ConversionFixture f(FUNCTIONS);
    auto* function = f.node<parser::FunctionDeclaration>(options.empty() ? "plain" : "guarded");
    f.generator->convertParamsOnEntry(function->params, function->body.get(), 0, options);
    // Guards against a loop over too little: plain gets six statements and guarded nine.
    ASSERT_GE(function->body->body.size(), 6u);
    for (const auto& statement : function->body->body) {
      // The static casts hold because these bodies were empty, so every statement in them is an
      // inserted assignment.
      auto* expression = static_cast<parser::ExpressionStatement*>(statement.get())->expression.get();
      auto* target =
          parser::dyn_cast<parser::Identifier>(static_cast<parser::AssignmentExpression*>(expression)->left.get());
      ASSERT_NE(target, nullptr) << printed(statement.get());
      const auto symbol = compiler::global_annotation::getSymbolOfDecl(target);
      ASSERT_NE(symbol, nullptr) << printed(statement.get());
      auto* param = parser::dyn_cast<parser::FormalParameter>(static_cast<parser::Node*>(symbol->node));
      ASSERT_NE(param, nullptr) << printed(statement.get());
      // All functions of the snippet have a parameter p, so the name alone would not prove that
      // the symbol is this function's parameter.
      EXPECT_EQ(param->parent, function);
      EXPECT_EQ(target->name.view(), param->id->name.view());
      EXPECT_TRUE(target->isReference());
      EXPECT_EQ(compiler::global_annotation::getZorvType(target), compiler::TypeCreator::createFromSymbol(symbol));
      EXPECT_EQ(target->scope.lock(), statement->scope.lock());
    }
  }
}

TEST(ConversionParams, InsertedAfterTheFirstStatementTakeItsScope) {
  ConversionFixture f(FUNCTIONS);
  auto* function = f.node<parser::FunctionDeclaration>("afterFirst");
  auto first = function->body->body.front()->scope.lock();
  // The 1 is the insertion index: the assignment goes behind the declaration of z and has to share
  // its scope.
  f.generator->convertParamsOnEntry(function->params, function->body.get(), 1, {});
  ASSERT_EQ(bodyOf(function), (std::vector<std::string>{"var z = 1: external;", "p = p | 0;"}));
  auto* assignment = function->body->body[1].get();
  EXPECT_EQ(assignment->parent, function->body.get());
  EXPECT_EQ(assignment->scope.lock(), first);
}

// With no statement to take a scope from, one scope is created below the body's and used for both
// assignments, instead of one each.
TEST(ConversionParams, EmptyBodySharesOneNewChildScope) {
  ConversionFixture f(FUNCTIONS);
  auto* function = f.node<parser::FunctionDeclaration>("twoOnEmpty");
  f.generator->convertParamsOnEntry(function->params, function->body.get(), 0, {});
  ASSERT_EQ(function->body->body.size(), 2u);
  // Locked into a shared pointer so that the scope stays alive through the comparisons.
  auto scope = function->body->body[0]->scope.lock();
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(function->body->body[1]->scope.lock(), scope);
  EXPECT_NE(scope, function->body->scope.lock());
  EXPECT_EQ(scope->parent.lock(), function->body->scope.lock());
}

}  // namespace
}  // namespace zorv::testing
