#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zorv::parser {

// An address-sanitizer build takes every block from the allocator, so that its leak
// check sees each one.
#if defined(__SANITIZE_ADDRESS__)
#define ZORV_RECORD_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORV_RECORD_POOL 0
#endif
#endif
#ifndef ZORV_RECORD_POOL
#define ZORV_RECORD_POOL 1
#endif

namespace pool {

// Block sizes are multiples of GRAIN up to LARGEST; a larger request goes to the
// allocator. Blocks follow one another in a chunk with no gap, so each is aligned to
// GRAIN only: no object kept in the pool may need more (the typed paths check). A
// gap before every block of a size that is a multiple of 16 would cost a node in
// ten its last 8 bytes. NodeArena.cpp describes the pool.
constexpr std::size_t GRAIN = 8;
constexpr std::size_t LARGEST = 256;
constexpr std::size_t SIZES = LARGEST / GRAIN;
// Blocks are carved from chunks of this size, aligned to it, whose first HEAD_BYTES
// name the arena that owns the chunk: a block's arena is found by masking its address.
constexpr std::size_t CHUNK_BYTES = 64 * 1024;
constexpr std::size_t HEAD_BYTES = 16;

struct FreeBlock {
  FreeBlock* next;
};

// A lane of an arena: free lists, one per size, and the unused run of a chunk. The
// thread-local one is the lane of the arena the thread works for. Zero-initialised,
// so reaching it needs no guard.
struct ThreadBlocks {
  FreeBlock* lists[SIZES];
  std::uintptr_t next;
  std::uintptr_t end;
  // The arena whose blocks the lists hold. The thread's own lane of the process-wide
  // arena has none until its exit hook is set, and none again once the hook ran.
  const void* arena;
  bool ended;  // the exit hook ran: blocks go straight to the process-wide arena
};
#if ZORV_RECORD_POOL
extern constinit thread_local ThreadBlocks threadBlocks;
#endif

// The arena that owns the chunk of a pooled block.
[[gnu::always_inline]] inline const void* arenaOf(const void* block) {
  return *reinterpret_cast<const void* const*>(reinterpret_cast<std::uintptr_t>(block) & ~(CHUNK_BYTES - 1));
}

// The paths that the inline ones below leave to a call: an empty list and a used-up
// chunk, a large block, a block of another arena, a thread whose lane has no arena yet.
void* takeSlow(std::size_t size);
void giveBackSlow(void* block, std::size_t size) noexcept;

}  // namespace pool

// A block of the pool that the annotation records come from (described below), for
// other small objects made and destroyed by the hundred thousand: the nodes. Blocks
// are sized to the 8 bytes, where the general allocator rounds up to its size classes.
// Give a block back with the size it was taken with. Inline, so that for a size known
// at compile time taking a block is a pop from a list or a bump of the chunk's run.
// Blocks come from the arena the thread works for (NodeArena.h).
[[gnu::always_inline]] inline void* takePooledBlock(std::size_t size) {
#if ZORV_RECORD_POOL
  if (size <= pool::LARGEST) {
    const std::size_t index = (size + pool::GRAIN - 1) / pool::GRAIN - 1;
    pool::ThreadBlocks& own = pool::threadBlocks;
    if (pool::FreeBlock* block = own.lists[index]) [[likely]] {
      own.lists[index] = block->next;
      return block;
    }
    const std::size_t bytes = (index + 1) * pool::GRAIN;
    const std::uintptr_t start = own.next;
    if (own.end - start >= bytes) [[likely]] {
      own.next = start + bytes;
      return reinterpret_cast<void*>(start);
    }
  }
#endif
  return pool::takeSlow(size);
}

// A block joins the thread's lists only when it belongs to the lane's arena: a block
// of another arena goes back to its own, never to lists whose blocks may be handed
// out after its arena is gone.
[[gnu::always_inline]] inline void givePooledBlockBack(void* block, std::size_t size) noexcept {
#if ZORV_RECORD_POOL
  pool::ThreadBlocks& own = pool::threadBlocks;
  if (size <= pool::LARGEST && block != nullptr && pool::arenaOf(block) == own.arena) [[likely]] {
    const std::size_t index = (size + pool::GRAIN - 1) / pool::GRAIN - 1;
    auto* freed = static_cast<pool::FreeBlock*>(block);
    freed->next = own.lists[index];
    own.lists[index] = freed;
    return;
  }
#endif
  pool::giveBackSlow(block, size);
}

