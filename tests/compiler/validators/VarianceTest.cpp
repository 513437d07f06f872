// Uses that descend and ascend generic arguments forbid: methods by the
// positions of the parameter in their types, the index operator, foreach.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/InternalError.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/validators/IGenericVarianceValidator.h"
#include "parser/ast/Visitor.h"
#include "support/ErrorsOf.h"

namespace zorv::testing {
namespace {

using Case = SemanticCase;

// Line 1 Animal, line 2 Box with its methods, one per line from column 2.
const std::string BOX =
    "class Animal {}\n"
    "interface Box<T> {\n"
    "  int size();\n"              // line 3
    "  void put(T v);\n"           // line 4
    "  T get();\n"                 // line 5
    "  T swap(T v);\n"             // line 6
    "  void each(void(T) cb);\n"   // line 7
    "  void make(T() cb);\n"       // line 8
    "  void all(Box<T> other);\n"  // line 9
    "}\n";

// A use on line 12, inside f(b, a).
std::string use(const std::string& variance, const std::string& call) {
  return BOX + "\nvoid f(Box<" + variance + "Animal> b, Animal a) { " + call + "; }\n";
}

// Builds the one report expected for a refused call made through use(). The column is summed from
// the pieces of that header, so a change to the header in use() has to be repeated here. For
// descend it is 11 + 8 + 23 = 42, for ascend 11 + 7 + 23 = 41.
std::string refused(bool covariant, const std::string& method, int methodLine) {
  // The access starts after "void f(Box<...> b, Animal a) { ".
  const size_t column = std::string("void f(Box<").size() + std::string(covariant ? "descend " : "ascend ").size() +
                        std::string("Animal> b, Animal a) { ").size();
  // Two locations end the message, first the use and then the method's declaration in BOX.
  // refused(true, "put", 4) ends in "@ t 12:42, t 4:2"; the final column is fixed at 2 because the
  // methods in BOX are indented by two spaces.
  return std::string(covariant ? "E5102 Covariant generic argument `descend Animal'"
                               : "E5103 Contravariant generic argument `ascend Animal'") +
         " prohibits using method `Box." + method + "' @ t 12:" + std::to_string(column) + ", t " +
         std::to_string(methodLine) + ":2";
}

// A method that takes T is refused under descend, one that returns T under ascend, and swap, which
// does both, under either. A callback parameter turns the direction round: each(void(T)) behaves
// like a method returning T, make(T()) like one taking it.
TEST(SemanticVariance, MethodPositions) {
  const std::vector<Case> cases = {
      {"no parameter, descend", use("descend ", "b.size()"), {}},
      {"no parameter, ascend", use("ascend ", "b.size()"), {}},
      {"parameter taken, descend", use("descend ", "b.put(a)"), {refused(true, "put", 4)}},
      {"parameter taken, ascend", use("ascend ", "b.put(a)"), {}},
      {"parameter returned, descend", use("descend ", "b.get()"), {}},
      {"parameter returned, ascend", use("ascend ", "b.get()"), {refused(false, "get", 5)}},
      {"taken and returned, descend", use("descend ", "b.swap(a)"), {refused(true, "swap", 6)}},
      {"taken and returned, ascend", use("ascend ", "b.swap(a)"), {refused(false, "swap", 6)}},
      {"callback taking it flips, descend", use("descend ", "b.each(null)"), {}},
      {"callback taking it flips, ascend", use("ascend ", "b.each(null)"), {refused(false, "each", 7)}},
      {"callback returning it, descend", use("descend ", "b.make(null)"), {refused(true, "make", 8)}},
      {"callback returning it, ascend", use("ascend ", "b.make(null)"), {}},
      {"generic class over it counts as taking it", use("descend ", "b.all(null)"), {refused(true, "all", 9)}},
      {"no variance", use("", "b.swap(a)"), {}},
  };
  expectErrors(cases, {5102, 5103});
}

// Collects the limits of the method check. An inherited method, a field, a nullable receiver and a
// call through this bring no report, even where the same argument would be refused on a direct Box
// receiver. In the Pair row K is taken under descend and V returned under ascend, so one call
// yields two reports at the same place.
TEST(SemanticVariance, ObjectsAndMembersLeftAlone) {
  const std::vector<Case> cases = {
      {"two variant arguments, both refused, in parameter order",
       "class Animal {}\ninterface Pair<K, V> {\n  V set(K k);\n}\n"
       "void f(Pair<descend Animal, ascend Animal> p, Animal a) { p.set(a); }\n",
       {"E5102 Covariant generic argument `descend Animal' prohibits using method `Pair.set' @ t 5:58, t 3:2",
        "E5103 Contravariant generic argument `ascend Animal' prohibits using method `Pair.set' @ t 5:58, t 3:2"}},
      {"method inherited from a generic base",
       BOX + "interface Sub<U> : Box<U> {}\nvoid f(Sub<descend Animal> s, Animal a) { s.put(a); }\n",
       {}},
      {"field of the parameter's type",
       "class Animal {}\nclass Cell<T> {\n  T? value = null;\n}\nvoid f(Cell<descend Animal> c) { c.value; }\n",
       {}},
      {"nullable object", BOX + "\nvoid f(Box<descend Animal>? b, Animal a) { b?.put(a); }\n", {}},
      {"through this", "class Animal {}\nclass Box<T> {\n  void put(T v) {}\n  void m(T v) { this.put(v); }\n}\n", {}},
      // A variance inside an argument counts as the argument's own.
      {"variance nested in a class argument",
       BOX + "\nvoid f(Box<Box<descend Animal>> b) { b.put(null); }\n",
       {"E5102 Covariant generic argument `Box<descend Animal>' prohibits using method `Box.put' @ t 12:37, t 4:2"}},
      {"variance nested in an array's element",
       BOX + "\nvoid f(Box<Box<ascend Animal>[]> b) { b.get(); }\n",
       {"E5103 Contravariant generic argument `Box<ascend Animal>[]' prohibits using method `Box.get' @ t 12:38, t "
        "5:2"}},
      {"arguments without variance", BOX + "\nvoid f(Box<Box<Animal>[]> b) { b.put(null); b.get(); }\n", {}},
  };
  expectErrors(cases, {5102, 5103});
}

TEST(SemanticVariance, IndexOperator) {
  const std::string head = "class Animal {}\nvoid f(";
  auto row = [&head](const std::string& variance, const std::string& statement) {
    return head + variance + "Animal[] xs, Animal a) {\n  " + statement + ";\n}\n";
  };
  const std::string write =
      "E5104 Covariant generic argument `Animal' prohibits using the index operator of `descend Animal[]' for "
      "assignments (write operations) @ t 3:2";
  // Ends before the column, which the rows append, because a read can stand at the start of the
  // statement (+= and ++) or to the right of an assignment. Refused writes always begin the
  // statement here, so the write text has its column built in.
  const std::string read =
      "E5105 Contravariant generic argument `Animal' prohibits accesses (read operations) using the index operator "
      "of `ascend Animal[]' @ t 3:";
  // Compound assignment and increment both read and write the element. They are therefore refused
  // under descend for the write and under ascend for the read, with one report each, while a plain
  // assignment or a plain read is refused under just one of the two.
  const std::vector<Case> cases = {
      {"descend, assign", row("descend ", "xs[0] = a"), {write}},
      {"descend, compound assign", row("descend ", "xs[0] += a"), {write}},
      {"descend, increment", row("descend ", "xs[0]++"), {write}},
      {"descend, read", row("descend ", "a = xs[0]"), {}},
      {"ascend, assign", row("ascend ", "xs[0] = a"), {}},
      {"ascend, compound assign", row("ascend ", "xs[0] += a"), {read + "2"}},
      {"ascend, increment", row("ascend ", "xs[0]++"), {read + "2"}},
      {"ascend, read", row("ascend ", "a = xs[0]"), {read + "6"}},
      {"no variance", row("", "xs[0] = xs[1]"), {}},
  };
  expectErrors(cases, {5104, 5105});
}

// One validator answers every use of a program: uses of one class with other
// arguments, and of one type again, each get the answer of their own type.
TEST(SemanticVariance, EachTypeAnsweredForItself) {
  const std::vector<Case> cases = {
      {"methods",
       "class Animal {}\ninterface Box<T> {\n  void put(T v);\n}\n"
       "void f(Box<Animal> n, Box<descend Animal> d, Box<ascend Animal> u, Animal a) {\n"
       "  n.put(a);\n  d.put(a);\n  u.put(a);\n  d.put(a);\n  n.put(a);\n}\n",
       {"E5102 Covariant generic argument `descend Animal' prohibits using method `Box.put' @ t 7:2, t 3:2",
        "E5102 Covariant generic argument `descend Animal' prohibits using method `Box.put' @ t 9:2, t 3:2"}},
      {"index operator and foreach",
       "class Animal {}\nvoid f(Animal[] n, descend Animal[] d, ascend Animal[] u, Animal a) {\n"
       "  n[0] = a;\n  d[0] = a;\n  u[0] = a;\n  a = u[0];\n  a = d[0];\n  a = n[0];\n"
       "  foreach (Animal x in n) {}\n  foreach (Animal x in u) {}\n}\n",
       {"E5104 Covariant generic argument `Animal' prohibits using the index operator of `descend Animal[]' for "
        "assignments (write operations) @ t 4:2",
        "E5105 Contravariant generic argument `Animal' prohibits accesses (read operations) using the index "
        "operator of `ascend Animal[]' @ t 6:6",
        "E5107 Contravariant generic argument `Animal' of `ascend Animal[]' prohibits being used as right-hand "
        "side expression in foreach loop @ t 10:11"}},
  };
  expectErrors(cases, {5102, 5103, 5104, 5105, 5107});
}

TEST(SemanticVariance, IndexOperatorWithoutLibrary) {
  // The ascend read a = xs[0] is the one the IndexOperator test expects to be refused with E5105.
  // With false as the fixture's second argument, the same read must bring none of the three listed
  // codes.
  SemanticFixture f("class Animal {}\nvoid f(ascend Animal[] xs, Animal a) {\n  a = xs[0];\n}\n", false);
  f.analyze();
  EXPECT_EQ(errorsOf(f, {5104, 5105, 5107}), std::vector<std::string>{});
}

TEST(SemanticVariance, Foreach) {
  const std::vector<Case> cases = {
      {"ascend container",
       "class Animal {}\nvoid f(ascend Animal[] xs) {\n  foreach (Animal x in xs) {}\n}\n",
       {"E5107 Contravariant generic argument `Animal' of `ascend Animal[]' prohibits being used as right-hand side "
        "expression in foreach loop @ t 3:11"}},
      {"descend container", "class Animal {}\nvoid f(descend Animal[] xs) {\n  foreach (Animal x in xs) {}\n}\n", {}},
      // The element's own variance is the container's argument's.
      {"element holding an ascend",
       BOX + "void f(Box<ascend Animal>[] xs) {\n  foreach (Box<Animal> x in xs) {}\n}\n",
       {"E5107 Contravariant generic argument `Box<ascend Animal>' of `Box<ascend Animal>[]' prohibits being used as "
        "right-hand side expression in foreach loop @ t 12:11"}},
      {"nested array without variance",
       BOX + "void f(Box<Animal>[][] xs) {\n  foreach (Box<Animal>[] x in xs) {}\n}\n",
       {}},
  };
  expectErrors(cases, {5107});
}

// The library's type utilities, except that generic-argument maps come out empty:
// a variance map then names a parameter that the argument map lacks.
class ArgumentMapsLost final : public compiler::ITypeUtils {
 public:
  // Keeps a reference and no copy, so the wrapped utilities must outlive this object.
  explicit ArgumentMapsLost(const compiler::ITypeUtils& real) : real(real) {}

