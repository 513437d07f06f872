// The modify helper's expression rewrites on a type-checked program: accessor
// calls, casts and boxing, null tests, default values, hidden fields, the variable
// that keeps `this` for closures, the inlining decision and literal values.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TransformFixture.h"
#include "common/DirectedGraph.h"
#include "common/InternalError.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/TypeFactory.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/LoweringHarness.h"
#include "support/TreePrinter.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

using namespace parser;
using compiler::AstModifyHelper;
using compiler::TypeCreator;
using compiler::Types;
using compiler::ZorvType;
using Sign = AstModifyHelper::CheckSign;
namespace records = compiler::global_annotation;

// The tests find their nodes in this text by declared name or by printed form, as with "h.v = 5"
// or "d.toFixed(25)", so a changed spelling breaks a lookup. Order matters as well: symbolOf
// returns the first declaration of a name that has a symbol, and the getter v must stay ahead of
// the setter v, because one test takes them by position.
const char* const kSource =
    "import System;\n"
    "enum Color { Red, Green }\n"
    "class Holder {\n"
    "  int count;\n"
    "  property int v() { return count; }\n"
    "  property void v(int a) { count = a; }\n"
    "  static int twice(Holder h, int a, string b) { return a; }\n"
    "  int plain(int a) { return a; }\n"
    "  void nothing() { }\n"
    "}\n"
    "class Bare { static int z(Bare s, int a) { return a; } }\n"
    "class Wrap { int value; static string z(int v, int a, string b) { return b; } }\n"
    "class Ctor { int a; Ctor(int a) { this.a = a; } Ctor() { this(1); } }\n"
    "class Gen<T> { T value; }\n"
    "class Conv<T> { T value; Conv(T v) { value = v; } Conv() { } }\n"
    "class Two<T> { Two(string s) { } Two(T[] v) { } }\n"
    "interface Shape<T> { }\n"
    "void empty() { }\n"
    "void full() { int q = 1; }\n"
    "Holder h = new Holder();\n"
    "int r = h.v;\n"
    "h.v = 5;\n"
    "int? maybe = null;\n"
    "int?+ either = null;\n"
    "int i = 7;\n"
    "double d = 1.5;\n"
    "d.toFixed(2);\n"
    "d.toFixed(25);\n"
    "h.plain(1);\n";

// One checked program shared by the tests; each test makes its own helper and
// rewrites nodes that no other test touches.
class ExpressionRewrites : public ::testing::Test {
 protected:
  // Parsing and type-checking happen once for the whole suite. Changes a test makes to the tree or
  // to its marks therefore stay visible to the tests that run after it, which is why some tests
  // count members before acting instead of expecting a fixed number.
  static void SetUpTestSuite() { fixture = new TransformFixture(kSource); }
  static void TearDownTestSuite() {
    delete fixture;
    fixture = nullptr;
  }

  // The modifiers, wrappers and utilities come from the shared fixture, while the type utilities,
  // the graph and the helper are new for each test. Whatever the helper remembers, such as callee
  // types or constructors, therefore starts empty in each test.
  ExpressionRewrites()
      : typeUtils(compiler::ITypeUtils::create(fixture->front.finder(), fixture->wrappers)),
        helper(&fixture->front.finder(), fixture->modifiers, fixture->wrappers, *typeUtils, fixture->utils, &graph),
        creator(helper.getNodeCreator()),
        scope(fixture->program()->symbolTable->fileScope) {}

  // Expected texts in the tests use this printer, which shows generated names as t1, t2 and so on.
  // The lookup in find compares with printTree instead, so the two kinds of text are not
  // interchangeable.
  static std::string show(const Node* node) { return LoweringHarness::dump(node); }

  // The first expression of the user file that prints as the text.
  template <class T = Expression>
  static T* find(const std::string& text) {
    for (Node* node : allNodes(fixture->program())) {
      if (isa<T>(node) && printTree(node) == text) return static_cast<T*>(node);
    }
    // A missing node throws instead of returning null, so a test with a misspelt text stops here
    // and not at a later dereference.
    throw std::out_of_range("no expression " + text);
  }

  // Walks the user program in tree order and returns the symbol of the first match. A class,
  // interface or similar structure answers at once; another node of that name is passed over while
  // it has no symbol, and the search goes on. If nothing matches, the name itself is thrown as the
  // error text.
  static std::shared_ptr<symbol_table::Symbol> symbolOf(const std::string& name) {
    for (Node* node : allNodes(fixture->program())) {
      if (nameOf(node) != name) continue;
      if (Structure* structure = node->asStructure()) return structure->symbol;
      if (auto* symboled = dynamic_cast<Symboled*>(node); symboled != nullptr && symboled->symbol) {
        return symboled->symbol;
      }
    }
    throw std::out_of_range(name);
  }

  // The identifier of the variable, typed as it is declared.
  std::unique_ptr<Expression> ref(const std::string& name) { return creator.createIdentifier(symbolOf(name), scope); }

  static TransformFixture* fixture;
  // The order of these members is the order of construction. The helper receives *typeUtils and
  // the address of graph, so both stand before it, and creator is a reference obtained from the
  // helper, so it must come after. The fixture they draw on is created earlier, in SetUpTestSuite.
  std::unique_ptr<compiler::ITypeUtils> typeUtils;
  AstModifyHelper::Graph graph;
  AstModifyHelper helper;
  compiler::AstNodeCreator& creator;
  std::shared_ptr<symbol_table::Scope> scope;
};

TransformFixture* ExpressionRewrites::fixture = nullptr;

// The read h.v in the initializer of r becomes the call h.v(). The member node is not rebuilt: it
// moves into the callee position and gets the accessor's function type, while the new call takes
// over the property's type int and the declarator as parent.
TEST_F(ExpressionRewrites, GetterReadBecomesACallTypedAsTheProperty) {
  auto* declarator = firstNodeOf<VariableDeclarator>(fixture->program(), "r");
  // The raw pointer outlives the rewrite because the same node ends up as the callee, which the
  // test checks further down. The accessor symbol is read beforehand too, to compare the callee's
  // new type with it.
  Expression* read = declarator->init.get();
  const auto accessors = records::getSymbolOfDecl(read);
  ASSERT_NE(accessors, nullptr);
  helper.transformGetterToCall(&declarator->init);
  ASSERT_EQ(declarator->init->kindId, CallExpression::ID);
  auto* call = static_cast<CallExpression*>(declarator->init.get());
  EXPECT_EQ(show(call), "h.v()");
  EXPECT_EQ(call->parent, declarator);
  EXPECT_EQ(call->callee.get(), read);
  EXPECT_EQ(records::getZorvType(call), Types::INT());
  EXPECT_EQ(records::getZorvType(read), TypeCreator::createFromSymbol(accessors));
}

// When a variable already holds the evaluated result of a read, calling the getter again would
// repeat its work. With i recorded as that variable, the slot turns into a plain identifier i, and
// no call is made.
TEST_F(ExpressionRewrites, GetterReadWithAnEvaluatedResultIsThatVariable) {
  auto statement = creator.createExprStmt(creator.createMemberExpression(ref("h"), "v", Types::INT()));
  auto& slot = statement->expression;
  compiler::transformation_annotation::setSymbolOfVariableWithEvaluatedRes(slot.get(), symbolOf("i"));
  helper.transformGetterToCall(&slot);
  ASSERT_EQ(slot->kindId, Identifier::ID);
  EXPECT_EQ(show(slot.get()), "i");
  EXPECT_EQ(records::getSymbolOfDecl(slot.get()), symbolOf("i"));
  EXPECT_EQ(slot->parent, statement.get());
}

