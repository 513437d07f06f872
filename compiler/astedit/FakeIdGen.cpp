#include "compiler/astedit/FakeIdGen.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/Name.h"

namespace zorv::compiler {

namespace {

constexpr std::size_t BLOCK_SIZE = 1024;

// The placeholder entries of the process, in sequence order, in blocks that never
// move and are never released: every name made of them stays valid.
class Blocks {
 public:
  // Block k holds the names k * BLOCK_SIZE + 1 ... (k + 1) * BLOCK_SIZE.
  const common::Name::Entry* block(std::size_t k) {
    std::lock_guard<std::mutex> hold(lock);
    while (blocks.size() <= k) {
      auto entries = std::make_unique<common::Name::Entry[]>(BLOCK_SIZE);
      for (std::size_t i = 0; i < BLOCK_SIZE; ++i) {
        advance();
        entries[i].text = text;  // short texts stay in the string's own buffer
        entries[i].hash = common::hashName(text);
      }
      blocks.push_back(std::move(entries));
    }
    return blocks[k].get();
  }

 private:
  // Steps `text` to the next name in place: the letters after "<" count in bijective
  // base 52 over a-z, A-Z (AlphabetStringGenerator's sequence), the last letter
  // fastest; when every letter wraps, the name grows by one "a".
  void advance() {
    for (std::size_t i = text.size(); i-- > 1;) {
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
    text.push_back('a');
  }

  std::mutex lock;
  std::vector<std::unique_ptr<common::Name::Entry[]>> blocks;
  std::string text = "<";  // the last name made, advanced as the blocks are filled in order
};

Blocks& blocks() {
  static Blocks* const made = new Blocks();  // never destroyed: names outlive static objects
  return *made;
}

}  // namespace

common::Name FakeIdGen::nextName() {
  const std::size_t at = count % BLOCK_SIZE;
  if (at == 0) block = blocks().block(count / BLOCK_SIZE);
  ++count;
  return common::Name::onFixedEntry(block[at]);
}

}  // namespace zorv::compiler