  using ZorvType = compiler::ZorvType;
  // Everything but buildGenericArgsMap is passed on unchanged, so a failure seen with this class
  // can come from the empty map alone. A new pure method in ITypeUtils needs a forwarding override
  // here too, or the class can't be instantiated.
  bool isStructOutsideModule(const ZorvType& t) const override { return real.isStructOutsideModule(t); }
  bool canGenericParamBeStruct(const ZorvType& t) const override { return real.canGenericParamBeStruct(t); }
  bool isExceptionConstrainedGenericParam(const ZorvType& t) const override {
    return real.isExceptionConstrainedGenericParam(t);
  }
  bool containsGenericParam(const ZorvType& t) const override { return real.containsGenericParam(t); }
  ZorvType::GenericArgListPtr getTypeGenericArgs(const ZorvType& t) const override {
    return real.getTypeGenericArgs(t);
  }
  // Returns a fresh map that is empty but not null, so a lookup in it misses the parameter instead
  // of going through a null pointer.
  compiler::GenericArgsMapPtr buildGenericArgsMap(const ZorvType&) const override {
    return std::make_shared<compiler::GenericArgsMap>();
  }
  compiler::GenericArgsMapPtr buildGenericArgsMapFromInheritance(symbol_table::Struct* s) const override {
    return real.buildGenericArgsMapFromInheritance(s);
  }
  std::vector<compiler::GenericArgsMapPtr> buildGenericArgsMapsFromAncestor(
      const symbol_table::Struct* a, const symbol_table::Struct* d) const override {
    return real.buildGenericArgsMapsFromAncestor(a, d);
  }
  ZorvType getThisType(const std::shared_ptr<symbol_table::Struct>& s) const override { return real.getThisType(s); }
  ZorvType getSuperType(parser::ClassDeclaration* d) const override { return real.getSuperType(d); }
  ZorvType substituteGenericParamsByMap(const ZorvType& t, const compiler::GenericArgsMapPtr& m) const override {
    return real.substituteGenericParamsByMap(t, m);
  }
  ZorvType substituteGenericParamsOfStruct(const ZorvType& t, const symbol_table::Struct* s) const override {
    return real.substituteGenericParamsOfStruct(t, s);
  }
  ZorvType instantiateWithUnmappedGenericParams(const ZorvType& f, parser::FunctionDeclaration* d) const override {
    return real.instantiateWithUnmappedGenericParams(f, d);
  }
  ZorvType instantiateWithGenericArgNodes(const ZorvType& f, parser::GenericInstantiation* i) const override {
    return real.instantiateWithGenericArgNodes(f, i);
  }
  // Must stay the real map: it still lists T of Box with its descend variance, and that entry is
  // what has no counterpart in the empty argument map.
  std::shared_ptr<compiler::GenericParamsVarianceMap> buildGenericParamsVarianceMap(const ZorvType& t) const override {
    return real.buildGenericParamsVarianceMap(t);
  }
  compiler::GenericParamSet collectGenericParams(const ZorvType& t) const override {
    return real.collectGenericParams(t);
  }
  bool isIndexableContainer(const ZorvType& t) const override { return real.isIndexableContainer(t); }
  bool isIterableContainer(const ZorvType& t) const override { return real.isIterableContainer(t); }

