#include "compiler/astedit/FakeIdGen.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/InternalError.h"
#include "common/Name.h"
#include "common/TaskTurn.h"

namespace zorv::compiler {

namespace {

constexpr std::size_t BLOCK_SIZE = FakeIdGen::BLOCK_SIZE;

// The length of a deferred name's text until it is settled: more than a placeholder
// of the sequence has, so that settling overwrites it and shortens it, and within
// the characters that a string keeps in its own buffer.
constexpr std::size_t DEFERRED_LENGTH = 15;

// The text of a placeholder, stepped along the sequence in place: the letters after
// "<" count in bijective base 52 over a-z, A-Z (AlphabetStringGenerator's sequence),
// the last letter fastest; when every letter wraps, the name grows by one "a".
class SequenceText {
 public:
  // The text of the name at the 0-based position.
  explicit SequenceText(std::size_t position) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    char reversed[sizeof text];
    std::size_t letters = 0;
    for (std::size_t n = position + 1; n > 0; n /= 52) {
      --n;
      reversed[letters++] = LETTERS[n % 52];
    }
    text[0] = '<';
    for (std::size_t i = 0; i < letters; ++i) text[1 + i] = reversed[letters - 1 - i];
    length = 1 + letters;
  }

  std::string_view view() const { return {text, length}; }
  // The text followed by as many other characters as make DEFERRED_LENGTH.
  const char* padded() const { return text; }

  void advance() {
    for (std::size_t i = length; i-- > 1;) {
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
    text[length++] = 'a';
  }

 private:
  // "<" and at most 13 letters (52^13 names are more than a size_t counts), then
  // room to DEFERRED_LENGTH.
  char text[DEFERRED_LENGTH + 1] = {};
  std::size_t length;
};

// Gives the entry the text and its hash.
void name(common::Name::Entry& entry, std::string_view text) {
  entry.text.assign(text.data(), text.size());  // short texts stay in the string's own buffer
  entry.hash = common::hashName(text);
}

// The placeholder entries of the process, in sequence order, in blocks that never
// move and are never released: every name made of them stays valid. A block is made
// when a generator first reaches it.
class Blocks {
 public:
  // Block k holds the names at the positions k * BLOCK_SIZE ... (k + 1) * BLOCK_SIZE - 1.
  const common::Name::Entry* block(std::size_t k) {
    std::lock_guard<std::mutex> hold(lock);
    if (blocks.size() <= k) blocks.resize(k + 1);
    if (!blocks[k]) {
      auto entries = std::make_unique<common::Name::Entry[]>(BLOCK_SIZE);
      SequenceText text(k * BLOCK_SIZE);
      for (std::size_t i = 0; i < BLOCK_SIZE; ++i, text.advance()) name(entries[i], text.view());
      blocks[k] = std::move(entries);
    }
    return blocks[k].get();
  }