// The assignment h.v = 5 becomes h.v(5), with the right-hand side as the argument. The call is
// typed int although the setter returns void, since the expression still stands for the assigned
// value; the callee carries a callable type.
TEST_F(ExpressionRewrites, SetterAssignmentBecomesACallWithTheValue) {
  auto* assignment = find<AssignmentExpression>("h.v = 5");
  auto* statement = static_cast<ExpressionStatement*>(assignment->parent);
  helper.transformSimpleSetterAssignToCall(&statement->expression);
  ASSERT_EQ(statement->expression->kindId, CallExpression::ID);
  auto* call = static_cast<CallExpression*>(statement->expression.get());
  EXPECT_EQ(show(call), "h.v(5)");
  EXPECT_EQ(call->parent, statement);
  EXPECT_EQ(records::getZorvType(call), Types::INT());
  EXPECT_EQ(records::getZorvType(call->callee.get()).getKind(), ZorvType::Kind::CALLABLE);
}

TEST_F(ExpressionRewrites, ClonedSetterTargetReadsThroughTheGetter) {
  // A target that is read and written refers to the accessor pair.
  auto accessors = nodesOf<FunctionDeclaration>(fixture->program(), "v");
  // The getter is declared first in Holder, so index 0 is the getter and index 1 the setter.
  ASSERT_EQ(accessors.size(), 2u);
  auto getter = accessors[0]->symbol;
  auto pair = std::make_shared<symbol_table::GetterAndSetter>(getter, accessors[1]->symbol);
  auto target = creator.createMemberExpression(ref("h"), "v", Types::INT());
  // The target refers to the pair, not to one accessor, so the rewrite has to choose. It must pick
  // the getter, and the callee's symbol and function type are checked against that one.
  records::setSymbolNodeRefersTo(target.get(), pair);
  auto statement = creator.createExprStmt(std::move(target));
  helper.transformClonedToRhsSetterToGetterCall(&statement->expression);
  auto* call = static_cast<CallExpression*>(statement->expression.get());
  EXPECT_EQ(show(call), "h.v()");
  EXPECT_EQ(records::getSymbolOfDecl(call->callee.get()), getter);
  EXPECT_EQ(records::getZorvType(call->callee.get()), TypeCreator::createFromSymbol(getter));
  EXPECT_EQ(records::getZorvType(call), Types::INT());
}

// ---- Casts and boxing ----

TEST_F(ExpressionRewrites, UnsafeCastIsAFakeGenericIdentityCall) {
  // An identifier that exists nowhere in the source: it carries a name, a scope and a type but no
  // symbol, which is enough for the cast, since the cast looks at the value's type and scope.
  auto value = creator.createIdentifier("x", true, scope, Types::INT(), nullptr);
  auto cast = helper.wrapByUnsafeCast(std::move(value), Types::STRING());
  EXPECT_EQ(show(cast.get()), "unsafe_cast<string>(x)");
  ASSERT_EQ(cast->kindId, CallExpression::ID);
  auto* call = static_cast<CallExpression*>(cast.get());
  auto* instantiation = static_cast<GenericInstantiation*>(call->callee.get());
  auto* id = static_cast<Identifier*>(instantiation->expression.get());
  EXPECT_TRUE(compiler::annotation::isMarkAsUnsafeCast(call));
  EXPECT_TRUE(records::isTransparentCall(call));
  for (Node* node : std::vector<Node*>{call, instantiation, id})
    EXPECT_TRUE(compiler::annotation::isMarkedAsFake(node));
  // The cast's name resolves to no declaration. Its meaning is carried by the marks on the nodes
  // and by the function type, so later code must not expect a symbol behind this identifier.
  EXPECT_EQ(records::getSymbolOfDecl(id), nullptr);
  EXPECT_TRUE(id->isReference());
  // The callee is typed as a function taking the source type and returning the target type, here
  // int to string. The identifier and the instantiation around it carry the same type, while the
  // call itself is typed as the target.
  const ZorvType expected = TypeCreator::createFunctionTypeParamsByValue(Types::STRING(), {Types::INT()}, {""}, -1);
  EXPECT_EQ(records::getZorvType(id), expected);
  EXPECT_EQ(records::getZorvType(instantiation), expected);
  EXPECT_EQ(records::getZorvType(call), Types::STRING());
  EXPECT_EQ(call->arguments.front()->parent, call);
}

// Every node of the cast links to the value's scope and to its parent; the type
// argument is a "<FAKE>" node typed as the target, referring to the target's struct
// when it is one.
TEST_F(ExpressionRewrites, UnsafeCastNodesTakeTheValuesScopeAndTheTargetsTypeNode) {
  // A child scope differs from the file scope the helper otherwise works with, so a cast node that
  // took the wrong scope would be noticed.
  auto inner = scope->createChildScope("");
  const auto holder = symbolOf("Holder");
  // The base row expects no symbol on the type node, because string has no declaration here; the
  // struct row expects the symbol of Holder.
  struct Row {
    const char* what;
    ZorvType target;
    std::shared_ptr<symbol_table::Symbol> typeNodeSymbol;
  };
  const Row rows[] = {
      {"base", Types::STRING(), nullptr},
      {"struct", TypeCreator::createStruct(holder->asStructShared()), holder},
  };
  for (const Row& row : rows) {
    auto value = creator.createIdentifier("x", true, inner, Types::INT(), nullptr);
    // Kept before the value is moved away, to show that the cast adopts this very node as its
    // argument instead of copying it.
    Expression* valueNode = value.get();
    auto cast = helper.wrapByUnsafeCast(std::move(value), row.target);
    auto* call = static_cast<CallExpression*>(cast.get());
    ASSERT_EQ(call->callee->kindId, GenericInstantiation::ID) << row.what;
    auto* instantiation = static_cast<GenericInstantiation*>(call->callee.get());
    ASSERT_EQ(instantiation->arguments.size(), 1u) << row.what;
    auto* typeNode = instantiation->arguments.front().get();
    ASSERT_EQ(typeNode->kindId, IdentifierType::ID) << row.what;
    EXPECT_EQ(static_cast<IdentifierType*>(typeNode)->name, "<FAKE>") << row.what;
    EXPECT_EQ(records::getZorvType(typeNode), row.target) << row.what;
    EXPECT_EQ(records::getSymbolOfDecl(typeNode), row.typeNodeSymbol) << row.what;
    EXPECT_EQ(records::getZorvType(call), row.target) << row.what;
    Node* id = instantiation->expression.get();
    for (Node* node : std::vector<Node*>{call, instantiation, id, typeNode})
      EXPECT_EQ(node->scope.get(), inner.get()) << row.what << ": " << show(node);
    EXPECT_EQ(id->parent, instantiation) << row.what;
    EXPECT_EQ(typeNode->parent, instantiation) << row.what;
    EXPECT_EQ(instantiation->parent, call) << row.what;
    EXPECT_EQ(call->arguments.front().get(), valueNode) << row.what;
    // The variances run parallel to the type arguments, so one argument needs one entry.
    EXPECT_EQ(instantiation->variances.size(), 1u) << row.what;
  }
}

