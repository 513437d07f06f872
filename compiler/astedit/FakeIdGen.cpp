#include "compiler/astedit/FakeIdGen.h"

#include <memory>
#include <mutex>
#include <vector>

#include "compiler/services/AlphabetStringGenerator.h"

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
        // Appended to the "<" in place: short texts stay in the string's own buffer.
        const std::string next = letters.getNextString();
        std::string& text = entries[i].text;
        text.reserve(next.size() + 1);
        text.push_back('<');
        text.append(next);
        entries[i].hash = common::hashName(text);
      }
      blocks.push_back(std::move(entries));
    }
    return blocks[k].get();
  }

 private:
  std::mutex lock;
  std::vector<std::unique_ptr<common::Name::Entry[]>> blocks;
  AlphabetStringGenerator letters;  // the sequence, advanced as the blocks are filled in order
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