 private:
  const compiler::ITypeUtils& real;
};

struct LastMemberAccess : parser::VisitorVisitChildrenByDefault {
  // Each member access replaces the one found before, and children are visited afterwards, so the
  // last one entered in the walk is kept. In a chain such as a.b.c that is an inner access, not
  // the outermost.
  void visit(parser::MemberExpression* node) override {
    found = node;
    visitChildren(node);
  }
  // Remains null when the program holds no member access, which the caller has to check.
  parser::MemberExpression* found = nullptr;
};

TEST(SemanticVariance, ParameterMissingFromTheArgumentMapIsAnInternalError) {
  // Uses a call that the variance rules do refuse, so the validator has to consult the argument
  // for T. The program holds a single member access, b.put, so the finder's choice is unambiguous.
  SemanticFixture f(use("descend ", "b.put(a)"));
  // The analysis runs with the fixture's own utilities and completes normally. Only the validator
  // created further down is given the ones that lose the maps.
  f.analyze();
  LastMemberAccess finder;
  f.front.program("t")->accept(&finder);
  ASSERT_NE(finder.found, nullptr);
  // Declared before the validator, and so destroyed after it, since the validator is created over
  // this object.
  const ArgumentMapsLost utils(f.typeUtils);
  const auto validator = compiler::IGenericVarianceValidator::create(f.front.finder(), f.wrappers, utils);
  // A separate log keeps this second validation apart from what the analysis reported for the same
  // call.
  compiler::ErrorLog log;
  // The mismatch between the two maps has to surface as an exception; passing over the parameter
  // without a word would let a forbidden use through.
  EXPECT_THROW(validator->validateMethodUse(finder.found, log), common::InternalError);
}

}  // namespace
}  // namespace zorv::testing
