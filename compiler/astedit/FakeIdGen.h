#pragma once

// Placeholder names for compiler-made declarations: "<" and the next string of an
// alphabet sequence ("<a", "<b", ..., "<Z", "<aa", ...). "<" cannot start a source
// identifier, so no placeholder equals a user's name.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/Name.h"

namespace zorv::symbol_table {
class Scope;
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class FakeIdGen {
 public:
  // The names in each block of the process's entries.
  static constexpr std::size_t BLOCK_SIZE = 1024;

  FakeIdGen() = default;
  FakeIdGen(const FakeIdGen&) = delete;
  FakeIdGen& operator=(const FakeIdGen&) = delete;
  ~FakeIdGen();

  // Throws an internal error while a Deferral of the generator is installed on this
  // thread: the text of a deferred name is not known yet.
  std::string genUniqFakeName();
  // The same as a name. The n-th name of every generator is one entry kept for the
  // whole process, made once in blocks: a name costs no table lookup and no lock,
  // and only the first name of a block looks the block up.
  common::Name nextName() {
    if (installedDeferral != nullptr) [[unlikely]]
      return nextNameWhileDeferring();
    return nextInSequence();
  }
  // nextName() for a name that enters a scope at once, whose text must be known:
  // a task ahead of its turn (common::TaskTurn) waits for its turn first.
  common::Name nextListedName() {
    if (installedDeferral != nullptr) [[unlikely]]
      return listedNameWhileDeferring();
    return nextInSequence();
  }
  // The number of names made so far, settled deferred ones included.
  std::size_t made() const { return count; }

  // The names that one task of several running at once takes, each on an entry of
  // its own whose text is settled afterwards. Until then an entry holds a text of
  // its own that no other name of the task and no placeholder of the sequence has.
  class Deferred {
   public:
    Deferred() = default;
    Deferred(Deferred&&) noexcept = default;
    Deferred& operator=(Deferred&&) noexcept = default;
    std::size_t size() const { return count; }

   private:
    friend class FakeIdGen;
    common::Name take();

    struct Chunk {
      std::unique_ptr<common::Name::Entry[]> entries;
      std::size_t size;
    };
    std::vector<Chunk> chunks;
    std::size_t count = 0;
    // The names at the front that settleFirst settled.
    std::size_t settledCount = 0;
    // The free entries of the last chunk.
    common::Name::Entry* free = nullptr;
    std::size_t room = 0;
  };

  // While it lives, nextName() of the generator on this thread hands out names
  // into `names` instead of the generator's sequence. Installs nest.
  class Deferral {
   public:
    Deferral(FakeIdGen& generator, Deferred& names);
    Deferral(const Deferral&) = delete;
    Deferral& operator=(const Deferral&) = delete;
    ~Deferral();

    // Once every earlier task's names are settled: settles the names taken so far,
    // and the later ones come from the generator's sequence, as outside a deferral.
    void settleNow();
    // The later names come from the generator's sequence; the ones taken so far
    // wait for settle (or settleFirst) of their list.
    void endDeferring() { settled = true; }

   private:
    friend class FakeIdGen;
    FakeIdGen& generator;
    Deferred& names;
    Deferral* previous;
    bool settled = false;
  };

  // Gives the deferred names the texts of the generator's next names, in the
  // order they were taken, as if the generator had made them, and keeps their
  // entries as long as the generator. Tasks settled in the order of a serial run
  // give every name the text that run would have given it.
  void settle(Deferred&& names);
  // Settles the names of the list below the position (in the order taken) that are
  // not settled yet; settle gives the rest their texts later.
  void settleFirst(Deferred& names, std::size_t position);
  // The number of names this thread's deferral of the generator has taken; 0 without one.
  std::size_t takenWhileDeferring() const;

  // Takes the entries of deferred names into their scopes (the name's text, and so
  // the entry, is not known yet): a task ahead of its turn enters them in its turn,
  // after settling the names taken up to them.
  class Lister {
   public:
    virtual void list(symbol_table::Scope& scope, const common::Name& name,
                      const std::shared_ptr<symbol_table::Symbol>& symbol) = 0;

   protected:
    ~Lister() = default;
  };
  // While it lives, a name that enters a scope (see nextListedName) made by a
  // deferral of the generator on this thread is deferred too, and its entry goes
  // to the lister.
  class ListLater {
   public:
    ListLater(FakeIdGen& generator, Lister& lister);
    ListLater(const ListLater&) = delete;
    ListLater& operator=(const ListLater&) = delete;
    ~ListLater();

   private:
    Lister* previous;
    const FakeIdGen* previousGenerator;
  };
  // The lister of this thread while the generator defers its names; null otherwise.
  Lister* listerWhileDeferring() const;

 private:
  // Block k of the process's names: the positions k * BLOCK_SIZE ... (k + 1) * BLOCK_SIZE - 1.
  static const common::Name::Entry* blockAt(std::size_t k);
  // nextName() while a deferral is installed on this thread, of this generator or another.
  common::Name nextNameWhileDeferring();
  common::Name listedNameWhileDeferring();
  // The generator's next name of the process's sequence.
  common::Name nextInSequence() {
    const std::size_t at = count % BLOCK_SIZE;
    if (at == 0 || block == nullptr) block = blockAt(count / BLOCK_SIZE);
    ++count;
    return common::Name::onFixedEntry(block[at]);
  }
  // The deferral installed on this thread, the latest first.
  static inline constinit thread_local Deferral* installedDeferral = nullptr;

  // The number of names made.
  std::size_t count = 0;
  // The block holding the name at `count`, once fetched; null when not fetched yet.
  const common::Name::Entry* block = nullptr;
  // The entries of the settled names.
  std::vector<std::unique_ptr<common::Name::Entry[]>> settled;
  // The lister installed on this thread (ListLater), of any generator.
  static inline constinit thread_local Lister* installedLister = nullptr;
  static inline constinit thread_local const FakeIdGen* listerGenerator = nullptr;
};

}  // namespace zorv::compiler