TEST_F(ExpressionRewrites, UnsafeCastCalleeTakesTheFirstAlternativeOrExternal) {
  ZorvType::MultiChoiceSet choices;
  // LONG goes in first and must be the alternative that becomes the parameter type, even though
  // INT is also among the choices. A value typed NONE has no usable type, and its parameter
  // becomes EXTERNAL.
  choices.insert_back(Types::LONG());
  choices.insert_back(Types::INT());
  const ZorvType multi = ZorvType::createAmbiguousIntegral(std::move(choices));
  ASSERT_EQ(multi.getKind(), ZorvType::Kind::AMBIGUOUS_INTEGRAL);
  struct Row {
    ZorvType source;
    ZorvType parameter;
  };
  for (const Row& row : {Row{multi, Types::LONG()}, Row{Types::NONE(), Types::EXTERNAL()}}) {
    auto cast = helper.wrapByUnsafeCast(creator.createIdentifier("x", true, scope, row.source, nullptr), Types::INT());
    auto* callee = static_cast<CallExpression*>(cast.get())->callee.get();
    EXPECT_EQ(records::getZorvType(callee),
              TypeCreator::createFunctionTypeParamsByValue(Types::INT(), {row.parameter}, {""}, -1))
        << row.source.toString();
  }
}

// The callee type is remembered per pair of types: a pair that shares only its
// source or only its target with an earlier one gets its own.
TEST_F(ExpressionRewrites, UnsafeCastCalleeTypeFollowsBothTypesOnEveryCall) {
  struct Row {
    ZorvType source;
    ZorvType target;
  };
  // The second row shares its source with the first and the third its target, so a table keyed by
  // one type alone would return a wrong callee type. The fourth repeats the first, which must give
  // the same answer after other pairs came between.
  for (const Row& row :
       {Row{Types::INT(), Types::STRING()}, Row{Types::INT(), Types::BOOLEAN()}, Row{Types::BOOLEAN(), Types::STRING()},
        Row{Types::INT(), Types::STRING()}, Row{Types::BOOLEAN(), Types::BOOLEAN()}}) {
    auto cast = helper.wrapByUnsafeCast(creator.createIdentifier("x", true, scope, row.source, nullptr), row.target);
    auto* callee = static_cast<CallExpression*>(cast.get())->callee.get();
    auto* id = static_cast<GenericInstantiation*>(callee)->expression.get();
    const ZorvType expected = TypeCreator::createFunctionTypeParamsByValue(row.target, {row.source}, {""}, -1);
    EXPECT_EQ(records::getZorvType(callee), expected) << row.source.toString() << " -> " << row.target.toString();
    EXPECT_EQ(records::getZorvType(id), expected) << row.source.toString() << " -> " << row.target.toString();
    EXPECT_EQ(records::getZorvType(cast.get()), row.target);
  }
}

// Many pairs, so that the table of callee types grows several times while the casts
// are made: every pair, asked again afterwards in another order, still gets its own
// type, and two pairs of the same two types in swapped roles stay apart.
TEST_F(ExpressionRewrites, UnsafeCastCalleeTypesStayRightAsTheirTableGrows) {
  // Four base types plus int and string arrays of depth 1 to 5 make 14 types, hence 196 ordered
  // pairs, including each type with itself.
  std::vector<ZorvType> types = {Types::INT(), Types::STRING(), Types::BOOLEAN(), Types::DOUBLE()};
  for (uint32_t depth = 1; depth <= 5; ++depth) {
    types.push_back(TypeCreator::createArrayType(Types::INT(), depth, parser::VarianceKind::NONE));
    types.push_back(TypeCreator::createArrayType(Types::STRING(), depth, parser::VarianceKind::NONE));
  }
  // Makes a full cast and reads the type off its callee, so the table is exercised by the same
  // path that real rewrites take.
  auto calleeTypeOf = [&](const ZorvType& source, const ZorvType& target) {
    auto cast = helper.wrapByUnsafeCast(creator.createIdentifier("x", true, scope, source, nullptr), target);
    return records::getZorvType(static_cast<CallExpression*>(cast.get())->callee.get());
  };
  // The first pass fills the table; the second asks for the same 196 pairs in reverse, when the
  // helper has already met each of them, and so checks the remembered entries.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < types.size(); ++i) {
      for (size_t j = 0; j < types.size(); ++j) {
        // The second pass walks the pairs backwards.
        const ZorvType& source = pass == 0 ? types[i] : types[types.size() - 1 - i];
        const ZorvType& target = pass == 0 ? types[j] : types[types.size() - 1 - j];
        ASSERT_EQ(calleeTypeOf(source, target),
                  TypeCreator::createFunctionTypeParamsByValue(target, {source}, {""}, -1))
            << "pass " << pass << ": " << source.toString() << " -> " << target.toString();
      }
    }
  }
}

// While the tables are shared, a lookup goes through the thread's cache of the entries
// it found, whose slots many pairs share: every pair still gets its own callee type
// and every wrapper its own constructor, in a second sharing, and in helpers made one
// after another in the same place (whose entries the cache must not take for the
// earlier helper's).
TEST_F(ExpressionRewrites, SharedLookupsAnswerAsUnshared) {
  // Arrays of depth 1 to 10 bring this to 24 types and 576 pairs, more than the smaller table of
  // the test before.
  std::vector<ZorvType> types = {Types::INT(), Types::STRING(), Types::BOOLEAN(), Types::DOUBLE()};
  for (uint32_t depth = 1; depth <= 10; ++depth) {
    types.push_back(TypeCreator::createArrayType(Types::INT(), depth, parser::VarianceKind::NONE));
    types.push_back(TypeCreator::createArrayType(Types::STRING(), depth, parser::VarianceKind::NONE));
  }
  const ZorvType integer = fixture->wrappers.getWrapperOf(Types::INT());
  const ZorvType real = fixture->wrappers.getWrapperOf(Types::DOUBLE());
  struct Boxing {
    const char* value;
    ZorvType valueType;
    ZorvType wrapper;
  };
  const std::vector<Boxing> boxings{{"i", Types::INT(), integer}, {"d", Types::DOUBLE(), real}};
  // An optional gives the helper a fixed place: emplace destroys the helper held there and builds
  // the next one in the same storage, at the same address. The last round thus meets a cache that
  // could confuse the new helper with the old one if it told them apart by address alone.
  std::optional<AstModifyHelper> remade;
  struct Round {
    const char* name;
    bool remake;  // false: the test's own helper
    bool backwards;
  };
  for (const Round& round : {Round{"first sharing", false, false}, Round{"second sharing", false, true},
                             Round{"new helper", true, false}, Round{"helper made again", true, true}}) {
    SCOPED_TRACE(round.name);
    if (round.remake) {
      remade.emplace(&fixture->front.finder(), fixture->modifiers, fixture->wrappers, *typeUtils, fixture->utils,
                     &graph);
    }
    AstModifyHelper& shared = round.remake ? *remade : helper;
    // Sharing is switched on for the whole round and off again at its end, so the second round,
    // which uses the same helper as the first, is a separate sharing over tables that are already
    // filled.
    shared.setUnsafeCastsShared(true);
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < types.size(); ++i) {
        for (size_t j = 0; j < types.size(); ++j) {
          // Flips the direction on the second pass. A forward round walks forwards and then
          // backwards, a backwards round the other way about, so the first pair asked for also
          // varies between rounds.
          const bool reversed = round.backwards != (pass == 1);
          const ZorvType& source = reversed ? types[types.size() - 1 - i] : types[i];
          const ZorvType& target = reversed ? types[types.size() - 1 - j] : types[j];
          auto cast = shared.wrapByUnsafeCast(creator.createIdentifier("x", true, scope, source, nullptr), target);
          ASSERT_EQ(records::getZorvType(static_cast<CallExpression*>(cast.get())->callee.get()),
                    TypeCreator::createFunctionTypeParamsByValue(target, {source}, {""}, -1))
              << source.toString() << " -> " << target.toString();
        }
      }
      for (const Boxing& boxing : boxings) {
        // A boxing and a cast through the constructor must find the same kind of entry: the
        // constructor whose single parameter is the value's own type. Both paths run after the
        // casts, when those have already used the cache.
        for (const bool viaCast : {false, true}) {
          auto boxed = viaCast ? shared.wrapByCastViaConstr(ref(boxing.value), boxing.valueType, boxing.wrapper)
                               : shared.wrapByAutoboxing(ref(boxing.value), Types::NONE());
          ASSERT_TRUE(isa<NewExpression>(boxed.get())) << boxing.value;
          const auto constructor = records::getSymbolOfDecl(static_cast<NewExpression*>(boxed.get())->callee.get());
          ASSERT_NE(constructor, nullptr);
          EXPECT_EQ(*TypeCreator::createFromSymbol(constructor).getParamTypes(-1), ZorvType::TypeList{boxing.valueType})
              << boxing.value << (viaCast ? " by cast" : " boxed");
        }
      }
    }
    shared.setUnsafeCastsShared(false);
  }
}