// The records that the compiler's phases attach to a node, one per record family,
// each stored under its family's KEY. Every key is given a small number (its record
// kind) the first time it is seen. A holder keeps a bit mask of the kinds it holds
// and its records ordered by kind: a miss is one test of the mask, and a hit reads
// the only record directly or indexes the holder's array of records by the number
// of kinds below it, with no search. A node with one record needs no array. Each
// record also notes its class when the typed operations made it, so that
// getAnnotation<T> casts without run-time type information. Records are separate
// objects that never move while they are stored.
//
// The records and the holders' arrays come from a pool of blocks grouped by size:
// each thread takes and gives back blocks through lists of its own, so that making
// and destroying a record costs a few instructions and no allocator call. A family
// read on nearly every node (the symbol) names a FIXED_KIND below FIXED_KINDS; its
// kind and class numbers are then constants and its place in the array needs no
// counting.
//
// Beside its records a holder holds at most one value of a class fixed for the whole
// run (see holdValue): the compiler keeps there the static type that nearly every
// node is given, in a block of the value's own size, with no record header and no
// place in the array, or in one of the run's shared values (see holdShared).
class AnnotationsHolder {
 public:
  // Base of every record family. A family has a static text KEY, a default
  // constructor and a clone(). A record that means nothing on a copy of its node
  // (one that names the node itself) gives a null clone: copies of the holder then
  // leave its family out, with no record made and destroyed for nothing.
  class Annotation {
   public:
    virtual ~Annotation() = default;
    virtual std::unique_ptr<Annotation> clone() const = 0;

    // Every record, of whatever family, lives in a block of the pool. Inline, so
    // that making a record of a known size is a pop from a list.
    static void* operator new(std::size_t size) { return takePooledBlock(size); }
    static void operator delete(void* block, std::size_t size) noexcept { givePooledBlockBack(block, size); }

   private:
    friend class AnnotationsHolder;
    // The record's exact class when the holder's typed operations made it (a copy
    // is of the same class), else UNKNOWN_CLASS.
    uint32_t classId = 0;
  };

  enum class MoveStrategy : uint32_t {
    OVERWRITE = 0,      // a record of the target under the same key is replaced
    KEEP_EXISTING = 1,  // a record of the target under the same key stays
  };

  AnnotationsHolder() = default;
  // Clones every record (but those that give no clone) and the held value of the source.
  // Inline for the node copies: a holder with no record costs no call.
  AnnotationsHolder(const AnnotationsHolder& other) {
    if (void* held = other.links.held; held != nullptr) links.held = isShared(held) ? held : copyOwnedHeld(held);
    if (other.links.mask != 0) cloneRecordsOf(other);
  }
  // Stores a clone of every record of the source, replacing records under the same
  // keys, and of its held value; records under other keys, or under the key of a
  // record that gives no clone, stay, and so does the held value when the source
  // holds none.
  AnnotationsHolder& operator=(const AnnotationsHolder& other);
  AnnotationsHolder(AnnotationsHolder&& other) noexcept : links(other.links) { other.links = {}; }
  AnnotationsHolder& operator=(AnnotationsHolder&& other) noexcept;
  ~AnnotationsHolder() { clear(); }

  // Throws "Internal Error: AST annotation was already inserted." when the key is
  // taken; the holder is unchanged and the record stays with the caller then.
  void insertAnnotation(const std::string& key, std::unique_ptr<Annotation>&& record);
  void rmAnnotation(const std::string& key);
  // Moves every record and the held value to the target (the same objects); this
  // holder ends empty.
  void moveAllAnnotationsTo(AnnotationsHolder* target, MoveStrategy strategy);

