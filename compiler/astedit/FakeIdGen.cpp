#include "compiler/astedit/FakeIdGen.h"

#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/InternalError.h"
#include "common/Name.h"

namespace zorv::compiler {

namespace {

constexpr std::size_t BLOCK_SIZE = FakeIdGen::BLOCK_SIZE;

// The placeholder entries of the process, in sequence order, in blocks that never
// move and are never released: every name made of them stays valid.
class Blocks {
 public:
  // Block k holds the names k * BLOCK_SIZE + 1 ... (k + 1) * BLOCK_SIZE.
  const common::Name::Entry* block(std::size_t k) {
    std::lock_guard<std::mutex> hold(lock);
    while (blocks.size() <= k) {
      // Raw room, each entry made once in place with its text and hash: a block is
      // made for every thousand names a compilation asks for.
      auto* entries = static_cast<common::Name::Entry*>(::operator new(BLOCK_SIZE * sizeof(common::Name::Entry)));
      for (std::size_t i = 0; i < BLOCK_SIZE; ++i) {
        advance();
        const std::string_view made(text, size);
        ::new (static_cast<void*>(entries + i)) common::Name::Entry{common::hashName(made), std::string(made)};
      }
      blocks.push_back(entries);
    }
    return blocks[k];
  }

 private:
  // Steps `text` to the next name in place: the letters after "<" count in bijective
  // base 52 over a-z, A-Z (AlphabetStringGenerator's sequence), the last letter
  // fastest; when every letter wraps, the name grows by one "a".
  void advance() {
    for (std::size_t i = size; i-- > 1;) {
      char& c = text[i];
      if (c == 'z') {
        c = 'A';
        return;
      }
      if (c != 'Z') {
        ++c;
        return;
      }
      c = 'a';
    }
    if (size == sizeof text) common::internalError("placeholder names: too many");
    text[size++] = 'a';
  }

  std::mutex lock;
  std::vector<const common::Name::Entry*> blocks;
  // The last name made, advanced as the blocks are filled in order. Eleven letters
  // number more names than any compilation makes.
  char text[12] = {'<'};
  std::size_t size = 1;
};

Blocks& blocks() {
  static Blocks* const made = new Blocks();  // never destroyed: names outlive static objects
  return *made;
}

}  // namespace

const common::Name::Entry* FakeIdGen::blockAt(std::size_t k) { return blocks().block(k); }

}  // namespace zorv::compiler
