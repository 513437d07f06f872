// Calls and new expressions: argument checks and their reports, callee texts,
// generic argument inference, constructor and overload choice.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typecheck/TcAnnotations.h"
#include "compiler/typecheck/TypeAnnotationChecker.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using parser::CallExpression;
using parser::Expression;
using parser::MemberExpression;
using parser::VarianceKind;
using symbol_table::Symbol;

// Lets a test call single steps of the checker on a program whose expressions are not typed yet.
// The constructor types just the written types; callee symbols, argument types and object types
// are then put in by the tests, which compare the result and the reports of that one step.
class CallFixture : public testing::CheckerFixture {
 public:
  // The written types of every program are typed, as the first pass of a check does.
  explicit CallFixture(const std::string& text, bool withStdLib = false) : CheckerFixture(text, withStdLib) {
    // The flag is on just while written types are visited and must be off again before a test
    // visits an expression through the same peer.
    peer.checkingTypeAnnotations() = true;
    for (const auto& p : front.compiler().getPrograms()) {
      for (parser::Type* type : TypeAnnotationCollector::getAllTopTypes(p.get())) peer.visit(type);
    }
    peer.checkingTypeAnnotations() = false;
  }

  // The index follows the order in which nodes() lists the calls, which the tests take to be
  // source order from 0. A wrong index throws from at() instead of reading past the end.
  CallExpression* call(size_t index) { return nodes<CallExpression>().at(index); }
  std::shared_ptr<Symbol> function(const std::string& name) { return node<parser::FunctionDeclaration>(name)->symbol; }
  // Searches the program's own top scope and no other, so a member of a module or class has to be
  // reached from its owner with lookupProperty. Tests check the result for null where they go on
  // to use it.
  std::shared_ptr<Symbol> global(const std::string& name) { return program()->scope.lock()->lookupLocally(name); }
  ZorvType classType(const std::string& name) { return TypeCreator::createFromSymbol(global(name)); }
  // The callee of the call refers to the symbol.
  CallExpression* callOf(size_t index, const std::shared_ptr<Symbol>& symbol) {
    CallExpression* c = call(index);
    global_annotation::setSymbolNodeRefersTo(c->callee.get(), symbol);
    return c;
  }
  // The diagnostics raised since the last call.
  std::vector<std::string> fresh() {
    // diagnostics() returns the whole list each time, so the part already handed out is cut off by
    // position. With one report seen and three in the list, the entries at 1 and 2 are returned.
    // This relies on new reports being added at the end.
    std::vector<std::string> all = diagnostics();
    std::vector<std::string> added(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    seen = all.size();
    return added;
  }

 private:
  // How many diagnostics fresh() has already returned.
  size_t seen = 0;
};

const ZorvType ERR = Types::ERROR();
const ZorvType INT = Types::INT();
const ZorvType BOOL = Types::BOOLEAN();
const ZorvType STR = Types::STRING();

// The argument and parameter types come from the row, not from the source, so they need not match
// the literals in the text. The source call supplies the argument nodes that are written to and
// the location of the report.
TEST(CallArguments, CountAndConversionAgainstTheParameters) {
  const ZorvType none = Types::NONE();
  struct Row {
    size_t call;
    std::vector<ZorvType> args, params;
    bool fits;
    std::vector<std::string> diagnostics;
    std::vector<ZorvType> stored;  // the recorded type of each argument afterwards
  };
  // Checking stops at the first argument that does not fit. For {INT, BOOL} against {INT, STR} the
  // first argument is recorded as int, the second is reported and stays NONE. An ERROR on either
  // side also refuses, but without a report, and an ERROR in first place leaves the later bool
  // untested.
  const std::vector<Row> rows = {
      // A count mismatch tests no argument.
      {1,
       {INT, INT, INT},
       {INT, STR},
       false,
       {"E5023 No overload for `f' that takes `3' argument(s) @ t 3:0"},
       {none, none, none}},
      {0,
       {INT, BOOL},
       {INT, STR},
       false,
       {"E5024 No overload for `f' matching signature `f(int, bool)' @ t 2:0"},
       {INT, none}},
      {0, {INT, ERR}, {INT, STR}, false, {}, {INT, none}},
      {0, {INT, BOOL}, {INT, ERR}, false, {}, {INT, none}},
      {0, {ERR, BOOL}, {INT, STR}, false, {}, {none, none}},
      {2, {INT}, {INT}, true, {}, {INT}},
      // Only primitive, typed-array and callable parameters keep the argument's type.
      {2, {Types::BYTE()}, {Types::EXTERNAL()}, true, {}, {none}},
      {2, {Types::BYTE()}, {INT}, true, {}, {Types::BYTE()}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.call) + " " + row.args.front().toString());
    // Built anew for each row, because the recorded types live on the argument nodes: rows that
    // share a call would otherwise see what an earlier row stored there.
    CallFixture g("void f(int a, string b) { }\nf(1, 2);\nf(1, 2, 3);\nf(1);");
    CallExpression* c = g.callOf(row.call, g.function("f"));
    EXPECT_EQ(g.peer.tcUtils().typeCheckArguments(row.args, row.params, c, g.peer.log()), row.fits);
    EXPECT_EQ(g.fresh(), row.diagnostics);
    // The loop below indexes both lists by the same position, so a difference in length must end
    // the test first.
    ASSERT_EQ(c->arguments.size(), row.stored.size());
    for (size_t i = 0; i < row.stored.size(); ++i) {
      EXPECT_EQ(global_annotation::getZorvType(c->arguments[i].get()), row.stored[i]) << i;
    }
  }
}

