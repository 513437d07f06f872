/*
 * Exercises the choice among overloaded functions, constructors and accessors by IOverloadChooser.
 * Each test builds a Chooser from inline source, fetches candidates from the file scope by name,
 * turns short type texts into argument types and compares the chosen symbols by their printed
 * function types. The argument list is passed by pointer because a choice can rewrite it: a
 * multi-choice argument is narrowed in place once one candidate has won. Several symbols in a
 * result mean a tie, and an empty result means that no choice was possible.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/StringUtils.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "support/AnnotationTyping.h"
#include "support/FrontEnd.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {
namespace {

using symbol_table::Symbol;
using testing::FrontEnd;
using Strings = std::vector<std::string>;

// One linked program with its annotations typed, and a chooser over a real
// cast checker.
class Chooser {
 public:
  // The members are built in the order of their declaration, which this list has to follow,
  // because the cast checker takes typeUtils and the chooser takes the cast checker. Annotations
  // are typed last, once the finder exists.
  explicit Chooser(const std::string& source)
      : front({{"main", source}}),
        wrappers(front.finder()),
        typeUtils(ITypeUtils::create(front.finder(), wrappers)),
        castChecker(wrappers, front.finder(), *typeUtils),
        chooser(IOverloadChooser::create(front.finder(), wrappers, castChecker)) {
    testing::typeAnnotations(front.program("main"), front.finder());
  }

  // Looks in the file scope of the one program; callers treat a null result as an unknown name.
  std::shared_ptr<Symbol> symbol(const std::string& name) {
    return front.program("main")->symbolTable->fileScope->lookupSymbol(name, {});
  }

  // The functions of a file-level name: its overload set, or the one function.
  Symbol::FuncSet candidates(const std::string& name) {
    auto found = symbol(name);
    if (found && found->kind == Symbol::Kind::OVERLOAD) return found->getAllOverloadedFuncs();
    // A symbol of another kind is wrapped as it is, without a check that it is a function. An
    // unknown name gives an empty set.
    Symbol::FuncSet single;
    if (found) single.insert_back(found);
    return single;
  }

  // A type written as a keyword, the name of a file-level class, or
  // alternatives joined by '|' (a multi-choice type in that order).
  ZorvType typeOf(const std::string& text) {
    if (text.find('|') != std::string::npos) {
      ZorvType::MultiChoiceSet alternatives;
      // Each part goes through this same function, so class names work as alternatives too. The
      // order is kept because the choice depends on it: "int|double" and "double|int" can pick
      // different overloads.
      for (const std::string& part : common::split(text, '|')) alternatives.insert_back(typeOf(part));
      return TypeCreator::createMultiChoice(std::move(alternatives));
    }
    // Classes are looked up before keywords. The kind is checked because the file scope also holds
    // functions and variables, which have no struct to build a type from.
    if (auto found = symbol(text); found && (found->kind == Symbol::Kind::CLASS)) {
      return TypeCreator::createStruct(found->asStructShared());
    }
    return baseType(text);
  }

  static ZorvType baseType(const std::string& keyword) {
    static const std::vector<std::pair<std::string, ZorvType>> keywords{
        {"int", Types::INT()},       {"short", Types::SHORT()},  {"long", Types::LONG()},
        {"double", Types::DOUBLE()}, {"float", Types::FLOAT()},  {"string", Types::STRING()},
        {"byte", Types::BYTE()},     {"bool", Types::BOOLEAN()}, {"external", Types::EXTERNAL()}};
    for (const auto& [name, type] : keywords) {
      if (name == keyword) return type;
    }
    // Marks the test as failed but does not stop it, so a type still has to be returned.
    ADD_FAILURE() << "unknown type " << keyword;
    return Types::ERROR();
  }

  std::vector<ZorvType> typesOf(const Strings& texts) {
    std::vector<ZorvType> types;
    for (const std::string& text : texts) types.push_back(typeOf(text));
    return types;
  }

  // Keep this order: each service below is constructed from ones above it.
  FrontEnd front;
  WrapperManager wrappers;
  std::unique_ptr<ITypeUtils> typeUtils;
  CastChecker castChecker;
  std::unique_ptr<IOverloadChooser> chooser;
};

// Stands in where a test needs no change to the candidate types before they are compared.
void noAdjustment(ZorvType*, Symbol*) {}

// The chosen candidates as their function types; "<none>" for an empty result.
Strings describe(const IOverloadChooser::Result& result) {
  // An absent result is kept apart from a list, so that a test can tell "no choice" from any
  // choice made.
  if (!result) return {"<none>"};
  Strings texts;
  for (const auto& symbol : *result) texts.push_back(TypeCreator::createFromSymbol(symbol).toString());
  return texts;
}

// Multi-choice types as their alternatives joined by '|'.
Strings texts(const std::vector<ZorvType>& types) {
  Strings out;
  for (const ZorvType& type : types) {
    // Types other than multi-choice ones print directly; the multi-choice ones are split so that
    // the order of their alternatives shows in the text.
    if (type.getKind() != ZorvType::Kind::AMBIGUOUS_INTEGRAL) {
      out.push_back(type.toString());
      continue;
    }
    Strings alternatives;
    for (const ZorvType& alternative : type.splitMultiChoiceTypes()) alternatives.push_back(alternative.toString());
    out.push_back(common::join(alternatives, "|"));
  }
  return out;
}

// Candidates are compared parameter by parameter from the left: for two short arguments, f(int,
// double) beats f(double, int) because int wins the first position, whatever the second says. The
// swapped rows show that source order does not settle a ranking. When nothing fits, the first
// candidate with the right number of parameters is returned, and failing that the first of all: a
// double given to f(int, int), f(string) and f(bool) yields f(string).
TEST(OverloadChooser, ChoosesMostSpecificCandidates) {
  struct Case {
    const char* name;
    const char* source;  // the candidates are the functions named f
    Strings args;
    // More than one entry is a tie, listed in source order; among the rows, that happens between
    // variadic candidates.
    Strings chosen;
  } cases[] = {
      {"exact match wins", "void f(int x) { }\nvoid f(double x) { }", {"int"}, {"void(int x)"}},
      {"double ranks before float", "void f(double x) { }\nvoid f(float x) { }", {"int"}, {"void(double x)"}},
      {"double ranks before float, swapped", "void f(float x) { }\nvoid f(double x) { }", {"int"}, {"void(double x)"}},
      {"int ranks before long", "void f(long x) { }\nvoid f(int x) { }", {"short"}, {"void(int x)"}},
      {"derived class wins",
       "class A { }\nclass B : A { }\nclass C : B { }\nvoid f(A x) { }\nvoid f(B x) { }",
       {"C"},
       {"void(B x)"}},
      {"derived class wins, swapped",
       "class A { }\nclass B : A { }\nclass C : B { }\nvoid f(B x) { }\nvoid f(A x) { }",
       {"C"},
       {"void(B x)"}},
      {"non-nullable wins", "void f(int? x) { }\nvoid f(int x) { }", {"short"}, {"void(int x)"}},
      {"external loses", "void f(external x) { }\nvoid f(double x) { }", {"int"}, {"void(double x)"}},
      {"leftmost position decides",
       "void f(int x, double y) { }\nvoid f(double x, int y) { }",
       {"short", "short"},
       {"void(int x, double y)"}},
      {"non-variadic wins a tie", "void f(...int x) { }\nvoid f(int x) { }", {"int"}, {"void(int x)"}},
      {"tying variadic candidates",
       "void f(...int x) { }\nvoid f(int x, ...int y) { }",
       {"int", "int"},
       {"void(...int x)", "void(int x, ...int y)"}},
      {"three pairwise ties",
       "void f(...int x) { }\nvoid f(int x, ...int y) { }\nvoid f(int x, int y, ...int z) { }",
       {"int", "int", "int"},
       {"void(...int x)", "void(int x, ...int y)", "void(int x, int y, ...int z)"}},
      {"no fitting arity: first candidate",
       "void f(int x, int y) { }\nvoid f(string s) { }",
       {},
       {"void(int x, int y)"}},
      {"no acceptable argument: first of fitting arity",
       "void f(int x, int y) { }\nvoid f(string s) { }\nvoid f(bool b) { }",
       {"double"},
       {"void(string s)"}},
      {"no arguments", "void f() { }\nvoid f(int x) { }", {}, {"void()"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chooser chooser(c.source);
    std::vector<ZorvType> args = chooser.typesOf(c.args);
    EXPECT_EQ(describe(chooser.chooser->chooseFunctionOverloads(&args, chooser.candidates("f"), noAdjustment)),
              c.chosen);
  }
}

// A multi-choice argument is replaced by the alternative that led to the choice. With f(double)
// and f(int), "int|double" settles on int and "double|int" on double, so the order of the
// alternatives outweighs the order of the functions. A tie or a fallback choice leaves the
// arguments as they were: for f(double, string) given "int|double" and bool, the function is still
// returned, but bool was refused and nothing is narrowed.
TEST(OverloadChooser, NarrowsMultiChoiceArgumentsOfSingleChoice) {
  struct Case {
    const char* name;
    const char* source;
    Strings args;
    Strings chosen;
    // Covers all arguments, since those with a single type have to come through unchanged.
    Strings argsAfter;
  } cases[] = {
      {"first matching alternative decides",
       "void f(double x) { }\nvoid f(int x) { }",
       {"int|double"},
       {"void(int x)"},
       {"int"}},
      {"alternative order decides",
       "void f(int x) { }\nvoid f(double x) { }",
       {"double|int"},
       {"void(double x)"},
       {"double"}},
      {"other arguments stay",
       "void f(int x, double y) { }",
       {"int|double", "int"},
       {"void(int x, double y)"},
       {"int", "int"}},
      {"no narrowing on a tie",
       "void f(...int x) { }\nvoid f(int x, ...int y) { }",
       {"int|double", "int"},
       {"void(...int x)", "void(int x, ...int y)"},
       {"int|double", "int"}},
      {"no narrowing by the fallback", "void f(string s) { }", {"int|double"}, {"void(string s)"}, {"int|double"}},
      {"one function of the count, reached through a conversion",
       "void f(double x, long y) { }\nvoid f(string s) { }",
       {"int|double", "int"},
       {"void(double x, long y)"},
       {"double", "int"}},
      {"one function of the count, refused",
       "void f(double x, string s) { }\nvoid f(int a) { }",
       {"int|double", "bool"},
       {"void(double x, string s)"},
       {"int|double", "bool"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chooser chooser(c.source);
    std::vector<ZorvType> args = chooser.typesOf(c.args);
    EXPECT_EQ(describe(chooser.chooser->chooseFunctionOverloads(&args, chooser.candidates("f"), noAdjustment)),
              c.chosen);
    // Reads the same vector that was passed by pointer above, now holding whatever the choice
    // wrote into it.
    EXPECT_EQ(texts(args), c.argsAfter);
  }
}

TEST(OverloadChooser, NoChoiceWithoutFunctionCandidates) {
  Chooser chooser("void f(int x) { }\nint v = 1;");
  std::vector<ZorvType> args{Types::INT()};
  EXPECT_EQ(describe(chooser.chooser->chooseFunctionOverloads(&args, {}, noAdjustment)), Strings{"<none>"});

  Symbol::FuncSet mixed = chooser.candidates("f");
  // Adds a variable beside a function that would match exactly; one candidate that is no function
  // is enough to void the whole choice.
  mixed.insert_back(chooser.symbol("v"));
  EXPECT_EQ(describe(chooser.chooser->chooseFunctionOverloads(&args, mixed, noAdjustment)), Strings{"<none>"});
}

TEST(OverloadChooser, CallbackAdjustsEachCandidateBeforeTheChoice) {
  Chooser chooser("void f(int x) { }\nvoid f(double x) { }");
  std::vector<ZorvType> args{Types::INT()};
  Strings seen;
  // Gives the double overload the int overload's type, so both match exactly.
  const Symbol::FuncSet candidates = chooser.candidates("f");
  // The set keeps source order, so its first element is the int overload and the next one the
  // double overload.
  const ZorvType intOverload = TypeCreator::createFromSymbol(*candidates.begin());
  const Symbol* doubleOverload = std::next(candidates.begin())->get();
  auto callback = [&](ZorvType* type, Symbol* symbol) {
    // Logged before the change below, so the list holds the types as declared.
    seen.push_back(type->toString() + " " + symbol->fqn);
    if (symbol == doubleOverload) *type = intOverload;
  };
  auto result = chooser.chooser->chooseFunctionOverloads(&args, candidates, callback);
  // The callback runs once for each candidate, in order, and receives the function type along with
  // its symbol.
  EXPECT_EQ(seen, (Strings{"void(int x) f", "void(double x) f"}));
  // The result holds symbols, which still print their declared types; the adjusted type influenced
  // the comparison alone. Without the adjustment, the int overload would have won by itself.
  EXPECT_EQ(describe(result), (Strings{"void(int x)", "void(double x)"}));
}

TEST(OverloadChooser, ChoosesConstructors) {
  Chooser chooser("class A {\npublic A(int x) { }\npublic A(double x) { }\n}");
  // Constructors are kept as a property of the class under the name "<this>", and the overloads
  // hang off that one symbol.
  auto constructors = chooser.symbol("A")->asStruct()->lookupPropertyLocally("<this>");
  ASSERT_NE(constructors, nullptr);
  std::vector<ZorvType> args{Types::SHORT()};
  auto result = chooser.chooser->chooseConstructorOverloads(&args, constructors->getAllOverloadedFuncs(), noAdjustment);
  ASSERT_TRUE(result);
  // Guards the index below and also shows that there was no tie: for a short argument int ranks
  // before double, so the first constructor is the one expected.
  ASSERT_EQ(result->size(), 1u);
  EXPECT_EQ((*result)[0], *constructors->getAllOverloadedFuncs().begin());
}

// A function without parameters that returns a value counts as getter, a void function with one
// parameter as setter. Overloads with two or three parameters are neither, and a variable has no
// accessor at all.
TEST(OverloadChooser, FindsGettersAndSetters) {
  struct Case {
    const char* name;
    const char* source;
    const char* getter;  // the chosen function's type, "" for none
    const char* setter;
  } cases[] = {
      {"overload set", "void g(int x) { }\nint g() { return 1; }", "int()", "void(int x)"},
      {"no accessor shapes", "void g(int x, int y) { }\nvoid g(int x, int y, int z) { }", "", ""},
      {"single getter", "int g() { return 1; }", "int()", ""},
      {"single setter", "void g(string s) { }", "", "void(string s)"},
      {"not a function", "int g = 1;", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chooser chooser(c.source);
    // A null symbol becomes an empty text, which lets one comparison cover both the found and the
    // missing accessor.
    auto text = [](const std::shared_ptr<Symbol>& symbol) {
      return symbol ? TypeCreator::createFromSymbol(symbol).toString() : std::string();
    };
    EXPECT_EQ(text(chooser.chooser->getGetter(chooser.symbol("g"))), c.getter);
    EXPECT_EQ(text(chooser.chooser->getSetter(chooser.symbol("g"))), c.setter);
  }
}

TEST(OverloadChooser, GetterAndSetterSymbolHasNoAccessor) {
  Chooser chooser("void g(int x) { }\nint g() { return 1; }");
  auto set = chooser.candidates("g");
  // The set is in source order, so the second element is `int g()` and the first `void g(int x)`.
  // Although the pair holds both, each lookup answers null for it.
  auto pair = std::make_shared<symbol_table::GetterAndSetter>(*std::next(set.begin()), *set.begin());
  EXPECT_EQ(chooser.chooser->getGetter(pair), nullptr);
  EXPECT_EQ(chooser.chooser->getSetter(pair), nullptr);
}

}  // namespace
}  // namespace zorv::compiler
