#include "compiler/astedit/FakeIdGen.h"

namespace zorv::compiler {

namespace {

constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr uint8_t LETTER_COUNT = sizeof LETTERS - 1;

}  // namespace

std::string_view FakeIdGen::nextName() {
  // Counts in bijective base 52: the last letter runs fastest; when every
  // position wraps to "a", the name grows by one more "a".
  for (size_t i = digits.size(); i-- > 0;) {
    if (++digits[i] < LETTER_COUNT) {
      current[i + 1] = LETTERS[digits[i]];
      return current;
    }
    digits[i] = 0;
    current[i + 1] = LETTERS[0];
  }
  digits.push_back(0);
  current.push_back(LETTERS[0]);
  return current;
}

}  // namespace zorv::compiler
