// Nested generic instantiations that are not supported yet, in new
// expressions, casts, instanceof tests and base lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ErrorsOf.h"

namespace zorv::testing {
namespace {

using Case = SemanticCase;

// The text stops after " @ ", so a row adds just the location it expects, as in NESTED + "t 4:31".
// The letter t is the program's name; the numbers are a line counted from 1 and a column counted
// from 0.
const std::string NESTED =
    "E0000 Nested generic types with a generic parameter as an argument are not supported yes @ ";
const std::string COMPARABLE =
    "E0000 Such nested generic instantiation is not supported in instanceof and in cast expression yet @ ";

// Lines 1-2 declare C and D; line 3 opens H<T>, whose method m holds the statement on line 4.
std::string inside(const std::string& statement) {
  // The statement starts at column 23, after two spaces and the 21 characters of "void m(external
  // o) { ". In "var c = (C<D<T>>) o" the cast therefore opens at 23 + 8 = 31, which gives the 4:31
  // of the rows. The semicolon is added here, so rows pass statements without one.
  return "class C<X> {}\nclass D<Y> {}\nclass H<T> {\n  void m(external o) { " + statement + "; }\n}\n";
}

// The bare parameter may be an argument, as in C<T>, and T[] may be a cast's whole type. An
// argument that merely contains T, such as D<T>, T[] or void(T), is refused, once per expression
// even when T occurs twice in it.
TEST(SemanticUnsupportedGenerics, NewCastAndInstanceof) {
  const std::vector<Case> cases = {
      {"new with the parameter", inside("var c = new C<T>()"), {}},
      {"new with the parameter inside an instantiation", inside("var c = new C<D<T>>()"), {NESTED + "t 4:31"}},
      {"new with an array of the parameter", inside("var c = new C<T[]>()"), {NESTED + "t 4:31"}},
      {"new without arguments", "class C {}\nvoid m() { var c = new C(); }\n", {}},
      {"cast to an instantiation with the parameter", inside("var c = (C<T>) o"), {}},
      {"cast to an array of the parameter", inside("var c = (T[]) o"), {}},
      {"cast to an array of an instantiation with the parameter", inside("var c = (C<T>[]) o"), {NESTED + "t 4:31"}},
      {"cast to an instantiation nesting the parameter", inside("var c = (C<D<T>>) o"), {NESTED + "t 4:31"}},
      {"cast to a callback taking the parameter", inside("var c = (void(T)) o"), {}},
      {"cast to an instantiation over such a callback", inside("var c = (C<void(T)>) o"), {NESTED + "t 4:31"}},
      {"several offending arguments, one report", inside("var c = (C<void(T, T)>) o"), {NESTED + "t 4:31"}},
      {"instanceof an instantiation with the parameter", inside("var b = o instanceof C<T>"), {}},
      {"instanceof an instantiation nesting the parameter",
       inside("var b = o instanceof C<D<T>>"),
       {NESTED + "t 4:31"}},
  };
  expectErrors(cases, {0});
}

TEST(SemanticUnsupportedGenerics, BaseLists) {
  const std::string head = "class C<X> {}\nclass D<Y> {}\n";
  // The report points at the start of the declaration, not at the base: head fills two lines, so H
  // is at 3:0, while J in the row without head is at 2:0.
  const std::vector<Case> cases = {
      {"base over the parameter", head + "class H<T> : C<T> {}\n", {}},
      {"base nesting the parameter", head + "class H<T> : C<D<T>> {}\n", {NESTED + "t 3:0"}},
      {"base over an array of the parameter", head + "class H<T> : C<T[]> {}\n", {NESTED + "t 3:0"}},
      {"interface base nesting the parameter", "interface I<X> {}\ninterface J<T> : I<I<T>> {}\n", {NESTED + "t 2:0"}},
  };
  expectErrors(cases, {0});
}

TEST(SemanticUnsupportedGenerics, EnumerationInComparable) {
  const std::string head = "import System;\nenum E { A }\nvoid m(external o) { ";
  // No generic parameter takes part here: E is a plain enum, and the refusal is for
  // System.Enumeration<E> standing directly as the argument of IComparable. As the element of an
  // array argument it is accepted. Column 29 is 21 characters of method header plus 8 of "var c =
  // ".
  const std::vector<Case> cases = {
      {"cast", head + "var c = (System.IComparable<System.Enumeration<E>>) o; }\n", {COMPARABLE + "t 3:29"}},
      {"instanceof",
       head + "var b = o instanceof System.IComparable<System.Enumeration<E>>; }\n",
       {COMPARABLE + "t 3:29"}},
      {"inside an array", head + "var c = (System.IComparable<System.Enumeration<E>[]>) o; }\n", {}},
  };
  expectErrors(cases, {0});
}

}  // namespace
}  // namespace zorv::testing
