#include "compiler/services/AlphabetStringGenerator.h"

namespace zorv::compiler {

namespace {

const std::string& alphabet() {
  static const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return letters;
}

}  // namespace

std::string AlphabetStringGenerator::getNextString() {
  const std::string& letters = alphabet();
  const auto size = static_cast<uint32_t>(letters.size());
  // Counts in bijective base 52: the last letter runs fastest; when every
  // position wraps, the name grows by one letter.
  bool carry = true;
  for (size_t i = digitIndices.size(); carry && i-- > 0;) {
    digitIndices[i] = (digitIndices[i] + 1) % size;
    current[i] = letters[digitIndices[i]];
    carry = digitIndices[i] == 0;
  }
  if (carry) {
    digitIndices.push_back(0);
    current.push_back(letters[0]);
  }
  return current;
}

}  // namespace zorv::compiler
