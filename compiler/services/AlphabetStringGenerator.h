#pragma once

// An endless sequence of distinct short names of ASCII letters, shortest first:
// "a" ... "z", "A" ... "Z", "aa", "ab", ... Each user owns its generator.

#include <cstdint>
#include <string>
#include <vector>

namespace zorv::compiler {

class AlphabetStringGenerator {
 public:
  // Advances to the next name and returns it.
  std::string getNextString();

 private:
  std::string current;                 // the name returned last
  std::vector<uint32_t> digitIndices;  // alphabet index of each character, most significant first
};

}  // namespace zorv::compiler
