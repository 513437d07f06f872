/*
 * Adds names to the sharded table when the calling thread's cache of recent entries misses. A miss
 * in the inline intern lands in internShared, which ties the cache to this table, locks one shard,
 * finds or adds the entry and caches it. Entries are only ever added, so a cached pointer stays
 * good as long as its table.
 */
#include "common/Name.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>
#include <mutex>
#include <ostream>
#include <vector>

namespace zorv::common {

// The hash equals hashName of an empty text: (0 + 1) times the multiplier, then the finishing
// steps.
const Name::Entry Name::EMPTY{finishNameHash(0x9E3779B97F4A7C15ULL), std::string()};

constinit thread_local NameTable* NameTable::installed = nullptr;

constinit thread_local name_cache::FrontCache name_cache::front{};

namespace {

// Starts at 1 because a fresh thread's cache carries 0, which must match no table.
std::atomic<std::uint64_t> nextTableSerial{1};

}  // namespace

std::ostream& operator<<(std::ostream& os, const Name& name) { return os << name.str(); }

// One part of the table: an open-addressing index (linear probing, at most half
// full) over entries kept in a deque, whose elements never move.
struct NameTable::Shard {
  std::mutex lock;
  std::deque<Name::Entry> entries;
  std::vector<const Name::Entry*> slots;  // a power of two in size, or empty

  // The caller holds the lock. Nothing is ever removed, so the first null slot proves the text
  // absent.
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
    // Counts the entry about to be added: with 64 slots the 33rd gives 66 > 64 and doubles them
    // first, so a probe always meets a null.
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

Name NameTable::internShared(std::string_view text, std::uint64_t hash) {
  if (text.empty()) return Name();
  name_cache::FrontCache& cache = name_cache::front;
  if (cache.table != serial) {
    std::fill(std::begin(cache.entries), std::end(cache.entries), nullptr);
    cache.table = serial;
  }
  // The index of a shard uses the high bits; the slots within it use the low ones.
  Shard& shard = shards[hash >> 60 & (SHARDS - 1)];
  const Name::Entry*& cached = cache.entries[hash & (name_cache::FrontCache::SIZE - 1)];
  std::lock_guard<std::mutex> hold(shard.lock);
  // Lookup and insertion share one lock hold, so two threads interning the same text get the same
  // entry.
  const Name::Entry* entry = shard.find(hash, text);
  if (entry == nullptr) entry = shard.add(hash, text);
  cached = entry;
  return Name(entry);
}

// Locks one shard at a time, so while other threads intern, the sum may match no single moment.
std::size_t NameTable::size() const {
  std::size_t count = 0;
  for (std::size_t i = 0; i < SHARDS; ++i) {
    std::lock_guard<std::mutex> hold(shards[i].lock);
    count += shards[i].entries.size();
  }
  return count;
}

}  // namespace zorv::common