  // The record stored under the key, or null.
  Annotation* getAnnotation(const std::string& key) const;
  // The record of family T, or null when there is none or the key holds another class.
  // Inlined: it runs for nearly every node the phases visit, and the call would cost
  // as much as the lookup.
  template <class T>
  [[gnu::always_inline]] T* getAnnotation() const {
    Annotation* stored;
    if constexpr (hasFixedKind<T>()) {
      stored = findFixed<T::FIXED_KIND>();
    } else {
      stored = find(keyIdOf<T>());
    }
    if (stored == nullptr) return nullptr;
    if (stored->classId == classIdOf<T>()) {
#ifndef NDEBUG
      assert(static_cast<T*>(stored) == dynamic_cast<T*>(stored) && "record class differs from its noted class");
#endif
      return static_cast<T*>(stored);
    }
    return castOtherClass<T>(stored);
  }
  // Registers the key of a family with a FIXED_KIND and gives it back; call it once,
  // to define the family's KEY, before the key is used (throws when the kind is out
  // of range or the key or kind is taken).
  static std::string fixedKey(std::string key, uint32_t kind);
  // The most families with a FIXED_KIND.
  static constexpr uint32_t FIXED_KINDS = 1;

  // Counting the held value as a record.
  bool hasAnnotations() const { return links.mask != 0 || links.held != nullptr; }
  size_t annotationCount() const { return countBits(links.mask) + (links.held != nullptr ? 1 : 0); }

  // The held value, or null. V is the class that every holdValue of the run gives.
  template <class V>
  [[gnu::always_inline]] V* heldValue() const {
    assert((links.held == nullptr ||
            heldOps.load(std::memory_order_relaxed) == &HELD_OPS<V>)&&"held value of another class");
    return static_cast<V*>(links.held);
  }
  // Makes a value of class V from the arguments and holds it in place of the held
  // one, which is destroyed. Throws std::logic_error when the run has held values of
  // another class.
  template <class V, class... Args>
  V* holdValue(Args&&... args) {
    V* value = makeHeld<V>(std::forward<Args>(args)...);
    dropHeldValue();
    links.held = value;
    return value;
  }
  // Holds a value that the holder does not own, in place of the held one, which is
  // destroyed: one of the run's shared values (see shareValues), which live as long
  // as the process. Nodes that would hold equal values point to one such value
  // instead of each holding a copy. It is read as an owned one and never changed.
  template <class V>
  void holdShared(const V* value) {
    if (heldOps.load(std::memory_order_relaxed) != &HELD_OPS<V>) [[unlikely]] {
      useHeldClass(&HELD_OPS<V>);
    }
    assert(isShared(value) && "value outside the shared values");
    dropHeldValue();
    links.held = const_cast<V*>(value);
  }
  // holdShared for a holder whose held value, if any, is a shared one: nothing is
  // destroyed, and the class is the run's since its shared values were made.
  template <class V>
  void holdSharedOverUnowned(const V* value) {
    assert(heldOps.load(std::memory_order_relaxed) == &HELD_OPS<V> && isShared(value) &&
           (links.held == nullptr || holdsShared()) && "held value owned or of another class");
    links.held = const_cast<V*>(value);
  }
  // holdValue for a holder whose held value, if any, is a shared one: nothing is
  // destroyed.
  template <class V, class... Args>
  V* holdValueOverUnowned(Args&&... args) {
    assert((links.held == nullptr || holdsShared()) && "held value owned");
    V* value = makeHeld<V>(std::forward<Args>(args)...);
    links.held = value;
    return value;
  }
  // Whether the held value is a shared one.
  bool holdsShared() const { return isShared(links.held); }
  // Makes the values in [begin, end) the shared ones and V the class of the run's
  // held values (throws when another is); once per process, before holdShared.
  template <class V>
  static void shareValues(const V* begin, const V* end) {
    useHeldClass(&HELD_OPS<V>);
    shareBytes(begin, end);
  }
  // Destroys the held value, if any.
  void dropHeldValue() noexcept {
    if (links.held == nullptr) return;
    releaseHeld(links.held);
    links.held = nullptr;
  }

  // Creates a record of family T and stores it under T::KEY; throws when one is there.
  template <class T, class... Args>
  T* makeAnnotation(Args&&... args) {
    auto record = std::make_unique<T>(std::forward<Args>(args)...);
    T* result = record.get();
    result->classId = classIdOf<T>();
    insert(keyIdOf<T>(), std::move(record));
    return result;
  }