TEST_F(ExpressionRewrites, BoxingAndUnboxingGoThroughTheWrapperClass) {
  // NONE as the named wrapper leaves the choice to the helper, which takes the wrapper of the
  // value's type: for int that is System.Integer32.
  auto boxed = helper.wrapByAutoboxing(ref("i"), Types::NONE());
  // The callee is the constructor's placeholder-named reference.
  EXPECT_EQ(show(boxed.get()), "new t1(i)");
  const ZorvType wrapper = fixture->wrappers.getWrapperOf(Types::INT());
  EXPECT_EQ(wrapper.toString(), "System.Integer32");
  EXPECT_EQ(records::getZorvType(boxed.get()), wrapper);
  auto* created = static_cast<NewExpression*>(boxed.get());
  EXPECT_EQ(created->arguments.front()->parent, created);
  const auto constructor = records::getSymbolOfDecl(created->callee.get());
  ASSERT_NE(constructor, nullptr);
  EXPECT_EQ(*TypeCreator::createFromSymbol(constructor).getParamTypes(-1), ZorvType::TypeList{Types::INT()});

  auto statement = creator.createExprStmt(std::move(boxed));
  // Unboxing works on the slot of the statement: it wraps whatever is there in a valueOf() call,
  // relinks the new node to the statement and gives it the primitive type int again.
  helper.insertUnBoxing(&statement->expression);
  EXPECT_EQ(show(statement->expression.get()), "new t1(i).valueOf()");
  EXPECT_EQ(statement->expression->parent, statement.get());
  EXPECT_EQ(records::getZorvType(statement->expression.get()), Types::INT());
}

// A deferred boxing is seen through the member's flag and found in its record: the
// two come and go together, a copy of the member keeps both, and building the
// boxing drops both, once.
TEST_F(ExpressionRewrites, DeferredBoxingFlagFollowsItsRecord) {
  const ZorvType wrapper = fixture->wrappers.getWrapperOf(Types::INT());
  // The member i.toString is put together by hand, parent links included, because no node of this
  // shape exists in the source. Before any deferral both the flag and the record must be absent.
  auto member = std::make_unique<MemberExpression>();
  member->object = ref("i");
  member->object->parent = member.get();
  auto property = std::make_unique<Identifier>();
  property->name = "toString";
  property->parent = member.get();
  member->property = std::move(property);
  EXPECT_FALSE(member->holdsDeferredBoxing());
  EXPECT_EQ(AstModifyHelper::deferredBoxingOf(*member), nullptr);

  // Deferring changes no child node. It records the wrapper type and raises the flag; the object
  // stays the plain i until the boxing is built.
  helper.deferBoxing(member.get(), wrapper);
  EXPECT_TRUE(member->holdsDeferredBoxing());
  const AstModifyHelper::DeferredBoxing* record = AstModifyHelper::deferredBoxingOf(*member);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->constructedType(), wrapper);

  // Cloned while the boxing is still pending, so the copy must carry its own flag and record.
  // Cloning after the build would test nothing.
  std::unique_ptr<Node> copy = member->clone();
  auto* copied = static_cast<MemberExpression*>(copy.get());
  EXPECT_TRUE(copied->holdsDeferredBoxing());
  EXPECT_NE(AstModifyHelper::deferredBoxingOf(*copied), nullptr);

  helper.buildDeferredBoxing(member.get());
  EXPECT_FALSE(member->holdsDeferredBoxing());
  EXPECT_EQ(member->getAnnotation<AstModifyHelper::DeferredBoxing>(), nullptr);
  EXPECT_EQ(show(member->object.get()), "new t1(i)");
  // A second build finds no record and must leave the object alone. Otherwise the result would be
  // a boxing of a boxing.
  helper.buildDeferredBoxing(member.get());
  EXPECT_EQ(show(member->object.get()), "new t1(i)");

  // The copy's boxing is its own.
  EXPECT_TRUE(copied->holdsDeferredBoxing());
  // Building on the original did not reach the copy: its object still prints as the bare i until
  // its own build runs.
  EXPECT_EQ(show(copied->object.get()), "i");
  helper.buildDeferredBoxing(copied);
  EXPECT_FALSE(copied->holdsDeferredBoxing());
  EXPECT_EQ(show(copied->object.get()), "new t1(i)");
}

// The helper remembers each wrapper's constructor: boxings of several wrappers in
// turn, by the value's type or by the wrapper named, and a cast through the same
// constructor, each take the constructor of their own wrapper.
TEST_F(ExpressionRewrites, BoxingsOfSeveralWrappersTakeEachTheirOwnConstructor) {
  const ZorvType integer = fixture->wrappers.getWrapperOf(Types::INT());
  const ZorvType real = fixture->wrappers.getWrapperOf(Types::DOUBLE());
  ASSERT_NE(integer, real);
  struct Row {
    const char* value;
    ZorvType valueType;
    ZorvType named;  // NONE: the wrapper of the value's type
    bool viaCast;
  };
  // Int and double alternate, and the ways of asking vary: by the value's type, by a named
  // wrapper, and by a cast. A helper that remembered just its last constructor, or mixed up the
  // wrappers, would give an int value the constructor taking a double.
  const std::vector<Row> rows{{"i", Types::INT(), Types::NONE(), false}, {"d", Types::DOUBLE(), Types::NONE(), false},
                              {"i", Types::INT(), integer, false},       {"d", Types::DOUBLE(), real, false},
                              {"i", Types::INT(), Types::NONE(), true},  {"d", Types::DOUBLE(), Types::NONE(), false},
                              {"i", Types::INT(), Types::NONE(), false}, {"d", Types::DOUBLE(), real, true}};
  for (const Row& row : rows) {
    // The expected wrapper follows from the value's type even where the row leaves it unnamed.
    const ZorvType wrapper = row.valueType == Types::INT() ? integer : real;
    auto boxed = row.viaCast ? helper.wrapByCastViaConstr(ref(row.value), row.valueType, wrapper)
                             : helper.wrapByAutoboxing(ref(row.value), row.named);
    SCOPED_TRACE(std::string(row.value) + (row.viaCast ? " by cast" : " boxed"));
    EXPECT_EQ(records::getZorvType(boxed.get()), wrapper);
    ASSERT_TRUE(isa<NewExpression>(boxed.get()));
    const auto constructor = records::getSymbolOfDecl(static_cast<NewExpression*>(boxed.get())->callee.get());
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(*TypeCreator::createFromSymbol(constructor).getParamTypes(-1), ZorvType::TypeList{row.valueType});
  }
}

