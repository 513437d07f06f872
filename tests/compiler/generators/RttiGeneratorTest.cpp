// The run-time type information generator on type-checked trees: objects of
// concrete types, instance tests, interface flags, and the hidden type-information
// parameters and arguments that a walk like the insertion pass's asks for.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConversionFixture.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/dce/SystemDictionaryInfo.h"
#include "compiler/generators/IRttiGeneratorHelper.h"
#include "compiler/generators/ToStringSpecializationGen.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "support/TreePrinter.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

namespace ga = compiler::global_annotation;
using compiler::IRttiGeneratorHelper;
using compiler::Types;
using compiler::ZorvType;
using ExprPtr = std::unique_ptr<parser::Expression>;

// The calls of the insertion pass: parameters before a declaration's body,
// arguments after a call's or new-expression's children, instance tests in their
// slots, toString of loosely constrained generic values before the call's children.
class RttiWalk final : public parser::VisitorVisitChildrenByDefault {
 public:
  RttiWalk(IRttiGeneratorHelper& rtti, const compiler::GlobalSymbolFinder& finder) : rtti(rtti), finder(finder) {
    trackExprSlots = true;
  }

  void visit(parser::ConstructorDeclaration* node) override {
    parser::Declaration* saved = constructor;
    constructor = node;
    rtti.addTypeInfoParamsToConstructor(node);
    visitChildren(node);
    constructor = saved;
  }
  void visit(parser::FunctionDeclaration* node) override {
    parser::Declaration* saved = method;
    if (ga::hasStructSymbol(node)) method = node;
    rtti.addTypeInfoParamsToFunction(node);
    visitChildren(node);
    method = saved;
  }
  void visit(parser::FunctionExpression* node) override {
    const common::Guard function = rtti.startFunction(context() != nullptr);
    visitChildren(node);
  }
  void visit(parser::NewExpression* node) override {
    visitChildren(node);
    rtti.addTypeInfoArgsToNew(node, context());
  }
  void visit(parser::CallExpression* node) override {
    if (isLooseGenericToString(node)) rtti.adaptGenericReceiverCall(node, context());
    visitChildren(node);
    rtti.addTypeInfoArgsToCall(node, context());
  }
  void visit(parser::BinaryExpression* node) override {
    visitChildren(node);
    if (node->op == parser::BinaryExpression::Op::INSTANCEOF)
      rtti.transformInstanceof(node, *exprSlots.back(), context());
  }

 private:
  parser::Declaration* context() const { return method != nullptr ? method : constructor; }
  bool isLooseGenericToString(parser::CallExpression* call) const {
    auto* member = dynamic_cast<parser::MemberExpression*>(call->callee.get());
    auto* name = member != nullptr ? dynamic_cast<parser::Identifier*>(member->property.get()) : nullptr;
    if (name == nullptr || member->computed || name->name != "toString") return false;
    const ZorvType* type = ga::getValidZorvType(member->object.get());
    if (type == nullptr || type->getKind() != ZorvType::Kind::GENERIC_PARAMETER) return false;
    for (const ZorvType& constraint : genericParameterConstraintTypes(*type, finder)) {
      if (constraint.isConstraintAny() || constraint.isConstraintEnum() || constraint.isConstraintFunction())
        return true;
    }
    return false;
  }

  IRttiGeneratorHelper& rtti;
  const compiler::GlobalSymbolFinder& finder;
  parser::Declaration* method = nullptr;
  parser::Declaration* constructor = nullptr;
};

class RttiFixture : public TransformFixture {
 public:
  explicit RttiFixture(const std::string& text, bool placesKept = true)
      : TransformFixture(text),
        typeUtils(compiler::ITypeUtils::create(front.finder(), wrappers)),
        helper(&front.finder(), modifiers, wrappers, *typeUtils, utils, &graph),
        dictionaries(front.finder()),
        toStringGen(front.finder(), wrappers, helper, dictionaries) {
    for (const std::string& line : front.diagnostics()) {
      if (line.front() == 'E') throw std::runtime_error("snippet does not compile: " + line);
    }
    helper.createInternalFreeFunctionsContainers(&front.compiler().getPrograms(), Maybe<parser::Program*>(program()));
    rtti =
        IRttiGeneratorHelper::create(front.finder(), wrappers, modifiers, *typeUtils, helper, toStringGen, placesKept);
  }