  // Copies or moves the value into a field of the record of family T, creating a
  // default record first when there is none (throws when the key holds another
  // class). Every other field keeps its value.
  template <class T, class F>
  void setAnnotationFieldTo(F T::*field, const F& value) {
    recordToWrite<T>()->*field = value;
  }
  template <class T, class F>
  void setAnnotationFieldTo(F T::*field, F&& value) {
    recordToWrite<T>()->*field = std::move(value);
  }

 private:
  // The class number of a record whose class is not known.
  static constexpr uint32_t UNKNOWN_CLASS = 0;
  // The most record kinds a run may name: a holder's kind mask has one bit each.
  static constexpr uint32_t MAX_KINDS = 32;

  // How the class of held values is copied and destroyed; one per run.
  struct HeldOps {
    void (*copy)(void* block, const void* from);
    void (*destroy)(void* value) noexcept;
    std::size_t size;
  };
  template <class V>
  static constexpr HeldOps HELD_OPS = {
      [](void* block, const void* from) { ::new (block) V(*static_cast<const V*>(from)); },
      [](void* value) noexcept { static_cast<V*>(value)->~V(); },
      sizeof(V),
  };
  static std::atomic<const HeldOps*> heldOps;
  // The bytes of the shared values: a held value in them is not owned.
  static std::atomic<uintptr_t> sharedBegin;
  static std::atomic<uintptr_t> sharedBytes;
  static bool isShared(const void* value) {
    return reinterpret_cast<uintptr_t>(value) - sharedBegin.load(std::memory_order_relaxed) <
           sharedBytes.load(std::memory_order_relaxed);
  }
  // Makes the class the run's class of held values, or throws when another is.
  static void useHeldClass(const HeldOps* ops);
  // Makes the bytes [begin, end) those of the shared values.
  static void shareBytes(const void* begin, const void* end);
  // A value of class V made from the arguments in a block of its own.
  template <class V, class... Args>
  static V* makeHeld(Args&&... args) {
    static_assert(alignof(V) <= pool::GRAIN, "a pooled block is aligned to GRAIN bytes");
    if (heldOps.load(std::memory_order_relaxed) != &HELD_OPS<V>) [[unlikely]] {
      useHeldClass(&HELD_OPS<V>);
    }
    void* block = takePooledBlock(sizeof(V));
    try {
      return ::new (block) V(std::forward<Args>(args)...);
    } catch (...) {
      givePooledBlockBack(block, sizeof(V));
      throw;
    }
  }
  // A copy of a held value in a block of its own.
  static void* copyHeld(const void* value);
  // copyHeld for a value that is not a shared one.
  static void* copyOwnedHeld(const void* value);
  // The copy constructor's part for a source that holds records: stores their clones
  // in this holder, which holds none (on a throw it is left empty, held value too).
  void cloneRecordsOf(const AnnotationsHolder& other);
  static void releaseHeld(void* value) noexcept;

  // The number of a key, the same for every holder during the whole run; throws
  // when a run names more than MAX_KINDS keys.
  static uint32_t keyId(const std::string& key);
  template <class T>
  static constexpr bool hasFixedKind() {
    if constexpr (requires { T::FIXED_KIND; }) {
      static_assert(T::FIXED_KIND < FIXED_KINDS, "fixed record kind out of range");
      // A class derived from the family would share its class number.
      static_assert(std::is_final_v<T>, "a family with a fixed kind is final");
      return true;
    } else {
      return false;
    }
  }
  template <class T>
  static uint32_t keyIdOf() {
    if constexpr (hasFixedKind<T>()) {
      return T::FIXED_KIND;
    } else {
      static const uint32_t id = keyId(T::KEY);
      return id;
    }
  }
  // A number of its own for each record class, never UNKNOWN_CLASS; the classes of
  // fixed kinds take the numbers 1 to FIXED_KINDS.
  static uint32_t newClassId();
  template <class T>
  static uint32_t classIdOf() {
    static_assert(alignof(T) <= pool::GRAIN, "a pooled block is aligned to GRAIN bytes");
    if constexpr (hasFixedKind<T>()) {
      return T::FIXED_KIND + 1;
    } else {
      static const uint32_t id = newClassId();
      return id;
    }
  }