TEST_F(ExpressionRewrites, CastViaConstructorPicksTheOneTakingTheSource) {
  // Ctor has one constructor taking an int and one taking nothing. An int source must pick the
  // first; a double source matches neither, because the parameter type has to equal the source,
  // and the helper throws instead of converting.
  const ZorvType ctorType = TypeCreator::createStruct(symbolOf("Ctor")->asStructShared());
  auto created = helper.wrapByCastViaConstr(ref("i"), Types::INT(), ctorType);
  EXPECT_EQ(show(created.get()), "new t1(i)");
  EXPECT_EQ(records::getZorvType(created.get()), ctorType);
  const auto constructor = records::getSymbolOfDecl(static_cast<NewExpression*>(created.get())->callee.get());
  ASSERT_NE(constructor, nullptr);
  EXPECT_EQ(*TypeCreator::createFromSymbol(constructor).getParamTypes(-1), ZorvType::TypeList{Types::INT()});
  EXPECT_THROW(helper.wrapByCastViaConstr(ref("d"), Types::DOUBLE(), ctorType), common::InternalError);

  // The same class and source under other generic arguments: the constructor taking
  // T fits an int only where T is int.
  const auto conv = symbolOf("Conv")->asStructShared();
  // Builds Conv with the given type argument. The later checks use the same declaration with
  // different arguments, so a constructor remembered per class and source, without the argument,
  // would be found out.
  const auto convOf = [&](const ZorvType& arg) {
    return TypeCreator::createStructWithSingleGenericArg(conv, arg, VarianceKind::NONE);
  };
  const ZorvType convOfInt = convOf(Types::INT());
  auto boxed = helper.wrapByCastViaConstr(ref("i"), Types::INT(), convOfInt);
  EXPECT_EQ(records::getZorvType(boxed.get()), convOfInt);
  const auto taking = records::getSymbolOfDecl(static_cast<NewExpression*>(boxed.get())->callee.get());
  ASSERT_NE(taking, nullptr);
  // Conv also has a constructor without parameters; a count of one shows that the one taking T was
  // chosen.
  EXPECT_EQ(TypeCreator::createFromSymbol(taking).getParamTypes(-1)->size(), 1U);
  // With T set to string, the parameter T no longer equals the int source, although the same class
  // accepted it a moment ago with T set to int.
  EXPECT_THROW(helper.wrapByCastViaConstr(ref("i"), Types::INT(), convOf(Types::STRING())), common::InternalError);

  // A parameter without the class's generic parameter is compared as declared, one
  // with it as the class type's arguments make it.
  const auto two = symbolOf("Two")->asStructShared();
  const auto twoOf = [&](const ZorvType& arg) {
    return TypeCreator::createStructWithSingleGenericArg(two, arg, VarianceKind::NONE);
  };
  const auto arrayOf = [](const ZorvType& element) {
    return compiler::TypeFactory::createArrayType(element, 1, VarianceKind::NONE);
  };
  struct Row {
    ZorvType argument;
    ZorvType source;
    bool takesArray;  // the constructor taking T[], else the one taking a string
  };
  // Every class argument appears with both a string and an array source. For Two<double>, a string
  // picks the first constructor and a double[] the second, whose declared T[] becomes double[].
  for (const Row& row :
       {Row{Types::INT(), Types::STRING(), false}, Row{Types::INT(), arrayOf(Types::INT()), true},
        Row{Types::STRING(), Types::STRING(), false}, Row{Types::STRING(), arrayOf(Types::STRING()), true},
        Row{Types::DOUBLE(), arrayOf(Types::DOUBLE()), true}, Row{Types::DOUBLE(), Types::STRING(), false}}) {
    SCOPED_TRACE(row.argument.toString() + " from " + row.source.toString());
    auto made = helper.wrapByCastViaConstr(ref("i"), row.source, twoOf(row.argument));
    const auto chosen = records::getSymbolOfDecl(static_cast<NewExpression*>(made.get())->callee.get());
    ASSERT_NE(chosen, nullptr);
    const auto params = TypeCreator::createFromSymbol(chosen).getParamTypes(-1);
    ASSERT_EQ(params->size(), 1U);
    // These two look at the constructor as declared, where the second parameter is still T[]. The
    // test therefore asks whether it is a typed array and does not compare it with the source.
    EXPECT_EQ(params->front().isNonEmptyTypedArray(), row.takesArray);
    EXPECT_EQ(params->front() == Types::STRING(), !row.takesArray);
    // The callee is typed as the constructor with the class type's arguments put in.
    const ZorvType& calleeType = records::getZorvType(static_cast<NewExpression*>(made.get())->callee.get());
    ASSERT_NE(calleeType.getParamTypes(-1), nullptr);
    // With the class's arguments put in, the declared T[] has become the concrete source type. For
    // Two<int> made from an int[], the callee's single parameter is int[].
    EXPECT_EQ(*calleeType.getParamTypes(-1), ZorvType::TypeList{row.source});
    EXPECT_EQ(records::getZorvType(made.get()), twoOf(row.argument));
  }
  // An int matches neither string nor int[] in Two<int>, and the string[] in the next check fails
  // too, because T is int there. Both must throw.
  EXPECT_THROW(helper.wrapByCastViaConstr(ref("i"), Types::INT(), twoOf(Types::INT())), common::InternalError);
  EXPECT_THROW(helper.wrapByCastViaConstr(ref("i"), arrayOf(Types::STRING()), twoOf(Types::INT())),
               common::InternalError);
}

// ---- Tests ----

TEST_F(ExpressionRewrites, NullAndUndefinedTests) {
  // The three kinds differ in the absent value they admit: null for the first, undefined and null
  // for the second, undefined for the third. The optional check picks its comparison from this:
  // strict against null, loose against null to cover both, and strict against undefined.
  const ZorvType nullable = TypeCreator::createNullable(Types::INT());
  const ZorvType existent = TypeCreator::createOptional(Types::INT(), ZorvType::OptionalKind::NULLABLE_AND_EXISTENT);
  const ZorvType onlyExistent = TypeCreator::createOptional(Types::INT(), ZorvType::OptionalKind::EXISTENT);
  using Build = std::function<std::unique_ptr<Expression>(AstModifyHelper&, std::unique_ptr<Expression>)>;
  // The expression goes in by ownership and the finished test comes back, so the rows can share
  // one loop though they call different methods of the helper.
  struct Row {
    const char* name;
    Build build;
    const char* expected;
  };
  const std::vector<Row> rows{
      {"null ==", [](auto& h, auto e) { return h.createNullCheck(Sign::EQUAL, std::move(e)); }, "x == null"},
      {"null !=", [](auto& h, auto e) { return h.createNullCheck(Sign::NOT_EQUAL, std::move(e)); }, "x != null"},
      {"strict null ===", [](auto& h, auto e) { return h.createStrictNullCheck(Sign::EQUAL, std::move(e)); },
       "x === null"},
      {"strict null !==", [](auto& h, auto e) { return h.createStrictNullCheck(Sign::NOT_EQUAL, std::move(e)); },
       "x !== null"},
      {"undefined ===", [](auto& h, auto e) { return h.createStrictUndefinedCheck(Sign::EQUAL, std::move(e)); },
       "x === undefined"},
      {"undefined !==", [](auto& h, auto e) { return h.createStrictUndefinedCheck(Sign::NOT_EQUAL, std::move(e)); },
       "x !== undefined"},
      {"optional +",
       [&](auto& h, auto e) { return h.createStrictOptionalCheckForType(Sign::NOT_EQUAL, onlyExistent, std::move(e)); },
       "x !== undefined"},
      {"optional ?",
       [&](auto& h, auto e) { return h.createStrictOptionalCheckForType(Sign::NOT_EQUAL, nullable, std::move(e)); },
       "x !== null"},
      {"optional ?+",
       [&](auto& h, auto e) { return h.createStrictOptionalCheckForType(Sign::NOT_EQUAL, existent, std::move(e)); },
       "x != null"},
      {"optional ?+ ==",
       [&](auto& h, auto e) { return h.createStrictOptionalCheckForType(Sign::EQUAL, existent, std::move(e)); },
       "x == null"},
      {"bool", [](auto& h, auto e) { return h.createBoolConversion(std::move(e)); }, "!!x"},
      {"instanceof class",
       [&](auto& h, auto e) {
         return h.createInstanceOfWithType(std::move(e),
                                           TypeCreator::createStruct(symbolOf("Holder")->asStructShared()));
       },
       "x instanceof Holder"},
      {"instanceof callable",
       [](auto& h, auto e) {
         // A callable type has no class to test against, so the helper returns undefined in place
         // of an instanceof expression.
         return h.createInstanceOfWithType(std::move(e),
                                           TypeCreator::createFunctionTypeParamsByValue(Types::INT(), {}, {}, -1));
       },
       "undefined"},
  };
  for (const Row& row : rows) {
    auto test = row.build(helper, creator.createIdentifier("x", true, scope, nullable, nullptr));
    EXPECT_EQ(show(test.get()), row.expected) << row.name;
    // The row for the callable type yields undefined, which is not a binary expression, so the
    // boolean type is demanded just of the real instanceof test.
    if (isa<BinaryExpression>(test) && std::string(row.name).starts_with("instanceof")) {
      EXPECT_EQ(records::getZorvType(test.get()), Types::BOOLEAN()) << row.name;
    }
  }
}