  void walk() {
    RttiWalk visitor(*rtti, front.finder());
    program()->accept(&visitor);
  }
  ZorvType typeOf(const std::string& variable) {
    return compiler::TypeCreator::getTypeOfNode(node<parser::VariableDeclarator>(variable));
  }
  ExprPtr& init(const std::string& variable) { return node<parser::VariableDeclarator>(variable)->init; }
  // The members the holders received, printed.
  std::vector<std::string> holderMembers() {
    std::vector<std::string> members;
    for (parser::ClassDeclaration* holder : {helper.getInternalGlobalHolder(), helper.getInternalMainFileHolder()}) {
      if (holder == nullptr) continue;
      for (const auto& member : holder->body) {
        if (!parser::isa<parser::ConstructorDeclaration>(member)) members.push_back(printed(member.get()));
      }
    }
    return members;
  }
  std::string classText(const std::string& name) { return printed(node<parser::ClassDeclaration>(name)); }
  std::string functionText(const std::string& name) { return printed(node<parser::FunctionDeclaration>(name)); }
  std::shared_ptr<symbol_table::Class> classSymbol(const std::string& name) {
    return compiler::astutils::node_symbols::getSymbolOfNode(node<parser::ClassDeclaration>(name));
  }

  std::unique_ptr<compiler::ITypeUtils> typeUtils;
  compiler::DirectedGraph<symbol_table::Symbol*> graph;
  compiler::AstModifyHelper helper;
  compiler::SystemDictionaryInfo dictionaries;
  compiler::ToStringSpecializationGen toStringGen;
  std::unique_ptr<IRttiGeneratorHelper> rtti;
};

const char* const SHAPES =
    "import System;\n"
    "interface I {}\n"
    "interface J<P> {}\n"
    "class C : I {}\n"
    "class Box<T> { T v; Box(T v) { this.v = v; } }\n"
    "class Pair<A, B> {}\n"
    "enum E { X = 1 }\n"
    "Object o = new C();\n"
    "Box<int>? nb = null;\n"
    "Box<int> b = new Box<int>(1);\n";

// ---- Objects ----

TEST(RttiObjects, OneObjectPerEqualTypeWithTextTestAndToString) {
  RttiFixture f(SHAPES);
  const ZorvType boxInt = f.typeOf("b");
  f.rtti->registerRttiType(boxInt);
  f.rtti->registerRttiType(f.typeOf("b"));
  f.rtti->finish();
  // Registering again, or asking for a reference later, reuses the object.
  f.rtti->registerRttiType(boxInt);
  f.rtti->finish();
  auto first = f.rtti->createRttiExpr(boxInt, f.program()->scope, nullptr);
  auto second = f.rtti->createRttiExpr(f.typeOf("nb").getOptionalBaseType(), f.program()->scope, nullptr);
  EXPECT_EQ(printed(first.get()), printed(second.get()));
  const std::vector<std::string> members = f.holderMembers();
  ASSERT_EQ(members.size(), 2u) << ::testing::PrintToString(members);
  EXPECT_EQ(members[0],
            "static var t1 = { t2: 'int', t3: function(t4: external): external { return false; }, t5: "
            "unsafe_cast<external>(function(t6: int): string { return new t7(t6).toString(); }) }: external;");
  EXPECT_EQ(members[1],
            "static var t1 = { t2: 'Box<int>', t3: function(t4: external): external { return t4.t5 == t6; }, t7: "
            "unsafe_cast<external>(function(t8: Box<int>): string { return t8.toString(); }) }: external;");
}

