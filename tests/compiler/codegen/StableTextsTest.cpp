// The store of the name generator's texts: a reference to a stored text must keep
// reading that text however many texts follow, across the store's blocks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/codegen/StableTexts.h"

namespace zorv::compiler {
namespace {

std::string textNumber(size_t i) {
  // Short texts held inline, and every seventh one too long for that.
  std::string text = "t" + std::to_string(i);
  if (i % 7 == 0) text += std::string(40, static_cast<char>('a' + i % 26));
  return text;
}

TEST(StableTexts, ReferencesKeepTheirTextsAcrossBlocks) {
  for (const size_t count : {size_t{0}, size_t{1}, StableTexts::BLOCK - 1, StableTexts::BLOCK, StableTexts::BLOCK + 1,
                             3 * StableTexts::BLOCK + 5}) {
    SCOPED_TRACE(count);
    StableTexts store;
    std::vector<const std::string*> kept;
    for (size_t i = 0; i < count; ++i) {
      const std::string& text = store.add(textNumber(i));
      ASSERT_EQ(text, textNumber(i));
      kept.push_back(&text);
    }
    EXPECT_EQ(store.size(), count);
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(*kept[i], textNumber(i)) << "text " << i;
      if (i > 0) {
        ASSERT_NE(kept[i], kept[i - 1]);
      }
    }
  }
}

}  // namespace
}  // namespace zorv::compiler
