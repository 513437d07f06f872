/*
 * Runs small snippets through the compiler front end and looks at two services: the getter that
 * finds and marks the functions an expression can yield, and the resolver that leaves one type
 * where a node's record held several. A Linked builds the program, and the records on its tree
 * nodes are the state that everything shares. Programs built with type checking already carry
 * settled records. Unchecked ones are typed by hand with insertType, then resolve() rewrites those
 * records in place, so the inserts have to come before it and the assertions after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compiler/casts/CastChecker.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typecheck/AmbiguousTypeResolver.h"
#include "compiler/typecheck/FuncMaybeSendToExternalGetter.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"

namespace zorv::compiler {
namespace {

// A main program after linking (and type checking when asked), with the
// services that the external-reach getter and the resolver take.
class Linked {
 public:
  // The program is registered as main, the name by which all() and first() look it up again. With
  // typeCheck false the nodes start without type records, so a test can put in records that
  // checking would not produce.
  explicit Linked(const std::string& text, bool typeCheck, bool withStdLib = false)
      : front({{"main", text}}, withStdLib, false, typeCheck),
        wrappers(front.finder()),
        typeUtils(ITypeUtils::create(front.finder(), wrappers)),
        castChecker(wrappers, front.finder(), *typeUtils) {}

  // Tests index the returned list by position, so a change to a snippet shifts the literal or type
  // that an index such as literals[2] means.
  template <class T>
  std::vector<T*> all(const std::string& name = "") {
    return testing::nodesOf<T>(front.program("main"), name);
  }
  // The pointer goes into the tree held by front, so it must not be used after the Linked is gone.
  template <class T>
  T* first(const std::string& name = "") {
    return testing::firstNodeOf<T>(front.program("main"), name);
  }
  // The tasks run last first: a program's walk depends on no other's.
  void resolve() {
    // The resolver rewrites the type records of the programs it is given; text read with typeText
    // before this call may differ from text read after it.
    AmbiguousTypeResolver::resolveAmbiguousTypes(front.finder(), wrappers, front.compiler().getPrograms(),
                                                 [](size_t count, const std::function<void(size_t)>& task) {
                                                   // The index is unsigned, so the loop counts from
                                                   // count down to 1 and passes i - 1: three tasks run
                                                   // as 2, 1, 0, and a count of zero runs nothing. A
                                                   // condition of i >= 0 would hold forever.
                                                   for (size_t i = count; i > 0; --i) task(i - 1);
                                                 });
  }

  // The dash keeps a node without a record apart from one whose record is ERROR, which prints as
  // <ERROR>; several tests depend on that difference.
  static std::string typeText(const parser::Node* node) {
    return global_annotation::hasTypeAnnotation(node) ? global_annotation::getZorvType(node).toString() : "-";
  }

  // Members are built in the order declared here: the wrapper manager takes the finder of front,
  // the type utilities take both, and the cast checker takes all three. Moving one above something
  // it uses would hand it an object not yet built.
  testing::FrontEnd front;
  WrapperManager wrappers;
  std::unique_ptr<ITypeUtils> typeUtils;
  CastChecker castChecker;
};

// The order of the arguments matters, because the resolver falls back to the first alternative
// when the context selects none: INT before BYTE ends as int, byte[] before int[] ends as byte[].
ZorvType multiChoice(std::initializer_list<ZorvType> types) {
  ZorvType::MultiChoiceSet set;
  for (const ZorvType& type : types) set.insert_back(type);
  return TypeCreator::createMultiChoice(std::move(set));
}

// The names are compared as an ordered list. A conditional yields its second branch first, so c ?
// f : g gives g, f, while the array [f, g] gives f, g.
TEST(ExternalReach, FunctionsAnExpressionCanYield) {
  const std::string declarations =
      "void f() { }\nvoid g() { }\nvoid k<T>() { }\nclass K { }\nvoid bad(K v) { }\n"
      "bool c = true;\nint x = 1;\nvar y = 1;\nclass M { static void s() { } }\n";
  // Each expression becomes the initialiser of a variable a placed after the shared declarations,
  // so it may use any name declared there.
  struct Case {
    std::string expression;
    // An empty list means that the expression yields no function to mark. That holds for a generic
    // instance, a function behind an external cast, one inside an object literal, and bad, whose
    // parameter is of class type. For || the right operand counts: x || f yields f, but f || x
    // yields nothing.
    std::vector<std::string> functions;
  } cases[] = {
      {"c ? f : g", {"g", "f"}},
      {"x || f", {"f"}},
      {"f || x", {}},
      {"[f, g]", {"f", "g"}},
      {"(f)", {"f"}},
      {"(x, f)", {"f"}},
      {"y = f", {"f"}},
      {"k<int>", {}},
      {"(external) f", {}},
      {"{ a: f }", {}},
      {"bad", {}},
      {"x", {}},
      {"f", {"f"}},
      {"M.s", {"s"}},
      {"[f][0]", {}},
      {"c ? M.s : bad", {"s"}},
      {"x + 1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    // A new program for each row keeps the records and flags of one expression away from the next.
    Linked program(declarations + "var a = " + c.expression + ";", true);
    FuncMaybeSendToExternalGetter getter(program.castChecker);
    std::vector<std::string> names;
    // The declarator's init is still owned by the tree; the getter receives a plain pointer and
    // returns pointers to function nodes of that same tree.
    for (parser::Node* function :
         getter.getAllFuncsFromExpr(program.first<parser::VariableDeclarator>("a")->init.get())) {
      names.push_back(testing::nameOf(function));
    }
    EXPECT_EQ(names, c.functions);
  }
}

TEST(ExternalReach, MarkingSetsTheFlagOnce) {
  // The conditional goes nowhere, so that only the getter marks.
  Linked program("void f() { }\nvoid g() { }\nbool c = true;\nc ? f : g;", true);
  FuncMaybeSendToExternalGetter getter(program.castChecker);
  // A null expression is accepted by both calls: the first returns an empty list, the second marks
  // nothing.
  EXPECT_TRUE(getter.getAllFuncsFromExpr(nullptr).empty());
  getter.markAllFuncs(nullptr);
  auto* f = program.first<parser::FunctionDeclaration>("f");
  auto* g = program.first<parser::FunctionDeclaration>("g");
  // Taken after checking and after the null call, this shows that neither has set the flag, so the
  // flags seen below come from the two calls on the conditional.
  EXPECT_FALSE(annotation::isMarkedAsMaybeSendToExternal(f));
  // Despite the variable's name this is the conditional statement's expression, not an
  // initialiser.
  parser::Expression* init = program.first<parser::ConditionalExpression>();
  getter.markAllFuncs(init);
  // A repeated marking has to leave the flags as the first one set them.
  getter.markAllFuncs(init);
  EXPECT_TRUE(annotation::isMarkedAsMaybeSendToExternal(f));
  EXPECT_TRUE(annotation::isMarkedAsMaybeSendToExternal(g));
}

TEST(ExternalReach, DeferredMarksAreListedInOrderAndNotSet) {
  Linked program("void f() { }\nvoid g() { }\nbool c = true;\nc ? f : g;\n[g];", true);
  FuncMaybeSendToExternalGetter getter(program.castChecker);
  std::vector<parser::Node*> deferred;
  // From here on markAllFuncs appends to this vector and leaves the nodes' flags alone. The getter
  // is given the vector's address, so the vector must stay alive while marks are being made.
  getter.deferMarks(&deferred);
  getter.markAllFuncs(nullptr);
  getter.markAllFuncs(program.first<parser::ConditionalExpression>());
  getter.markAllFuncs(program.first<parser::ArrayExpression>());
  auto* f = program.first<parser::FunctionDeclaration>("f");
  auto* g = program.first<parser::FunctionDeclaration>("g");
  // The conditional adds g and then f, and the array adds g again. Repeats are kept, and the null
  // call in between added no entry.
  EXPECT_EQ(deferred, (std::vector<parser::Node*>{g, f, g}));
  EXPECT_FALSE(annotation::isMarkedAsMaybeSendToExternal(f));
  EXPECT_FALSE(annotation::isMarkedAsMaybeSendToExternal(g));
}

TEST(AmbiguousTypeResolution, LiteralsTakeTheirContextAfterChecking) {
  struct Case {
    std::string source;
    // Every numeric literal in the source must end with this type, so in c ? 1 : 2.5 both the 1
    // and the 2.5 are double, and [[1], [2, 3]] checks three literals.
    std::string literalType;
  } cases[] = {
      {"byte b = 5;", "byte"},
      {"double d = 5;", "double"},
      {"float f = 5;", "int"},
      {"5;", "int"},
      {"3000000000;", "unsigned int"},
      {"long l = -5;", "long"},
      {"external e = 5;", "int"},
      {"unsigned short u = 5, v = 6;", "unsigned short"},
      // The overload chosen for the call gives the argument its type.
      {"void f(byte b) { }\nvoid f(short s) { }\nvoid f(int i) { }\nvoid f(double d) { }\nf(5);", "int"},
      {"void f(short s) { }\nvoid f(double d) { }\nf(5);", "double"},
      // The other branch of a conditional widens the literal branch.
      {"bool c = true;\ndouble d = c ? 1 : 2.5;", "double"},
      {"bool c = true;\nc ? 1 : 2.5;", "double"},
      // A literal array takes its element type from the typed array it is assigned to.
      {"short[] a = [1, 2];", "short"},
      {"double[] a;\na = [1, 2];", "double"},
      {"short[][] a = [[1], [2, 3]];", "short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // resolve() is not called here: building the program with type checking on already leaves
    // single types on the literals.
    Linked program(c.source, true);
    EXPECT_TRUE(program.front.diagnostics().empty());
    for (parser::NumericLiteral* literal : program.all<parser::NumericLiteral>()) {
      EXPECT_EQ(Linked::typeText(literal), c.literalType);
    }
  }
  // The table looks at literals only. Here the minus expression around the 5 must have taken the
  // declared long as well.
  Linked negated("long l = -5;", true);
  EXPECT_EQ(Linked::typeText(negated.first<parser::UnaryExpression>()), "long");
}

// The walk reaches literals wherever they are nested: in the object of a named
// member, in a called member's object, in arguments of a constructor whose result
// is indexed, and in the target of an assignment. Each ends with a single type.
TEST(AmbiguousTypeResolution, NestedLiteralsEndWithOneType) {
  const std::string declarations =
      "class K { public int[] v; public K(int[] v) { this.v = v; } }\nint[][] m = [[1]];\n";
  const char* const sources[] = {
      "new K([1, 2]).v[0] = 3;",
      "m[0][1] = 2;",
      "m[1 + 2];",
      "[1, 2].join(\",\");",
      "(1 + 2).toString().length;",
      "int n = new K([4]).v.length + ([5][0] ?? 6);",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    Linked program(declarations + source, true, true);
    EXPECT_TRUE(program.front.diagnostics().empty());
    const auto literals = program.all<parser::NumericLiteral>();
    // The [[1]] in the declarations supplies one literal, so a count of two or more proves that
    // the snippet's own literals were found too.
    ASSERT_GE(literals.size(), 2u);
    for (parser::NumericLiteral* literal : literals) {
      SCOPED_TRACE(literal->value.str());
      // This stops the test before getZorvType is asked for a record that is not there.
      ASSERT_TRUE(global_annotation::hasTypeAnnotation(literal));
      const ZorvType::Kind kind = global_annotation::getZorvType(literal).getKind();
      EXPECT_NE(kind, ZorvType::Kind::AMBIGUOUS_INTEGRAL);
      EXPECT_NE(kind, ZorvType::Kind::NONE);
    }
  }
}

TEST(AmbiguousTypeResolution, ContextRulesOnHandTypedTrees) {
  Linked program("System.Dictionary<int> d = {};\nint n = {};\nvar m = 1;\nSystem.Dictionary<int> p = 2;\n5;\n6;",
                 false, true);
  // One declaration per context: d and p get a dictionary type, n gets int and m gets external.
  // The record put on the written type is what the initialiser sees as its context.
  const auto declarations = program.all<parser::VariableDeclaration>();
  ASSERT_EQ(declarations.size(), 4u);
  const ZorvType dictOfInt = TypeCreator::createStructWithSingleGenericArg(
      program.front.finder().getSystemDictionarySymbol(), Types::INT(), parser::VarianceKind::NONE);
  global_annotation::insertType(declarations[0]->type.get(), dictOfInt);
  global_annotation::insertType(declarations[1]->type.get(), Types::INT());
  global_annotation::insertType(declarations[2]->type.get(), Types::EXTERNAL());
  global_annotation::insertType(declarations[3]->type.get(), dictOfInt);
  const auto objects = program.all<parser::ObjectExpression>();
  ASSERT_EQ(objects.size(), 2u);
  global_annotation::insertType(objects[0], ZorvType::createEmptyDict(1));
  global_annotation::insertType(objects[1], ZorvType::createEmptyDict(1));
  const auto literals = program.all<parser::NumericLiteral>();
  // In source order these are the 1 of m, the 2 of p, and the loose 5 and 6.
  ASSERT_EQ(literals.size(), 4u);
  const ZorvType intArray = TypeCreator::createArrayType(Types::INT(), 1, parser::VarianceKind::NONE);
  // Both literals get the same two alternatives, so the different results below can only come from
  // their contexts. The resolver works from the record, hence a number may carry array types here.
  global_annotation::insertType(literals[0], multiChoice({intArray, Types::MIXED_ARRAY()}));
  global_annotation::insertType(literals[1], multiChoice({intArray, Types::MIXED_ARRAY()}));
  // The 5 gets a NONE record and the 6 is left without any, to tell the two cases apart.
  global_annotation::insertType(literals[2], Types::NONE());

  program.resolve();
  // An empty dictionary takes a dictionary context, and only that.
  EXPECT_EQ(Linked::typeText(objects[0]), dictOfInt.toString());
  // The int context of n is no dictionary, so the empty dictionary type stays as it was.
  EXPECT_EQ(Linked::typeText(objects[1]), ZorvType::createEmptyDict(1).toString());
  // A mixed array alternative answers an external context; other contexts take the first.
  EXPECT_EQ(Linked::typeText(literals[0]), "external[]");
  // A dictionary context matches neither int[] nor the mixed array, so the first alternative wins.
  EXPECT_EQ(Linked::typeText(literals[1]), "int[]");
  // A recorded NONE ends ERROR; an expression without record stays without one.
  EXPECT_EQ(Linked::typeText(literals[2]), "<ERROR>");
  EXPECT_EQ(Linked::typeText(literals[3]), "-");
  // Written types that were never typed end ERROR.
  for (parser::IdentifierType* type : program.all<parser::IdentifierType>("System")) {
    EXPECT_EQ(Linked::typeText(type), "<ERROR>");
  }
}

// Written types and parameters end typed: a recorded NONE and a missing record
// both become ERROR, a recorded type stays.
TEST(AmbiguousTypeResolution, TypeNodesAndParametersEndTyped) {
  Linked program("int a = 1;\nbyte b = 2;\nvoid f(int p, int q) { }", false);
  const auto types = program.all<parser::IdentifierType>();
  const auto parameters = program.all<parser::FormalParameter>();
  // With at least three types, the loop that starts at index 2 has one or more untyped nodes to
  // check.
  ASSERT_GE(types.size(), 3u);
  ASSERT_EQ(parameters.size(), 2u);
  global_annotation::insertType(types[0], Types::NONE());
  global_annotation::insertType(types[1], Types::BYTE());
  global_annotation::insertType(parameters[0], Types::NONE());
  program.resolve();
  EXPECT_EQ(Linked::typeText(types[0]), "<ERROR>");
  EXPECT_EQ(Linked::typeText(types[1]), "byte");
  for (size_t i = 2; i < types.size(); ++i) EXPECT_EQ(Linked::typeText(types[i]), "<ERROR>");
  EXPECT_EQ(Linked::typeText(parameters[0]), "<ERROR>");
  EXPECT_EQ(Linked::typeText(parameters[1]), "<ERROR>");
}

TEST(AmbiguousTypeResolution, MissingContextNodesResolveByDefault) {
  Linked program("var z = 7;\nswitch (1) { case 2: }\nenum E { A = 3 }\nint[] y = [];\nfor (int x in y) { }", false);
  // Each reset takes away a child that would give its neighbours a context: the declared type, the
  // switch expression, the enum's underlying type and the loop variable. The resolver has to walk
  // on past the null pointers.
  program.first<parser::VariableDeclaration>()->type.reset();
  program.first<parser::SwitchStatement>()->discriminant.reset();
  program.first<parser::EnumDeclaration>()->underlyingType.reset();
  auto* loop = program.first<parser::ForInStatement>();
  loop->left.reset();
  const auto literals = program.all<parser::NumericLiteral>();
  // The snippet has four numbers, but the 1 went away with the switch expression, which leaves 7,
  // 2 and 3.
  ASSERT_EQ(literals.size(), 3u);
  const ZorvType open = multiChoice({Types::INT(), Types::BYTE()});
  for (parser::NumericLiteral* literal : literals) global_annotation::insertType(literal, open);
  global_annotation::insertType(loop->right.get(), open);
  program.resolve();
  for (parser::NumericLiteral* literal : literals) EXPECT_EQ(Linked::typeText(literal), "int");
  EXPECT_EQ(Linked::typeText(loop->right.get()), "int");
}

// The object of an indexing takes the array of the element type recorded for the
// indexing; only a multi-choice object is rewritten by that context.
TEST(AmbiguousTypeResolution, IndexedObjectsTakeTheArrayOfTheElement) {
  const ZorvType intArray = TypeCreator::createArrayType(Types::INT(), 1, parser::VarianceKind::NONE);
  const ZorvType byteArray = TypeCreator::createArrayType(Types::BYTE(), 1, parser::VarianceKind::NONE);
  struct Case {
    const char* what;
    // Recorded on the indexing itself. With BYTE the object's context is byte[], which picks the
    // second alternative of int[], byte[]; with STRING the context is string[], which is no
    // alternative, so int[] is taken as the first.
    ZorvType element;
    ZorvType object;
    std::string objectAfter;
  } cases[] = {
      {"multi-choice object, element of an alternative", Types::BYTE(), multiChoice({intArray, byteArray}), "byte[]"},
      {"multi-choice object, element of none", Types::STRING(), multiChoice({intArray, byteArray}), "int[]"},
      {"multi-choice object, untyped element", Types::ERROR(), multiChoice({byteArray, intArray}), "byte[]"},
      {"object recorded NONE", Types::BYTE(), Types::NONE(), "<ERROR>"},
      {"settled object", Types::BYTE(), intArray, "int[]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Linked program("[5][0];", false);
    auto* member = program.first<parser::MemberExpression>();
    ASSERT_NE(member, nullptr);
    // A computed member is the bracket form; the rule under test concerns that form and not a
    // named member.
    ASSERT_TRUE(member->computed);
    global_annotation::insertType(member, c.element);
    global_annotation::insertType(member->object.get(), c.object);
    // Two alternatives with INT first make the fallback visible: the byte recorded for the element
    // must not reach the index.
    global_annotation::insertType(member->property.get(), multiChoice({Types::INT(), Types::BYTE()}));
    program.resolve();
    EXPECT_EQ(Linked::typeText(member->object.get()), c.objectAfter);
    // The index has no context: it takes its first alternative.
    EXPECT_EQ(Linked::typeText(member->property.get()), "int");
  }
}

TEST(AmbiguousTypeResolution, ArgumentsOfDeclaredFunctionsTakeTheParameterTypes) {
  // Both runs give the callee the same function type, so the symbol is the only difference between
  // them.
  for (bool withSymbol : {true, false}) {
    SCOPED_TRACE(withSymbol ? "callee with symbol" : "callee without symbol");
    // Unchecked: the rows set the callee's records themselves.
    Linked program("void f(byte a, string s) { }\nf(5, \"x\", 7);", false);
    auto* call = program.first<parser::CallExpression>();
    auto* callee = static_cast<parser::Identifier*>(call->callee.get());
    auto* function = program.first<parser::FunctionDeclaration>("f");
    if (withSymbol) global_annotation::setSymbolNodeRefersTo(callee, function->symbol);
    global_annotation::insertType(
        callee, TypeCreator::createFunctionType(
                    Types::VOID(),
                    std::make_shared<const ZorvType::TypeList>(ZorvType::TypeList{Types::BYTE(), Types::STRING()}),
                    {"a", "s"}, -1));
    // INT comes first, so byte can appear only where a parameter type was used as context.
    const ZorvType open = multiChoice({Types::INT(), Types::BYTE()});
    global_annotation::insertType(call->arguments[0].get(), open);
    global_annotation::insertType(call->arguments[2].get(), open);
    program.resolve();
    // With the symbol the 5 takes the byte of parameter a. Without it the function type alone
    // gives no context, and the argument falls back to int.
    EXPECT_EQ(Linked::typeText(call->arguments[0].get()), withSymbol ? "byte" : "int");
    // The call has three arguments for two parameters, so the 7 has no parameter to take a type
    // from and ends as int in both runs.
    EXPECT_EQ(Linked::typeText(call->arguments[2].get()), "int");
  }
}

}  // namespace
}  // namespace zorv::compiler