TEST_F(ExpressionRewrites, NullComparisonTakesTheSlot) {
  // The rewrite gets the slot that owns the expression, not the expression itself. It can
  // therefore replace what the statement holds and link the new comparison back to the statement.
  auto statement = creator.createExprStmt(ref("maybe"));
  helper.wrapByNullComparison(&statement->expression);
  EXPECT_EQ(show(statement.get()), "maybe != null;");
  EXPECT_EQ(statement->expression->parent, statement.get());
}

TEST_F(ExpressionRewrites, OptionalStringTestSpellsTheAbsentValue) {
  // An int? can be absent in one way, so the text 'null' is known in advance. An int?+ may hold
  // null or undefined, and the value itself is turned into a string by adding ''; the unsafe cast
  // gives that addition a string operand. The plain int i can never be absent, and asking for it
  // is an error.
  auto nullable = helper.createIfOptionalReturnOptString(symbolOf("maybe"), scope);
  EXPECT_EQ(show(nullable.get()), "if (maybe == null) { return 'null'; }");
  auto both = helper.createIfOptionalReturnOptString(symbolOf("either"), scope);
  EXPECT_EQ(show(both.get()), "if (either == null) { return unsafe_cast<string>(either) + ''; }");
  EXPECT_THROW(helper.createIfOptionalReturnOptString(symbolOf("i"), scope), common::InternalError);
}

// ---- Default values ----

TEST_F(ExpressionRewrites, DefaultValues) {
  // A number or an empty array must carry the requested type on the literal, since 0 prints alike
  // for unsigned long and double. For the other rows the printed form is the whole check.
  struct Row {
    ZorvType type;
    const char* expected;
    bool typed;  // the literal carries the type itself
  };
  const ZorvType emptyArray = TypeCreator::createEmptyArray(1);
  const std::vector<Row> rows{
      {Types::UNSIGNED_LONG(), "0", true},
      {Types::DOUBLE(), "0", true},
      {Types::STRING(), "''", false},
      {Types::BOOLEAN(), "false", false},
      {Types::EXTERNAL(), "undefined", false},
      {Types::VOID(), "undefined", false},
      {emptyArray, "[]", true},
      {TypeCreator::createNullable(Types::INT()), "null", false},
      {TypeCreator::createStruct(symbolOf("Holder")->asStructShared()), "null", false},
      {TypeCreator::createFunctionTypeParamsByValue(Types::INT(), {}, {}, -1), "null", false},
  };
  for (const Row& row : rows) {
    auto value = helper.createDefaultValue(row.type, scope);
    EXPECT_EQ(show(value.get()), row.expected) << row.type.toString();
    if (row.typed) {
      EXPECT_EQ(records::getZorvType(value.get()), row.type) << row.type.toString();
    }
  }
  // An enum defaults to null, not to its first member: Color gives null and not Red.
  EXPECT_EQ(show(helper.createDefaultValue(TypeCreator::createEnum(symbolOf("Color")->asEnumShared()), scope).get()),
            "null");
  auto character = helper.createDefaultValue(Types::CHAR(), scope);
  ASSERT_EQ(character->kindId, CharLiteral::ID);
  // One character with code zero, not an empty string: the count of 1 in the expected value makes
  // the difference, and the printed form would hardly show it.
  EXPECT_EQ(static_cast<CharLiteral*>(character.get())->value, std::string(1, '\0'));
}

// ---- References and fields ----

TEST_F(ExpressionRewrites, TypeInfoFieldIsMadeOncePerGenericParameter) {
  // An interface and a class are tried in turn, because the field is handled differently on each.
  auto* shape = firstNodeOf<InterfaceDeclaration>(fixture->program(), "Shape");
  GenericParameter* param = shape->genericParams->front().get();
  const size_t members = shape->body.size();
  auto first = helper.createGenericTypeInfoField(shape, param);
  // Asking again returns the same symbol, and the body has grown by one member and not by two.
  // Callers may therefore request the field whenever they need it.
  auto second = helper.createGenericTypeInfoField(shape, param);
  EXPECT_EQ(first, second);
  ASSERT_EQ(shape->body.size(), members + 1);
  auto* declarator = static_cast<VariableDeclarator*>(static_cast<Node*>(first->node));
  // On an interface the field is marked as a target of dead-code elimination; the same field on
  // the class Gen below is not.
  EXPECT_TRUE(compiler::annotation::isMarkedAsTargetedByDce(declarator));
  EXPECT_EQ(TypeCreator::createFromSymbol(first), Types::EXTERNAL());

  auto* gen = firstNodeOf<ClassDeclaration>(fixture->program(), "Gen");
  auto field = helper.createGenericTypeInfoField(gen, gen->genericParams->front().get());
  EXPECT_FALSE(
      compiler::annotation::isMarkedAsTargetedByDce(static_cast<VariableDeclarator*>(static_cast<Node*>(field->node))));
  // Given the owner and the generic parameter, the reference finds the field made just before and
  // refers to its symbol.
  auto reference = helper.createRefToTypeInfoField(ref("h"), gen->genericParams->front().get(), gen);
  EXPECT_EQ(records::getSymbolOfDecl(reference.get()), field);
}

TEST_F(ExpressionRewrites, FqnFieldAndEmptyObjectCallee) {
  auto first = helper.createRefToFqnField(ref("h"));
  auto second = helper.createRefToFqnField(ref("h"));
  auto* a = static_cast<MemberExpression*>(first.get());
  auto* b = static_cast<MemberExpression*>(second.get());
  // Each request invents a fresh property name, so the names cannot be used to recognise the
  // field. What identifies it is the name type recorded on the property node, checked next.
  EXPECT_NE(static_cast<Identifier*>(a->property.get())->name, static_cast<Identifier*>(b->property.get())->name);
  EXPECT_EQ(records::getNameTypeOfNode(a->property.get()), static_cast<records::NameType>(1));
  EXPECT_EQ(records::getZorvType(a), Types::STRING());

  auto callee = helper.createEmptyObjectCallee("f", scope);
  // The callee is a chain of two member accesses on an empty object literal: the outer one reads
  // call, the inner one f. It is typed external, so its use is not checked against a declared
  // signature.
  EXPECT_EQ(show(callee.get()), "{}.f.call");
  auto* call = static_cast<MemberExpression*>(callee.get());
  EXPECT_EQ(call->object->kindId, MemberExpression::ID);
  EXPECT_EQ(static_cast<MemberExpression*>(call->object.get())->object->kindId, ObjectExpression::ID);
  EXPECT_EQ(records::getZorvType(call), Types::EXTERNAL());
}