 private:
  std::mutex lock;
  // Null where no generator has been.
  std::vector<std::unique_ptr<common::Name::Entry[]>> blocks;
};

Blocks& blocks() {
  static Blocks* const made = new Blocks();  // never destroyed: names outlive static objects
  return *made;
}

}  // namespace

const common::Name::Entry* FakeIdGen::blockAt(std::size_t k) { return blocks().block(k); }

FakeIdGen::~FakeIdGen() = default;

std::string FakeIdGen::genUniqFakeName() {
  if (installedDeferral != nullptr) common::TaskTurn::awaitTurn();
  for (const Deferral* d = installedDeferral; d != nullptr; d = d->previous) {
    if (&d->generator == this && !d->settled) {
      common::internalError("placeholder names: a deferred name has no text yet");
    }
  }
  return nextName().str();
}

common::Name FakeIdGen::nextNameWhileDeferring() {
  for (Deferral* d = installedDeferral; d != nullptr; d = d->previous) {
    if (&d->generator == this) return d->settled ? nextInSequence() : d->names.take();
  }
  return nextInSequence();
}

common::Name FakeIdGen::listedNameWhileDeferring() {
  common::TaskTurn::awaitTurn();
  return nextNameWhileDeferring();
}

common::Name FakeIdGen::Deferred::take() {
  if (room == 0) {
    // Chunks that double, from 16 entries up to a block's size.
    const std::size_t size = chunks.empty() ? 16 : std::min(2 * chunks.back().size, BLOCK_SIZE);
    auto entries = std::make_unique<common::Name::Entry[]>(size);
    for (std::size_t i = 0; i < size; ++i) entries[i].text.assign(DEFERRED_LENGTH, '#');
    free = entries.get();
    room = size;
    chunks.push_back({std::move(entries), size});
  }
  common::Name::Entry& entry = *free++;
  --room;
  // "<#", the bytes of the position and the rest of the '#' that the entry was made
  // with: '#' is in no placeholder of the sequence.
  static_assert(2 + sizeof count <= DEFERRED_LENGTH);
  char* text = entry.text.data();
  text[0] = '<';
  std::memcpy(text + 2, &count, sizeof count);
  entry.hash = common::hashName(entry.text);
  ++count;
  return common::Name::onFixedEntry(entry);
}

FakeIdGen::Deferral::Deferral(FakeIdGen& generator, Deferred& names)
    : generator(generator), names(names), previous(installedDeferral) {
  installedDeferral = this;
}

FakeIdGen::Deferral::~Deferral() { installedDeferral = previous; }

void FakeIdGen::Deferral::settleNow() {
  if (settled) return;
  generator.settle(std::move(names));
  settled = true;
}

void FakeIdGen::settleFirst(Deferred& names, std::size_t position) {
  position = std::min(position, names.count);
  if (position <= names.settledCount) return;
  // The texts are made here, not read from blocks: the blocks of these positions
  // are made only if another generator reaches them.
  SequenceText text(count);
  std::size_t start = 0;  // the position of the chunk's first entry
  for (Deferred::Chunk& chunk : names.chunks) {
    for (std::size_t i = 0; i < chunk.size; ++i) {
      const std::size_t at = start + i;
      if (at < names.settledCount) continue;
      if (at >= position) break;
      // Overwritten in place and shortened: no assignment of a new text.
      std::string& own = chunk.entries[i].text;
      std::memcpy(own.data(), text.padded(), DEFERRED_LENGTH);
      own.resize(text.view().size());
      chunk.entries[i].hash = common::hashName(text.view());
      text.advance();
    }
    start += chunk.size;
    if (start >= position) break;
  }
  count += position - names.settledCount;
  names.settledCount = position;
  // Fetched by the next nextName: the block where the count lands may never be needed.
  block = nullptr;
}

void FakeIdGen::settle(Deferred&& names) {
  if (names.count == 0) return;
  settleFirst(names, names.count);
  for (Deferred::Chunk& chunk : names.chunks) settled.push_back(std::move(chunk.entries));
  names = Deferred();
}

FakeIdGen::ListLater::ListLater(FakeIdGen& generator, Lister& lister)
    : previous(installedLister), previousGenerator(listerGenerator) {
  installedLister = &lister;
  listerGenerator = &generator;
}

FakeIdGen::ListLater::~ListLater() {
  installedLister = previous;
  listerGenerator = previousGenerator;
}

FakeIdGen::Lister* FakeIdGen::listerWhileDeferring() const {
  if (installedLister == nullptr || listerGenerator != this) return nullptr;
  for (const Deferral* d = installedDeferral; d != nullptr; d = d->previous) {
    if (&d->generator == this) return d->settled ? nullptr : installedLister;
  }
  return nullptr;
}

std::size_t FakeIdGen::takenWhileDeferring() const {
  for (const Deferral* d = installedDeferral; d != nullptr; d = d->previous) {
    if (&d->generator == this) return d->names.count;
  }
  return 0;
}

}  // namespace zorv::compiler