  static uint32_t countBits(uint32_t bits) {
#if defined(__POPCNT__)
    return static_cast<uint32_t>(__builtin_popcount(bits));
#else
    // Without the instruction a loop per set bit is shorter than the library's
    // table walk for the few kinds a node holds.
    uint32_t count = 0;
    for (; bits != 0; bits &= bits - 1) ++count;
    return count;
#endif
  }
  // The record of the kind, or null.
  Annotation* find(uint32_t key) const {
    const uint32_t mask = links.mask;
    const uint32_t bit = uint32_t{1} << key;
    if ((mask & bit) == 0) return nullptr;
    if (mask == bit) return links.store.single;
    return links.store.many[countBits(mask & (bit - 1))];
  }
  // find() for a kind below FIXED_KINDS: the records of lower kinds are counted
  // without a loop.
  template <uint32_t KIND>
  [[gnu::always_inline]] Annotation* findFixed() const {
    static_assert(KIND < 2, "only the two lowest kinds have a constant place");
    const uint32_t mask = links.mask;
    constexpr uint32_t bit = uint32_t{1} << KIND;
    if ((mask & bit) == 0) return nullptr;
    if (mask == bit) return links.store.single;
    if constexpr (KIND == 0) {
      return links.store.many[0];
    } else {
      return links.store.many[mask & 1];
    }
  }
  // The record at the index in kind order.
  Annotation* at(uint32_t index) const {
    return (links.mask & (links.mask - 1)) == 0 ? links.store.single : links.store.many[index];
  }
  // Puts the record at the index in kind order, giving back the one there.
  Annotation* exchangeAt(uint32_t index, Annotation* record);
  // Stores the record under the kind, which the holder does not hold. The first
  // record of a holder is stored inline: most nodes get one or none.
  void add(uint32_t key, Annotation* record) {
    if (links.mask == 0) {
      links.store.single = record;
      links.mask = uint32_t{1} << key;
    } else {
      addToSome(key, record);
    }
  }
  // add() for a holder that holds records.
  void addToSome(uint32_t key, Annotation* record);
  void insert(uint32_t key, std::unique_ptr<Annotation>&& record) {
    if (find(key) != nullptr) [[unlikely]] {
      alreadyInserted();
    }
    add(key, record.get());
    record.release();
  }
  [[noreturn]] static void alreadyInserted();
  // Stores the record under the key, replacing the one there (OVERWRITE) or
  // leaving it (KEEP_EXISTING, the record is then destroyed).
  void put(uint32_t key, std::unique_ptr<Annotation>&& record, MoveStrategy strategy);
  // Destroys every record, the array and the held value.
  void clear() noexcept;

  // A record whose class differs from T's: one stored through insertAnnotation has
  // no class noted, and only that rare path needs the run-time check.
  template <class T>
  [[gnu::noinline]] static T* castOtherClass(Annotation* stored) {
    if (stored->classId == UNKNOWN_CLASS) return dynamic_cast<T*>(stored);
    assert(dynamic_cast<T*>(stored) == nullptr && "record class differs from its noted class");
    return nullptr;
  }

  // A record found missing is added without insert's second search.
  template <class T>
  T* recordToWrite() {
    Annotation* stored;
    if constexpr (hasFixedKind<T>()) {
      stored = findFixed<T::FIXED_KIND>();
    } else {
      stored = find(keyIdOf<T>());
    }
    if (stored != nullptr) {
      if (stored->classId == classIdOf<T>()) return static_cast<T*>(stored);
      if (T* record = castOtherClass<T>(stored)) return record;
      return makeAnnotation<T>();  // throws: the key holds another class
    }
    auto record = std::make_unique<T>();
    record->classId = classIdOf<T>();
    add(keyIdOf<T>(), record.get());
    return record.release();
  }

  // The only record, or an array of the records in kind order (capacity as
  // capacityFor in the source) when there are several.
  union Store {
    Annotation* single;
    Annotation** many;
  };
  // Aligned to 4 bytes only, so that in a node the holder fills the tail of the
  // 12-byte base before it and the held value's link costs the node nothing.
#pragma pack(push, 4)
  struct Links {
    uint32_t mask = 0;  // one bit per kind held
    Store store{};
    void* held = nullptr;  // the held value
  };
#pragma pack(pop)
  static_assert(sizeof(Links) == 4 + 2 * sizeof(void*) && alignof(Links) == 4);
  Links links;
};

}  // namespace zorv::parser
