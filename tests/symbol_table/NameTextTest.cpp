#include <gtest/gtest.h>

#include <string>

#include "symbol_table/NameText.h"

namespace zorv::symbol_table {
namespace {

// Every length up to three words, with a dot at each position or none, over fillers
// whose bytes lie next to the dot's ('-' and '/'), high bytes of UTF-8 text, and
// zero bytes: hasDot agrees with a plain search every time.
TEST(NameTextTest, HasDotAgreesWithASearchAtEveryLengthAndPosition) {
  const std::string fillers[] = {"a", "-", "/", "\xc3\xa9", std::string(1, '\0'), "\xae", "x-/"};
  for (const std::string& filler : fillers) {
    for (std::size_t length = 0; length <= 24; ++length) {
      std::string text;
      while (text.size() < length) text += filler;
      text.resize(length);
      EXPECT_EQ(hasDot(text), text.find('.') != std::string::npos) << length;
      for (std::size_t at = 0; at < length; ++at) {
        std::string dotted = text;
        dotted[at] = '.';
        EXPECT_TRUE(hasDot(dotted)) << "filler " << static_cast<int>(static_cast<unsigned char>(filler[0]))
                                    << " length " << length << " dot at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace zorv::symbol_table
