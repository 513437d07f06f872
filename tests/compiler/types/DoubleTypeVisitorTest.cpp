/*
 * Checks how DoubleTypeVisitor walks two types side by side: it splits multi-choice types into
 * pairs, decides whether each pair has the same shape, and calls visitSame or visitDifferent. The
 * Recorder subclass writes each call down as text, so a test compares the whole walk, order
 * included. Shape is looser than equality, as two arrays of different elements can still be the
 * same. Children are visited only when visitTypesChildren is called, which Recorder does on
 * request.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/types/DoubleTypeVisitor.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/Compilation.h"
#include "support/TypeFixtures.h"

namespace zorv::compiler {
namespace {

using namespace zorv::compiler::testing;
using Opt = DoubleTypeVisitor::Opt;

// Records each pair as "same(l,r)" or "diff(l,r)"; with descend set it walks
// the children of every pair of the same shape.
class Recorder : public DoubleTypeVisitor {
 public:
  explicit Recorder(Opts options = {}, bool descend = false) : DoubleTypeVisitor(options), descend(descend) {}

  // pairs is never cleared, so a second walk on one Recorder would also return the pairs of the
  // first. The tests make a new Recorder for each walk.
  std::vector<std::string> walk(const ZorvType& left, const ZorvType& right) {
    visitTypes(left, right);
    return pairs;
  }
  std::vector<std::string> children(const ZorvType& left, const ZorvType& right) {
    visitTypesChildren(left, right);
    return pairs;
  }

 protected:
  void visitSame(const ZorvType& left, const ZorvType& right) override {
    // Recorded before descending, so a parent pair comes before the pairs of its children.
    pairs.push_back("same(" + left.toString() + "," + right.toString() + ")");
    if (descend) visitTypesChildren(left, right);
  }
  void visitDifferent(const ZorvType& left, const ZorvType& right) override {
    pairs.push_back("diff(" + left.toString() + "," + right.toString() + ")");
  }

 private:
  bool descend;
  std::vector<std::string> pairs;
};

using Pairs = std::vector<std::string>;

TEST(DoubleTypeVisitor, MultiChoiceTypesAreSplitUnlessKept) {
  // Each left alternative meets each right one, with the left in the outer loop: two by two gives
  // four pairs, starting with both pairs of the left int.
  const ZorvType intOrByte = multi({Types::INT(), Types::BYTE()});
  EXPECT_EQ(Recorder().walk(Types::INT(), intOrByte), (Pairs{"same(int,int)", "diff(int,byte)"}));
  // The right side is now the whole multi-choice, which toString prints here as its first
  // alternative. That is why the pair reads (int,int) and is still different.
  EXPECT_EQ(Recorder({Opt::KEEP_RIGHT_MULTI_CHOICE}).walk(Types::INT(), intOrByte), Pairs{"diff(int,int)"});
  EXPECT_EQ(Recorder().walk(multi({Types::INT(), Types::STRING()}), intOrByte),
            (Pairs{"same(int,int)", "diff(int,byte)", "diff(string,int)", "diff(string,byte)"}));
  // Both kept: two multi-choice values have the same shape.
  EXPECT_EQ(Recorder({Opt::KEEP_LEFT_MULTI_CHOICE, Opt::KEEP_RIGHT_MULTI_CHOICE}).walk(intOrByte, intOrByte).size(),
            1u);
}

TEST(DoubleTypeVisitor, ShapesOfArraysCallablesAndOptionals) {
  // Binding the temporary to a const reference keeps it alive until the end of the test. isSame
  // records nothing, so one object serves all rows.
  const DoubleTypeVisitor& shapes = Recorder();
  struct Case {
    ZorvType left, right;
    bool same;
  };
  // Arrays match by depth, whatever their element or variance. Callables match by parameter count
  // and variadic index, whatever their types. Nullable and existent optionals match each other.
  const std::vector<Case> cases = {
      {arrayOf(Types::INT(), 1), arrayOf(Types::STRING(), 1, VarianceKind::COVARIANCE), true},
      {arrayOf(Types::INT(), 1), arrayOf(Types::INT(), 2), false},
      {callable(Types::INT(), {Types::INT()}), callable(Types::STRING(), {Types::BOOLEAN()}), true},
      {callable(Types::INT(), {Types::INT()}), callable(Types::INT(), {Types::INT(), Types::INT()}), false},
      {callable(Types::INT(), {Types::INT()}, {}, 0), callable(Types::INT(), {Types::INT()}), false},
      {optionalOf(Types::INT(), OptionalKind::NULLABLE), optionalOf(Types::STRING(), OptionalKind::EXISTENT), true},
      {Types::INT(), Types::BYTE(), false},
      {Types::INT(), arrayOf(Types::INT(), 1), false},
      {Types::ERROR(), Types::ERROR(), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shapes.isSame(c.left, c.right), c.same) << c.left.toString() << " " << c.right.toString();

  EXPECT_EQ(Recorder().children(optionalOf(Types::INT(), OptionalKind::NULLABLE),
                                optionalOf(Types::STRING(), OptionalKind::EXISTENT)),
            Pairs{"diff(int,string)"});
  // An array of depth 2 gives one pair for its elements, not one pair for each dimension.
  EXPECT_EQ(Recorder().children(arrayOf(Types::INT(), 2), arrayOf(Types::STRING(), 2)), Pairs{"diff(int,string)"});
  // Callables of another shape give no pairs; a callable against a class type neither.
  EXPECT_TRUE(Recorder().children(callable(Types::INT(), {Types::INT()}), callable(Types::INT(), {})).empty());
  EXPECT_TRUE(Recorder().children(callable(Types::INT(), {}), structOf(makeClass("K"))).empty());
  // Parameters are paired before the return type, so (byte,int) comes ahead of (int,int).
  EXPECT_EQ(Recorder({}, true).walk(callable(Types::INT(), {Types::BYTE()}), callable(Types::INT(), {Types::INT()})),
            (Pairs{"same(int(byte),int(int))", "diff(byte,int)", "same(int,int)"}));
}

TEST(DoubleTypeVisitor, ClassTypesPairTheirArguments) {
  zorv::testing::Compilation program({"class D<T> { } class E { }"});
  const auto& finder = program.finder();
  const auto d = program.node<parser::ClassDeclaration>("D")->symbol->asStructShared();
  const ZorvType e = TypeCreator::createStruct(program.node<parser::ClassDeclaration>("E")->symbol->asStructShared());
  // System.Array<int> and D<descend E> come from different declarations and differ in variance,
  // yet have one argument each. That makes them the same shape, and their arguments form the child
  // pair (int,E).
  const ZorvType arrayOfInt =
      TypeCreator::createStructWithSingleGenericArg(finder.getSystemArraySymbol(), Types::INT(), VarianceKind::NONE);
  const ZorvType dOfE = TypeCreator::createStructWithSingleGenericArg(d, e, VarianceKind::COVARIANCE);

  EXPECT_EQ(Recorder({}, true).walk(arrayOfInt, dOfE), (Pairs{"same(System.Array<int>,D<descend E>)", "diff(int,E)"}));
  // The declaration is the same on both sides, but one has no arguments and the other has one, so
  // the shapes differ and there are no children to pair.
  EXPECT_EQ(Recorder().walk(TypeCreator::createStruct(d), dOfE), Pairs{"diff(D,D<descend E>)"});
  EXPECT_TRUE(Recorder().children(TypeCreator::createStruct(d), dOfE).empty());
  // E and bare D both have no arguments, which is enough for the same shape although the classes
  // are unrelated.
  EXPECT_EQ(Recorder().walk(e, TypeCreator::createStruct(d)).front(), "same(E,D)");
}

}  // namespace
}  // namespace zorv::compiler
