#include "compiler/astedit/FakeIdGen.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace zorv::compiler {

namespace {

constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t LETTER_COUNT = sizeof LETTERS - 1;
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
      const std::size_t first = blocks.size() * BLOCK_SIZE + 1;
      for (std::size_t i = 0; i < BLOCK_SIZE; ++i) {
        entries[i].text = FakeIdGen::nameAt(first + i);
        entries[i].hash = common::hashName(entries[i].text);
      }
      blocks.push_back(std::move(entries));
    }
    return blocks[k].get();
  }

 private:
  std::mutex lock;
  std::vector<std::unique_ptr<common::Name::Entry[]>> blocks;
};

Blocks& blocks() {
  static Blocks* const made = new Blocks();  // never destroyed: names outlive static objects
  return *made;
}

}  // namespace

std::string FakeIdGen::nameAt(std::size_t n) {
  // Bijective base 52: the last letter runs fastest; after "Z" comes "aa".
  std::string letters;
  for (; n > 0; n = (n - 1) / LETTER_COUNT) letters.push_back(LETTERS[(n - 1) % LETTER_COUNT]);
  letters.push_back('<');
  std::reverse(letters.begin(), letters.end());
  return letters;
}

common::Name FakeIdGen::nextName() {
  const std::size_t at = count % BLOCK_SIZE;
  if (at == 0) block = blocks().block(count / BLOCK_SIZE);
  ++count;
  return common::Name::onFixedEntry(block[at]);
}

}  // namespace zorv::compiler
