#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace zorv::common {

// The last steps of hashName, alone for the empty text.
constexpr std::uint64_t finishNameHash(std::uint64_t h) {
  h ^= h >> 32;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 29;
  return h == 0 ? 1 : h;
}

// Unaligned loads of a name's bytes, for hashing and comparing names a word at a time.
namespace name_bytes {
inline std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
inline std::uint64_t load4(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whether the bytes are equal: whole words where the text is long enough (the last
// one overlapping the one before), with no library call, so that the common path of
// interning keeps no registers across a call. Below four bytes the first, middle and
// last byte are all the bytes there are.
[[gnu::always_inline]] inline bool same(const char* a, const char* b, std::size_t size) {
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
}  // namespace name_bytes

// The hash of a name as the name tables use it: whole eight-byte words (the last
// one overlapping the one before), mixed by multiplication. Never 0, which marks a
// free slot of a table. Only used to find names, never to order them.
inline std::uint64_t hashName(std::string_view name) {
  constexpr std::uint64_t MUL = 0x9E3779B97F4A7C15ULL;
  using name_bytes::load4;
  using name_bytes::load8;
  const char* p = name.data();
  const std::size_t size = name.size();
  std::uint64_t h = (size + 1) * MUL;
  if (size >= 8) {
    std::size_t at = 0;
    for (; at + 8 < size; at += 8) {
      h = (h ^ load8(p + at)) * MUL;
      h ^= h >> 29;
    }
    h = (h ^ load8(p + size - 8)) * MUL;
  } else if (size >= 4) {
    h = (h ^ (load4(p) | load4(p + size - 4) << 32)) * MUL;
  } else if (size > 0) {
    const auto byte = [p](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
    h = (h ^ (byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16)) * MUL;
  }
  return finishNameHash(h);
}

class NameTable;

// An interned name: one word that points to an immutable entry of a NameTable
// holding the text and its hash. Names of one table are equal exactly when they
// point to the same entry; names of different tables (a compilation's and the
// process table) are compared by hash and then by text, so equality never depends
// on where a name was interned. Ordered by text. The empty name belongs to no table.
// A name must not outlive the table that holds its entry.
class Name {
 public:
  struct Entry {
    std::uint64_t hash;
    std::string text;
  };

  // The empty name.
  Name() : entry(&EMPTY) {}
  // The text interned in the current table of this thread (NameTable::current()).
  explicit Name(std::string_view text);
  Name(std::string_view text, NameTable& table);

  Name& operator=(std::string_view text) { return *this = Name(text); }

  // A name on an entry of no table, for a caller that makes each text once and keeps
  // the entry while names of it live (placeholder names). The entry's hash must be
  // hashName of its non-empty text; it equals the names of that text of every table,
  // as the names of two tables do.
  static Name onFixedEntry(const Entry& entry) { return Name(&entry); }

  const std::string& str() const { return entry->text; }
  std::string_view view() const { return entry->text; }
  operator const std::string&() const { return entry->text; }  // NOLINT: a name reads as its text
  operator std::string_view() const { return entry->text; }    // NOLINT: as above
  const char* c_str() const { return entry->text.c_str(); }
  std::size_t size() const { return entry->text.size(); }
  bool empty() const { return entry->text.empty(); }
  std::uint64_t hash() const { return entry->hash; }
  // The entry, the same for equal names of one table.
  const Entry* id() const { return entry; }

  friend bool operator==(const Name& a, const Name& b) {
    return a.entry == b.entry || (a.entry->hash == b.entry->hash && a.entry->text == b.entry->text);
  }
  friend bool operator==(const Name& a, std::string_view b) { return a.view() == b; }
  friend bool operator<(const Name& a, const Name& b) { return a.view() < b.view(); }

 private:
  friend class NameTable;
  explicit Name(const Entry* entry) : entry(entry) {}

  static const Entry EMPTY;

  const Entry* entry;
};

std::ostream& operator<<(std::ostream& os, const Name& name);

// Joins as the text does.
inline std::string operator+(const std::string& a, const Name& b) { return a + b.str(); }
inline std::string operator+(std::string&& a, const Name& b) { return std::move(a) + b.str(); }
inline std::string operator+(const char* a, const Name& b) { return a + b.str(); }
inline std::string operator+(const Name& a, const std::string& b) { return a.str() + b; }
inline std::string operator+(const Name& a, std::string&& b) { return a.str() + std::move(b); }
inline std::string operator+(const Name& a, const char* b) { return a.str() + b; }

// The interned names of a compilation, shared by the threads that parse its files:
// interning takes the lock of one of several shards, chosen by the hash, so that
// threads seldom wait for each other. Entries never move and are released with the
// table.
class NameTable {
 public:
  NameTable();
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;
  ~NameTable();

  Name intern(std::string_view text);
  // The same for a text whose hashName the caller has (a scanner computes it while
  // it reads the word).
  Name intern(std::string_view text, std::uint64_t hash);
  // The number of distinct names held, the empty one left out.
  std::size_t size() const;

  // The table that names made on this thread go to: the one a Use installed, else the
  // process table.
  static NameTable& current() { return installed != nullptr ? *installed : process(); }
  // The table of names that live as long as the process: the default one, and the one
  // for whatever outlives a compilation (caches kept in static storage).
  static NameTable& process() {
    // Never destroyed: names in static storage may be read while the process ends.
    static NameTable* const table = new NameTable();
    return *table;
  }

  // Makes a table the current one of this thread for the guard's lifetime.
  class Use {
   public:
    explicit Use(NameTable& table) : previous(installed) { installed = &table; }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use() { installed = previous; }

   private:
    NameTable* previous;
  };

  // The table a Use installed on this thread, or null; for handing it to other threads.
  static NameTable* installedOnThisThread() { return installed; }
  static void installOnThisThread(NameTable* table) { installed = table; }

 private:
  struct Shard;
  static constexpr std::size_t SHARDS = 16;

  static constinit thread_local NameTable* installed;

  // A name the thread's cache of recent names does not hold.
  Name internShared(std::string_view text, std::uint64_t hash);

  std::unique_ptr<Shard[]> shards;
  // The table's number, never reused: it marks whose entries a thread's cache holds.
  std::uint64_t serial;
};

namespace name_cache {

// The entries this thread interned last in one table, by the low bits of the hash:
// most names recur, and a name found here takes no lock. The entries belong to the
// table of that serial number; numbers are never reused, so entries of a table that
// has ended are never read. Read inline by NameTable::intern, filled by the table.
struct FrontCache {
  static constexpr std::size_t SIZE = 4096;
  std::uint64_t table = 0;
  const Name::Entry* entries[SIZE];
};

extern constinit thread_local FrontCache front;

}  // namespace name_cache

inline Name NameTable::intern(std::string_view text) { return intern(text, hashName(text)); }

// Inline, so that a name found in the thread's cache costs the hash, one probe and
// one comparison at the caller, with no call.
inline Name NameTable::intern(std::string_view text, std::uint64_t hash) {
  const name_cache::FrontCache& cache = name_cache::front;
  if (cache.table == serial) [[likely]] {
    const Name::Entry* cached = cache.entries[hash & (name_cache::FrontCache::SIZE - 1)];
    // An entry's text is never empty, so the empty text goes on to the slow path.
    if (cached != nullptr && cached->hash == hash && cached->text.size() == text.size() &&
        name_bytes::same(cached->text.data(), text.data(), text.size())) {
      return Name(cached);
    }
  }
  return internShared(text, hash);
}

inline Name::Name(std::string_view text) : Name(NameTable::current().intern(text)) {}
inline Name::Name(std::string_view text, NameTable& table) : Name(table.intern(text)) {}

}  // namespace zorv::common

template <>
struct std::hash<zorv::common::Name> {
  std::size_t operator()(const zorv::common::Name& name) const noexcept {
    return static_cast<std::size_t>(name.hash());
  }
};