// ---- The this-variable of closures ----

TEST_F(ExpressionRewrites, ClosureVariablePlacement) {
  auto* empty = firstNodeOf<FunctionDeclaration>(fixture->program(), "nothing");
  auto early = helper.createRefToThisForClosure(empty);
  EXPECT_EQ(records::getSymbolOfDecl(early.get()), nullptr);
  EXPECT_TRUE(early->name.str().starts_with("<"));

  auto* plain = firstNodeOf<FunctionDeclaration>(fixture->program(), "plain");
  helper.addVariableKeepingThisForClosure(plain);
  // The body had a single return statement. The new variable goes in front of it, so it is set
  // before any closure in the body could read it, and its parent is the body block.
  ASSERT_EQ(plain->body->body.size(), 2u);
  EXPECT_EQ(show(plain->body->body.front().get()), "var t1 = this: Holder;");
  EXPECT_EQ(plain->body->body.front()->parent, plain->body.get());
  auto reference = helper.createRefToThisForClosure(plain);
  auto* declarator =
      static_cast<VariableStatement*>(plain->body->body.front().get())->declaration->declarators.front().get();
  EXPECT_EQ(records::getSymbolOfDecl(reference.get()), declarator->symbol);

  std::vector<ConstructorDeclaration*> constructors = nodesOf<ConstructorDeclaration>(fixture->program());
  ConstructorDeclaration* delegating = nullptr;
  for (auto* constructor : constructors) {
    // The index 0 says that the constructor opens with a call of another constructor. The printed
    // text is compared as well, because a constructor whose first statement calls super() could
    // also give 0.
    if (compiler::astutils::expressions::getAnotherConstrCallStmtIndex(constructor) == 0 &&
        printTree(constructor->body->body.front().get()) == "this(1);") {
      delegating = constructor;
    }
  }
  ASSERT_NE(delegating, nullptr);
  helper.addVariableKeepingThisForClosure(delegating);
  ASSERT_EQ(delegating->body->body.size(), 2u);
  // A delegating call has to remain the first statement, so here the variable goes in second place
  // and not at the front: this(1) runs, then this is stored.
  EXPECT_EQ(show(delegating->body->body[0].get()), "this(1);");
  EXPECT_EQ(show(delegating->body->body[1].get()), "var t1 = this: Ctor;");
}

TEST_F(ExpressionRewrites, ClosureVariableIsTheOnlyStatementOfAnEmptyFunction) {
  auto* empty = firstNodeOf<FunctionDeclaration>(fixture->program(), "nothing");
  helper.addVariableKeepingThisForClosure(empty);
  // In an empty body there is no statement to insert before, and the variable simply becomes the
  // first one.
  ASSERT_EQ(empty->body->body.size(), 1u);
  EXPECT_EQ(show(empty->body->body.front().get()), "var t1 = this: Holder;");
  // A free function has no class: its `this` is external.
  auto* free = firstNodeOf<FunctionDeclaration>(fixture->program(), "empty");
  EXPECT_EQ(records::getZorvType(helper.createRefToThisForClosure(free).get()), Types::EXTERNAL());
  helper.addVariableKeepingThisForClosure(free);
  // Outside a class the variable is still added, but with the type external in place of a class
  // type.
  EXPECT_EQ(show(free->body->body.front().get()), "var t1 = this: external;");
}

// ---- Inlining ----

TEST_F(ExpressionRewrites, InliningDecision) {
  // The calls are picked out by their printed text, so the test does not depend on the order in
  // which the tree is walked. The assertion then makes sure that all three were found.
  auto calls = nodesOf<CallExpression>(fixture->program());
  CallExpression* fixed2 = nullptr;
  CallExpression* fixed25 = nullptr;
  CallExpression* plainCall = nullptr;
  for (auto* call : calls) {
    const std::string text = printTree(call);
    if (text == "d.toFixed(2)") fixed2 = call;
    if (text == "d.toFixed(25)") fixed25 = call;
    if (text == "h.plain(1)") plainCall = call;
  }
  ASSERT_TRUE(fixed2 && fixed25 && plainCall);
  auto* toFixed =
      static_cast<FunctionDeclaration*>(static_cast<Node*>(records::getSymbolOfDecl(fixed2->callee.get())->node));
  // The conditional mark hands the decision to the argument: toFixed(2) may be inlined and
  // toFixed(25) may not, although both call the same marked function.
  compiler::annotation::markAsCondInline(toFixed);
  EXPECT_TRUE(helper.shouldBeInlined(fixed2));
  EXPECT_FALSE(helper.shouldBeInlined(fixed25));

  auto* plain = firstNodeOf<FunctionDeclaration>(fixture->program(), "plain");
  // Without a mark a function is not inlined. The force mark turns this around, yet a native or an
  // internal function is refused even when forced.
  EXPECT_FALSE(helper.shouldBeInlined(plainCall));
  compiler::annotation::markAsForceInline(plain);
  EXPECT_TRUE(helper.shouldBeInlined(plainCall));
  compiler::annotation::markAsNative(plain);
  EXPECT_FALSE(helper.shouldBeInlined(plainCall));
  // The native mark is taken back first, so that the next refusal can be put down to the internal
  // mark alone.
  compiler::annotation::markAsNonNative(plain);
  compiler::annotation::markAsInternal(plain);
  EXPECT_FALSE(helper.shouldBeInlined(plainCall));
  // The declaration belongs to the shared program, so the mark is removed again once the check is
  // done.
  compiler::annotation::markAsNonInternal(plain);

  // A conditional-inline function called without arguments has nothing to fold.
  auto noArgs = creator.createCallExpression(creator.createMemberExpression(ref("d"), "toFixed", Types::NONE()), {},
                                             Types::STRING());
  // The hand-made call has no resolved callee. Linking it to the symbol of toFixed makes it reach
  // the conditional path, where the missing argument must lead to a refusal and not to a failed
  // access.
  records::setSymbolNodeRefersTo(noArgs->callee.get(), records::getSymbolOfDecl(fixed2->callee.get()));
  EXPECT_FALSE(helper.shouldBeInlined(noArgs.get()));
}