TEST(RttiObjects, CreatedDuringAWalkWaitForFinish) {
  RttiFixture f(SHAPES);
  {
    common::Guard walk = f.rtti->startAstTraverse();
    auto reference = f.rtti->createRttiExpr(Types::INT(), f.program()->scope, nullptr);
    EXPECT_TRUE(f.holderMembers().empty());
  }
  EXPECT_TRUE(f.holderMembers().empty());
  f.rtti->finish();
  EXPECT_EQ(f.holderMembers().size(), 1u);
  // Outside a walk the variable enters its holder at once.
  auto reference = f.rtti->createRttiExpr(Types::STRING(), f.program()->scope, nullptr);
  EXPECT_EQ(f.holderMembers().size(), 2u);
}

// A type registered from annotations alone keeps its place with an empty variable;
// it gets its object when it is also registered as a generic argument, or is one of
// a registered type's, and then at its first place.
TEST(RttiObjects, AnnotatedTypesGetObjectsOnlyWhenAskedForAndKeepTheirPlace) {
  RttiFixture f(
      "import System;\n"
      "interface I {}\n"
      "class C : I {}\n"
      "class Box<T> { T v; Box(T v) { this.v = v; } }\n"
      "enum E { X = 1 }\n"
      "E e = E.X;\n"
      "I i = new C();\n"
      "string s = \"\";\n"
      "Box<int> b = new Box<int>(1);\n");
  // The string conversion the object's toString would call is not made: no other
  // type asks for it, so nothing would refer to it.
  const auto& wrapper = f.wrappers.getWrapperOf(f.typeOf("e")).getStructSymbol();
  ASSERT_TRUE(wrapper);
  parser::Structure* wrapperClass = compiler::astutils::symbols::getStructNode(wrapper.get());
  ASSERT_NE(wrapperClass, nullptr);
  const size_t wrapperMembers = wrapperClass->body.size();
  f.rtti->registerAnnotatedRttiType(f.typeOf("e"));
  f.rtti->registerAnnotatedRttiType(Types::INT());
  f.rtti->registerAnnotatedRttiType(f.typeOf("i"));
  f.rtti->registerAnnotatedRttiType(f.typeOf("s"));
  f.rtti->registerRttiType(f.typeOf("b"));
  f.rtti->registerRttiType(f.typeOf("s"));
  f.rtti->finish();
  const std::vector<std::string> members = f.holderMembers();
  // The global holder first, then the main file's (classes and interfaces of the file).
  ASSERT_EQ(members.size(), 5u) << ::testing::PrintToString(members);
  EXPECT_EQ(members[0], "static var t1 = {}: external;");
  EXPECT_EQ(members[1],
            "static var t1 = { t2: 'int', t3: function(t4: external): external { return false; }, t5: "
            "unsafe_cast<external>(function(t6: int): string { return new t7(t6).toString(); }) }: external;");
  EXPECT_EQ(members[2],
            "static var t1 = { t2: 'string', t3: function(t4: external): external { return false; }, t5: "
            "unsafe_cast<external>(function(t6: string): string { return new t7(t6).toString(); }) }: external;");
  EXPECT_EQ(members[3], "static var t1 = {}: external;");
  EXPECT_EQ(members[4],
            "static var t1 = { t2: 'Box<int>', t3: function(t4: external): external { return t4.t5 == t6; }, t7: "
            "unsafe_cast<external>(function(t8: Box<int>): string { return t8.toString(); }) }: external;");
  // The interface's instance test would read its flag field: the field is made all the same.
  EXPECT_EQ(printed(f.node<parser::InterfaceDeclaration>("I")), "interface I { <prototype> var t1: external; }");
  EXPECT_EQ(wrapperClass->body.size(), wrapperMembers);
}

