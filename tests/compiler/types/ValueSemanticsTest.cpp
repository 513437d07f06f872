/*
 * Pins how types behave as values: copying, moving, clearing, hashing, and use as keys in
 * containers. A ZorvType is a small handle of two pointers' size whose copies share one payload,
 * so much of this is about who holds the payload and when it is let go. Hashes are kept after
 * their first computation, which has to work across moves and across threads. The built-in types
 * are single shared objects, and they must match values made by the ordinary constructors.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "common/InternalError.h"
#include "compiler/types/HashCache.h"
#include "compiler/types/TypeContainers.h"
#include "support/TypeFixtures.h"

namespace zorv::compiler::testing {
namespace {

TEST(ValueSemanticsTest, CopySharesMoveTakesOverClearEmpties) {
  auto original = arrayOf(Types::STRING(), 2);
  ZorvType copy = original;
  EXPECT_EQ(copy, original);

  ZorvType moved = std::move(original);
  // Reading a moved-from type is allowed: it is NONE, after move construction here and after move
  // assignment below.
  EXPECT_EQ(original.getKind(), Kind::NONE);
  EXPECT_EQ(moved, copy);

  ZorvType assigned;
  assigned = std::move(moved);
  EXPECT_EQ(moved.getKind(), Kind::NONE);
  EXPECT_EQ(assigned.toString(), "string[][]");

  assigned.clear();
  // A cleared type equals the NONE singleton and can be assigned again, as the next lines do.
  EXPECT_EQ(assigned, Types::NONE());
  assigned = Types::INT();
  EXPECT_EQ(assigned, Types::INT());
}

// The assigned value lives inside the payload that the target lets go of.
TEST(ValueSemanticsTest, AssigningAPartOfItselfKeepsThePart) {
  // The temporary class type lives on inside the array, which lives inside the optional, so
  // replacing type may destroy the whole chain.
  auto type = optionalOf(arrayOf(structOf(makeClass("Only.Owner")), 1), OptionalKind::NULLABLE);
  // The right side is a reference into the payload that type itself holds. Assignment has to
  // secure the new value before releasing the old payload, or it would read freed memory.
  type = type.getOptionalBaseType();
  EXPECT_EQ(type.toString(), "Only.Owner[]");
  type = type.getMultiArrayElementType();
  EXPECT_EQ(type.toString(), "Only.Owner");

  auto choice = multi({arrayOf(Types::INT(), 1), Types::LONG()});
  // The same hazard through a set: front() refers to an element owned by the choice that is being
  // overwritten.
  choice = choice.splitMultiChoiceTypes().front();
  EXPECT_EQ(choice.toString(), "int[]");

  auto self = arrayOf(Types::INT(), 1);
  // Through the alias both assignments below have the same object on each side. The self-move must
  // keep int[], although a move normally leaves its source as NONE.
  auto& alias = self;
  self = alias;
  self = std::move(alias);
  EXPECT_EQ(self.toString(), "int[]");
}

// A compilation holds a type on most of its nodes, in a block of the type's own
// size, and the peak memory of a compile counts on it.
TEST(ValueSemanticsTest, ValuesStaySmall) { EXPECT_EQ(sizeof(ZorvType), 2 * sizeof(void*)); }

TEST(ValueSemanticsTest, ValuesWithoutTheirNodeAreRejected) {
  // These kinds need a node with their details, so constructing them from the kind alone must
  // throw and not give a type with a missing payload.
  for (auto kind : {Kind::ARRAY, Kind::CALLABLE, Kind::STRUCT, Kind::ENUM, Kind::GENERIC_PARAMETER, Kind::OPTIONAL,
                    Kind::AMBIGUOUS_INTEGRAL}) {
    EXPECT_THROW(ZorvType{kind}, common::InternalError) << kind;
  }
  EXPECT_THROW(ZorvType(std::shared_ptr<type::Array>()), common::InternalError);
  // The node is present but does not belong to the kind: ENUM is paired with the node of a class
  // type.
  EXPECT_THROW(ZorvType(Kind::ENUM, std::make_shared<type::StructObj>(makeClass("C"))), common::InternalError);
  // The nodes guard themselves too: without a symbol they cannot be built, so code that holds such
  // a node need not check its symbol for null.
  EXPECT_THROW(type::StructObj(nullptr), common::InternalError);
  EXPECT_THROW(type::EnumObj(nullptr, ZorvType()), common::InternalError);
  EXPECT_THROW(type::GenericParameter(nullptr, type::GenericParameter::Type::REGULAR), common::InternalError);
}

TEST(ValueSemanticsTest, NodeConstructorsTakeThePointerOver) {
  auto node = std::make_shared<type::Array>(Types::INT(), 1, VarianceKind::NONE);
  const ZorvType type(std::move(node));
  // The constructor empties the caller's pointer, so the type takes over the reference instead of
  // adding one.
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(type.toString(), "int[]");
}

TEST(ValueSemanticsTest, MovedArrayNodeLeavesDepthZero) {
  type::Array source(Types::INT(), 2, VarianceKind::COVARIANCE);
  // Hashing before the move makes the node keep its hash, so the checks below cover a kept hash
  // being carried along.
  const auto hash = source.hashCode();
  type::Array target(std::move(source));
  EXPECT_EQ(source.getDepth(), 0u);
  EXPECT_EQ(target.getDepth(), 2u);
  EXPECT_EQ(target.hashCode(), hash);
  // calcHashCode computes afresh, so this shows that the hash carried over still fits the moved
  // contents.
  EXPECT_EQ(target.hashCode(), target.calcHashCode());
}

TEST(HashCacheTest, KeepsTheFirstHashAndTellsADifferenceOnlyWhenBothAreKept) {
  // Counts the calls of the lambda, so the test can tell a kept hash from one computed again.
  int computed = 0;
  const auto seven = [&] {
    ++computed;
    return 7u;
  };
  type::HashCache first;
  type::HashCache second;
  // differs answers true only when it can prove a difference. With no hash kept there is no proof,
  // so false means "unknown" and a full comparison is still needed.
  EXPECT_FALSE(first.differs(second));
  EXPECT_EQ(first.get(seven), 7u);
  // The 9 is never computed: the first hash, 7, is kept and given back.
  EXPECT_EQ(first.get([] { return 9u; }), 7u);
  EXPECT_EQ(computed, 1);
  // One side has 7 and the other nothing yet, which is still no proof, whichever side asks.
  EXPECT_FALSE(first.differs(second));
  EXPECT_FALSE(second.differs(first));
  // A kept hash of 0 is a hash all the same.
  EXPECT_EQ(second.get([] { return 0u; }), 0u);
  EXPECT_TRUE(first.differs(second));
  EXPECT_TRUE(second.differs(first));
  type::HashCache copy(first);
  EXPECT_EQ(copy.get([] { return 9u; }), 7u);
  type::HashCache taken;
  // takeFrom moves the kept hash out: taken answers 7 from now on, and copy has to compute again
  // and gets 9.
  taken.takeFrom(copy);
  EXPECT_EQ(taken.get([] { return 9u; }), 7u);
  EXPECT_EQ(copy.get([] { return 9u; }), 9u);
  // Assignment replaces a hash that is already kept: second goes from 0 to 7 and no longer differs
  // from first.
  second = first;
  EXPECT_FALSE(second.differs(first));
}

// Type objects are shared by threads that check programs at once: hashing one from
// several threads gives each the same value (and is no data race).
TEST(HashCacheTest, ASharedTypeHashesAlikeOnSeveralThreads) {
  const auto owner = makeClass("Shared.Owner");
  // Three nested nodes, so threads may reach the inner hashes at the same time as well as the
  // outer one.
  const ZorvType shared = optionalOf(arrayOf(structOf(owner), 2), OptionalKind::NULLABLE);
  // Sized before the threads start: each thread writes its own element, and the vector does not
  // grow while they run.
  std::vector<uint32_t> hashes(8, 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < hashes.size(); ++i) {
    // The index is captured by value because the loop changes i while earlier threads may still be
    // running.
    threads.emplace_back([&, i] { hashes[i] = shared.hashCode(); });
  }
  // Joining comes before the results are read, and it also keeps the captured locals alive until
  // the threads have finished.
  for (std::thread& thread : threads) thread.join();
  // The same value built apart hashes alike.
  const ZorvType apart = optionalOf(arrayOf(structOf(owner), 2), OptionalKind::NULLABLE);
  for (const uint32_t hash : hashes) EXPECT_EQ(hash, apart.hashCode());
  EXPECT_EQ(shared, apart);
}

TEST(SingletonsTest, EachCallReturnsTheSameObject) {
  EXPECT_EQ(&Types::INT(), &Types::INT());
  // The address check covers a callable too, so the built-in function types are also one object
  // per accessor and not built on each call.
  EXPECT_EQ(&Types::VOID_NO_ARG_CB(), &Types::VOID_NO_ARG_CB());
  EXPECT_EQ(Types::VOID_NO_ARG_CB().getReturnType(), Types::VOID());
  EXPECT_EQ(Types::STRING_NO_ARG_CB().getReturnType(), Types::STRING());
  EXPECT_EQ(Types::CONSTRAINT_ANY().toString(), "*");
  EXPECT_EQ(Types::ANY().toString(), "?");
  EXPECT_EQ(Types::NULL_T().toString(), "null");
  EXPECT_EQ(Types::BOOLEAN().toString(), "bool");
}

// The built-in values are made at compile time, apart from the constructors: each must
// be the value its constructor makes, word and hash included.
TEST(SingletonsTest, BuiltInValuesAreThoseTheConstructorsMake) {
  using BaseKind = type::Base::Kind;
  struct Row {
    // A function pointer and not a reference, so the loop can call the accessor again and compare
    // the addresses.
    const ZorvType& (*accessor)();
    ZorvType made;
  };
  const std::vector<Row> rows = {
      {&Types::NONE, ZorvType()},
      {&Types::ERROR, ZorvType(Kind::ERROR)},
      {&Types::MODULE, ZorvType(Kind::MODULE)},
      {&Types::OVERLOAD, ZorvType(Kind::OVERLOAD)},
      {&Types::LABEL, ZorvType(Kind::LABEL)},
      {&Types::MIXED_ARRAY, ZorvType(Kind::MIXED_ARRAY)},
      {&Types::MIXED_DICT, ZorvType(Kind::MIXED_DICT)},
      {&Types::EXTERNAL, ZorvType(type::Base(BaseKind::EXTERNAL))},
      {&Types::VOID, ZorvType(type::Base(BaseKind::VOID))},
      {&Types::NULL_T, ZorvType(type::Base(BaseKind::NULL_T))},
      {&Types::STRING, ZorvType(type::Base(BaseKind::STRING))},
      {&Types::BOOLEAN, ZorvType(type::Base(BaseKind::BOOLEAN))},
      {&Types::BYTE, ZorvType(type::Base(BaseKind::BYTE))},
      {&Types::SIGNED_BYTE, ZorvType(type::Base(BaseKind::SIGNED_BYTE))},
      {&Types::SHORT, ZorvType(type::Base(BaseKind::SHORT))},
      {&Types::UNSIGNED_SHORT, ZorvType(type::Base(BaseKind::UNSIGNED_SHORT))},
      {&Types::INT, ZorvType(type::Base(BaseKind::INT))},
      {&Types::UNSIGNED_INT, ZorvType(type::Base(BaseKind::UNSIGNED_INT))},
      {&Types::LONG, ZorvType(type::Base(BaseKind::LONG))},
      {&Types::UNSIGNED_LONG, ZorvType(type::Base(BaseKind::UNSIGNED_LONG))},
      {&Types::FLOAT, ZorvType(type::Base(BaseKind::FLOAT))},
      {&Types::DOUBLE, ZorvType(type::Base(BaseKind::DOUBLE))},
      {&Types::CHAR, ZorvType(type::Base(BaseKind::CHAR))},
      {&Types::AUTO, ZorvType(type::Base(BaseKind::AUTO))},
      {&Types::ANY, ZorvType(type::Base(BaseKind::ANY))},
      {&Types::CONSTRAINT_ANY, ZorvType(type::Base(BaseKind::CONSTRAINT_ANY))},
  };
  for (const Row& row : rows) {
    // Bound by reference on purpose: a copy would have another address, and the identity check
    // below would fail.
    const ZorvType& value = row.accessor();
    SCOPED_TRACE(row.made.toDebugString());
    EXPECT_EQ(&value, &row.accessor());
    EXPECT_EQ(value.getKind(), row.made.getKind());
    // Comparing kind, word and hash apart from operator== shows which part is off when a built-in
    // does not match its constructor.
    EXPECT_EQ(value.valueWord(), row.made.valueWord());
    EXPECT_EQ(value.hashCode(), row.made.hashCode());
    EXPECT_EQ(value, row.made);
    EXPECT_EQ(value.toString(), row.made.toString());
    // A copy is an ordinary value: it compares equal and leaves the built-in as it was.
    ZorvType copy = value;
    // Clearing the copy must not reach the object that the accessor returns, which the next line
    // checks.
    copy.clear();
    EXPECT_EQ(row.accessor(), row.made);
  }
}

TEST(TypeContainersTest, OrderedSetAndUnionFindKeyTypesByValue) {
  common::LinkedHashSet<ZorvType> set;
  set.insert_back(arrayOf(Types::INT(), 2));
  set.insert_back(Types::LONG());
  set.insert_back(arrayOf(arrayOf(Types::INT(), 1), 1));  // equal to the first
  // LONG is already in the set, so inserting it at the front neither adds a second entry nor moves
  // the old one: the size stays 2 and int[][] stays first.
  set.insert_front(Types::LONG());
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set.front().toString(), "int[][]");
  // Erasing works with a separately built equal value, so the lookup goes by hash and equality and
  // not by the payload's address.
  set.erase(arrayOf(Types::INT(), 2));
  EXPECT_EQ(set.front(), Types::LONG());

  UnionFind<ZorvType> sets;
  const auto a = sets.addNodeIfNotExist(callable(Types::VOID(), {Types::INT()}, {"a"}));
  // Differs from the previous callable only in its parameter name, which plays no part in
  // equality, so both calls give the same node.
  const auto b = sets.addNodeIfNotExist(callable(Types::VOID(), {Types::INT()}, {"b"}));
  const auto c = sets.addNodeIfNotExist(Types::INT());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  sets.join(a, c);
  // b is the same node as a, so joining a with c connects b as well.
  EXPECT_TRUE(sets.connected(b, c));
  // Joining groups the nodes but leaves each its own value, so c still answers int and not the
  // callable.
  EXPECT_EQ(sets.getValue(c), Types::INT());
}

}  // namespace
}  // namespace zorv::compiler::testing
