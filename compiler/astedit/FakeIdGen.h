#pragma once

// Placeholder names for compiler-made declarations: "<" and the next string of an
// alphabet sequence ("<a", "<b", ..., "<Z", "<aa", ...). "<" cannot start a source
// identifier, so no placeholder equals a user's name.

#include <memory>
#include <string>

namespace zorv::compiler {

class AlphabetStringGenerator;

class FakeIdGen {
 public:
  FakeIdGen();
  FakeIdGen(const FakeIdGen&) = delete;
  FakeIdGen& operator=(const FakeIdGen&) = delete;
  ~FakeIdGen();

  std::string genUniqFakeName();

 private:
  std::unique_ptr<AlphabetStringGenerator> generator;
};

}  // namespace zorv::compiler