// Without kept places (an output that writes only the holder statements used), a
// type registered from annotations alone leaves no variable; the objects made keep
// their order, and the interface's flag field is made all the same.
TEST(RttiObjects, WithoutKeptPlacesAnnotatedTypesLeaveNoVariable) {
  for (const bool placesKept : {true, false}) {
    RttiFixture f(
        "import System;\n"
        "interface I {}\n"
        "class C : I {}\n"
        "enum E { X = 1 }\n"
        "E e = E.X;\n"
        "I i = new C();\n"
        "string s = \"\";\n",
        placesKept);
    f.rtti->registerAnnotatedRttiType(f.typeOf("e"));
    f.rtti->registerAnnotatedRttiType(Types::INT());
    f.rtti->registerAnnotatedRttiType(f.typeOf("i"));
    f.rtti->registerRttiType(f.typeOf("s"));
    f.rtti->finish();
    std::vector<std::string> texts;
    for (const std::string& member : f.holderMembers()) texts.push_back(member.substr(0, member.find(", t3")));
    // The global holder first (E, int, string), then the main file's (I).
    const std::vector<std::string> kept = {"static var t1 = {}: external;", "static var t1 = {}: external;",
                                           "static var t1 = { t2: 'string'", "static var t1 = {}: external;"};
    const std::vector<std::string> made = {"static var t1 = { t2: 'string'"};
    EXPECT_EQ(texts, placesKept ? kept : made) << placesKept;
    EXPECT_EQ(printed(f.node<parser::InterfaceDeclaration>("I")), "interface I { <prototype> var t1: external; }");
  }
}

// The string conversion of a type registered from annotations alone is made at
// the type's turn when a wanted type, or a later such type, asks for one of the
// methods it makes (directly, or as the element converter of an array), so the
// methods keep the order they have when every conversion is made; else not at all.
TEST(RttiObjects, AnnotatedTypesMakeTheConversionsOthersShareAtTheirTurn) {
  struct Registration {
    const char* variable;
    bool annotated;
  };
  struct Case {
    std::vector<Registration> registered;
    // The enumerators of the enumerations whose conversions are made, in order.
    std::vector<std::string> conversions;
  };
  const std::vector<Case> cases = {
      {{{"e", true}}, {}},
      {{{"e", true}, {"e", true}}, {}},
      {{{"e", true}, {"ng", false}}, {"Y"}},
      {{{"e", true}, {"ng", false}, {"ne", false}}, {"X", "Y"}},
      {{{"e", true}, {"ng", false}, {"es", false}}, {"X", "Y"}},
      {{{"e", true}, {"g", true}, {"ne", true}}, {"X"}},
      {{{"ne", true}, {"g", true}, {"e", true}, {"g", false}}, {"X", "Y"}},
  };
  for (const Case& c : cases) {
    RttiFixture f(
        "import System;\n"
        "enum E { X = 1 }\n"
        "enum G { Y = 2 }\n"
        "E e = E.X; E? ne = null; E[] es = [E.X];\n"
        "G g = G.Y; G? ng = null;\n");
    std::string registered;
    for (const Registration& r : c.registered) registered += std::string(r.variable) + (r.annotated ? "* " : " ");
    parser::Structure* enumeration =
        compiler::astutils::symbols::getStructNode(f.front.finder().getSystemEnumerationSymbol().get());
    ASSERT_NE(enumeration, nullptr);
    const size_t before = enumeration->body.size();
    for (const Registration& r : c.registered) {
      if (r.annotated) {
        f.rtti->registerAnnotatedRttiType(f.typeOf(r.variable));
      } else {
        f.rtti->registerRttiType(f.typeOf(r.variable));
      }
    }
    f.rtti->finish();
    // A conversion's static function returns the enumerators' names.
    std::vector<std::string> made;
    for (size_t k = before; k < enumeration->body.size(); ++k) {
      const std::string text = printed(enumeration->body[k].get());
      for (const char* name : {"X", "Y"}) {
        if (text.find(std::string("return '") + name + "'") != std::string::npos) made.emplace_back(name);
      }
    }
    EXPECT_EQ(made, c.conversions) << registered;
  }
}

TEST(RttiObjects, TypeTextReadsTheObject) {
  RttiFixture f(SHAPES);
  auto text = f.rtti->createRttiMemberExpr(f.typeOf("b"), f.program()->scope, nullptr);
  EXPECT_EQ(printed(text.get()), "t1.t2");
  EXPECT_EQ(ga::getZorvType(text.get()), Types::STRING());
}

// ---- Instance tests ----