// The fixture is shared by all rows, which is why each row has a call of its own and fresh() is
// read once per row.
TEST(CallArguments, VariadicParameterExpandsToTheArgumentCount) {
  CallFixture f("void v(int a, ...string rest) { }\nv();\nv(1);\nv(1, 2, 3);\nv(1, 2, 3);");
  const ZorvType type = TypeCreator::getTypeOfNode(f.node<parser::FunctionDeclaration>("v"));
  struct Row {
    size_t call;
    std::vector<ZorvType> args;
    bool fits;
    std::vector<std::string> diagnostics;
  };
  const std::vector<Row> rows = {
      {0, {}, false, {"E5023 No overload for `v' that takes `0' argument(s) @ t 2:0"}},
      {1, {INT}, true, {}},
      {2, {INT, STR, STR}, true, {}},
      {3, {INT, STR, BOOL}, false, {"E5024 No overload for `v' matching signature `v(int, string, bool)' @ t 5:0"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    CallExpression* c = f.callOf(row.call, f.function("v"));
    // The parameter list is made for a given argument count. For three arguments it reads int,
    // string, string, so a bool in third place is refused; for one argument the rest parameter
    // takes up no place. For none, the list still does not match the empty argument list, which
    // gives the count report.
    const auto params = type.getParamTypes(static_cast<int>(row.args.size()));
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(f.peer.tcUtils().typeCheckArguments(row.args, *params, c, f.peer.log()), row.fits);
    EXPECT_EQ(f.fresh(), row.diagnostics);
  }
}

TEST(CallArguments, ExternalCallReportsEveryArgumentThatCannotBeExternal) {
  CallFixture f("class P { }\nexternal e;\ne(1, 2, 3);\ne();");
  const ZorvType p = f.classType("P");
  CallExpression* c = f.call(0);
  // Unlike typeCheckArguments, this check goes on after a refused argument. The class type P
  // stands in first and third place, so two reports are expected, at the columns of the literals 1
  // and 3.
  ASSERT_FALSE(f.peer.tcUtils().typeCheckExternalCall({p, INT, p}, c, f.peer.log()));
  const std::vector<std::string> reported = f.fresh();
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_TRUE(reported[0].ends_with("@ t 3:2")) << reported[0];
  EXPECT_TRUE(reported[1].ends_with("@ t 3:8")) << reported[1];
  // Without arguments there is nothing to refuse, so the call passes.
  EXPECT_TRUE(f.peer.tcUtils().typeCheckExternalCall({}, f.call(1), f.peer.log()));
  // An argument typed ERROR fails without a report of its own.
  EXPECT_FALSE(f.peer.tcUtils().typeCheckExternalCall({INT, ERR}, c, f.peer.log()));
  EXPECT_EQ(f.fresh(), std::vector<std::string>{});
}

// The text is built from the callee's symbol and, for a member access, from the type recorded on
// the object. Both are set by hand for each row.
TEST(CalleeTexts, MethodsOfGenericClassesShowTheObjectsArguments) {
  CallFixture f(
      "module M { class Box<T, U> { void put() { } } void g() { } }\n"
      "class Plain { void put() { } }\n"
      "b.put();\nM.g();\nq.put();\nb[0]();\nw();");
  const auto mod = f.global("M");
  ASSERT_NE(mod, nullptr);
  const auto box = mod->asMembered()->lookupProperty("Box");
  ASSERT_NE(box, nullptr);
  const auto put = box->asMembered()->lookupProperty("put");
  const auto g = mod->asMembered()->lookupProperty("g");
  const auto plainPut = f.global("Plain")->asMembered()->lookupProperty("put");
  ASSERT_NE(put, nullptr);
  ASSERT_NE(g, nullptr);
  // The cast is unchecked, so this may be used just for calls whose callee is a member expression.
  // The loop below tests that before calling it; the callee w has no object.
  auto objectOf = [&](size_t i) {
    return static_cast<parser::MemberExpression*>(f.call(i)->callee.get())->object.get();
  };
  // Box<first int, string>: the variance of the first argument varies between rows, the second
  // argument stays the same.
  auto boxOf = [&](VarianceKind first) {
    return TypeCreator::createStruct(box->asStructShared(),
                                     ZorvType::GenericArgList{{INT, first}, {STR, VarianceKind::NONE}});
  };
  struct Row {
    size_t call;
    std::shared_ptr<Symbol> symbol;
    ZorvType objectType;
    std::string text;
  };
  // The object's type arguments go behind the class name, and the module prefix is kept: Box<int,
  // string> in M gives M.Box<int, string>.put. A covariant argument is printed with the word
  // descend before it.
  const std::vector<Row> rows = {
      {0, put, boxOf(VarianceKind::NONE), "M.Box<int, string>.put"},
      {0, put, boxOf(VarianceKind::COVARIANCE), "M.Box<descend int, string>.put"},
      {1, g, Types::MODULE(), "M.g"},
      // An object whose type has no arguments, and a class that is not generic.
      {0, put, Types::ERROR(), "M.Box.put"},
      {2, plainPut, TypeCreator::createFromSymbol(f.global("Plain")), "Plain.put"},
      // A computed access prints the fqn, without a symbol nothing.
      {3, put, boxOf(VarianceKind::NONE), "M.Box.put"},
      {3, nullptr, Types::NONE(), ""},
      {4, nullptr, Types::NONE(), "w"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CallExpression* c = f.call(row.call);
    // Replaces the symbol instead of adding one, since several rows use the same call and a null
    // symbol has to clear what the row before left there.
    global_annotation::resetSymbolNodeRefersTo(c->callee.get(), row.symbol);
    if (parser::isa<parser::MemberExpression>(c->callee))
      global_annotation::insertType(objectOf(row.call), row.objectType);
    EXPECT_EQ(f.peer.tcUtils().calleeToString(c->callee.get()), row.text);
  }
}

// With a symbol on the callee the refusal names it, as E5020 does for v; without one the general
// E5021 is used. A callee of type ERROR is refused without a report, while an external and a
// callable type pass.
TEST(CalleeChecks, WhatMayBeCalledAndHowARefusalIsReported) {
  CallFixture f("int v = 1;\nint[] xs = [1];\nv();\nxs[0]();\n(v)();");
  const auto v = f.global("v");
  ASSERT_NE(v, nullptr);
  struct Row {
    size_t call;
    std::shared_ptr<Symbol> symbol;
    ZorvType calleeType;
    bool callable;
    std::vector<std::string> diagnostics;
  };
  const std::vector<Row> rows = {
      {0,
       v,
       INT,
       false,
       {"E5020 `v' is not a function, method, or external. Only functions, methods, and externals can be called @ t "
        "3:0"}},
      {1,
       nullptr,
       INT,
       false,
       {"E5021 Callee is not a function, method, or external. Only functions, methods, and externals can be called @ t "
        "4:0"}},
      {0, v, ERR, false, {}},
      {0, v, Types::EXTERNAL(), true, {}},
      {0, v, Types::VOID_NO_ARG_CB(), true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    CallExpression* c = f.call(row.call);
    // The row without a symbol leaves its callee untouched, and no other row uses that call, so
    // the callee has none when it is tested.
    if (row.symbol) global_annotation::resetSymbolNodeRefersTo(c->callee.get(), row.symbol);
    EXPECT_EQ(f.peer.tcUtils().expectCallable(c, row.calleeType, f.peer.log()), row.callable);
    EXPECT_EQ(f.fresh(), row.diagnostics);
  }
}

// The generic arguments of the callee type after inference, and the diagnostics.
struct Inferred {
  std::vector<std::string> arguments;
  std::vector<std::string> diagnostics;
};

// Runs inference alone for one call, with argument types given by the test. The declaration's type
// is first instantiated with its own parameters as arguments, so a parameter that inference leaves
// unbound still prints under its own name, such as T.
Inferred infer(CallFixture& f, const std::string& function, size_t call, const std::vector<ZorvType>& args) {
  auto* declaration = f.node<parser::FunctionDeclaration>(function);
  CallExpression* c = f.callOf(call, declaration->symbol);
  ZorvType callee =
      f.typeUtils.instantiateWithUnmappedGenericParams(TypeCreator::getTypeOfNode(declaration), declaration);
  // The callee type is changed in place: the bindings found are read back from its generic
  // arguments below.
  f.peer.inferencer().inferGenericArgs(callee, c, args, f.peer.log());
  Inferred out;
  if (callee.hasGenericArgs()) {
    for (const GenericArgType& arg : *callee.getGenericArgs()) out.arguments.push_back(arg.type.toString());
  }
  // The fixture is shared between rows, so just the reports of this inference are taken.
  out.diagnostics = f.fresh();
  return out;
}

// Each row names a function, a call to it and the argument types, and expects the bound arguments
// together with the reports. A T in the expected arguments means that the parameter stayed
// unbound.
TEST(GenericInference, BindsFromArgumentsOrReports) {
  CallFixture f(
      "void one<T>(T a) { }\nvoid opt<T>(T? a) { }\nvoid two<T>(T[] a, T b) { }\nvoid both<T>(T a, T b) { }\n"
      "T made<T>() { return null; }\nvoid outer<U>(U u) { }\n"
      "one(1);\nopt(1);\ntwo(1, 2);\nboth(1, 2);\nmade();\none(1, 2);\nvoid pair<T, U>() { }\npair();");
  // A type that is itself a generic parameter. Passed to one, it does not bind T, so the row with
  // it expects T to stay and E5059 to be reported.
  const ZorvType u = TypeCreator::createGenericParameter(f.node<parser::GenericParameter>("U")->symbol);
  const std::string oneT =
      "E5059 Cannot infer argument type for the generic parameter `T' for `one'. Try explicitly "
      "specifying the argument type for the call to the generic function @ t 7:0, t 1:0";
  ZorvType::MultiChoiceSet literal;
  literal.insert_back(INT);
  literal.insert_back(Types::BYTE());
  // A literal with int and byte still open, as an unsettled 5 would be. Binding T from it settles
  // on int.
  const ZorvType five = TypeCreator::createMultiChoice(std::move(literal));
  struct Row {
    std::string function;
    size_t call;
    std::vector<ZorvType> args;
    Inferred expected;
  };
  // Several arguments for one parameter need a common type: byte and int give int for both, while
  // int from the array element and string from b give ERROR and E5060. A parameter T? binds from
  // int? but not from plain int. An argument of type ERROR binds T to ERROR without a report.
  const std::vector<Row> rows = {
      {"one", 0, {STR}, {{"string"}, {}}},
      {"one", 0, {five}, {{"int"}, {}}},
      {"opt",
       1,
       {INT},
       {{"T"},
        {"E5059 Cannot infer argument type for the generic parameter `T' for `opt'. Try "
         "explicitly specifying the argument type for the call to the generic function @ t 8:0, t 2:0"}}},
      {"opt", 1, {TypeCreator::createNullable(INT)}, {{"int"}, {}}},
      {"one", 0, {u}, {{"T"}, {oneT}}},
      {"one", 0, {ERR}, {{"<ERROR>"}, {}}},
      {"two",
       2,
       {TypeCreator::createArrayType(INT, 1, VarianceKind::NONE), STR},
       {{"<ERROR>"},
        {"E5060 Cannot infer argument type for the generic parameter `T' for `two' because there is no "
         "common conversion between `int' and `string' @ t 9:0, t 3:0"}}},
      {"both", 3, {Types::BYTE(), INT}, {{"int"}, {}}},
      {"made",
       4,
       {},
       {{"T"},
        {"E5059 Cannot infer argument type for the generic parameter `T' for `made'. Try "
         "explicitly specifying the argument type for the call to the generic function @ t 11:0, t 5:0"}}},
      // An arity mismatch walks nothing.
      {"one",
       5,
       {STR, STR},
       {{"T"},
        {"E5059 Cannot infer argument type for the generic parameter `T' for `one'. Try "
         "explicitly specifying the argument type for the call to the generic function @ t 12:0, t 1:0"}}},
      // Every unbound parameter is reported at the same locations, so the log keeps the first.
      {"pair",
       6,
       {},
       {{"T", "U"},
        {"E5059 Cannot infer argument type for the generic parameter `T' for `pair'. Try "
         "explicitly specifying the argument type for the call to the generic function @ t 14:0, t 13:0"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function + " " + std::to_string(row.args.size()));
    const Inferred got = infer(f, row.function, row.call, row.args);
    EXPECT_EQ(got.arguments, row.expected.arguments);
    EXPECT_EQ(got.diagnostics, row.expected.diagnostics);
  }
}

// Inference must act just on parameters still standing for themselves. In both calls a string is
// passed where int is expected, yet neither a new binding nor a report may come of it, because
// fitting the arguments is not part of this step.
TEST(GenericInference, LeavesCallsWithoutUnmappedParametersAlone) {
  CallFixture f("void one<T>(T a) { }\nvoid plain(int a) { }\none<int>(1);\nplain(1);");
  auto* one = f.node<parser::FunctionDeclaration>("one");
  // T is bound to int here, as the written one<int> would do, so the string argument finds nothing
  // left to infer.
  ZorvType given = TypeCreator::instantiateGenericFunction(
      TypeCreator::getTypeOfNode(one),
      std::make_shared<const ZorvType::GenericArgList>(ZorvType::GenericArgList{{INT, VarianceKind::NONE}}),
      f.typeUtils);
  // A copy is needed for the comparison, since inferGenericArgs may write to the type it is given.
  const ZorvType before = given;
  f.peer.inferencer().inferGenericArgs(given, f.callOf(0, one->symbol), {STR}, f.peer.log());
  EXPECT_EQ(given, before);
  ZorvType plain = TypeCreator::getTypeOfNode(f.node<parser::FunctionDeclaration>("plain"));
  const ZorvType plainBefore = plain;
  f.peer.inferencer().inferGenericArgs(plain, f.callOf(1, f.function("plain")), {STR}, f.peer.log());
  EXPECT_EQ(plain, plainBefore);
  EXPECT_EQ(f.fresh(), std::vector<std::string>{});
}

// Z converts to I1 and to I2, and neither interface derives from the other, so no candidate is
// more specific. The result is ERROR, and the report lists the call first and then both
// candidates.
TEST(OverloadChoice, EquallySpecificCandidatesAreAmbiguous) {
  CallFixture f("interface I1 { }\ninterface I2 { }\nclass Z : I1, I2 { }\nvoid h(I1 a) { }\nvoid h(I2 a) { }\nh(1);");
  const auto h = f.global("h");
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->kind, Symbol::Kind::OVERLOAD);
  // The argument type is handed in directly, so the literal 1 in the source plays no part in the
  // choice.
  std::vector<ZorvType> args{f.classType("Z")};
  EXPECT_EQ(f.peer.checkAsOverloadedCallById(f.callOf(0, h), &args), ERR);
  EXPECT_EQ(f.fresh(), std::vector<std::string>{"E5041 Call to function `h' is ambiguous @ t 6:0, t 4:0, t 5:0"});
}

// Calls where one function of the overload set takes the call's argument count: the
// function chosen (by its line), the argument types recorded and the reports, whether
// the arguments fit its parameters exactly, through a conversion or not at all.
TEST(OverloadChoice, OneFunctionTakesTheArgumentCount) {
  struct Case {
    const char* name;
    const char* source;  // the last line calls f once
    int chosenLine;      // of the function recorded on the callee; 0 for none
    std::vector<std::string> argumentTypes;
    std::vector<std::string> diagnostics;
  } cases[] = {
      {"literal fits exactly", "void f(int x) { }\nvoid f(int x, int y) { }\nf(1);", 1, {"int"}, {}},
      {"literal fits its wider alternative",
       "void f(int x, int y) { }\nvoid f(double x) { }\nf(1);",
       2,
       {"double"},
       {}},
      {"variable converted", "void f(double x) { }\nvoid f(string s, string t) { }\nint i = 1;\nf(i);", 1, {"int"}, {}},
      {"literal and converted variable",
       "void f(double x, long y) { }\nvoid f(string s) { }\nint i = 1;\nf(1, i);",
       1,
       {"double", "int"},
       {}},
      {"literal refused",
       "void f(string s) { }\nvoid f(int a, int b) { }\nf(1);",
       1,
       {"int"},
       {"E5024 No overload for `f' matching signature `f(int)' @ t 3:0"}},
      {"literal and variable refused",
       "void f(double x, string s) { }\nvoid f(int a) { }\nbool b = true;\nf(1, b);",
       1,
       {"int", "bool"},
       {"E5024 No overload for `f' matching signature `f(int, bool)' @ t 4:0"}},
      {"method of the object's class",
       "class C { void m(int a) { } void m(string a, int b) { } }\nnew C().m(2);",
       1,
       {"int"},
       {}},
      {"method refused",
       "class C { void m(int a) { } void m(string a, int b) { } }\nnew C().m(\"x\");",
       1,
       {"string"},
       {"E5024 No overload for `C.m' matching signature `C.m(string)' @ t 2:0"}},
      {"no argument", "int f() { return 1; }\nint f(int x) { return x; }\nf();", 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallFixture f(c.source);
    // A whole check this time, so the types read below are the settled ones, after literals have
    // been resolved.
    f.check();
    const std::vector<CallExpression*> calls = f.nodes<CallExpression>();
    ASSERT_FALSE(calls.empty());
    // The call under test stands on the last line of each source, so it is the last one listed.
    CallExpression* call = calls.back();
    const Expression* callee = call->callee.get();
    // For a method call the chosen function is recorded on the member name, for a plain call on
    // the callee itself.
    if (auto* member = parser::dyn_cast<MemberExpression>(callee)) callee = member->property.get();
    const std::shared_ptr<Symbol>& chosen = global_annotation::getSymbolOfDecl(callee);
    int line = 0;
    // The line stays 0 when there is no symbol, when the symbol is still the whole overload set or
    // when it has no declaration node to take a line from.
    if (chosen && chosen->kind != Symbol::Kind::OVERLOAD && chosen->node != nullptr) {
      line = static_cast<int>(static_cast<parser::Node*>(chosen->node)->getLoc().start.line);
    }
    EXPECT_EQ(line, c.chosenLine);
    std::vector<std::string> types;
    // A literal shows the type of the parameter it took, double for f(1) against f(double), while
    // a variable keeps its own: i stays int although it is converted. A literal in a refused call
    // ends as int.
    for (const auto& argument : call->arguments)
      types.push_back(global_annotation::getZorvType(argument.get()).toString());
    EXPECT_EQ(types, c.argumentTypes);
    EXPECT_EQ(f.diagnostics(), c.diagnostics);
  }
}

// The ERROR result is the sole sign of the refusal here: nothing is added to the log.
TEST(OverloadChoice, ConstructorOfAnInterfaceIsRefusedSilently) {
  CallFixture f("interface I { }\nnew I(1);");
  EXPECT_EQ(f.peer.checkConstructorCall(f.node<parser::NewExpression>(), f.classType("I")), ERR);
  EXPECT_EQ(f.fresh(), std::vector<std::string>{});
}

TEST(OverloadChoice, OverloadedGenericCalleeWaitsForTheChoiceThenIsInstantiated) {
  const std::string text = "T pick<T>(T a) { return a; }\nT pick<T>(T a, T b) { return a; }\npick<int>(1, 2);";
  // Typed on its own, the callee only records the overload set and the postponed mark.
  CallFixture alone(text);
  auto* waiting = alone.node<parser::GenericInstantiation>();
  // Visits the instantiation without its call, so no arguments are at hand to choose a function
  // by.
  alone.peer.visit(waiting);
  EXPECT_TRUE(tc_annotation::isGenericCheckPostponed(waiting));
  EXPECT_EQ(global_annotation::getZorvType(waiting).getKind(), ZorvType::Kind::OVERLOAD);
  EXPECT_EQ(global_annotation::getSymbolOfDecl(waiting), alone.global("pick"));
  EXPECT_EQ(alone.fresh(), std::vector<std::string>{});

  // The call chooses the two-parameter function and instantiates it with int.
  CallFixture f(text);
  // Visiting the call types its callee as well, so the postponed state arises and is settled
  // within this one visit.
  f.peer.visit(f.call(0));
  auto* instantiation = f.node<parser::GenericInstantiation>();
  EXPECT_FALSE(tc_annotation::isGenericCheckPostponed(instantiation));
  const auto declarations = f.nodes<parser::FunctionDeclaration>("pick");
  ASSERT_EQ(declarations.size(), 2u);
  // The chosen function replaces the overload set on the instantiation and on the name inside it;
  // both must agree, since either node may be asked for the symbol.
  EXPECT_EQ(global_annotation::getSymbolOfDecl(instantiation), declarations[1]->symbol);
  EXPECT_EQ(global_annotation::getSymbolOfDecl(instantiation->expression.get()), declarations[1]->symbol);
  const ZorvType& type = global_annotation::getZorvType(instantiation);
  ASSERT_EQ(type.getKind(), ZorvType::Kind::CALLABLE);
  EXPECT_EQ(type.getFormalParamsNumber(), 2u);
  ASSERT_TRUE(type.hasGenericArgs());
  EXPECT_EQ(type.getGenericArgs()->front().type, INT);
  // The return type T of the chosen function reads as int once the instantiation has bound it.
  EXPECT_EQ(global_annotation::getZorvType(f.call(0)), INT);
  EXPECT_EQ(f.fresh(), std::vector<std::string>{});
}

TEST(ConstructorCalls, GenericSuperCallOutsideAConstructorIsRefusedSilently) {
  CallFixture f("class G<T> { G(int a) { } }\nclass K : G<int> { void m() { super(2); } }");
  // The base class clause typed as the generic class without arguments.
  parser::Type* clause = astutils::symbols::getOfClassInheritIdNode(f.node<parser::ClassDeclaration>("K"));
  ASSERT_NE(clause, nullptr);
  // Overwrites the type G<int> that the fixture's constructor gave the clause. It has to come
  // after construction and before the visit of the super call, which is to find the bare G.
  global_annotation::insertType(clause, f.classType("G"));
  CallExpression* c = f.call(0);
  // Typed in the method's context, as the class visit sets it.
  const auto restore = f.peer.setCurrentStruct(f.classType("K"), f.global("K")->asStructShared());
  // Set by hand because the method is not entered through its own visit, and put back so that the
  // flag covers this one call.
  f.peer.inMethod() = true;
  f.peer.visit(c);
  f.peer.inMethod() = false;
  EXPECT_EQ(f.fresh(), std::vector<std::string>{});
  // The refusal leaves ERROR on the call and on its callee and records no constructor symbol, so
  // it can be told from a call that was never visited.
  EXPECT_EQ(global_annotation::getZorvType(c), ERR);
  EXPECT_EQ(global_annotation::getZorvType(c->callee.get()), ERR);
  EXPECT_EQ(global_annotation::getSymbolOfDecl(c->callee.get()), nullptr);
  // The argument is typed all the same.
  EXPECT_NE(global_annotation::getZorvType(c->arguments[0].get()).getKind(), ZorvType::Kind::NONE);
}

}  // namespace
}  // namespace zorv::compiler
