/*
 * Exercises the numbering and checking of enum declarations through IEnumUtils, on small programs
 * written inline. An EnumFixture holds one such program with the services around it; its
 * validate() checks the enumerators as written and then synthesises initialisers for those without
 * one, after which values(), range() and errors() turn the outcome into text for comparison.
 * Initialisers are typed by a small double instead of a real type checker, so the outcomes depend
 * on literal shapes alone. The records of a declaration outlive later calls, so the table tests
 * build a fresh fixture for every source.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/InternalError.h"
#include "common/StringUtils.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/casts/IEnumUtils.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typecheck/EnumeratorTyper.h"
#include "compiler/typecheck/ITypeChecker.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "parser/ast/Nodes.h"
#include "support/AnnotationTyping.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"

namespace zorv::compiler {
namespace {

using parser::EnumDeclaration;
using parser::Enumerator;
using parser::Expression;
using parser::NumericLiteral;
using parser::UnaryExpression;
using testing::FrontEnd;
using Strings = std::vector<std::string>;

// Types expressions the way the enumeration checks need: a whole numeric
// literal is int, a fractional one double, suffix "L" long; unary plus and
// minus pass their operand's type; everything else (identifiers included) is
// NONE. Records which names and expressions it was asked to type.
class TypeCheckerDouble final : public ITypeChecker {
 public:
  // The whole-program entry points do nothing, because EnumeratorTyper is handed this double to
  // type single names and initialisers.
  void check(const std::vector<std::unique_ptr<parser::Program>>&) override {}
  void check(const std::vector<std::unique_ptr<parser::Program>>&, const TaskRunner&) override {}
  void check(const std::vector<std::unique_ptr<parser::Program>>&, const TaskRunner&, size_t) override {}
  ZorvType typeOfNode(std::unique_ptr<parser::Type>&) override { return Types::NONE(); }
  ZorvType typeOfIdentifier(std::unique_ptr<parser::Identifier>& node) override {
    // A name is logged as itself and an expression as a fixed word, so one list shows the order in
    // which both were typed.
    typed.push_back(node->name);
    return Types::NONE();
  }
  ZorvType typeOfExpression(std::unique_ptr<Expression>& node) override {
    // A null initialiser returns before anything is logged and therefore leaves no entry in the
    // list.
    if (!node) return Types::NONE();
    typed.push_back("expression");
    // The recursion happens in the static helper, which logs nothing: `1 + 2` or `- - 3` counts as
    // one expression, whatever its depth.
    return typeOf(node.get());
  }
  MemberAccessResult typeOfMemberAccess(const std::string&, parser::MemberedType*, const ZorvType&) override {
    return {nullptr, Types::NONE()};
  }

  Strings typed;

 private:
  // Walks down through signs to the literal: `- - 3` passes two minuses and ends as int. `~1` is a
  // unary with another operator and gives NONE, which `-~1` passes up unchanged.
  static ZorvType typeOf(Expression* expression) {
    if (isa<NumericLiteral>(expression)) {
      auto* literal = static_cast<NumericLiteral*>(expression);
      // The suffix is tested before the value, so `5L` is long although 5 is whole.
      if (literal->suffix == "L") return Types::LONG();
      // The remainder of 1.5 is 0.5, hence double; that of 3 is 0, hence int. Size plays no part:
      // 4294967295 is int here as well, and the range check against the underlying type is left to
      // the code under test.
      return std::fmod(std::stod(literal->value), 1.0) != 0 ? Types::DOUBLE() : Types::INT();
    }
    if (isa<UnaryExpression>(expression)) {
      auto* unary = static_cast<UnaryExpression*>(expression);
      if (unary->op == UnaryExpression::Op::PLUS || unary->op == UnaryExpression::Op::MINUS) {
        return typeOf(unary->argument.get());
      }
    }
    return Types::NONE();
  }
};

// One program holding an enum declaration E, its annotations typed (so the
// underlying type is recorded), with the type checker's toolbox.
class EnumFixture {
 public:
  // Members are initialised in the order of their declaration below, not in the order of this
  // list, so the two must agree: the later services take the finder, the wrappers and the
  // dereferenced typeUtils as arguments.
  explicit EnumFixture(const std::string& source)
      : front({{"main", source}}),
        wrappers(front.finder()),
        modifiers(front.finder()),
        typeUtils(ITypeUtils::create(front.finder(), wrappers)),
        castChecker(wrappers, front.finder(), *typeUtils),
        tcUtils(front.finder(), wrappers, modifiers, *typeUtils, castChecker),
        enumUtils(IEnumUtils::create(*typeUtils)) {
    testing::typeAnnotations(front.program("main"), front.finder());
  }

  // Returns the first enum found in the tree, also one nested in a module. The pointer belongs to
  // the program held by the fixture. A source without an enum throws, so callers use the result
  // without a null check.
  EnumDeclaration* declaration() {
    for (parser::Node* node : testing::allNodes(front.program("main"))) {
      if (isa<EnumDeclaration>(node)) return static_cast<EnumDeclaration*>(node);
    }
    throw std::out_of_range("no enum declaration");
  }

  // Validation sees the initialisers as written; the synthesised nodes are added afterwards. Tests
  // that need a single step call enumUtils directly instead.
  void validate() {
    EnumeratorTyper typer(typeChecker, tcUtils);
    enumUtils->validateEnumerators(declaration(), log, typer);
    enumUtils->assignDefaultValues(declaration());
  }

  // "code message @ line:column", one per error.
  Strings errors() const {
    // Keeps the order of the log and appends each location of an entry, so an error with two
    // locations would end in two "@" parts.
    Strings lines;
    for (const auto& entry : log.getErrors()) {
      std::string line = std::to_string(entry.id) + " " + entry.message;
      for (const auto& location : entry.locations) {
        line += " @ " + std::to_string(location.start.line) + ":" + std::to_string(location.start.column);
      }
      lines.push_back(line);
    }
    return lines;
  }

  // Needs a validated declaration, since getValues throws an InternalError when nothing was
  // recorded. The elements are 64 bits wide, which values such as 4294967295 and 2147483648 need.
  std::string values() {
    Strings texts;
    for (int64_t value : enumUtils->getValues(declaration())) texts.push_back(std::to_string(value));
    return "{" + common::join(texts, ", ") + "}";
  }

  // Unlike values(), this can be asked before validation, as a missing range comes back empty and
  // is written as "none".
  std::string range() {
    auto range = enumUtils->getRange(declaration());
    return range ? "{" + std::to_string(range->min) + ", " + std::to_string(range->max) + "}" : "none";
  }

  // The order of these members is the order of construction: each service must stand below those
  // its constructor receives.
  FrontEnd front;
  WrapperManager wrappers;
  NodeModifiersManager modifiers;
  std::unique_ptr<ITypeUtils> typeUtils;
  CastChecker castChecker;
  TcUtils tcUtils;
  std::unique_ptr<IEnumUtils> enumUtils;
  // Its log grows with every typing call on this fixture, so a second validation would append to
  // the first.
  TypeCheckerDouble typeChecker;
  ErrorLog log;
};

// An enumerator without initialiser continues from the one before, starting at 0. In `A = 5, B, C
// = 1, D` that gives 5, 6, 1, 2. A refused initialiser leaves the count alone: in `A = 4, B = 1.5,
// C, D = X, F` C is 5 and F is 6. A value out of range still moves it, so a byte enum with `A =
// 255, B, C` reports 256 and 257, and `A = -1, B` gives B the value 0.
TEST(EnumUtils, ValidatesAndRecordsValues) {
  struct Case {
    const char* source;
    // Values come back ascending and without duplicates: 5, 6, 1, 2 reads {1, 2, 5, 6}, and two
    // enumerators equal to 1 give {1}.
    const char* values;
    // A range exists when the values have no gap: 3, 1, 2 gives {1, 3}, whereas 1, 2, 5, 6 gives
    // none, as does an empty set.
    const char* range;
    // Lines count from 1 and columns from 0. Errors about the kind or type of an initialiser point
    // at the initialiser (1:13 in `enum E { A = 1.5 }`), range errors at the enumerator's name
    // (1:25 for B in `enum E : byte { A = 255, B }`).
    Strings errors;
  } cases[] = {
      {"enum E { A, B, C }", "{0, 1, 2}", "{0, 2}", {}},
      {"enum E { A = 5, B, C = 1, D }", "{1, 2, 5, 6}", "none", {}},
      {"enum E { A = -2, B }", "{-2, -1}", "{-2, -1}", {}},
      {"enum E { A = - - 3 }", "{3}", "{3, 3}", {}},
      {"enum E { A = +3 }", "{3}", "{3, 3}", {}},
      {"enum E { A = 1 + 2 }",
       "{}",
       "none",
       {"123 'enum' members can only be initialized to a constant numeric value @ 1:13"}},
      {"enum E { A = ~1 }",
       "{}",
       "none",
       {"123 'enum' members can only be initialized to a constant numeric value @ 1:13"}},
      {"enum E { A = X }",
       "{}",
       "none",
       {"123 'enum' members can only be initialized to a constant numeric value @ 1:13"}},
      {"enum E { A = -~1 }",
       "{}",
       "none",
       {"123 'enum' members can only be initialized to a constant numeric value @ 1:13"}},
      {"enum E { A = 1.5 }", "{}", "none", {"5051 Value with type `double' cannot be used for enumerator @ 1:13"}},
      {"enum E { A = 5L }", "{}", "none", {"5051 Value with type `long' cannot be used for enumerator @ 1:13"}},
      {"enum E { A = 4, B = 1.5, C, D = X, F }",
       "{4, 5, 6}",
       "{4, 6}",
       {"5051 Value with type `double' cannot be used for enumerator @ 1:20",
        "123 'enum' members can only be initialized to a constant numeric value @ 1:32"}},
      {"enum E : byte { A = 255, B }",
       "{255}",
       "{255, 255}",
       {"5052 Value `256' of `E.B' is out of range for underlying type `byte' @ 1:25"}},
      {"enum E : byte { A = 255, B, C }",
       "{255}",
       "{255, 255}",
       {"5052 Value `256' of `E.B' is out of range for underlying type `byte' @ 1:25",
        "5052 Value `257' of `E.C' is out of range for underlying type `byte' @ 1:28"}},
      {"enum E : byte { A = -1 }",
       "{}",
       "none",
       {"5052 Value `-1' of `E.A' is out of range for underlying type `byte' @ 1:16"}},
      {"enum E : byte { A = -1, B }",
       "{0}",
       "{0, 0}",
       {"5052 Value `-1' of `E.A' is out of range for underlying type `byte' @ 1:16"}},
      {"enum E { A = 1, B = 1 }", "{1}", "{1, 1}", {}},
      {"enum E { }", "{}", "none", {}},
      {"enum E { A = 3, B = 1, C = 2 }", "{1, 2, 3}", "{1, 3}", {}},
      {"enum E : long { A = 5 }", "{5}", "{5, 5}", {}},
      {"enum E : long { A = 2147483647, B }", "{2147483647, 2147483648}", "{2147483647, 2147483648}", {}},
      {"enum E { A = 2147483647, B }",
       "{2147483647}",
       "{2147483647, 2147483647}",
       {"5052 Value `2147483648' of `E.B' is out of range for underlying type `int' @ 1:25"}},
      {"enum E : unsigned int { A = 4294967295 }", "{4294967295}", "{4294967295, 4294967295}", {}},
      {"module M {\nenum E : short { A = 32767, B }\n}",
       "{32767}",
       "{32767, 32767}",
       {"5052 Value `32768' of `M.E.B' is out of range for underlying type `short' @ 2:28"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EnumFixture fixture(c.source);
    fixture.validate();
    EXPECT_EQ(fixture.values(), c.values);
    EXPECT_EQ(fixture.range(), c.range);
    EXPECT_EQ(fixture.errors(), c.errors);
  }
}

// The dry run that decides whether the enumerations can be validated before the type
// check's units run: it finds a fault exactly where the validation reports one, and
// records nothing, not even for an enumeration without fault.
TEST(EnumUtils, DryRunFindsWhatTheValidationReportsAndRecordsNothing) {
  const struct {
    const char* source;
    // False covers faults in implied values too: with `B = 32767` in a short enum, C would become
    // 32768.
    bool faultless;
  } cases[] = {
      {"enum E { A, B, C }", true},
      {"enum E { A = 5, B, C = -1, D }", true},
      {"enum E : long { A = 2147483647, B }", true},
      {"enum E { }", true},
      {"enum E { A, B = 1 + 2 }", false},
      {"enum E { A = X }", false},
      {"enum E { A, B = 1.5 }", false},
      {"enum E { A = 5L }", false},
      {"enum E : byte { A = 255, B }", false},
      {"enum E : byte { A = -1 }", false},
      {"enum E { A = 2147483647, B }", false},
      {"module M {\nenum E : short { A, B = 32767, C }\n}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EnumFixture fixture(c.source);
    EnumeratorTyper typer(fixture.typeChecker, fixture.tcUtils);
    EXPECT_EQ(fixture.enumUtils->isFaultless(fixture.declaration(), typer), c.faultless);
    EXPECT_TRUE(fixture.log.getErrors().empty());
    // Must be asked before validate() below, which records the values and so ends the exception.
    EXPECT_THROW(fixture.enumUtils->getValues(fixture.declaration()), common::InternalError);
    for (auto& enumerator : fixture.declaration()->enumerators) {
      EXPECT_EQ(global_annotation::getZorvType(enumerator.get()).getKind(), ZorvType::Kind::NONE);
    }
    // The real validation runs on the same declaration, so the dry run's verdict is compared with
    // the errors actually logged.
    fixture.validate();
    EXPECT_EQ(fixture.errors().empty(), c.faultless);
  }
}

// An initialiser as text: a literal's digits, "-(...)" for unary minus, with
// the type recorded on each node after a ':' (written nodes hold none).
std::string describe(Expression* expression) {
  if (expression == nullptr) return "<none>";
  // This suffix tells the two sorts of node apart: a written 5 reads "5:<NONE>", a synthesised 6
  // in a short enum "6:short".
  const std::string type = ":" + global_annotation::getZorvType(expression).toString();
  if (isa<NumericLiteral>(expression)) return static_cast<NumericLiteral*>(expression)->value + type;
  if (isa<UnaryExpression>(expression)) {
    auto* unary = static_cast<UnaryExpression*>(expression);
    return unary->opAsStr() + "(" + describe(unary->argument.get()) + ")" + type;
  }
  return "<other>";
}

// Synthesised literals carry the underlying type, and a negative value becomes a minus over a
// positive literal: after `A = -2`, B is -(1) and C is 0. B after 255 in a byte enum stays without
// initialiser because 256 was refused, while D after `C = 1` gets 2.
TEST(EnumUtils, SynthesisesValuesOfEnumeratorsWithout) {
  struct Case {
    const char* source;
    Strings initialisers;  // one per enumerator, after validation
  } cases[] = {
      {"enum E { A, B, C }", {"0:int", "1:int", "2:int"}},
      {"enum E { A = -2, B, C }", {"-(2:<NONE>):<NONE>", "-(1:int):int", "0:int"}},
      {"enum E : short { A = 5, B, C = 1, D }", {"5:<NONE>", "6:short", "1:<NONE>", "2:short"}},
      {"enum E : byte { A = 255, B, C = 1, D }", {"255:<NONE>", "<none>", "1:<NONE>", "2:byte"}},
      {"enum E { A = 1.5, B, C = X, D }", {"1.5:<NONE>", "0:int", "X", "1:int"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EnumFixture fixture(c.source);
    fixture.validate();
    Strings initialisers;
    for (auto& enumerator : fixture.declaration()->enumerators) {
      Expression* value = enumerator->value.get();
      // Identifiers are caught here because describe() would turn them into "<other>".
      initialisers.push_back(value && parser::isa<parser::Identifier>(value) ? "X" : describe(value));
      // A refused implied value leaves a null initialiser, which has no parent to check.
      if (value == nullptr) continue;
      EXPECT_EQ(value->parent, enumerator.get());
    }
    EXPECT_EQ(initialisers, c.initialisers);
  }
}

TEST(EnumUtils, SynthesisedNodesTakeTheEnumeratorsScopeAndNoLocation) {
  EnumFixture fixture("module M {\nenum E { A = -3, B }\n}");
  fixture.validate();
  Enumerator* b = fixture.declaration()->enumerators.at(1).get();
  // Stops the test if B's initialiser is no unary minus, as the cast below relies on it. B follows
  // -3, so its value is -2, built as two nodes.
  ASSERT_EQ(b->value->kindId, UnaryExpression::ID);
  Expression* literal = static_cast<UnaryExpression*>(b->value.get())->argument.get();
  EXPECT_EQ(literal->parent, b->value.get());
  for (Expression* node : {b->value.get(), literal}) {
    EXPECT_TRUE(node->getLoc().isFake());
    // Checked before the comparison, since two expired scopes would both lock to null and compare
    // equal.
    EXPECT_NE(node->scope.lock(), nullptr);
    EXPECT_EQ(node->scope.lock(), b->scope.lock());
  }
  EXPECT_EQ(fixture.enumUtils->getEnumeratorValue(b), -2);
}

TEST(EnumUtils, TypesNamesAndInitialisersAndStoresEnumeratorTypes) {
  EnumFixture fixture("enum E : byte { A, B = 1 + 2, C = 300, D = 7 }");
  fixture.validate();
  // Each name is typed before its own initialiser, and A, which has none, adds just its name.
  EXPECT_EQ(fixture.typeChecker.typed, (Strings{"A", "B", "expression", "C", "expression", "D", "expression"}));
  Strings types;
  for (auto& enumerator : fixture.declaration()->enumerators) {
    types.push_back(global_annotation::getZorvType(enumerator.get()).toString());
  }
  // A has no fault, so its type serves as the reference for D; the next check makes sure that this
  // reference is not itself the error type. B fails as no constant and C because 300 does not fit
  // a byte.
  const std::string enumType = global_annotation::getZorvType(fixture.declaration()->enumerators[0].get()).toString();
  EXPECT_NE(enumType, Types::ERROR().toString());
  EXPECT_EQ(types, (Strings{enumType, Types::ERROR().toString(), Types::ERROR().toString(), enumType}));
}

TEST(EnumUtils, FirstRecordOfADeclarationIsKept) {
  EnumFixture fixture("enum E : byte { A, B }");
  fixture.validate();
  // With B gone, a record made anew would hold just {0}; the expected {0, 1} shows that the second
  // validation did not replace the first.
  fixture.declaration()->enumerators.pop_back();
  EnumeratorTyper typer(fixture.typeChecker, fixture.tcUtils);
  fixture.enumUtils->validateEnumerators(fixture.declaration(), fixture.log, typer);
  EXPECT_EQ(fixture.values(), "{0, 1}");
  EXPECT_EQ(fixture.range(), "{0, 1}");
}

TEST(EnumUtils, MissingRecordsAreInternalErrors) {
  EnumFixture fixture("enum E { A }");
  EXPECT_THROW(fixture.enumUtils->getValues(fixture.declaration()), common::InternalError);
  // A missing range is an empty result rather than an exception, unlike the two value queries
  // around it.
  EXPECT_FALSE(fixture.enumUtils->getRange(fixture.declaration()));
  EXPECT_THROW(fixture.enumUtils->getEnumeratorValue(fixture.declaration()->enumerators[0].get()),
               common::InternalError);
}

TEST(EnumUtils, NothingIsSynthesisedForAnUntypedUnderlyingType) {
  EnumFixture fixture("enum E { A, B }");
  // Overwrites the type that the fixture's constructor had recorded for the underlying type, then
  // runs the synthesis alone, without validation.
  global_annotation::insertType(fixture.declaration()->underlyingType.get(), Types::ERROR());
  fixture.enumUtils->assignDefaultValues(fixture.declaration());
  for (auto& enumerator : fixture.declaration()->enumerators) EXPECT_EQ(enumerator->value, nullptr);
}

}  // namespace
}  // namespace zorv::compiler
