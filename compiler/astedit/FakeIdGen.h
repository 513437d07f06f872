#pragma once

// Placeholder names for compiler-made declarations: "<" and the next string of an
// alphabet sequence ("<a", "<b", ..., "<Z", "<aa", ...). "<" cannot start a source
// identifier, so no placeholder equals a user's name.

#include <cstddef>
#include <string>

#include "common/Name.h"

namespace zorv::compiler {

class FakeIdGen {
 public:
  FakeIdGen() = default;
  FakeIdGen(const FakeIdGen&) = delete;
  FakeIdGen& operator=(const FakeIdGen&) = delete;

  std::string genUniqFakeName() { return nextName().str(); }
  // The same as a name. The n-th name of every generator is one entry kept for the
  // whole process, made once in blocks: a name costs no table lookup and no lock.
  common::Name nextName();
  // The number of names made so far.
  std::size_t made() const { return count; }

 private:
  // The number of names made.
  std::size_t count = 0;
  // The block holding the name at `count`, once fetched.
  const common::Name::Entry* block = nullptr;
};

}  // namespace zorv::compiler
