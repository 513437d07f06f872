#pragma once

// Placeholder names for compiler-made declarations: "<" and the next string of an
// alphabet sequence ("<a", "<b", ..., "<Z", "<aa", ...). "<" cannot start a source
// identifier, so no placeholder equals a user's name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::compiler {

class FakeIdGen {
 public:
  FakeIdGen() = default;
  FakeIdGen(const FakeIdGen&) = delete;
  FakeIdGen& operator=(const FakeIdGen&) = delete;

  std::string genUniqFakeName() { return std::string(nextName()); }
  // The same name without a string of its own: a view of the generator's buffer,
  // valid until the next name is made.
  std::string_view nextName();

 private:
  // The name made last, advanced in place.
  std::string current = "<";
  // The alphabet index of each letter after "<", most significant first.
  std::vector<uint8_t> digits;
};

}  // namespace zorv::compiler