struct TestCase {
  const char* variable;
  const char* target;  // a variable whose declared type is the target
  const char* expected;
};

TEST(RttiInstanceTests, ShapesByTargetType) {
  RttiFixture f(std::string(SHAPES) +
                "C c = new C(); I i = new C(); Box<string> bs = new Box<string>(''); Pair<int, string> p = new "
                "Pair<int, string>(); Pair<int, string>? np = null; E e = E.X; int n = 1; C? nc = null;\n");
  const TestCase cases[] = {
      {"o", "c", "o instanceof C"},                                      // non-generic class: instanceof
      {"o", "nc", "o instanceof C"},                                     // an optional target is unwrapped
      {"o", "i", "!!o.t1"},                                              // interface flag
      {"o", "bs", "o.t1 == t2"},                                         // one type-information field
      {"nb", "b", "(nb != null) && (nb.t1 == t2)"},                      // null test first on an optional value
      {"o", "p", "(o.t1 == t2) && (o.t3 == t4)"},                        // two fields, both after each other
      {"nb", "np", "((nb != null) && (nb.t1 == t2)) && (nb.t3 == t4)"},  // null test, then both comparisons
      {"o", "e", "false"},                                               // an enumeration: false
      {"o", "n", "false"},                                               // a number: false
  };
  for (const TestCase& c : cases) {
    auto* variable = f.node<parser::VariableDeclarator>(c.variable);
    ExprPtr tested = f.helper.getNodeCreator().createIdentifier(variable->symbol, variable->scope.lock());
    ExprPtr test = f.rtti->createInstanceofTest(tested, f.typeOf(c.target), nullptr);
    EXPECT_EQ(printed(test.get()), c.expected) << c.variable << " against " << c.target;
    // Only a false result leaves the value in its slot.
    EXPECT_EQ(tested != nullptr, parser::isa<parser::BooleanLiteral>(test)) << c.target;
  }
}

TEST(RttiInstanceTests, WrittenTestsBecomeRunTimeTests) {
  RttiFixture f(std::string(SHAPES) +
                "bool t1 = o instanceof C;\n"
                "bool t2 = o instanceof I;\n"
                "bool t3 = o instanceof Box<int>;\n"
                "bool t4 = nb instanceof Box<int>;\n"
                "bool isA<T>(Object x) { return x instanceof T; }\n"
                "bool isBoxOf<T>(Object x) { return x instanceof Box<T>; }\n");
  f.walk();
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"t1", "o instanceof C"},
      {"t2", "!!o.t1"},
      {"t3", "o.t1 == t2"},
      {"t4", "(nb != null) && (nb.t1 == t2)"},
  };
  for (const auto& [variable, expected] : cases) {
    parser::Expression* test = f.init(variable).get();
    EXPECT_EQ(printed(test), expected) << variable;
    EXPECT_EQ(compiler::annotation::isOriginallyInstanceof(test), std::string(variable) != "t1") << variable;
  }
  // Inside generic code the parameter's type information is the function's own.
  EXPECT_EQ(f.functionText("isA"),
            "function isA(t1: external, x: Object): bool { return t1.t2(unsafe_cast<external>(x)); }");
  EXPECT_EQ(f.functionText("isBoxOf"), "function isBoxOf(t1: external, x: Object): bool { return x.t2 == t1; }");
}

// Dead-code elimination reads the marks of rewritten tests only when the helper says
// it made one: a test left as written, or none, makes no mark.
TEST(RttiInstanceTests, TheHelperTellsWhetherItMarkedARewrittenTest) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"", false},
      {"bool t = o instanceof C;\n", false},
      {"bool t = o instanceof I;\n", true},
      {"bool t = o instanceof Box<int>;\n", true},
      {"bool t = o instanceof C;\nbool u = nb instanceof Box<int>;\n", true},
  };
  for (const auto& [source, marked] : cases) {
    RttiFixture f(std::string(SHAPES) + source);
    EXPECT_FALSE(f.rtti->markedOriginalInstanceof()) << source;
    f.walk();
    EXPECT_EQ(f.rtti->markedOriginalInstanceof(), marked) << source;
  }
}

