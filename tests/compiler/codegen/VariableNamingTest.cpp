// The code generator's record of how a variable is named packs the kind into the low
// bits of the name's address: setting either must keep the other, whatever the order.

#include <gtest/gtest.h>

#include <string>

#include "compiler/codegen/CodeGenImpl.h"
#include "compiler/codegen/StableTexts.h"

namespace zorv::compiler {
namespace {

using Naming = CodeGenImpl::VariableNaming;
using Kind = Naming::Kind;

TEST(VariableNaming, KindAndNameAreKeptApart) {
  // Texts at several addresses: held inline, in a heap block, and in the generator's store.
  StableTexts store;
  const std::string inlineText = "a";
  const std::string heapText(40, 'z');
  const std::string* const names[] = {&inlineText, &heapText, &store.add(std::string("b")),
                                      &store.add(std::string("c"))};
  for (const Kind kind : {Kind::LOCAL, Kind::STATIC_FIELD, Kind::INSTANCE_FIELD}) {
    for (const std::string* name : names) {
      SCOPED_TRACE(static_cast<int>(kind));
      SCOPED_TRACE(*name);
      Naming kindFirst;
      EXPECT_EQ(kindFirst.kind(), Kind::UNKNOWN);
      EXPECT_EQ(kindFirst.name(), nullptr);
      kindFirst.setKind(kind);
      EXPECT_EQ(kindFirst.name(), nullptr);
      kindFirst.setName(*name);
      EXPECT_EQ(kindFirst.kind(), kind);
      EXPECT_EQ(kindFirst.name(), name);

      Naming nameFirst;
      nameFirst.setName(*name);
      EXPECT_EQ(nameFirst.kind(), Kind::UNKNOWN);
      nameFirst.setKind(kind);
      EXPECT_EQ(nameFirst.kind(), kind);
      EXPECT_EQ(nameFirst.name(), name);

      // Changed afterwards, each part replaces only itself.
      nameFirst.setKind(Kind::LOCAL);
      nameFirst.setName(inlineText);
      EXPECT_EQ(nameFirst.kind(), Kind::LOCAL);
      EXPECT_EQ(nameFirst.name(), &inlineText);
    }
  }
}

}  // namespace
}  // namespace zorv::compiler