TEST_F(ExpressionRewrites, AuxiliaryInlinedFunctionLeavesItsResult) {
  // Makes a statement calling an undeclared function, which is enough here because the extraction
  // moves statements around without resolving names.
  auto statement = [&](const std::string& name) {
    return creator.createExprStmt(creator.createCallExpression(
        creator.createIdentifier(name, true, scope,
                                 TypeCreator::createFunctionTypeParamsByValue(Types::VOID(), {}, {}, -1), nullptr),
        {}, Types::NONE()));
  };
  std::vector<std::unique_ptr<Statement>> body;
  body.push_back(statement("a"));
  body.push_back(statement("b"));
  // The closing return is what makes the function eligible: its statements can be lifted out and
  // its result, here nothing, left in the call's place.
  body.push_back(creator.createReturnStmt(nullptr, scope, Types::VOID()));
  auto function =
      creator.createAnonymousFuncExpr(TypeCreator::createFunctionTypeParamsByValue(Types::VOID(), {}, {}, -1),
                                      creator.createBlockStmt(std::move(body), scope), scope);
  auto holder = creator.createExprStmt(creator.createCallExpression(std::move(function), {}, Types::VOID()));
  std::vector<std::unique_ptr<Statement>> out;
  // The list already holds a statement, to show that extraction appends behind the existing
  // content. The size of 3 is this one plus a() and b(); the return itself is not copied.
  out.push_back(creator.createEmptyStmt(scope));
  helper.extractAuxFullInlinedFunction(&holder->expression, &out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(show(out[1].get()), "a();");
  EXPECT_EQ(show(out[2].get()), "b();");
  // The return had no argument, so the call is replaced by undefined and the statement stays well
  // formed.
  EXPECT_EQ(show(holder.get()), "undefined;");
  EXPECT_EQ(holder->expression->parent, holder.get());

  // Without a final return nothing changes.
  std::vector<std::unique_ptr<Statement>> noReturn;
  noReturn.push_back(statement("a"));
  auto other = creator.createExprStmt(creator.createCallExpression(
      creator.createAnonymousFuncExpr(TypeCreator::createFunctionTypeParamsByValue(Types::VOID(), {}, {}, -1),
                                      creator.createBlockStmt(std::move(noReturn), scope), scope),
      {}, Types::VOID()));
  const std::string before = show(other.get());
  helper.extractAuxFullInlinedFunction(&other->expression, &out);
  // Both the printed statement and the list's size are compared, so neither a half-done extraction
  // nor a stray appended statement can slip through.
  EXPECT_EQ(show(other.get()), before);
  EXPECT_EQ(out.size(), 3u);
}

// ---- The forwarding instance method ----

TEST_F(ExpressionRewrites, ForwardingMethodPassesTheFirstInstanceField) {
  auto* wrap = firstNodeOf<ClassDeclaration>(fixture->program(), "Wrap");
  // Counted beforehand, so the test sees that exactly one member is added to the class that owns
  // the static method.
  const size_t members = wrap->body.size();
  std::shared_ptr<symbol_table::Symbol> staticZ;
  for (auto* function : nodesOf<FunctionDeclaration>(fixture->program(), "z")) {
    // Accepts the method as a direct child of the class or one level further down, since a member
    // may sit inside a node of its own. The parent test is needed because Bare declares a static z
    // too.
    if (function->parent == wrap || (function->parent != nullptr && function->parent->parent == wrap)) {
      staticZ = function->symbol;
    }
  }
  ASSERT_NE(staticZ, nullptr);
  auto made = helper.createNonStaticMethodFromStatic(staticZ);
  ASSERT_EQ(wrap->body.size(), members + 1);
  auto* method = static_cast<FunctionDeclaration*>(static_cast<Node*>(made->node));
  // A static method is compiled as a global object: its reference is one identifier.
  EXPECT_EQ(show(method->body.get()), "{ return z(this.value, t1, t2); }");
  // The forwarding body is one return statement, so its argument can be taken directly as the
  // call; the call must refer to the original static method.
  auto* forward =
      static_cast<CallExpression*>(static_cast<ReturnStatement*>(method->body->body.front().get())->argument.get());
  EXPECT_EQ(records::getSymbolOfDecl(forward->callee.get()), staticZ);
  // The static method has three parameters. The first is supplied by this.value, so the instance
  // method keeps the remaining two, and its type is a function of int and string returning string.
  ASSERT_EQ(method->params.size(), 2u);
  EXPECT_TRUE(compiler::annotation::isMarkedAsForceInline(method));
  EXPECT_TRUE(compiler::annotation::isMarkedAsCantCauseSplit(method));
  EXPECT_FALSE(fixture->modifiers.fromSymbol(made.get()).modifiers.test(Modifiers::STATIC));
  EXPECT_EQ(TypeCreator::getTypeOfNode(method),
            TypeCreator::createFunctionTypeParamsByValue(Types::STRING(), {Types::INT(), Types::STRING()}, {}, -1));

  // The first parameter of another type is reached through an unsafe cast.
  auto holderTwice = symbolOf("twice");
  auto cast = helper.createNonStaticMethodFromStatic(holderTwice);
  auto* castMethod = static_cast<FunctionDeclaration*>(static_cast<Node*>(cast->node));
  // The first parameter of twice is a Holder, but the first instance field of the class is the int
  // count. The types differ, so the field is passed through an unsafe cast, whereas this.value
  // above matched int and needed none.
  EXPECT_EQ(show(castMethod->body.get()), "{ return twice(unsafe_cast<Holder>(this.count), t1, t2); }");

  auto* bare = firstNodeOf<ClassDeclaration>(fixture->program(), "Bare");
  const size_t bareMembers = bare->body.size();
  std::shared_ptr<symbol_table::Symbol> bareZ;
  for (auto* function : nodesOf<FunctionDeclaration>(fixture->program(), "z")) {
    if (function->symbol != staticZ) bareZ = function->symbol;
  }
  ASSERT_NE(bareZ, nullptr);
  EXPECT_THROW(helper.createNonStaticMethodFromStatic(bareZ), common::InternalError);
  // Bare has no instance field that could be passed, so the request throws, and the class must be
  // left without a half-built member.
  EXPECT_EQ(bare->body.size(), bareMembers);
}

// Here the whole text must be an integer, unlike in a reader that accepts a numeric prefix: "1.5"
// and "12abc" give nothing instead of 1 and 12. The largest signed 64-bit value still fits, and
// the 20-digit one does not.
TEST_F(ExpressionRewrites, IntegerValuesOfLiterals) {
  struct Row {
    const char* text;
    bool present;
    long long value;
  };
  for (const Row& row :
       {Row{"10", true, 10}, Row{"1.5", false, 0}, Row{"99999999999999999999", false, 0},
        Row{"9223372036854775807", true, 9223372036854775807LL}, Row{"", false, 0}, Row{"12abc", false, 0}}) {
    // The qualified call picks the base class's version that takes the literal's text as it
    // stands, so that malformed texts such as "12abc" can be put into a node.
    auto literal = creator.SyntaxTreeDelegate::createNumericLiteral(row.text);
    auto value = AstModifyHelper::getIntValue(literal.get());
    EXPECT_EQ(value.has_value(), row.present) << row.text;
    if (row.present && value.has_value()) {
      EXPECT_EQ(*value, row.value) << row.text;
    }
  }
  // Signs around a literal are folded from the inside out: the plus leaves 42 as it is and the
  // minus makes it -42.
  auto negated = creator.createUnaryExpression(
      UnaryExpression::Op::MINUS,
      creator.createUnaryExpression(UnaryExpression::Op::PLUS,
                                    creator.createNumericLiteral(int64_t{42}, scope, Types::INT())));
  EXPECT_EQ(AstModifyHelper::getNumericLiteralValue(negated.get()), -42);
}

TEST_F(ExpressionRewrites, TopElementsScopeOfAnEmptyProgramIsNew) {
  auto program = creator.createEmptyProgramNode();
  // A program without statements has no statement whose scope could be used. The helper therefore
  // adds an empty statement that carries a new scope, and links it to the program.
  auto made = helper.getTopElementsScope(program.get());
  ASSERT_EQ(program->body.size(), 1u);
  EXPECT_EQ(program->body.front()->kindId, EmptyStatement::ID);
  EXPECT_EQ(program->body.front()->parent, program.get());
  EXPECT_EQ(made, program->body.front()->scope.lock());
  // The second call finds the statement added by the first and returns its scope, so repeated
  // calls do not pile up scopes. For a program with content, the scope of its first statement is
  // the answer.
  EXPECT_EQ(helper.getTopElementsScope(program.get()), made);
  EXPECT_EQ(helper.getTopElementsScope(fixture->program()), fixture->program()->body.front()->scope.lock());
}

}  // namespace
}  // namespace zorv::testing