// ---- Interface flags ----

TEST(RttiInterfaceFlags, CopiesAlongOneAndTwoPathsButNotThroughTheBase) {
  RttiFixture f(
      "interface I {}\n"
      "interface K : I {}\n"
      "interface J<P> {}\n"
      "interface L<Q> : J<Q> {}\n"
      "class One : I {}\n"
      "class Two : I, K {}\n"
      "class Sub : One {}\n"
      "class Both : One, K {}\n"
      "class WithArg : J<int> {}\n"
      "class Own<T> : J<T> { Own() {} Own(int x) {} }\n"
      "class Nested<T> : L<T[]> {}\n");
  for (const char* name : {"One", "Two", "Sub", "Both", "WithArg", "Own", "Nested"})
    f.rtti->addInterfaceFlags(f.classSymbol(name).get());
  EXPECT_EQ(f.classText("One"), "class One { constructor() { super(); } <prototype> var t1 = true: external; }");
  EXPECT_EQ(f.classText("Two"),
            "class Two { constructor() { super(); } <prototype> var t1 = true: external; <prototype> var t2 = true: "
            "external; }");
  EXPECT_EQ(f.classText("Sub"), "class Sub { constructor() { super(); } }");
  // An interface after the base class still gets its flag, and its own bases theirs.
  EXPECT_EQ(f.classText("Both"),
            "class Both { constructor() { super(); } <prototype> var t1 = true: external; <prototype> var t2 = true: "
            "external; }");
  EXPECT_EQ(f.classText("WithArg"), "class WithArg { constructor() { super(); } <prototype> var t1 = t2: external; }");
  EXPECT_EQ(f.classText("Nested"), "class Nested { constructor() { super(); } }");
  // Each constructor of a class filling J's field from its own parameter gets its copy.
  f.walk();
  EXPECT_EQ(f.classText("Own"),
            "class Own { constructor(t1: external) { super(); this.t2 = t1; this.t3 = t1; } constructor(t4: external, "
            "x: int) { super(); this.t5 = t4; this.t6 = t4; } var t7 = <illegal>: external; var t8 = <illegal>: "
            "external; var t9 = <illegal>: external; }");
}

// The statement inside any modifier wrappers.
parser::Statement* stripped(parser::Statement* statement) {
  while (auto* modifier = parser::dyn_cast<parser::StatementModifier>(statement)) statement = modifier->wrapped.get();
  return statement;
}

// A class copies the flags of its interfaces in the order it lists them, once each,
// passing by its base class: the k-th copy is named after the k-th interface's flag.
TEST(RttiInterfaceFlags, CopiesFollowTheOrderOfTheBases) {
  struct Case {
    const char* name;
    std::vector<const char*> interfaces;  // whose flags the copies take, in order
  };
  const Case cases[] = {
      {"Pm", {"M", "I"}},
      {"Pi", {"I", "M"}},
      {"Pb", {"N", "M"}},
      {"Pk", {"M", "K", "I"}},
  };
  RttiFixture f(
      "interface I {}\n"
      "interface M {}\n"
      "interface N {}\n"
      "interface K : I {}\n"
      "class B : I {}\n"
      "class Pm : M, I {}\n"
      "class Pi : I, M {}\n"
      "class Pb : B, N, M {}\n"
      "class Pk : M, K {}\n");
  for (const Case& c : cases) {
    f.rtti->addInterfaceFlags(f.classSymbol(c.name).get());
    std::vector<symbol_table::Symbol*> copied;
    for (const auto& member : f.node<parser::ClassDeclaration>(c.name)->body) {
      auto* statement = parser::dyn_cast<parser::VariableStatement>(stripped(member.get()));
      if (statement == nullptr || !statement->declaration) continue;
      for (const auto& declarator : statement->declaration->declarators) {
        copied.push_back(ga::getSymbolOfSameNameDecl(declarator.get()).get());
      }
    }
    std::vector<symbol_table::Symbol*> flags;
    for (const char* interface : c.interfaces) {
      auto* flag = parser::dyn_cast<parser::VariableStatement>(
          stripped(f.node<parser::InterfaceDeclaration>(interface)->body.at(0).get()));
      ASSERT_NE(flag, nullptr) << interface;
      flags.push_back(flag->declaration->declarators.at(0)->symbol.get());
    }
    EXPECT_EQ(copied, flags) << c.name;
  }
}

