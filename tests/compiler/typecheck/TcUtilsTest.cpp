/*
 * Checks which integers isValueInRangeForType accepts for a type, and that it throws for types it
 * has no range for. Each test builds one toolbox and runs a table of types through it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "TcToolbox.h"
#include "common/InternalError.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "support/FrontEnd.h"

namespace zorv::compiler {
namespace {

using TcUtilsFixture = testing::TcToolbox;

TEST(TcUtils, ValueInRangeForIntegerTypes) {
  // Rows sit on both sides of a limit, so an off-by-one in either direction fails: 255 is the last
  // BYTE value and 256 the first refused. value is long long because the rows just outside INT and
  // UNSIGNED_INT don't fit those types.
  struct Case {
    long long value;
    ZorvType type;
    bool inRange;
  } cases[] = {
      {255, Types::BYTE(), true},
      {256, Types::BYTE(), false},
      {0, Types::BYTE(), true},
      {-1, Types::BYTE(), false},
      {-1, Types::UNSIGNED_INT(), false},
      {4294967295LL, Types::UNSIGNED_INT(), true},
      {4294967296LL, Types::UNSIGNED_INT(), false},
      {-128, Types::SIGNED_BYTE(), true},
      {-129, Types::SIGNED_BYTE(), false},
      {127, Types::SIGNED_BYTE(), true},
      {128, Types::SIGNED_BYTE(), false},
      {-32768, Types::SHORT(), true},
      {-32769, Types::SHORT(), false},
      {32767, Types::SHORT(), true},
      {32768, Types::SHORT(), false},
      {65535, Types::UNSIGNED_SHORT(), true},
      {65536, Types::UNSIGNED_SHORT(), false},
      {-1, Types::UNSIGNED_SHORT(), false},
      {-2147483648LL, Types::INT(), true},
      {-2147483649LL, Types::INT(), false},
      {2147483647LL, Types::INT(), true},
      {2147483648LL, Types::INT(), false},
  };
  TcUtilsFixture fixture;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " " + c.type.toString());
    EXPECT_EQ(fixture.tcUtils.isValueInRangeForType(c.value, c.type), c.inRange);
  }
}

TEST(TcUtils, TypesWithoutRangeAreInternalErrors) {
  TcUtilsFixture fixture;
  // The value is 0, which is in range for the integer types tested above, so the throw can only
  // depend on the type.
  for (const ZorvType& type : {Types::LONG(), Types::CHAR(), Types::DOUBLE(), Types::STRING()}) {
    SCOPED_TRACE(type.toString());
    EXPECT_THROW(fixture.tcUtils.isValueInRangeForType(0, type), common::InternalError);
  }
}

}  // namespace
}  // namespace zorv::compiler
