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
  // The names in each block of the process's entries.
  static constexpr std::size_t BLOCK_SIZE = 1024;

  FakeIdGen() = default;
  FakeIdGen(const FakeIdGen&) = delete;
  FakeIdGen& operator=(const FakeIdGen&) = delete;

  std::string genUniqFakeName() { return nextName().str(); }
  // The same as a name. The n-th name of every generator is one entry kept for the
  // whole process, made once in blocks: a name costs no table lookup and no lock,
  // and only the first name of a block looks the block up.
  common::Name nextName() {
    const std::size_t at = count % BLOCK_SIZE;
    if (at == 0) block = blockAt(count / BLOCK_SIZE);
    ++count;
    return common::Name::onFixedEntry(block[at]);
  }
  // The number of names made so far.
  std::size_t made() const { return count; }

 private:
  // Block k of the process's names: names k * BLOCK_SIZE + 1 ... (k + 1) * BLOCK_SIZE.
  static const common::Name::Entry* blockAt(std::size_t k);

  // The number of names made.
  std::size_t count = 0;
  // The block holding the name at `count`, once fetched.
  const common::Name::Entry* block = nullptr;
};

}  // namespace zorv::compiler
