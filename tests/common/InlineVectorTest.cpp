#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/InlineVector.h"

namespace zorv::common {
namespace {

// A value that counts the live objects of its kind, so that an element destroyed
// twice or never shows in the count.
struct Tracked {
  static int live;
  std::string text;
  explicit Tracked(std::string text) : text(std::move(text)) { ++live; }
  Tracked(const Tracked& other) : text(other.text) { ++live; }
  Tracked(Tracked&& other) noexcept : text(std::move(other.text)) { ++live; }
  Tracked& operator=(const Tracked&) = default;
  Tracked& operator=(Tracked&&) noexcept = default;
  ~Tracked() { --live; }
};
int Tracked::live = 0;

template <size_t N>
std::vector<std::string> textsOf(const InlineVector<Tracked, N>& values) {
  std::vector<std::string> texts;
  for (const Tracked& value : values) texts.push_back(value.text);
  return texts;
}

// Random appends, inserts, clears, copies and moves against a plain vector, inline
// and past the inline room: the elements and their order agree after every step,
// a moved-from vector is empty and usable, and no element outlives its vectors.
template <size_t N>
void agreesWithAPlainVector(unsigned seed) {
  {
    InlineVector<Tracked, N> values;
    std::vector<std::string> model;
    std::mt19937 random(seed);
    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE(step);
      const std::string text = "v" + std::to_string(step);
      switch (random() % 8) {
        case 0:
        case 1:
          values.push_back(Tracked(text));
          model.push_back(text);
          break;
        case 2: {
          const size_t at = random() % (model.size() + 1);
          values.insert(values.begin() + at, Tracked(text));
          model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), text);
          break;
        }
        case 3:
          // An element of the vector itself, appended when the vector may be full.
          if (!model.empty()) {
            const size_t at = random() % model.size();
            values.push_back(values[at]);
            model.push_back(model[at]);
          }
          break;
        case 4:
          if (random() % 4 == 0) {
            values.clear();
            model.clear();
          }
          break;
        case 5: {
          InlineVector<Tracked, N> copy(values);
          values = copy;
          EXPECT_EQ(textsOf(copy), model);
          break;
        }
        case 6: {
          InlineVector<Tracked, N> moved(std::move(values));
          EXPECT_TRUE(values.empty());
          values.push_back(Tracked("scratch"));
          values = std::move(moved);
          EXPECT_TRUE(moved.empty());
          break;
        }
        case 7: {
          InlineVector<Tracked, N> other;
          other.push_back(Tracked("other"));
          other = values;
          EXPECT_EQ(textsOf(other), model);
          break;
        }
      }
      ASSERT_EQ(values.size(), model.size());
      ASSERT_EQ(values.empty(), model.empty());
      ASSERT_EQ(textsOf(values), model);
      if (!model.empty()) {
        EXPECT_EQ(values.front().text, model.front());
      }
      ASSERT_EQ(Tracked::live, static_cast<int>(model.size()));
    }
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(InlineVectorTest, AgreesWithAPlainVector) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    agreesWithAPlainVector<1>(seed);
    agreesWithAPlainVector<3>(seed);
  }
}

// Inserting at the front of a full vector keeps the rest in order behind it.
TEST(InlineVectorTest, InsertAtTheFrontOfAFullVector) {
  InlineVector<Tracked, 1> values;
  values.push_back(Tracked("b"));
  values.insert(values.begin(), Tracked("a"));
  values.insert(values.begin() + 1, Tracked("ab"));
  EXPECT_EQ(textsOf(values), (std::vector<std::string>{"a", "ab", "b"}));
}

}  // namespace
}  // namespace zorv::common
