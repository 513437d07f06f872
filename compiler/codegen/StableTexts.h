#pragma once

// Texts that keep their place once stored, so that references to them stay valid while
// the store lives. They are moved into blocks of BLOCK strings' room, each allocated
// once: storing a text constructs it in the next free place of the last block.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zorv::compiler {

class StableTexts {
 public:
  static constexpr size_t BLOCK = 1024;

  StableTexts() = default;
  StableTexts(const StableTexts&) = delete;
  StableTexts& operator=(const StableTexts&) = delete;
  ~StableTexts() {
    std::allocator<std::string> allocator;
    for (std::string* block : blocks) {
      if (block == nullptr) continue;
      std::string* const filled = block == blocks.back() ? next : block + BLOCK;
      std::destroy(block, filled);
      allocator.deallocate(block, BLOCK);
    }
  }

  // The stored text; valid while the store lives.
  const std::string& add(std::string&& text) { return *std::construct_at(room(), std::move(text)); }
  // A copy of the text, made in its place.
  const std::string& add(const std::string& text) { return *std::construct_at(room(), text); }

  size_t size() const {
    return blocks.empty() ? 0 : (blocks.size() - 1) * BLOCK + static_cast<size_t>(next - blocks.back());
  }

 private:
  // The next free place, taken.
  std::string* room() {
    if (next == end) {
      // The entry first: a block is never allocated without one that frees it.
      blocks.emplace_back();
      next = blocks.back() = std::allocator<std::string>().allocate(BLOCK);
      end = next + BLOCK;
    }
    return next++;
  }

  std::vector<std::string*> blocks;
  // The free room of the last block.
  std::string* next = nullptr;
  std::string* end = nullptr;
};

}  // namespace zorv::compiler
