#include "common/Name.h"

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <ostream>
#include <vector>

namespace zorv::common {

const Name::Entry Name::EMPTY{finishNameHash(0x9E3779B97F4A7C15ULL), std::string()};

thread_local NameTable* NameTable::installed = nullptr;

namespace {

// The entries this thread interned last in one table, by the low bits of the hash:
// most names recur, and a name found here takes no lock. The entries belong to the
// table of that serial number; numbers are never reused, so entries of a table that
// has ended are never read.
struct FrontCache {
  static constexpr std::size_t SIZE = 4096;
  std::uint64_t table = 0;
  std::array<const Name::Entry*, SIZE> entries;
};

thread_local FrontCache front{};

std::atomic<std::uint64_t> nextTableSerial{1};

}  // namespace

std::ostream& operator<<(std::ostream& os, const Name& name) { return os << name.str(); }

// One part of the table: an open-addressing index (linear probing, at most half
// full) over entries kept in a deque, whose elements never move.
struct NameTable::Shard {
  std::mutex lock;
  std::deque<Name::Entry> entries;
  std::vector<const Name::Entry*> slots;  // a power of two in size, or empty

  const Name::Entry* find(std::uint64_t hash, std::string_view text) const {
    if (slots.empty()) return nullptr;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Name::Entry* entry = slots[i];
      if (entry == nullptr) return nullptr;
      if (entry->hash == hash && entry->text == text) return entry;
    }
  }

  const Name::Entry* add(std::uint64_t hash, std::string_view text) {
    if (2 * (entries.size() + 1) > slots.size()) grow();
    const Name::Entry* entry = &entries.emplace_back(Name::Entry{hash, std::string(text)});
    place(entry);
    return entry;
  }

  void place(const Name::Entry* entry) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = entry->hash & mask;
    while (slots[i] != nullptr) i = (i + 1) & mask;
    slots[i] = entry;
  }

  void grow() {
    std::vector<const Name::Entry*> old(slots.empty() ? 64 : 2 * slots.size(), nullptr);
    old.swap(slots);
    for (const Name::Entry* entry : old) {
      if (entry != nullptr) place(entry);
    }
  }
};

NameTable::NameTable()
    : shards(std::make_unique<Shard[]>(SHARDS)), serial(nextTableSerial.fetch_add(1, std::memory_order_relaxed)) {}

NameTable::~NameTable() = default;

namespace {

// Whether the bytes are equal: whole words where the text is long enough (the last
// one overlapping the one before), with no library call, so that the common path of
// intern keeps no registers across a call. Below four bytes the first, middle and
// last byte are all the bytes there are.
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b, std::size_t size) {
  using name_bytes::load4;
  using name_bytes::load8;
  if (size >= 8) {
    for (std::size_t at = 0; at + 8 < size; at += 8) {
      if (load8(a + at) != load8(b + at)) return false;
    }
    return load8(a + size - 8) == load8(b + size - 8);
  }
  if (size >= 4) return load4(a) == load4(b) && load4(a + size - 4) == load4(b + size - 4);
  if (size == 0) return true;
  return a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1];
}

}  // namespace

Name NameTable::intern(std::string_view text) { return intern(text, hashName(text)); }

Name NameTable::intern(std::string_view text, std::uint64_t hash) {
  const FrontCache& cache = front;
  if (cache.table == serial) [[likely]] {
    const Name::Entry* cached = cache.entries[hash & (FrontCache::SIZE - 1)];
    // An entry's text is never empty, so the empty text goes on to the slow path.
    if (cached != nullptr && cached->hash == hash && cached->text.size() == text.size() &&
        sameBytes(cached->text.data(), text.data(), text.size())) {
      return Name(cached);
    }
  }
  return internShared(text, hash);
}

Name NameTable::internShared(std::string_view text, std::uint64_t hash) {
  if (text.empty()) return Name();
  FrontCache& cache = front;
  if (cache.table != serial) {
    cache.entries.fill(nullptr);
    cache.table = serial;
  }
  // The index of a shard uses the high bits; the slots within it use the low ones.
  Shard& shard = shards[hash >> 60 & (SHARDS - 1)];
  const Name::Entry*& cached = cache.entries[hash & (FrontCache::SIZE - 1)];
  std::lock_guard<std::mutex> hold(shard.lock);
  const Name::Entry* entry = shard.find(hash, text);
  if (entry == nullptr) entry = shard.add(hash, text);
  cached = entry;
  return Name(entry);
}

std::size_t NameTable::size() const {
  std::size_t count = 0;
  for (std::size_t i = 0; i < SHARDS; ++i) {
    std::lock_guard<std::mutex> hold(shards[i].lock);
    count += shards[i].entries.size();
  }
  return count;
}

}  // namespace zorv::common