// ---- toString of generic values ----

TEST(RttiToString, LooselyConstrainedReceiverReadsTheValueToStringFunction) {
  RttiFixture f(
      "class Base {}\n"
      "string any<T : *>(T v) { return v.toString(); }\n"
      "string byClass<T : Base>(T v) { return v.toString(); }\n");
  f.walk();
  EXPECT_EQ(f.functionText("any"),
            "function any(t1: external, v: T): string { return t1.t2(unsafe_cast<external>(v)); }");
  EXPECT_EQ(f.functionText("byClass"), "function byClass(t1: external, v: T): string { return v.toString(); }");
}

// ---- Type-information parameters and arguments ----

TEST(RttiTypeInfoParams, Shapes) {
  RttiFixture f(
      "class Box<T> {\n"
      "  T v;\n"
      "  Box(T x) { this.v = x; }\n"
      "  Box(int a, T x) { this(x); }\n"
      "  static int s(int y) { return y; }\n"
      "  int m() { return s(1); }\n"
      "}\n"
      "class Sub<U> : Box<U> { Sub(U u) { super(u); } }\n"
      "class IntBox : Box<int> { IntBox() { super(0); } }\n"
      "class Plain { Plain() {} static int g<V>(V v) { return 1; } }\n"
      "int f<T>(T x) { return g<T>(x); }\n"
      "int g<T>(T y) { return 0; }\n"
      "Box<int> b = new Box<int>(1);\n"
      "int r1 = f<int>(1);\n"
      "int r2 = Box<int>.s(2);\n"
      "int r3 = Plain.g<string>('');\n");
  f.walk();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {f.classText("Box"),
       "class Box { var v: T; constructor(t1: external, x: T) { super(); this.t2 = t1; this.v = x; } constructor(t3: "
       "external, a: int, x: T) { this(t3, x); this.t4 = t3; } static function s(t5: external, y: int): int { return "
       "y; } function m(): int { return s(this.t6, 1); } var t7 = <illegal>: external; }"},
      {f.classText("Sub"),
       "class Sub { constructor(t1: external, u: U) { super(t1, u); this.t2 = t1; } var t3 = <illegal>: external; }"},
      {f.classText("IntBox"), "class IntBox { constructor() { super(t1, 0); } }"},
      {f.classText("Plain"),
       "class Plain { constructor() { super(); } static function g(t1: external, v: V): int { return 1; } }"},
      {f.functionText("f"), "function f(t1: external, x: T): int { return g<T>(t1, x); }"},
      {printed(f.init("b").get()), "new Box<int>(t1, 1)"},
      {printed(f.init("r1").get()), "f<int>(t1, 1)"},
      {printed(f.init("r2").get()), "Box<int>.s(t1, 2)"},
      {printed(f.init("r3").get()), "Plain.g<string>(t1, '')"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;
  // A callee's type gains the parameters its call gained.
  auto* call = static_cast<parser::CallExpression*>(f.init("r1").get());
  EXPECT_EQ(ga::getZorvType(call->callee.get()).getFormalParamsNumber(), 2u);
}

// The callee's new type is the one that inserting a parameter of external type in
// front, once per added argument, makes: names, the variadic position and the
// return type follow.
TEST(RttiTypeInfoParams, CalleeTypeGainsOneLeadingParameterPerAddedArgument) {
  RttiFixture f(
      "class Pair<A, B> { Pair(A a, B b) { } }\n"
      "class Sub<U> : Pair<U, int> { Sub(U u) { super(u, 1); } }\n"
      "string f<T, V>(T x, ...V rest) { return ''; }\n"
      "string r = f<int, bool>(1, true, false);\n");
  auto* call = static_cast<parser::CallExpression*>(f.init("r").get());
  auto* sub = f.node<parser::ClassDeclaration>("Sub");
  parser::CallExpression* superCall = nullptr;
  struct Find final : parser::VisitorVisitChildrenByDefault {
    parser::CallExpression** found = nullptr;
    void visit(parser::CallExpression* node) override {
      if (parser::isa<parser::SuperExpression>(node->callee)) *found = node;
      visitChildren(node);
    }
  } find;
  find.found = &superCall;
  sub->accept(&find);
  ASSERT_NE(superCall, nullptr);
  const auto widened = [](ZorvType type, size_t times) {
    for (size_t k = 0; k < times; ++k) {
      type = compiler::TypeCreator::createFunctionTypeWithExtraParam(type, Types::EXTERNAL(), 0);
    }
    return type;
  };
  const ZorvType recorded = ga::getZorvType(call->callee.get());
  const ZorvType superRecorded = ga::getZorvType(superCall->callee.get());
  f.walk();
  const ZorvType& callee = ga::getZorvType(call->callee.get());
  EXPECT_EQ(callee, widened(recorded, 2));
  EXPECT_EQ(callee.getVariadicParamIndx(), 3);
  EXPECT_EQ(callee.getParamNames(), widened(recorded, 2).getParamNames());
  EXPECT_EQ(ga::getZorvType(superCall->callee.get()), widened(superRecorded, 2));
  EXPECT_EQ(ga::getZorvType(superCall->callee.get()).getFormalParamsNumber(), 4u);
}

// The callee of a generic call loses its type arguments when it gains the
// type-information parameters: inferred ones stay on the call for the dead-code
// elimination, written ones stand in the callee.
TEST(RttiTypeInfoParams, InferredTypeArgumentsStayOnTheCall) {
  RttiFixture f(
      "class C {}\n"
      "C c = new C();\n"
      "int f<T, U>(T x, U y) { return 0; }\n"
      "int inferred = f(c, true);\n"
      "int written = f<C, bool>(c, true);\n");
  f.walk();
  auto* inferred = static_cast<parser::CallExpression*>(f.init("inferred").get());
  auto* written = static_cast<parser::CallExpression*>(f.init("written").get());
  EXPECT_FALSE(ga::getZorvType(inferred->callee.get()).hasGenericArgs());
  const auto* args = compiler::annotation::getInferredGenericArgs(inferred);
  ASSERT_NE(args, nullptr);
  ASSERT_EQ(args->size(), 2u);
  EXPECT_EQ(args->at(0).type, f.typeOf("c"));
  EXPECT_EQ(args->at(1).type, Types::BOOLEAN());
  EXPECT_EQ(compiler::annotation::getInferredGenericArgs(written), nullptr);
}

// In a function expression of a method, `this` is not the object: the type
// information of the class's parameter is read from the variable that the method
// keeps the object in, when it keeps one, and from `this` in the method itself.
TEST(RttiTypeInfoParams, ClassParameterInAClosureReadsTheKeptObject) {
  RttiFixture f(
      "import System;\n"
      "class Box<T> {\n"
      "  bool() kept(Object o) { bool direct = o instanceof T; return bool() { return o instanceof T; }; }\n"
      "  bool() plain(Object o) { return bool() { return o instanceof T; }; }\n"
      "}\n");
  auto* kept = f.node<parser::FunctionDeclaration>("kept");
  compiler::transformation_annotation::markAsVarKeepingThisForClosureRequired(kept);
  f.helper.addVariableKeepingThisForClosure(kept);
  f.walk();
  EXPECT_EQ(f.functionText("kept"),
            "function kept(o: Object): bool() { var t1 = this: Box; var direct = "
            "this.t2.t3(unsafe_cast<external>(o)): bool; return function(): bool { return "
            "t1.t4.t5(unsafe_cast<external>(o)); }; }");
  EXPECT_EQ(f.functionText("plain"),
            "function plain(o: Object): bool() { return function(): bool { return "
            "this.t1.t2(unsafe_cast<external>(o)); }; }");
}

}  // namespace
}  // namespace zorv::testing
