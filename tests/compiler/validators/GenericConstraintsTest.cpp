// Generic arguments against the constraints of their parameters, and the
// constraint lists of generic declarations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ErrorsOf.h"

namespace zorv::testing {
namespace {

using Lines = std::vector<std::string>;

using Case = SemanticCase;

// Lines 1-6 import the library and declare the types the rows use; line 7
// declares Box, line 8 uses it.
const std::string TYPES =
    "import System;\nclass Animal {}\nclass Dog : Animal {}\nclass Plant {}\nenum E { A }\ninterface I {}\n";

// Builds the one message these rows expect. The first location is where Box is used and the second
// is the parameter T in its declaration. Lines count from one and columns from zero: in "void
// f(Box<int> b)" Box starts at column 7, hence the default 8:7, and in "class Box<T" the T stands
// at 7:10. Rows that use Box elsewhere pass their own location, and adding a line to TYPES would
// shift every number.
std::string unsatisfied(const std::string& arg, const std::string& constraint, const std::string& at = "t 8:7") {
  return "E0233 Cannot instantiate generic type `Box' because generic argument `" + arg +
         "' does not satisfy constraint `" + constraint + "' @ " + at + ", t 7:10";
}

TEST(SemanticGenericConstraints, ArgumentAgainstConstraint) {
  // A constraint may mention the parameter it belongs to. For Box<K> with T : Cmp<T>, T is
  // replaced by K before the check, so K must inherit Cmp<K>, which it does. The last row
  // therefore declares more lines than the others, which does no harm as it expects no error.
  const std::vector<Case> cases = {
      {"no constraint", TYPES + "class Box<T> {}\nvoid f(Box<Plant> b) {}\n", {}},
      {"enum constraint, enumeration", TYPES + "class Box<T : enum> {}\nvoid f(Box<E> b) {}\n", {}},
      {"enum constraint, int", TYPES + "class Box<T : enum> {}\nvoid f(Box<int> b) {}\n", {unsatisfied("int", "enum")}},
      {"enum constraint, class",
       TYPES + "class Box<T : enum> {}\nvoid f(Box<Dog> b) {}\n",
       {unsatisfied("Dog", "enum")}},
      {"enum constraint, parameter constrained by enum",
       TYPES + "class Box<T : enum> {}\nclass H<U : enum> { void m(Box<U> b) {} }\n",
       {}},
      {"enum constraint, unconstrained parameter",
       TYPES + "class Box<T : enum> {}\nclass H<U> { void m(Box<U> b) {} }\n",
       {unsatisfied("H.U", "enum", "t 8:20")}},
      {"function constraint, callback", TYPES + "class Box<T : function> {}\nvoid f(Box<void()> b) {}\n", {}},
      {"function constraint, nullable callback",
       TYPES + "class Box<T : function> {}\nvoid f(Box<void()?> b) {}\n",
       {unsatisfied("void()?", "function")}},
      {"class constraint, derived class", TYPES + "class Box<T : Animal> {}\nvoid f(Box<Dog> b) {}\n", {}},
      {"class constraint, unrelated class",
       TYPES + "class Box<T : Animal> {}\nvoid f(Box<Plant> b) {}\n",
       {unsatisfied("Plant", "Animal")}},
      {"class constraint, int",
       TYPES + "class Box<T : Animal> {}\nvoid f(Box<int> b) {}\n",
       {unsatisfied("int", "Animal")}},
      {"Object constraint, any class", TYPES + "class Box<T : System.Object> {}\nvoid f(Box<Plant> b) {}\n", {}},
      {"Object constraint, interface", TYPES + "class Box<T : System.Object> {}\nvoid f(Box<I> b) {}\n", {}},
      {"class constraint, parameter bound by a derived class",
       TYPES + "class Box<T : Animal> {}\nclass H<U : Dog> { void m(Box<U> b) {} }\n",
       {}},
      {"class constraint, parameter bound by the class",
       TYPES + "class Box<T : Animal> {}\nclass H<U : Animal> { void m(Box<U> b) {} }\n",
       {}},
      {"class constraint, parameter bound by an unrelated class",
       TYPES + "class Box<T : Animal> {}\nclass H<U : Plant> { void m(Box<U> b) {} }\n",
       {unsatisfied("H.U", "Animal", "t 8:28")}},
      {"every constraint checked",
       TYPES + "class Box<T : Animal && I> {}\nvoid f(Box<Dog> b) {}\n",
       {unsatisfied("Dog", "I")}},
      // Both failures share code and locations, so the log keeps the first.
      {"two failed constraints, one entry",
       TYPES + "class Box<T : Animal && I> {}\nvoid f(Box<Plant> b) {}\n",
       {unsatisfied("Plant", "Animal")}},
      {"primitive constraint never fails", TYPES + "class Box<T : int> {}\nvoid f(Box<Plant> b) {}\n", {}},
      {"arguments beyond the parameters are not checked",
       TYPES + "class Box<T : Animal> {}\nvoid f(Box<Dog, Plant> b) {}\n",
       {}},
      {"constraint naming the parameter itself",
       TYPES + "interface Cmp<X> {}\nclass Box<T : Cmp<T>> {}\nclass K : Cmp<K> {}\nvoid f(Box<K> b) {}\n",
       {}},
  };
  // The number matches the E0233 that unsatisfied() writes, so the two have to change together.
  expectErrors(cases, {233});
}

// The same check reached through a new expression. In "var b = new Box<Plant>()" the name Box
// starts at column 12, and the single expected line shows that the inferred type of b adds no
// second error.
TEST(SemanticGenericConstraints, ExpressionsAndGenericFunctions) {
  const std::vector<Case> cases = {
      {"new with an unsatisfied argument",
       TYPES + "class Box<T : Animal> {}\nvar b = new Box<Plant>();\n",
       {unsatisfied("Plant", "Animal", "t 8:12")}},
      {"new with a satisfied argument", TYPES + "class Box<T : Animal> {}\nBox<Dog> b = new Box<Dog>();\n", {}},
  };
  expectErrors(cases, {233});
}

TEST(SemanticGenericConstraints, ConstraintLists) {
  const std::string at = "@ t 7:8";
  // These declarations are faulty by themselves, so G is never used. Mixing nullable and other
  // constraints is reported alone: Animal && Plant? gives E0242 without the E0232 for two classes,
  // and * && Animal? gives it without E0241. The asterisk error names the first constraint beside
  // the asterisk, here Animal and not I. In the last row each parameter is judged separately, and
  // the errors follow the order of the parameters.
  const std::vector<Case> cases = {
      {"two classes",
       TYPES + "class G<T : Animal && Plant> {}\n",
       {"E0232 Cannot use more than one class in constraints for the same generic parameter in `G', try to use "
        "interfaces instead " +
        at}},
      {"a class and interfaces", TYPES + "interface J {}\nclass G<T : Animal && I && J> {}\n", {}},
      {"a nullable class beside a class",
       TYPES + "class G<T : Animal && Plant?> {}\n",
       {"E0242 All generic parameter constraints must be nullable if at least one constraint is nullable " + at}},
      {"asterisk beside others",
       TYPES + "class G<T : * && Animal && I> {}\n",
       // The second 241 repeats code and locations of the first, so the log keeps one.
       {"E0241 Cannot use the asterisk constraint ('*') and `Animal' for the same generic parameter " + at}},
      {"asterisk beside a nullable class",
       TYPES + "class G<T : * && Animal?> {}\n",
       {"E0242 All generic parameter constraints must be nullable if at least one constraint is nullable " + at}},
      {"asterisk twice", TYPES + "class G<T : * && *> {}\n", {}},
      {"enum and function beside a class", TYPES + "class G<T : enum && function && Animal> {}\n", {}},
      {"two faulty parameters in order",
       TYPES + "class G<T : Animal && Plant, U : * && I> {}\n",
       {"E0232 Cannot use more than one class in constraints for the same generic parameter in `G', try to use "
        "interfaces instead " +
            at,
        "E0241 Cannot use the asterisk constraint ('*') and `I' for the same generic parameter @ t 7:29"}},
  };
  // Covers the three codes the rows expect, 232, 241 and 242; no row expects 5205.
  expectErrors(cases, {232, 241, 242, 5205});
}

}  // namespace
}  // namespace zorv::testing
